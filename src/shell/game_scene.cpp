#include "shell/game_scene.h"

#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"
#include "progress/data_manager.h"
#include "music/audio_manager.h"
#include "shell/fade_transition.h"

namespace tovik {

void GameScene::Describe(TypeBuilder<GameScene>& t) {
  t.Field("Settings", &GameScene::Settings)
      .Field("selectedButton", &GameScene::selectedButton)
      .Field("ExitPrompt", &GameScene::ExitPrompt)
      .Field("ButtonsParent", &GameScene::ButtonsParent)
      .Field("scaleto", &GameScene::scaleto)
      .Field("tweendelay", &GameScene::tweendelay)
      .Field("ActionSongsButton", &GameScene::ActionSongsButton)
      .Field("StorySongsButton", &GameScene::StorySongsButton)
      .Field("FlashCardsButton", &GameScene::FlashCardsButton)
      .Field("GamesButton", &GameScene::GamesButton)
      .Op("OpenSettings", &GameScene::OpenSettings)
      .Op("CloseSettings", &GameScene::CloseSettings)
      .Op("ShowExitPrompt", &GameScene::ShowExitPrompt)
      .Op("ExitFromApp", &GameScene::ExitFromApp)
      .Op("CloseExitPopup", &GameScene::CloseExitPopup)
      .Op("OnButtonClick", &GameScene::OnButtonClick)
      .Op("PointerDown", &GameScene::PointerDown)
      .Op("PointerUp", &GameScene::PointerUp)
      .Op("LoadScene", &GameScene::LoadScene)
      .Op("LoadActionSongs", &GameScene::LoadActionSongs)
      .Op("ScaleOut", &GameScene::ScaleOut)
      .Op("LoadStorySongs", &GameScene::LoadStorySongs)
      .Op("LoadGames", &GameScene::LoadGames)
      .Op("LoadFlashCards", &GameScene::LoadFlashCards);
}
TOVIK_COMPONENT(GameScene);

namespace {
void Show(const Ref<SceneObject>& object, bool shown, const char* what) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
  else
    Log(std::string("GameScene has no ") + what);
}
}  // namespace

void GameScene::Start() {
  if (DataManager* dm = DataManager::DM.Get()) dm->LoadData();
  else
    Log("No DataManager: progress is not reloaded");
  if (AudioManager* am = AudioManager::AM.Get()) {
    if (am->BGMusicEnabled && !am->IsMusicPlaying()) am->PlayAudio();
  } else {
    Log("No AudioManager: the music is not resumed");
  }
}

void GameScene::Update() {
  // Held, not pressed: the prompt is shown again on every frame the key stays down.
  if (!rt().GetInput().BackHeld()) return;
  // An open settings panel keeps the exit prompt away. A missing panel counts as closed, so the
  // prompt still works without one.
  const SceneObject* panel = Settings.Get();
  if (panel && panel->ActiveInHierarchy()) return;
  ShowExitPrompt();
}

void GameScene::OpenSettings() { Show(Settings, true, "Settings"); }
void GameScene::CloseSettings() { Show(Settings, false, "Settings"); }

// Sets fixed states instead of toggling, so the repeated calls from Update while the key is held
// do not flip anything back. CloseExitPopup is the exact reverse, and a panel added to one belongs
// in the other.
void GameScene::ShowExitPrompt() {
  Show(ButtonsParent, false, "ButtonsParent");
  Show(ExitPrompt, true, "ExitPrompt");
}

void GameScene::ExitFromApp() { rt().GetDevice().Quit(); }

void GameScene::CloseExitPopup() {
  Show(ButtonsParent, true, "ButtonsParent");
  Show(ExitPrompt, false, "ExitPrompt");
}

// The button's object name is used as the scene name, so renaming a button in the scene changes
// where it leads. This path loads directly, without the fade that LoadScene adds.
void GameScene::OnButtonClick(SceneObject* button) {
  if (!button) return Log("OnButtonClick has no button");
  rt().LoadScene(button->Name());
}

// Scales to an absolute size, 1.1 by default, and PointerUp returns to exactly 1. Buttons are
// therefore expected to rest at scale 1; one with another resting size would not get it back.
void GameScene::PointerDown(SceneObject* button) {
  if (!button) return Log("PointerDown has no button");
  rt().GetTweens().ScaleTo(button, Vec2{scaleto, scaleto}, tweendelay);
}

void GameScene::PointerUp(SceneObject* button) {
  if (!button) return Log("PointerUp has no button");
  rt().GetTweens().ScaleTo(button, Vec2{1, 1}, tweendelay);
}

void GameScene::LoadScene(SceneObject* button) {
  if (!button) return Log("LoadScene has no button");
  // The fade must begin before the load is requested, because it notes the current load count and
  // recognises the new scene by a change in it.
  FadeTransition::Begin(rt(), button->Name(), Color{0, 0, 0, 1}, 1);
  rt().LoadScene(button->Name());
}

void GameScene::LoadActionSongs() {
  SceneObject* button = ActionSongsButton.Get();
  if (!button) return Log("GameScene has no ActionSongsButton");
  // The button travels along as the binding's argument, so ScaleOut and then LoadScene act on the
  // same object, whose name finally picks the scene.
  rt().GetTweens().ScaleTo(button, Vec2{scaleto, scaleto}, tweendelay,
                           {.delay = 0, .onUpdate = {}, .onComplete = CallBinding{Object(), "ScaleOut", Value(), button, true}});
}

// Loading waits for this shrink to complete, so calling this operation by itself also ends in a
// scene change.
void GameScene::ScaleOut(SceneObject* button) {
  if (!button) return Log("ScaleOut has no button");
  rt().GetTweens().ScaleTo(button, Vec2{1, 1}, tweendelay,
                           {.delay = 0, .onUpdate = {}, .onComplete = CallBinding{Object(), "LoadScene", Value(), button, true}});
}

// These three use fixed scene names and need no button reference, so they work even when the
// button fields are empty. They load at once, with neither scaling nor fade.
void GameScene::LoadStorySongs() { rt().LoadScene("StorySongs"); }
void GameScene::LoadGames() { rt().LoadScene("Games"); }
void GameScene::LoadFlashCards() { rt().LoadScene("FlashCards"); }

std::optional<PlayMove> GameScene::NextMove(unsigned) {
  auto shown = [](const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); };
  if (shown(Settings) || shown(ExitPrompt) || !shown(GamesButton)) return std::nullopt;
  return PlayMove::Press(GamesButton.Get());
}

}  // namespace tovik
