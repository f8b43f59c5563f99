#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class AudioSource;
template <class T>
class TypeBuilder;

// The background music and the music and subtitle switches, kept in the preference store.
// Survives every scene change; a copy in a later scene removes itself.
class AudioManager : public Component {
 public:
  static void Describe(TypeBuilder<AudioManager>& t);
  static inline Ref<AudioManager> AM;

  Ref<AudioSource> audioSource;
  bool BGMusicEnabled = false;
  bool SubtitleEnabled = false;

  void Awake() override;
  void Start() override;

  void StopAudio();
  void PlayAudio();
  void StopAndSaveAudioStatus();
  void PlayAndSaveAudioStatus();
  void DisableSubtitle();
  void EnableSubtitle();

  bool IsMusicPlaying() const;
};

}  // namespace tovik
