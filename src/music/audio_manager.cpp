#include "music/audio_manager.h"

#include "platform/playback/audio_source.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/single_instance.h"
#include "platform/store/preference_store.h"

namespace tovik {

void AudioManager::Describe(TypeBuilder<AudioManager>& t) {
  t.Field("audioSource", &AudioManager::audioSource)
      .Field("BGMusicEnabled", &AudioManager::BGMusicEnabled)
      .Field("SubtitleEnabled", &AudioManager::SubtitleEnabled)
      .Property("isMusicPlaying", &AudioManager::IsMusicPlaying)
      .Op("StopAudio", &AudioManager::StopAudio)
      .Op("PlayAudio", &AudioManager::PlayAudio)
      .Op("StopAndSaveAudioStatus", &AudioManager::StopAndSaveAudioStatus)
      .Op("PlayAndSaveAudioStatus", &AudioManager::PlayAndSaveAudioStatus)
      .Op("DisableSubtitle", &AudioManager::DisableSubtitle)
      .Op("EnableSubtitle", &AudioManager::EnableSubtitle);
}
TOVIK_COMPONENT(AudioManager);

void AudioManager::Awake() {
  if (!ClaimSingleInstance(AM, this)) return;
  // Taken here rather than at start, so a home screen starting in the same frame finds it.
  audioSource = Object()->Get<AudioSource>();
  if (!audioSource) Log("AudioManager has no audio source on " + Object()->Path() + ": no background music");
}

void AudioManager::Start() {
  if (AM.Get() != this) return;
  PreferenceStore& prefs = rt().Prefs();
  const std::string audio = prefs.GetString("Audio", "On");
  const std::string subtitles = prefs.GetString("SubTitles", "On");
  BGMusicEnabled = audio == "On";
  FollowSwitch();
  SubtitleEnabled = subtitles == "On";
}

bool AudioManager::IsMusicPlaying() const { return audioSource && audioSource->IsPlaying(); }

void AudioManager::StopAudio() {
  if (audioSource) audioSource->Stop();
}

void AudioManager::PlayAudio() {
  if (audioSource) audioSource->Play();
}

void AudioManager::FollowSwitch() {
  if (BGMusicEnabled) PlayAudio();
  else
    StopAudio();
}

void ReturnMusicAfterVideo(const char* unserved) {
  if (AudioManager* am = AudioManager::AM.Get()) am->FollowSwitch();
  else
    Log(unserved);
}

void AudioManager::StopAndSaveAudioStatus() {
  StopAudio();
  BGMusicEnabled = false;
  rt().Prefs().SetString("Audio", "Off");
}

void AudioManager::PlayAndSaveAudioStatus() {
  PlayAudio();
  BGMusicEnabled = true;
  rt().Prefs().SetString("Audio", "On");
}

void AudioManager::DisableSubtitle() {
  SubtitleEnabled = false;
  rt().Prefs().SetString("SubTitles", "Off");
}

void AudioManager::EnableSubtitle() {
  SubtitleEnabled = true;
  rt().Prefs().SetString("SubTitles", "On");
}

}  // namespace tovik
