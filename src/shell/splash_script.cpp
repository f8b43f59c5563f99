#include "shell/splash_script.h"

#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/playback/full_screen_video.h"
#include "platform/playback/video_player.h"

namespace tovik {

void SplashScript::Describe(TypeBuilder<SplashScript>& t) {
  t.Field("vp", &SplashScript::vp).Field("videoplayer", &SplashScript::videoplayer).Op("PlayVideo", &SplashScript::PlayVideo);
}
TOVIK_COMPONENT(SplashScript);

void SplashScript::PlayVideo() {
  VideoPlayer* p = vp.Get();
  if (!p) {
    // Without an intro the child still reaches the home menu.
    Log("SplashScript has no video player: opening the home menu");
    rt().LoadScene("GameScene");
    return;
  }
  p->ClearOutputImage();
  p->SetEnabled(true);
  StartRoutine(PrepareHome());
  // Dropped with this script, so it never runs on a script that is gone.
  p->AddEndHandler(*this, [this](VideoPlayer& ended) { LoadGameScene(&ended); });
}

Routine SplashScript::PrepareHome() {
  // The intro runs for seconds, in which the home menu's pictures are decoded; from the second
  // frame on, so the first shows the intro without sharing the processor with them.
  co_await NextFrame{};
  rt().GetResources().PrepareScenes({"GameScene"});
}

void SplashScript::LoadGameScene(VideoPlayer* player) {
  if (player) full_screen_video::StopAndHide(*player);
  if (SceneObject* o = videoplayer.Get()) o->SetActive(false);
  rt().LoadScene("GameScene");
}

}  // namespace tovik
