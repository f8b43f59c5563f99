// Any bytes as a picture file: refused before decoding when the header is not a sane PNG,
// otherwise decoded, never beyond the size limit.
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/pictures/picture_header.h"
#include "platform/pictures/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto header = tovik::ReadPictureHeader(bytes, error);
  if (!header) return 0;
  SDL_Surface* s = tovik::DecodePng(bytes, error);
  if (!s && error.empty()) __builtin_trap();
  if (s && (s->w > tovik::kMaxPictureSide || s->h > tovik::kMaxPictureSide)) __builtin_trap();
  if (s) SDL_FreeSurface(s);
  return 0;
}
