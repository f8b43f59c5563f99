#pragma once

// Small media files made by the ffmpeg command line into a temporary folder, for the audio and
// video suites.

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/test_runtime.h"

namespace tovik::test {

// One temporary-folder helper for every suite.
using TempDir = testing::TempDir;

// Runs `ffmpeg -y <args>` quietly; `args` holds only paths this suite made and fixed options.
inline bool Ffmpeg(const std::string& args) {
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + args;
  return std::system(command.c_str()) == 0;
}

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Makes `out` with `ffmpeg <inputs and options> out`. Each test runs in a process of its own, so
// the files are kept in a shared cache keyed by the command and copied from there; a file is
// renamed into the cache only once complete, so parallel tests never read half of one.
inline bool FfmpegCached(const std::string& args, const std::filesystem::path& out) {
  std::error_code ec;
  const auto cache = std::filesystem::temp_directory_path() / "tovik-test-media";
  std::filesystem::create_directories(cache, ec);
  const std::string key = std::to_string(std::hash<std::string>{}(args)) + out.extension().string();
  const auto cached = cache / key;
  if (!std::filesystem::is_regular_file(cached, ec) || std::filesystem::file_size(cached, ec) == 0) {
    const auto partial = cache / (std::to_string(getpid()) + "-" + key);
    if (!Ffmpeg(args + " " + Quoted(partial))) return false;
    std::filesystem::rename(partial, cached, ec);
    if (ec) return false;
  }
  std::filesystem::copy_file(cached, out, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

// AV1 and Opus as the content has them, from the encoder that takes any size, at its fastest.
inline const std::string kClipCodecs =
    "-c:v libaom-av1 -usage realtime -cpu-used 8 -threads 1 -pix_fmt yuv420p -c:a libopus -f webm";

// A test clip: moving colour bars with a sine tone, in WebM unless `codecs` says otherwise.
inline bool MakeVideo(const std::filesystem::path& out, int width, int height, double seconds,
                      bool withSound = true, int fps = 30, const std::string& codecs = kClipCodecs) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string length = std::to_string(seconds);
  std::string args = "-f lavfi -i testsrc2=size=" + size + ":rate=" + std::to_string(fps) + ":duration=" + length;
  if (withSound) args += " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + length;
  args += " " + codecs + " -t " + length;
  return FfmpegCached(args, out);
}

// Beside a good "clip.webm": "text.webm", which is no video at all, "truncated.webm", the clip cut
// in half, and "headless.webm", cut inside its header.
inline void MakeBrokenClips(const std::filesystem::path& dir) {
  std::ofstream(dir / "text.webm") << "not a video\n";
  const auto size = std::filesystem::file_size(dir / "clip.webm");
  for (auto [name, keep] : {std::pair{"truncated.webm", size / 2}, std::pair{"headless.webm", std::uintmax_t{100}}}) {
    std::filesystem::copy_file(dir / "clip.webm", dir / name);
    std::filesystem::resize_file(dir / name, keep);
  }
}

}  // namespace tovik::test
