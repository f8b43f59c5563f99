#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/play_guide.h"

namespace tovik {

template <class T>
class TypeBuilder;

// The home menu: four section buttons, the settings panel and the exit prompt. Each start
// reloads the progress marks and resumes the music if it is switched on and not playing.
class GameScene : public Component, public PlayGuide {
 public:
  static void Describe(TypeBuilder<GameScene>& t);

  Ref<SceneObject> Settings;
  Ref<SceneObject> selectedButton;
  Ref<SceneObject> ExitPrompt;
  Ref<SceneObject> ButtonsParent;
  float scaleto = 1.1f;
  float tweendelay = 0.1f;
  Ref<SceneObject> ActionSongsButton;
  Ref<SceneObject> StorySongsButton;
  Ref<SceneObject> FlashCardsButton;
  Ref<SceneObject> GamesButton;

  void Start() override;
  void Update() override;

  void OpenSettings();
  void CloseSettings();
  void ShowExitPrompt();
  void ExitFromApp();
  void CloseExitPopup();
  void OnButtonClick(SceneObject* button);
  void PointerDown(SceneObject* button);
  void PointerUp(SceneObject* button);
  void LoadScene(SceneObject* button);
  void LoadActionSongs();
  void ScaleOut(SceneObject* button);
  void LoadStorySongs();
  void LoadGames();
  void LoadFlashCards();

  // A player who came to play goes to the games.
  std::optional<PlayMove> NextMove(unsigned pick) override;
};

}  // namespace tovik
