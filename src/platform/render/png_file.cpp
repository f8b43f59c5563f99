/*
 * Saves a surface through an SDL stream and reports the first failure as text, whether it came
 * from opening, encoding or closing.
 */
#include "platform/render/png_file.h"

#include <SDL.h>
#include <SDL_image.h>

namespace tovik {

bool WritePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
  if (!surface) return error = "nothing was drawn", false;
  SDL_RWops* out = SDL_RWFromFile(file.c_str(), "wb");
  if (!out) return error = SDL_GetError(), false;
  bool ok = IMG_SavePNG_RW(surface, out, 0) == 0;
  if (!ok) error = IMG_GetError();
  // The save was told not to close the stream, so it is closed here even after a failed save.
  if (SDL_RWclose(out) != 0 && ok) {
    ok = false;
    error = SDL_GetError();
  }
  if (!ok) {
    std::error_code ec;
    // A half-written picture must not pass for a screenshot.
    if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
  }
  return ok;
}

}  // namespace tovik
