#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovik {

// A video file and what its container says about it. Loading reads nothing yet: the headers are
// read when size or length is first asked for. Decoding happens when a player prepares it.
class VideoClip {
 public:
  // Always gives a clip: one that cannot be read has size 0x0 and duration 0, and its player
  // logs the reason and ends it as soon as it plays.
  // `name` is what it prints as (its resource path); the file's path when empty. `still` is where
  // the content keeps a still of its first picture, if anywhere (see video_still.h).
  static std::shared_ptr<const VideoClip> Load(const std::filesystem::path& path, std::string name = {},
                                               std::filesystem::path still = {});
  // Every video file of the folder (by extension), sorted by file name. Empty, with one log line,
  // when the folder cannot be read.
  static std::vector<std::shared_ptr<const VideoClip>> LoadFolder(const std::filesystem::path& dir);
  static bool IsVideoFile(const std::filesystem::path& path);

  const std::filesystem::path& Path() const { return path; }
  const std::string& Name() const { return name; }
  const std::filesystem::path& StillPath() const { return still; }
  // These read the headers on first use.
  int Width() const { return Info().width; }
  int Height() const { return Info().height; }
  double Duration() const { return Info().duration; }
  // Whether the headers named an AV1 picture track; false for missing, truncated or other files.
  bool Readable() const { return Info().readable; }

  VideoClip(std::filesystem::path path, int width, int height, double duration, bool readable, std::string name = {});

 private:
  struct Header {
    int width = 0;
    int height = 0;
    double duration = 0.0;
    bool readable = false;
  };
  VideoClip(std::filesystem::path path, std::string name, std::filesystem::path still);
  const Header& Info() const;

  std::filesystem::path path;
  std::string name;
  std::filesystem::path still;
  mutable std::once_flag probed;
  mutable Header header;
};

}  // namespace tovik
