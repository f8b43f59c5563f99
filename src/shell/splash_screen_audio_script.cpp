#include "shell/splash_screen_audio_script.h"

#include "platform/playback/audio_source.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void SplashScreenAudioScript::Describe(TypeBuilder<SplashScreenAudioScript>& t) {
  t.Field("delay", &SplashScreenAudioScript::delay);
}
TOVIK_COMPONENT(SplashScreenAudioScript);

void SplashScreenAudioScript::Start() {
  if (AudioSource* source = Object()->Get<AudioSource>()) source->PlayDelayed(delay);
  else
    Log("SplashScreenAudioScript has no audio source on " + Object()->Path());
}

}  // namespace tovik
