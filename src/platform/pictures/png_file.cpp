#include "platform/pictures/png_file.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tovik {
namespace {

struct Output {
  std::FILE* file;
  char error[200] = "";
};

void WriteBytes(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, count, out->file) != count) png_error(png, "the disk did not take every byte");
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* out = static_cast<Output*>(png_get_error_ptr(png));
  std::snprintf(out->error, sizeof out->error, "%s", message);
  png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// Nothing here has a destructor, so an error that jumps out of libpng unwinds nothing.
void Encode(png_structp png, png_infop info, const SDL_Surface* rgba) {
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->w), static_cast<png_uint_32>(rgba->h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const auto* pixels = static_cast<const unsigned char*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) png_write_row(png, pixels + size_t(y) * rgba->pitch);
  png_write_end(png, nullptr);
}

}  // namespace

bool WritePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  if (!surface) return error = "nothing was drawn", false;
  SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32 ? surface
                                                                        : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return error = SDL_GetError(), false;
  Output out{std::fopen(file.c_str(), "wb")};
  bool ok = false;
  if (!out.file) {
    error = std::string("cannot open the file: ") + std::strerror(errno);
  } else {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Fail, Ignore);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
      error = "out of memory";
    } else {
      png_set_write_fn(png, &out, WriteBytes, Flush);
      if (setjmp(png_jmpbuf(png)) == 0) {
        Encode(png, info, rgba);
        ok = true;
      } else {
        error = out.error;
      }
    }
    png_destroy_write_struct(&png, &info);
    // A full disk may fail only when the buffered rest is flushed at close.
    if (std::fclose(out.file) != 0 && ok) {
      ok = false;
      error = std::string("cannot finish the file: ") + std::strerror(errno);
    }
  }
  if (rgba != surface) SDL_FreeSurface(rgba);
  if (!ok) {
    std::error_code ec;
    // A half-written picture must not pass for a screenshot.
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
  }
  return ok;
}

}  // namespace tovik
