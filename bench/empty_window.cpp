// The floor of a windowed start: an SDL window that shows one plain picture and waits, on the
// app's path (X11, SDL's software renderer, no input method's compose table), opening no sound.
// The start-up figures are compared with it.
//   empty_window WxH
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  int w = 1280, h = 720;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) {
    std::fprintf(stderr, "usage: empty_window WxH\n");
    return 2;
  }
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("empty", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) return 1;
  bool drawn = false;
  for (SDL_Event e{};;) {
    if (!drawn) {
      SDL_SetRenderDrawColor(renderer, 90, 160, 220, 255);
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
      drawn = true;
    }
    if (SDL_WaitEvent(&e) && e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) drawn = false;
  }
  SDL_Quit();
  return 0;
}
