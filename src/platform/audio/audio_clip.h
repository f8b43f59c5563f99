#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tovik {

class Resources;
template <class R>
struct ResourceLoader;

// A sound decoded once into interleaved float stereo at the mixer's rate. Immutable, so voices
// share it without copying.
class AudioClip {
 public:
  // WAV, Ogg Vorbis, Opus, the AAC track of an MP4, or whatever else FFmpeg reads. Null, with one
  // log line naming the file, when it cannot be read or holds no sound.
  // `name` is what it prints as (its resource path); the file's path when empty.
  static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& path, std::string name = {});

  // For sounds made in code (tests, generated tones).
  AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo, std::string name = {});

  std::int64_t Frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
  double Duration() const;
  const std::filesystem::path& Path() const { return path; }
  const std::string& Name() const { return name; }
  const float* Samples() const { return samples.data(); }

 private:
  std::filesystem::path path;
  std::string name;
  std::vector<float> samples;
};

// Scene fields load clips by resource path, each file decoded once per run.
template <>
struct ResourceLoader<AudioClip> {
  static std::shared_ptr<const AudioClip> Load(Resources& resources, const std::string& path);
};

}  // namespace tovik
