#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// The size a picture file declares, read before any pixel is decoded, so that a small file
// declaring a huge picture is refused instead of filling the memory.
struct PictureHeader {
  int width = 0;
  int height = 0;
  // The file itself says no pixel is transparent (no alpha channel, no transparency chunk), so a picture drawn over others hides them before it is decoded.
  bool opaque = false;
};

inline constexpr int kMaxPictureSide = 8192;

// The size of a PNG file's bytes (the content build makes no other kind); nothing, with the
// reason, for anything else or for a size of 0 or beyond kMaxPictureSide a side.
std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes, std::string& error);

}  // namespace tovik
