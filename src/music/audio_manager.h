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
  // The music plays when its switch is on and stops when it is off: at the start, and when a
  // video that silenced it ends.
  void FollowSwitch();
  void StopAndSaveAudioStatus();
  void PlayAndSaveAudioStatus();
  void DisableSubtitle();
  void EnableSubtitle();

  bool IsMusicPlaying() const;
};

// After a video the music comes back when its switch is on and stays off when not. With no music
// service, `unserved` is logged and nothing changes.
void ReturnMusicAfterVideo(const char* unserved);

}  // namespace tovik
