#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovik {

// A sound decoded once into interleaved 16-bit stereo at the mixer's rate. Immutable once decoded,
// so voices share it without copying. A long clip (music) is decoded on a worker while it already
// plays, so loading it does not hold up the screen that starts it; its frames only ever grow.
class AudioClip {
 public:
  // Ogg Vorbis (the content's format) and WAV. Null, with one log line naming the
  // file, when it cannot be read or holds no sound.
  // `name` is what it prints as (its resource path); the file's path when empty.
  static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& path, std::string name = {});

  // For sounds made in code (tests, generated tones).
  AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo, std::string name = {});
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // Frames decoded so far: all of them once Complete().
  std::int64_t Frames() const { return ready_.load(std::memory_order_acquire); }
  bool Complete() const { return complete_.load(std::memory_order_acquire); }
  // Waits until `frames` frames are decoded or the clip is complete. Mixing by the clock (headless
  // runs) waits, so what is heard never depends on how fast the worker went.
  void WaitForFrames(std::int64_t frames) const;
  // Of the whole clip: while it is still being decoded, as its container gives it.
  double Duration() const;
  const std::filesystem::path& Path() const { return path; }
  const std::string& Name() const { return name; }
  // Stable for the clip's life: the worker fills it in place. Scaled by audio::kSampleScale.
  const std::int16_t* Samples() const { return samples.get(); }
  // Sample `index` (frame * 2 + channel) as the mixer hears it at full volume.
  float Sample(std::int64_t index) const;

 private:
  struct Decoding;
  AudioClip(std::filesystem::path path, std::string name, std::unique_ptr<Decoding> decoding, double duration,
            const std::vector<float>& first);
  void DecodeRest();

  std::filesystem::path path;
  std::string name;
  // Left uninitialised, so a long clip's pages are only touched as its decoding reaches them.
  std::unique_ptr<std::int16_t[]> samples;
  std::size_t size = 0;
  double containerDuration = 0;
  std::atomic<std::int64_t> ready_{0};
  std::atomic<bool> complete_{false};
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable decoded_;
  std::unique_ptr<Decoding> decoding_;
  std::thread worker_;
};

}  // namespace tovik
