#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// One step of WaitForAWhile, the level-up call 1.5 s after a win.
enum class WinStep {
  None,              // the end of a row's list
  HideButtons,       // deactivate HomeBackPauseParent
  HidePauseIfShown,  // deactivate PauseScreen if it is active
  Log,               // "You won the game"
  ShowLevelUp,       // activate LevelUp
  ShowCharacter,     // activate CharacterAnim
  GameStep,          // the controller's own step (GameFrame::WaitForAWhileGame)
};

enum class CodeBy { SceneName,
                    CurrentGameUnit };

// What one kind of game does differently around the shared frame. The five rows (game_kind.cpp)
// are the whole difference between the games' frames; the frame reads nothing else. Constant
// data, so the components' registration can read them before any other static runs.
struct GameKind {
  const char* controller;   // the controller's type name
  const char* sceneSuffix;  // its scenes are the router's scenes whose names end with this
  // Names under which scenes, scripts and buttons reach the frame's state and operations.
  const char* wonFlag;
  const char* wonTimer;
  const char* tweeningFlag;  // empty: the game has none the frame knows of
  const char* homeOp;
  const char* promptTimer;  // empty: no spoken prompt repeats
  const char* promptDelay;
  float promptDelayDefault;
  bool resetsMaterial;           // the played character's material goes opaque white at start
  bool tweeningInGuard;          // pause, home and back are refused while the game tweens
  bool pauseRefusedWheneverWon;  // not only in the 1.5 s before the level-up screen
  bool pauseSwitchesButtons;     // pause hides and resume shows HomeBackPauseParent
  bool homeClearsChoice;         // home also forgets the unit and character being played
  bool winClearsTweening;
  CodeBy codeBy;
  float answerSoundDelay;  // Yes and No sound this long after they are asked for
  std::array<WinStep, 6> waitForAWhile;
};

extern const GameKind kMemoryGame;
extern const GameKind kDragAndDropGame;
extern const GameKind kMultiTapGame;
extern const GameKind kSingleTapGame;
extern const GameKind kHideAndSeekGame;

// A game scene of the router's table as a kind of game sees it.
struct GameSceneRow {
  int unit = 0;           // 1..8
  std::string character;  // "Zebra", "Flamingo", "Lion", "Elephant"
  std::string scene;
  std::string code;  // "U3L3"
};

// The scenes of this kind, from the router's table, in unit order.
std::vector<GameSceneRow> ScenesOfKind(const GameKind& kind);
// The row of this kind named `scene`; false when the scene is not one of this kind's.
bool FindSceneOfKind(const GameKind& kind, std::string_view scene, GameSceneRow& row);
// The completion code a win of this kind reports: by the scene's name or by the unit being
// played, as the kind says; empty when there is none.
std::string CompletionCode(const GameKind& kind, std::string_view scene, int currentGameUnit);

}  // namespace tovik
