#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tovik {

// A sound decoded once into interleaved float stereo at the mixer's rate. Immutable, so voices
// share it without copying.
class AudioClip {
 public:
  // WAV, Ogg Vorbis, Opus, the AAC track of an MP4, or whatever else FFmpeg reads. Null, with one
  // log line naming the file, when it cannot be read or holds no sound.
  static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& path);

  // For sounds made in code (tests, generated tones).
  AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo);

  std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
  double Duration() const;
  const std::filesystem::path& Path() const { return path; }
  const float* Samples() const { return samples.data(); }

 private:
  std::filesystem::path path;
  std::vector<float> samples;
};

}  // namespace tovik
