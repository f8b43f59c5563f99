// Any bytes straight to the PNG decoder, with no header check in front: it must refuse what it
// cannot read with a reason, never crash, and never give a picture beyond the size limit or in
// another format than the sprites keep.
#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/pictures/picture_header.h"
#include "platform/pictures/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  SDL_Surface* s = tovik::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!s && error.empty()) __builtin_trap();
  if (s && (s->w > tovik::kMaxPictureSide || s->h > tovik::kMaxPictureSide || s->format->format != SDL_PIXELFORMAT_RGBA32 ||
            s->pitch != s->w * 4))
    __builtin_trap();
  SDL_FreeSurface(s);
  return 0;
}
