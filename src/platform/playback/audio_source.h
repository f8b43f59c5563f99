#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A sound on a scene object: a clip, its volume and whether it loops. It stops when it is
// disabled, hidden or destroyed. Also the volume of a video whose sound is routed to it.
class AudioSource : public Component {
 public:
  static void Describe(TypeBuilder<AudioSource>& t);

  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
  // Plays the clip whenever the source becomes active and enabled (a scene start included).
  bool playOnAwake = false;

  // From the start; a source already playing starts over. Silent without a clip.
  void Play();
  // Starts after `seconds`, counted on the audio clock; is-playing holds during the wait.
  void PlayDelayed(float seconds);
  void Stop();
  bool IsPlaying() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Volume and loop follow the fields while the clip plays.
  void Update() override;

 private:
  Mixer* GetMixer() const;
  void Begin(std::int64_t delayFrames);

  VoiceId voice = kNoVoice;
};

}  // namespace tovik
