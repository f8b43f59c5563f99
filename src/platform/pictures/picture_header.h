#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik {

// The size a picture file declares, read before any pixel is decoded, so that a small file
// declaring a huge picture is refused instead of filling the memory.
struct PictureHeader {
  enum class Format { Png,
                      Jpeg };
  Format format = Format::Png;
  int width = 0;
  int height = 0;
  // The file itself says no pixel is transparent (a JPEG; a PNG without an alpha channel or a
  // transparency chunk), so a picture drawn over others hides them before it is decoded.
  bool opaque = false;
};

inline constexpr int kMaxPictureSide = 8192;

// The format and size of a PNG or JPEG file's bytes; nothing, with the reason, for anything else
// or for a size of 0 or beyond kMaxPictureSide a side.
std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes, std::string& error);

}  // namespace tovik
