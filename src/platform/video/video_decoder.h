#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/video/video_clip.h"
#include "platform/video/video_frame.h"

namespace tovik {

class DecodeSession;

// Plays one clip on the main thread's terms; the decoding runs on one worker thread that this
// class owns and hides. The picture follows the sound's clock while the clip's sound plays
// through the mixer, and the clock given to Update() otherwise.
class VideoDecoder {
 public:
  struct Options {
    // Where the clip's sound goes; null plays it without sound.
    Mixer* mixer = nullptr;
    // Fixed-step runs: wait for the worker wherever a result would depend on its speed, so
    // every run shows the same pictures and mixes the same sound.
    bool deterministic = false;
  };

  explicit VideoDecoder(Options options);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Stops whatever plays; the next Prepare or Play opens the new clip.
  void SetClip(std::shared_ptr<const VideoClip> clip);
  const std::shared_ptr<const VideoClip>& Clip() const { return clip; }
  // Whether the next opening sends the sound to the mixer, and how loud (applies at once).
  void SetSound(bool enabled, float volume);

  // Opens the clip and decodes its first picture, on the worker (when deterministic, waited for
  // at once, or at the next Update while the clip's still shows). Until then Frame() is the
  // clip's still, where the content has one.
  void Prepare();
  // Also true for a clip that cannot be played: it ends as soon as it plays. Deterministic runs
  // wait for the opening here, so the answer never depends on the worker's speed.
  bool IsPrepared();
  // Starts, resumes, or restarts an ended clip; prepares first if needed.
  void Play();
  // Holds the picture and the time.
  void Pause();
  // Back to the start with nothing open; the picture is dropped.
  void Stop();
  bool IsPlaying() const;
  bool IsPaused() const;
  // Seconds into the clip.
  double Time() const { return time > 0.0 ? time : 0.0; }

  // Deterministic runs, before the mixer pulls a step: makes sure the step's sound is decoded.
  void BeforeMix(int frames);
  // Once a frame on the main thread, after the mixer pulled this step: advances the clock by
  // `seconds` (unless it follows the sound), takes the picture now due and detects the end.
  // `soundLead` is how far the mixer runs ahead of what is heard: the block just mixed
  // (headless) or the device's buffer, so the picture matches the sound being heard.
  void Update(double seconds, int soundLead = 0);
  // True once per play, in the Update where the clip reached its end.
  bool TakeEnded();

  // The picture to show: empty before the first one and after Stop. FrameSerial() changes with it.
  const VideoFrame& Frame() const { return frame; }
  std::uint64_t FrameSerial() const { return frameSerial; }

 private:
  enum class State { Stopped,
                     Preparing,
                     Ready,
                     Playing,
                     Paused,
                     Ended };

  void Open();
  // Starts the worker on the clip, unless it runs already.
  void StartSession();
  // Moves Preparing on to Ready once the worker has the first picture (or failed).
  void Poll();
  void StartSound();
  bool SoundFlowing() const;
  void DiscardSound();
  void Close();

  Options options;
  std::shared_ptr<const VideoClip> clip;
  std::unique_ptr<DecodeSession> session;
  std::shared_ptr<AudioStream> sound;
  VoiceId voice = kNoVoice;
  std::vector<float> discard;
  bool soundEnabled = true;
  // soundEnabled as it was at the opening, for a worker started later.
  bool openWithSound = false;
  float volume = 1.0f;

  State state = State::Stopped;
  bool playWhenReady = false;
  // Deterministic runs: the still shows for this step; the decoder is waited for at the next.
  bool openingDeferred = false;
  bool failed = false;
  bool playedLastInterval = false;
  std::int64_t readAtLastUpdate = 0;
  bool ended = false;
  double time = 0.0;
  VideoFrame frame;
  std::uint64_t frameSerial = 0;
};

}  // namespace tovik
