#pragma once

#include <filesystem>
#include <optional>

namespace tovik {

struct Mp4Header {
  int width = 0;
  int height = 0;
  double duration = 0.0;
};

// The size and length of an MP4's (or a MOV's) first video track, read from its header boxes
// without the media plugin, so that asking a clip's size does not wait for FFmpeg to load.
// Empty when the file is no such file, its header is incomplete, or it has no video track.
std::optional<Mp4Header> ReadMp4Header(const std::filesystem::path& path);

}  // namespace tovik
