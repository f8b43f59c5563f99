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

#include "platform/video/media_library.h"
#include "support/test_runtime.h"

namespace tovik::test {

// One temporary-folder helper for every suite.
using TempDir = testing::TempDir;

// While it lives, the runtime looks for the media plugin where there is none, as on a machine
// where it was not installed.
class WithoutMediaPlugin {
 public:
  explicit WithoutMediaPlugin(const std::filesystem::path& dir) : path(dir / "no-such-plugin.so") {
    media::SetPluginPath(path);
  }
  ~WithoutMediaPlugin() { media::SetPluginPath({}); }
  WithoutMediaPlugin(const WithoutMediaPlugin&) = delete;
  WithoutMediaPlugin& operator=(const WithoutMediaPlugin&) = delete;
  const std::filesystem::path path;
};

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

// A test clip: moving colour bars with a sine tone, H.264 + AAC in MP4 unless `codecs` says otherwise.
inline bool MakeVideo(const std::filesystem::path& out, int width, int height, double seconds,
                      bool withSound = true, int fps = 30,
                      const std::string& codecs = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac") {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string length = std::to_string(seconds);
  std::string args = "-f lavfi -i testsrc2=size=" + size + ":rate=" + std::to_string(fps) + ":duration=" + length;
  if (withSound) args += " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + length;
  args += " " + codecs + " -t " + length;
  return FfmpegCached(args, out);
}

// Beside a good "clip.mp4": "text.mp4", which is no video at all, and "truncated.mp4", the clip
// cut in half so the index an MP4 keeps at its end is gone.
inline void MakeBrokenClips(const std::filesystem::path& dir) {
  std::ofstream(dir / "text.mp4") << "not a video\n";
  const auto size = std::filesystem::file_size(dir / "clip.mp4");
  std::filesystem::copy_file(dir / "clip.mp4", dir / "truncated.mp4");
  std::filesystem::resize_file(dir / "truncated.mp4", size / 2);
}

}  // namespace tovik::test
