#include "platform/pictures/jpeg_decoder.h"

#include <SDL.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/pictures/picture_header.h"

namespace tovik {
namespace {

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<Failure*>(cinfo->err);
  cinfo->err->format_message(cinfo, failure->message);
  std::longjmp(failure->jump, 1);
}

[[noreturn]] void Refuse(jpeg_decompress_struct& cinfo, const char* why) {
  auto* failure = reinterpret_cast<Failure*>(cinfo.err);
  std::snprintf(failure->message, sizeof failure->message, "%s", why);
  std::longjmp(failure->jump, 1);
}

// Warnings (a corrupt byte the decoder steps over) would show a damaged picture: refuse it.
void FailOnWarning(j_common_ptr cinfo, int level) {
  if (level < 0) Fail(cinfo);
}

// Nothing here has a destructor, so an error that jumps out of libjpeg unwinds nothing.
void Decode(jpeg_decompress_struct& cinfo, std::string_view bytes, SDL_Surface* volatile& surface) {
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width > unsigned(kMaxPictureSide) || cinfo.image_height > unsigned(kMaxPictureSide))
    Refuse(cinfo, "larger than a picture may be");
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), 32,
                                           SDL_PIXELFORMAT_RGBA32);
  if (!surface) Refuse(cinfo, "out of memory");
  auto* pixels = static_cast<unsigned char*>(surface->pixels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + size_t{cinfo.output_scanline} * surface->pitch;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
}

}  // namespace

SDL_Surface* DecodeJpeg(std::string_view bytes, std::string& error) {
  jpeg_decompress_struct cinfo{};
  Failure failure;
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = Fail;
  failure.manager.emit_message = FailOnWarning;
  SDL_Surface* volatile surface = nullptr;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    Decode(cinfo, bytes, surface);
  } else {
    SDL_FreeSurface(surface);
    surface = nullptr;
    error = failure.message;
  }
  jpeg_destroy_decompress(&cinfo);
  return surface;
}

}  // namespace tovik
