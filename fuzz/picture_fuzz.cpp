// Any bytes as a picture file: refused before decoding when the header is not a sane PNG or JPEG,
// otherwise decoded by the decoder the header names, never beyond the size limit.
#include <SDL.h>
#include <SDL_image.h>

#include <string>
#include <string_view>

#include "platform/resources/picture_header.h"
#include "platform/resources/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto header = tovik::ReadPictureHeader(bytes, error);
  if (!header) return 0;
  SDL_Surface* s = nullptr;
  if (header->format == tovik::PictureHeader::Format::Png) {
    s = tovik::DecodePng(bytes, error);
  } else {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    s = IMG_LoadTyped_RW(rw, 1, "JPG");
  }
  if (s && (s->w > tovik::kMaxPictureSide || s->h > tovik::kMaxPictureSide)) __builtin_trap();
  if (s) SDL_FreeSurface(s);
  return 0;
}
