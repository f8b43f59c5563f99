#include "platform/pictures/picture_header.h"

#include <algorithm>
#include <cstdint>

namespace tovik {
namespace {

uint32_t Be(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Grey, colour or palette pixels, and no transparency chunk before the pixel data; anything
// cut short or unclear is not known to be opaque.
bool PngOpaque(std::string_view b) {
  constexpr unsigned char kGrey = 0, kColour = 2, kPalette = 3;
  if (b.size() < 26) return false;
  const unsigned char type = static_cast<unsigned char>(b[25]);
  if (type != kGrey && type != kColour && type != kPalette) return false;
  size_t at = 8;
  while (at + 8 <= b.size()) {
    const std::string_view chunk = b.substr(at + 4, 4);
    if (chunk == "IDAT") return true;
    if (chunk == "tRNS") return false;
    const uint64_t next = at + 12 + static_cast<uint64_t>(Be(b, at, 4));
    if (next > b.size()) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

std::optional<PictureHeader> Png(std::string_view b, std::string& error) {
  // Signature, then the IHDR chunk must come first: length 13, "IHDR", width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return error = "PNG without a header chunk", std::nullopt;
  return PictureHeader{static_cast<int>(std::min<uint32_t>(Be(b, 16, 4), INT32_MAX)),
                       static_cast<int>(std::min<uint32_t>(Be(b, 20, 4), INT32_MAX)), PngOpaque(b)};
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes, std::string& error) {
  std::optional<PictureHeader> h;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) h = Png(bytes, error);
  else
    error = "not a PNG picture";
  if (!h) return std::nullopt;
  if (h->width <= 0 || h->height <= 0 || h->width > kMaxPictureSide || h->height > kMaxPictureSide) {
    error = "declares " + std::to_string(h->width) + "x" + std::to_string(h->height) + " pixels; a picture may have 1 to " +
            std::to_string(kMaxPictureSide) + " a side";
    return std::nullopt;
  }
  return h;
}

}  // namespace tovik
