#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/audio_stream.h"

namespace tovik {

// Names one voice of a mixer; stale ids (the voice ended and the slot was reused) are ignored.
using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

struct VoiceStart {
  float volume = 1.0f;
  bool loop = false;
  // Counted on the mixer clock from the call, so a delayed sound starts on the exact frame.
  std::int64_t delayFrames = 0;
};

// Our one mixer: a fixed table of voices summed into float stereo. Mix() runs on the audio thread
// (or, headless and without a device, on the main thread by the clock) and never allocates.
// A mutex guards the voice table; main-thread holds are a few field writes, so the audio thread
// never waits long, and nothing is freed while it is held.
class Mixer {
 public:
  static constexpr int kMaxVoices = 64;
  // Volume changes and stops ramp over this many frames (5 ms) so they do not click.
  static constexpr int kRampFrames = 240;

  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // kNoVoice, with one log line, when the clip is null or every voice is busy.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceStart& start = {});
  // A voice fed while it plays (a video's sound); it ends once the stream is drained.
  VoiceId PlayStream(std::shared_ptr<AudioStream> stream, float volume);

  void Stop(VoiceId voice);
  void SetPaused(VoiceId voice, bool paused);
  void SetVolume(VoiceId voice, float volume);
  void SetLoop(VoiceId voice, bool loop);
  // From Play (also while its delay runs) until its end or Stop; false while paused.
  bool IsPlaying(VoiceId voice) const;
  bool IsPaused(VoiceId voice) const;
  int ActiveVoices() const;
  // Voices that will end by themselves (not looping, not paused), and fading ones: someone may be
  // waiting to hear them end.
  int EndingVoices() const;

  // Frames mixed since the mixer was made: the audio clock.
  std::int64_t Clock() const { return clock.load(std::memory_order_acquire); }

  // Adds every voice into `out` (frames * 2 floats, overwritten) and soft-clips the sum.
  void Mix(float* out, int frames);

  // Drops the clips and streams finished voices still hold, outside the audio thread.
  void ReleaseFinished();

  // Mixed by the clock rather than by a device: a clip still being decoded is waited for, so the
  // sound is the same however fast its worker runs. A device never waits (it would click).
  void SetWaitForDecoding(bool wait) { waitForDecoding = wait; }

 private:
  enum class State : std::uint8_t { Free,
                                    Playing,
                                    Stopping,
                                    Finished };
  struct Voice {
    State state = State::Free;
    std::uint32_t generation = 0;
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioStream> stream;
    std::int64_t startFrame = 0;
    std::int64_t position = 0;
    float volume = 1.0f;
    float gain = 1.0f;
    bool loop = false;
    bool paused = false;
    // Has been heard: only then does a stop fade it out.
    bool sounding = false;
  };
  static constexpr int kScratchFrames = 512;
  bool waitForDecoding = false;

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  VoiceId Claim(Voice*& voice, std::shared_ptr<const AudioClip>& oldClip, std::shared_ptr<AudioStream>& oldStream);
  // Claims a voice and lets `fill` set it up, under the lock.
  template <class Fill>
  VoiceId Start(Fill&& fill);
  float NextGain(Voice& voice) const;
  void MixClip(Voice& voice, float* out, int frames, std::int64_t now);
  void MixStream(Voice& voice, float* out, int frames);

  mutable std::mutex mutex;
  std::array<Voice, kMaxVoices> voices;
  std::array<float, kScratchFrames * audio::kChannels> scratch{};
  std::atomic<std::int64_t> clock{0};
};

// The curve applied to the summed mix: identity up to 0.8, then a tanh knee that approaches but
// never reaches full scale, so loud overlaps saturate smoothly instead of wrapping or clipping.
float SoftClip(float sample);

}  // namespace tovik
