#include "platform/resources/png_decoder.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/resources/picture_header.h"

namespace tovik {
namespace {

struct Input {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
  char error[200] = "";
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* in = static_cast<Input*>(png_get_error_ptr(png));
  std::snprintf(in->error, sizeof in->error, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are about chunks that change nothing we draw (colour profiles, text).
void Ignore(png_structp, png_const_charp) {}

// Everything that must survive a longjmp out of libpng lives in the caller, and nothing here has a
// destructor, so an error unwinds nothing.
void Decode(png_structp png, png_infop info, SDL_Surface* volatile& surface) {
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  // Palette, low bit depths and a tRNS chunk all become 8-bit channels with alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");

  surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) png_error(png, "out of memory");
  auto* pixels = static_cast<png_bytep>(surface->pixels);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + size_t{y} * surface->pitch, nullptr);
  png_read_end(png, nullptr);
}

}  // namespace

SDL_Surface* DecodePng(std::string_view bytes, std::string& error) {
  Input in{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, Fail, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return nullptr;
  }
  png_set_read_fn(png, &in, ReadBytes);
  // Called on its own (the fuzz target), the decoder still refuses what the header check would.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  // Every chunk's CRC covers its bytes, the compressed picture included, so the zlib stream's own
  // checksum would only check the same bytes again, at the cost of a pass over every pixel.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  // A damaged chunk of any kind refuses the picture, rather than showing it changed (a tRNS chunk
  // dropped would show a cut-out picture on a white box).
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  SDL_Surface* volatile surface = nullptr;
  if (setjmp(png_jmpbuf(png)) == 0) {
    Decode(png, info, surface);
  } else {
    SDL_FreeSurface(surface);
    surface = nullptr;
    error = in.error;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return surface;
}

}  // namespace tovik
