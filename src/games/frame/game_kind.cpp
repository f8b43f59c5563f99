#include "games/frame/game_kind.h"

#include "progress/data_manager.h"
#include "progress/game_manager.h"

namespace tovik {

using enum WinStep;

// Read across: what the five games do differently around the same frame.
constinit const GameKind kMemoryGame{
    .controller = "PelmanismScript", .sceneSuffix = "Pelmanism", .wonFlag = "isGameWin", .wonTimer = "gameWinTimer", .tweeningFlag = "", .homeOp = "Home", .promptTimer = "", .promptDelay = "", .promptDelayDefault = 0, .resetsMaterial = true, .tweeningInGuard = false, .pauseRefusedWheneverWon = true, .pauseSwitchesButtons = true, .homeClearsChoice = true, .winClearsTweening = false, .codeBy = CodeBy::CurrentGameUnit, .answerSoundDelay = 0.5f, .waitForAWhile = {HideButtons, ShowLevelUp, ShowCharacter, Log, GameStep}};

constinit const GameKind kDragAndDropGame{
    .controller = "DragAndDropController", .sceneSuffix = "DragAndDrop", .wonFlag = "isgamewin", .wonTimer = "gamewintimer", .tweeningFlag = "", .homeOp = "LoadHome", .promptTimer = "timer", .promptDelay = "delay", .promptDelayDefault = 3, .resetsMaterial = true, .tweeningInGuard = false, .pauseRefusedWheneverWon = false, .pauseSwitchesButtons = true, .homeClearsChoice = false, .winClearsTweening = false, .codeBy = CodeBy::SceneName, .answerSoundDelay = 0, .waitForAWhile = {HideButtons, HidePauseIfShown, Log, ShowLevelUp, ShowCharacter}};

constinit const GameKind kMultiTapGame{
    .controller = "MultiTapGameController", .sceneSuffix = "MultipleTap", .wonFlag = "isGameWin", .wonTimer = "gamewintimer", .tweeningFlag = "isTweening", .homeOp = "LoadHome", .promptTimer = "audiotimer", .promptDelay = "audiodelay", .promptDelayDefault = 4, .resetsMaterial = true, .tweeningInGuard = true, .pauseRefusedWheneverWon = false, .pauseSwitchesButtons = false, .homeClearsChoice = false, .winClearsTweening = true, .codeBy = CodeBy::SceneName, .answerSoundDelay = 0, .waitForAWhile = {GameStep, HideButtons, Log, ShowLevelUp, ShowCharacter}};

// No ShowCharacter: its frame tick shows the animation, the won timer being at 1.5 s by then.
constinit const GameKind kSingleTapGame{
    .controller = "TapRevealGameController", .sceneSuffix = "SingleTap", .wonFlag = "isGameWin", .wonTimer = "gamewintimer", .tweeningFlag = "istweening", .homeOp = "LoadHome", .promptTimer = "timer", .promptDelay = "delay", .promptDelayDefault = 3, .resetsMaterial = true, .tweeningInGuard = true, .pauseRefusedWheneverWon = false, .pauseSwitchesButtons = true, .homeClearsChoice = false, .winClearsTweening = false, .codeBy = CodeBy::SceneName, .answerSoundDelay = 0, .waitForAWhile = {HideButtons, HidePauseIfShown, Log, ShowLevelUp}};

constinit const GameKind kHideAndSeekGame{
    .controller = "VerticalDragManager", .sceneSuffix = "HideAndSeek", .wonFlag = "isGameWin", .wonTimer = "gamewintimer", .tweeningFlag = "", .homeOp = "LoadHome", .promptTimer = "timer", .promptDelay = "delay", .promptDelayDefault = 3, .resetsMaterial = false, .tweeningInGuard = false, .pauseRefusedWheneverWon = false, .pauseSwitchesButtons = true, .homeClearsChoice = false, .winClearsTweening = false, .codeBy = CodeBy::SceneName, .answerSoundDelay = 0, .waitForAWhile = {HideButtons, Log, HidePauseIfShown, ShowLevelUp, ShowCharacter}};

namespace {
bool EndsWith(std::string_view s, std::string_view suffix) {
  // The length test comes first because the subtraction is unsigned: for a shorter s it would wrap
  // to a huge position and substr would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

std::vector<GameSceneRow> ScenesOfKind(const GameKind& kind) {
  std::vector<GameSceneRow> rows;
  for (int unit = 1; unit <= DataManager::kUnits; ++unit)
    for (int slot = 0; slot < 4; ++slot) {
      const std::string character = DataManager::kCharacters[slot];
      std::string scene = GameManager::GameSceneName(unit, character);
      if (!EndsWith(scene, kind.sceneSuffix)) continue;
      // "U", the unit, the character's initial and its game slot: "U3L3"
      std::string code(1, 'U');
      code += std::to_string(unit);
      code += character[0];
      // Slots count from 0 but codes from 1: unit 3 and slot 2, with a character starting with L,
      // give U3L3.
      code += std::to_string(slot + 1);
      rows.push_back({unit, character, std::move(scene), std::move(code)});
    }
  return rows;
}

// Leaves row untouched when nothing matches, so callers check the result first. The list belongs
// to this call alone, which is why the match can be moved out.
bool FindSceneOfKind(const GameKind& kind, std::string_view scene, GameSceneRow& row) {
  for (GameSceneRow& r : ScenesOfKind(kind))
    if (r.scene == scene) {
      row = std::move(r);
      return true;
    }
  return false;
}

std::string CompletionCode(const GameKind& kind, std::string_view scene, int currentGameUnit) {
  if (kind.codeBy == CodeBy::SceneName) {
    GameSceneRow row;
    return FindSceneOfKind(kind, scene, row) ? row.code : std::string();
  }
  // The unit's first scene in slot order wins. A unit of 0, which Win passes when there is no
  // DataManager, matches nothing because units start at 1.
  for (const GameSceneRow& r : ScenesOfKind(kind))
    if (r.unit == currentGameUnit) return r.code;
  return {};
}

}  // namespace tovik
