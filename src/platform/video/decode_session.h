#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/audio_stream.h"
#include "platform/video/clip_decoding.h"
#include "platform/video/video_frame.h"

namespace tovik {

// One pass through one file: a worker thread that demuxes and decodes from the start, a few
// pictures ahead into a bounded queue and the sound into a ring for the mixer. Ends with the
// file; going back to the start means a new session. Runtime-internal, used by VideoDecoder.
class DecodeSession : private VideoSink {
 public:
  enum class Status { Opening,
                      Ready,
                      Failed };

  // A few pictures ahead is smooth; more only while the sound runs low, so that a file whose
  // sound lies behind its pictures still keeps the sound flowing.
  static constexpr std::size_t kQueuedFrames = 4;
  static constexpr std::size_t kMaxQueuedFrames = 24;
  static constexpr int kSoundSeconds = 4;

  // `sound` receives the clip's sound (null: the audio track is skipped). It is ended when the
  // sound is over, at once when the clip has none.
  DecodeSession(std::filesystem::path path, std::shared_ptr<AudioStream> sound);
  ~DecodeSession();
  DecodeSession(const DecodeSession&) = delete;
  DecodeSession& operator=(const DecodeSession&) = delete;

  Status GetStatus() const;
  // Ready once the first picture is decoded; Failed (one log line written) if it never will be.
  void WaitUntilOpened();

  // The newest picture due at `time` (older due ones are dropped); empty when none is due.
  // With `wait`, first blocks until the worker has decided what is due at `time`, so a run on a
  // fixed clock always shows the same pictures.
  VideoFrame TakeDue(double time, bool wait);
  // Blocks until the ring holds `frames` of sound, or the sound ended or cannot progress.
  void WaitForSound(int frames);

  // The whole picture track was decoded and every picture taken.
  bool PicturesDone() const;
  // When the last picture stops showing; valid once PicturesDone().
  double PicturesEnd() const;
  // Where the sound's first frame sits on the clip's time line.
  double SoundStart() const { return soundStart.load(std::memory_order_acquire); }
  // How loud the clip plays where the session plays its sound itself (the browser's element); 0
  // is silent. The sound a session hands to the mixer has its level set there instead.
  void SetVolume(float volume);

 private:
  void Run();
  std::size_t Room() const;

  // What the decoding reports to, on the worker.
  bool Quitting() const override { return quit.load(); }
  bool WantsSound() const override { return sound != nullptr; }
  void EndSound() override { sound->End(); }
  bool PushPicture(VideoFrame frame) override;
  bool PushSound(const float* samples, int frames) override;
  void SetSoundStart(double seconds) override { soundStart.store(seconds, std::memory_order_release); }
  void SetPicturesEnd(double seconds) override;
  void Fail(const std::string& reason) override;
  void Log(const std::string& line, bool once) override;

  const std::filesystem::path path;
  const std::shared_ptr<AudioStream> sound;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<VideoFrame> queue;
  Status status = Status::Opening;
  bool picturesEnded = false;
  bool waitingForRoom = false;
  bool waitingForSoundRoom = false;
  double picturesEnd = 0.0;
  std::atomic<double> soundStart{0.0};
  std::atomic<bool> quit{false};
  std::thread worker;
};

}  // namespace tovik
