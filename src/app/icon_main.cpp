// Writes the app's icon as a PNG, for the desktop entry of an installed app.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/sdl/app_icon.h"
#include "platform/pictures/png_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovik_icon SIZE FILE.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "tovik_icon: SIZE must be 16 to 1024, got %s\n", argv[1]);
    return 2;
  }
  SDL_Surface* icon = tovik::MakeAppIcon(size);
  std::string error = "the icon could not be drawn";
  if (!icon || !tovik::WritePng(icon, argv[2], error)) {
    std::fprintf(stderr, "tovik_icon: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  SDL_FreeSurface(icon);
  return 0;
}
