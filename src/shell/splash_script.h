#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/routine.h"

namespace tovik {

class VideoPlayer;
template <class T>
class TypeBuilder;

// The intro: plays the intro video once the scene starts and opens the home menu when it ends.
// Nothing the child does skips it.
class SplashScript : public Component {
 public:
  static void Describe(TypeBuilder<SplashScript>& t);

  Ref<VideoPlayer> vp;
  Ref<SceneObject> videoplayer;

  void Start() override { PlayVideo(); }

  void PlayVideo();
  // The end-of-clip handler.
  void LoadGameScene(VideoPlayer* player);

 private:
  Routine PrepareHome();
};

}  // namespace tovik
