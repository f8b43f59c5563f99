#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tovik {

// A video file and what its container says about it. Loading reads only headers, so a folder of
// clips loads quickly; decoding happens when a player prepares it.
class VideoClip {
 public:
  // Always gives a clip: one that cannot be read has size 0x0 and duration 0, and its player
  // logs the reason and ends it as soon as it plays.
  static std::shared_ptr<const VideoClip> Load(const std::filesystem::path& path);
  // Every video file of the folder (by extension), sorted by file name. Empty, with one log line,
  // when the folder cannot be read.
  static std::vector<std::shared_ptr<const VideoClip>> LoadFolder(const std::filesystem::path& dir);
  static bool IsVideoFile(const std::filesystem::path& path);

  const std::filesystem::path& Path() const { return path; }
  int Width() const { return width; }
  int Height() const { return height; }
  double Duration() const { return duration; }
  // Whether the headers named a video stream; false for missing, truncated or non-video files.
  bool Readable() const { return readable; }

  VideoClip(std::filesystem::path path, int width, int height, double duration, bool readable);

 private:
  std::filesystem::path path;
  int width = 0;
  int height = 0;
  double duration = 0.0;
  bool readable = false;
};

}  // namespace tovik
