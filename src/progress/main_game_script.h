#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/play_guide.h"

namespace tovik {

class AudioSource;
class BoxCollider2D;
class Material;
class Sprite;
class VideoPlayer;
template <class T>
class TypeBuilder;

// The games hub: the unit list and the character screen of one unit, cross-fading into each
// other, and the end reward video behind the ninth button. Its back key is the router's.
class MainGameScript : public Component, public PlayGuide {
 public:
  static void Describe(TypeBuilder<MainGameScript>& t);

  // The dimmed multiplier of a character not yet completed, and the fade rules' threshold.
  static constexpr float kDim = 0.4f;

  int selectedGameUnit = 0;
  std::string selectedCharacter;
  Ref<SceneObject> LetterBox;
  Ref<SceneObject> pause;
  Ref<SceneObject> pausebase;
  Ref<SceneObject> BG;
  Ref<SceneObject> SubGameBG;
  Ref<SceneObject> GameIndex;
  Ref<SceneObject> Settings;
  Ref<SceneObject> SettingsBG;
  Ref<SceneObject> videoPlayer;
  Ref<AudioSource> vpaudiosource;
  float timeforTween1 = 0.5f;
  std::vector<Ref<SceneObject>> buttons;
  std::vector<Ref<SceneObject>> Spotlights;
  std::vector<std::shared_ptr<const Sprite>> EnabledSprites;
  std::vector<Ref<BoxCollider2D>> colliders;
  std::shared_ptr<Material> LionMaterial, FlamingoMaterial, ZebraMaterial, ElephantMaterial;
  Color col1, col2, col3, col4;
  bool isTweening = false;
  bool isElephantEnabled = false, isLionEnabled = false, isFlamingoEnabled = false, isZebraEnabled = false;

  void Start() override;

  void SelectGameUnit(int unit);
  void SelectCharacter(std::string name);
  void LoadMainGameList();
  void CheckCharacters(int unit);
  void LoadLastScene();
  void FadeOut1(float value);
  void FadeOut2(float value);
  void FadeOut3(float value);
  void FadeOutComplete();
  void FadeOutComplete1();
  void EnableColliders();
  void DisableColliders();
  void EnableButtons();
  void DisableButtons();
  void OpenSettings();
  void LoadHome();

  // The end reward video.
  void PlayEndRewardVideo();
  void CheckOver(SceneObject* player);
  void CloseVideo();
  void PauseVideo();
  void ResumeVideo();
  void ReplayVideo();

  // A player opens the next unit there is to win, plays one of the characters not yet completed,
  // and goes back to the list once the unit is done; once all are, watches the reward video or
  // plays a game again.
  std::optional<PlayMove> NextMove(unsigned pick) override;
  const char* Showing() const override;

  // The fit factor the last start of the reward video used.
  float videoScale = 1;

 private:
  // Lion, Flamingo, Zebra, Elephant: the hub's own order for materials, colours and lit flags.
  struct Character {
    const char* name;
    std::shared_ptr<Material> MainGameScript::*material;
    Color MainGameScript::*col;
    bool MainGameScript::*lit;
  };
  static const Character kOrder[4];

  void SetMultiplier(const Character& c, Color value);
  void SetAllMultipliers(Color value);
  void BadgeStep();
  void SetOpacity(const Ref<SceneObject>& panel, float value, const char* what);
  void SwitchColliders(bool on);
  void SwitchButtons(bool on);
  VideoPlayer* Player(const char* step);
  // Stop, clear and hide the reward video: the steps a close and the end of the clip share.
  void StopVideo(VideoPlayer& player);
  void RestoreMusic();
};

}  // namespace tovik
