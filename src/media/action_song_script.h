#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class ParseSubtitle;
template <class T>
class TypeBuilder;

// The screen controller of the song lists and of the flash cards: the buttons and panels around
// a video, pause and resume, replay, settings, home and the back key.
class ActionSongScript : public Component {
 public:
  static void Describe(TypeBuilder<ActionSongScript>& t);

  Ref<SceneObject> videoPlayer;
  Ref<SceneObject> subtitleparent;
  Ref<SceneObject> pausebase;
  Ref<SceneObject> Settings;
  Ref<SceneObject> Home;
  Ref<SceneObject> pause;
  Ref<SceneObject> settingsBG;
  std::string scene;
  int currentselectedsongid = 0;

  void Start() override;
  void Update() override;

  void PlaySong(int index);
  void PauseVideo();
  void ResumeVideo();
  void ReplayVideo();
  void OpenSettings();
  void LoadHome();

  // The video controller on `videoPlayer`; one log line when there is none.
  ParseSubtitle* Player(const char* forWhat) const;
};

}  // namespace tovik
