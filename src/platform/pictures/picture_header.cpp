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
  return PictureHeader{PictureHeader::Format::Png, static_cast<int>(std::min<uint32_t>(Be(b, 16, 4), INT32_MAX)),
                       static_cast<int>(std::min<uint32_t>(Be(b, 20, 4), INT32_MAX)), PngOpaque(b)};
}

std::optional<PictureHeader> Jpeg(std::string_view b, std::string& error) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return error = "JPEG with a damaged segment", std::nullopt;
    const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image or scan data before any frame
    const uint32_t length = Be(b, at + 2, 2);
    if (length < 2) return error = "JPEG with a damaged segment", std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > b.size()) break;
      return PictureHeader{PictureHeader::Format::Jpeg, static_cast<int>(Be(b, at + 7, 2)),
                           static_cast<int>(Be(b, at + 5, 2)), true};
    }
    at += 2 + length;
  }
  return error = "JPEG without a frame header", std::nullopt;
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(std::string_view bytes, std::string& error) {
  std::optional<PictureHeader> h;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) h = Png(bytes, error);
  else if (bytes.starts_with("\xFF\xD8"))
    h = Jpeg(bytes, error);
  else
    error = "not a PNG or JPEG picture";
  if (!h) return std::nullopt;
  if (h->width <= 0 || h->height <= 0 || h->width > kMaxPictureSide || h->height > kMaxPictureSide) {
    error = "declares " + std::to_string(h->width) + "x" + std::to_string(h->height) + " pixels; a picture may have 1 to " +
            std::to_string(kMaxPictureSide) + " a side";
    return std::nullopt;
  }
  return h;
}

}  // namespace tovik
