#include "platform/playback/audio_source.h"

#include "platform/audio/audio_system.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Property("isPlaying", &AudioSource::IsPlaying)
      .Op("Play", &AudioSource::Play)
      .Op("PlayDelayed", &AudioSource::PlayDelayed)
      .Op("Stop", &AudioSource::Stop);
}
TOVIK_COMPONENT(AudioSource);

Mixer* AudioSource::GetMixer() const {
  return Object() != nullptr ? &Service<AudioSystem>().GetMixer() : nullptr;
}

void AudioSource::Begin(std::int64_t delayFrames) {
  Mixer* mixer = GetMixer();
  if (mixer == nullptr) return;
  mixer->Stop(voice);
  voice = kNoVoice;
  // A missing clip was reported when the scene loaded it.
  if (!clip) return;
  voice = mixer->Play(clip, {.volume = volume, .loop = loop, .delayFrames = delayFrames});
}

void AudioSource::Play() { Begin(0); }

void AudioSource::PlayDelayed(float seconds) { Begin(AudioSystem::SecondsToFrames(seconds)); }

void AudioSource::Stop() {
  if (Mixer* mixer = GetMixer()) mixer->Stop(voice);
  voice = kNoVoice;
}

bool AudioSource::IsPlaying() const {
  Mixer* mixer = GetMixer();
  return mixer != nullptr && mixer->IsPlaying(voice);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Update() {
  if (voice == kNoVoice) return;
  Mixer* mixer = GetMixer();
  if (mixer == nullptr) return;
  mixer->SetVolume(voice, volume);
  mixer->SetLoop(voice, loop);
}

}  // namespace tovik
