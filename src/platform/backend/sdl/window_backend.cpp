#include "platform/backend/sdl/window_backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace tovik {

namespace {

class WindowBackend : public Backend {
 public:
  bool Open(const AppOptions& o) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      Log(std::string("No window can be opened: ") + SDL_GetError());
      return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = o.sizeGiven ? o.width : 1280, h = o.sizeGiven ? o.height : 720;
    window_ = SDL_CreateWindow("Tovik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
      Log(std::string("No window can be opened: ") + SDL_GetError());
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      Log(std::string("No renderer for the window: ") + SDL_GetError());
      return false;
    }
    UpdateSize();
    return true;
  }
  ~WindowBackend() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool IsHeadless() const override { return false; }
  double Now() const override { return SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency()); }
  SDL_Renderer* Renderer() override { return renderer_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present() override { SDL_RenderPresent(renderer_); }
  bool SaveScreenshot(const std::filesystem::path&) override { return false; }
  bool OpenURL(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
  void SetScreenSaver(bool allowed) override { allowed ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver(); }

  void BeginFrame(Runtime& rt) override {
    SDL_Event e;
    Input& in = rt.GetInput();
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: rt.RequestQuit(); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateSize();
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            in.PushPointer(-1, PointerPhase::Down, ToPixels(e.button.x, e.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID) in.PushPointer(-1, PointerPhase::Move, ToPixels(e.motion.x, e.motion.y));
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            in.PushPointer(-1, PointerPhase::Up, ToPixels(e.button.x, e.button.y));
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.PushBack(true);
          break;
        case SDL_KEYUP:
          if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.PushBack(false);
          break;
        default: break;
      }
    }
  }

 private:
  Vec2 ToPixels(int x, int y) const {
    int ww, wh;
    SDL_GetWindowSize(window_, &ww, &wh);
    return {ww > 0 ? x * static_cast<float>(width_) / ww : x * 1.f, wh > 0 ? y * static_cast<float>(height_) / wh : y * 1.f};
  }
  void UpdateSize() { SDL_GetRendererOutputSize(renderer_, &width_, &height_); }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const AppOptions& options) {
  auto b = std::make_unique<WindowBackend>();
  if (!b->Open(options)) return nullptr;
  return b;
}

}  // namespace tovik
