#pragma once

#include <string>

#include "games/frame/game_kind.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/play_guide.h"
#include "platform/scene/registry.h"
#include "platform/scene/routine.h"

namespace tovik {

class AudioSource;

// The frame every game controller runs around its own rules: scene start, the frame tick with
// the back key, the prompt countdown, the won timer and the character-animation rule, pause,
// settings, home, back, reload, the navigation guard and the win sequence.
//
// How a game controller plugs in:
//   class PelmanismScript : public GameFrame {
//    public:
//     static const GameKind& Kind() { return kMemoryGame; }      // its row of game_kind.cpp
//     static void Describe(TypeBuilder<PelmanismScript>& t) {
//       DescribeGameFrame(t);                                     // frame fields and operations,
//       t.Field("foundObjects", &PelmanismScript::foundObjects);  // under the row's names
//     }
//     PelmanismScript() : GameFrame(Kind()) {}
//    protected:
//     void StartGame() override;  // after the frame's start steps
//     void TickGame() override;   // every tick, after the back key, before the prompt countdown
//   };
// The controller calls Win() when its rules say the game is won, reads `won`, `isPaused` and
// sets `tweening` (when its row names a tweening flag) for the navigation guard. Start and Update
// belong to the frame; a controller overrides the hooks below instead.
//
// The scene sets the frame's objects on the controller: LevelUp, CharacterAnim, PauseScreen,
// HomeBackPauseParent, SettingsBG (scene objects), Yes and No (scene objects carrying an audio
// source) and Applause (an audio source). The templates/GameFrameUi.json template holds all of
// them, with buttons bound to the operations below on "@Main Camera".
class GameFrame : public Component, public PlayGuide {
 public:
  // Frame fields and operations, registered under the names of T::Kind().
  template <class T>
  static void DescribeGameFrame(TypeBuilder<T>& t);

  explicit GameFrame(const GameKind& kind) : promptDelay(kind.promptDelayDefault), kind_(kind) {}
  const GameKind& Kind() const { return kind_; }

  Ref<SceneObject> LevelUp;
  Ref<SceneObject> CharacterAnim;
  Ref<SceneObject> PauseScreen;
  Ref<SceneObject> HomeBackPauseParent;
  Ref<SceneObject> SettingsBG;
  Ref<SceneObject> Yes;
  Ref<SceneObject> No;
  Ref<AudioSource> Applause;
  std::string scene;  // the active scene's name, recorded at start

  bool won = false;
  float wonTimer = 0;
  bool isPaused = false;
  bool tweening = false;
  float promptTimer = 0;  // counts down to the next prompt; 0 at start, so the first tick speaks
  float promptDelay;

  void Start() final;
  void Update() final;
  // The prompt, the game's own waits and the level-up delay count frame time.
  bool CountsTimeInTicks() const final { return true; }

  void PauseGame();
  void ResumeGame();
  void OpenSettings();
  void LoadHome();  // registered as the row's home operation
  void Back();
  void Reload();
  void WaitForAWhile();

  // The win sequence: won flag, completion code, applause, WaitForAWhile 1.5 s later.
  void Win();

  // A player closes the settings and the pause screen, answers what the game asks (AskedMove),
  // and leaves the level-up screen by its back button.
  std::optional<PlayMove> NextMove(unsigned pick) final;
  const char* Showing() const final;
  bool Engaged() const final { return !won; }
  // The navigation guard: whether pause (`pausing`), home or back is refused now. A refused
  // operation writes "Tweening now" and changes nothing.
  bool Refuses(bool pausing) const;

  // Yes and No, at once or after the row's delay.
  void PlayYes() { PlayAnswer(Yes.Get()); }
  void PlayNo() { PlayAnswer(No.Get()); }
  void PlayAnswer(SceneObject* sound);

  // Plays a prompt; while the game's spoken instruction is still being said, the prompt waits
  // for it to end (and counts as playing meanwhile), so the child hears what to do first.
  void SayPrompt(AudioSource* prompt);

  // What a hint shows a child who is stuck: the gesture on what the game asks for now (a press
  // on `at`, a drag from `at` to `to`, or `at` pushed upwards), and the prompt to say again.
  struct HintMove {
    SceneObject* at = nullptr;
    SceneObject* to = nullptr;
    bool lift = false;
    AudioSource* prompt = nullptr;
  };
  virtual HintMove HintNow() const { return {}; }

  static constexpr float kLevelUpDelay = 1.5f;
  static constexpr const char* kMultiplierProperty = "_CustomColorMultiplier";

 protected:
  virtual void StartGame() {}
  virtual void TickGame() {}
  // The prompt countdown came due (rows with a prompt timer only).
  virtual void PlayPrompt() {}
  // After pause or resume has switched the overlay and the buttons; `isPaused` is already set.
  virtual void OnPauseChanged() {}
  // The GameStep of the row's WaitForAWhile.
  virtual void WaitForAWhileGame() {}
  // The press or drag that answers the game's prompt now; a wait while the game is busy.
  virtual std::optional<PlayMove> AskedMove() { return std::nullopt; }
  // The multiple-tap game's testing mode keeps the material as it is.
  virtual bool ResetsMaterial() const { return kind_.resetsMaterial; }

  static AudioSource* SourceOn(SceneObject* object);

 private:
  Routine PlayLater(Ref<SceneObject> sound, float delay);
  void TickPrompt();

  const GameKind& kind_;
};

template <class T>
void GameFrame::DescribeGameFrame(TypeBuilder<T>& t) {
  const GameKind& k = T::Kind();
  using Op0 = void (T::*)();
  t.template Field<Ref<SceneObject>>("LevelUp", &GameFrame::LevelUp)
      .template Field<Ref<SceneObject>>("CharacterAnim", &GameFrame::CharacterAnim)
      .template Field<Ref<SceneObject>>("PauseScreen", &GameFrame::PauseScreen)
      .template Field<Ref<SceneObject>>("HomeBackPauseParent", &GameFrame::HomeBackPauseParent)
      .template Field<Ref<SceneObject>>("SettingsBG", &GameFrame::SettingsBG)
      .template Field<Ref<SceneObject>>("Yes", &GameFrame::Yes)
      .template Field<Ref<SceneObject>>("No", &GameFrame::No)
      .template Field<Ref<AudioSource>>("Applause", &GameFrame::Applause)
      .template Field<std::string>("scene", &GameFrame::scene)
      .template Field<bool>(k.wonFlag, &GameFrame::won)
      .template Field<float>(k.wonTimer, &GameFrame::wonTimer)
      .template Field<bool>("isPaused", &GameFrame::isPaused);
  if (*k.tweeningFlag) t.template Field<bool>(k.tweeningFlag, &GameFrame::tweening);
  if (*k.promptTimer)
    t.template Field<float>(k.promptTimer, &GameFrame::promptTimer).template Field<float>(k.promptDelay, &GameFrame::promptDelay);
  t.Op("PauseGame", static_cast<Op0>(&GameFrame::PauseGame))
      .Op("ResumeGame", static_cast<Op0>(&GameFrame::ResumeGame))
      .Op("OpenSettings", static_cast<Op0>(&GameFrame::OpenSettings))
      .Op(k.homeOp, static_cast<Op0>(&GameFrame::LoadHome))
      .Op("Back", static_cast<Op0>(&GameFrame::Back))
      .Op("Reload", static_cast<Op0>(&GameFrame::Reload))
      .Op("WaitForAWhile", static_cast<Op0>(&GameFrame::WaitForAWhile));
}

}  // namespace tovik
