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

// libpng expands a palette a pixel at a time; a table of the 256 colours does it several times
// faster. Entries past the palette are opaque black, as libpng gives them.
void ExpandPalette(png_structp png, png_infop info, png_const_bytep indices, png_bytep rgba, size_t count) {
  unsigned char table[256][4];
  for (auto& entry : table) entry[0] = entry[1] = entry[2] = 0, entry[3] = 255;
  png_colorp palette = nullptr;
  int colours = 0;
  if (png_get_PLTE(png, info, &palette, &colours) == 0) png_error(png, "palette picture without a palette");
  for (int i = 0; i < colours && i < 256; ++i)
    table[i][0] = palette[i].red, table[i][1] = palette[i].green, table[i][2] = palette[i].blue;
  png_bytep alphas = nullptr;
  int transparent = 0;
  if (png_get_tRNS(png, info, &alphas, &transparent, nullptr) != 0)
    for (int i = 0; i < transparent && i < 256; ++i) table[i][3] = alphas[i];
  for (size_t k = 0; k < count; ++k) std::memcpy(rgba + 4 * k, table[indices[k]], 4);
}

// Everything that must survive a longjmp out of libpng lives in the caller, and nothing here has a
// destructor, so an error unwinds nothing.
void Decode(png_structp png, png_infop info, SDL_Surface* volatile& surface) {
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    png_set_packing(png);
  } else {
    // Low bit depths and a tRNS chunk become 8-bit channels with alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * (palette ? 1 : 4)) png_error(png, "unexpected row layout");

  surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) png_error(png, "out of memory");
  if (surface->pitch != static_cast<int>(width) * 4) png_error(png, "unexpected surface layout");
  auto* pixels = static_cast<png_bytep>(surface->pixels);
  // A palette's indices go in the last quarter of the surface itself: expanded from the first
  // pixel on, each colour lands on indices already read, so no other buffer is needed.
  const size_t pitch = palette ? width : static_cast<size_t>(surface->pitch);
  png_bytep rows = palette ? pixels + size_t{width} * height * 3 : pixels;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows + y * pitch, nullptr);
  png_read_end(png, nullptr);
  if (palette) ExpandPalette(png, info, rows, pixels, size_t{width} * height);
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
