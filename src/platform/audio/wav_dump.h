#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace tovik {

// Everything a run mixed, as a 16-bit stereo 48 kHz WAV (`--audio-dump FILE.wav`). Samples are
// written as they come, so memory stays flat; the header's sizes are filled in by Close().
class WavDump {
 public:
  // Null, with one log line, when the file cannot be created.
  static std::unique_ptr<WavDump> Create(const std::filesystem::path& path);
  ~WavDump();
  WavDump(const WavDump&) = delete;
  WavDump& operator=(const WavDump&) = delete;

  void Append(const float* interleaved, int frames);
  // Finishes the file; false (with one log line) if writing failed. Safe to call twice.
  bool Close();
  std::int64_t Frames() const { return frames; }

 private:
  WavDump(std::FILE* file, std::filesystem::path path);
  std::FILE* file;
  std::filesystem::path path;
  std::vector<std::int16_t> pcm;
  std::int64_t frames = 0;
  bool failed = false;
};

}  // namespace tovik
