#include "platform/backend/sdl/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/backend/sdl/app_icon.h"
#include "platform/backend/sdl/browser_opener.h"
#include "platform/backend/sdl/renderer_choice.h"
#include "platform/backend/sdl/window_size.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_focus.h"
#include "platform/log/log.h"
#include "platform/pictures/png_file.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/system/system.h"
#include "platform/scene/world.h"

namespace tovik {

namespace {

// Frames while the window is in the background and the app was not asked to keep running there.
constexpr double kBackgroundFps = 15;

std::optional<Key> FocusKey(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_TAB: return (k.mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    default: return std::nullopt;
  }
}

// A held Enter is one long press; held arrows and Tab keep moving.
bool IsPressKey(Key k) { return k == Key::Return || k == Key::Space; }

// The app takes no typed text, yet on X11 the video subsystem opens an input method, which parses
// the locale's whole compose table: most of SDL_Init's work. It reads an empty table instead.
// The variable is put back at once, so programs started later (the browser) get the user's own;
// it is only touched before the app starts threads of its own.
class NoComposeTable {
 public:
  NoComposeTable() {
    if (const char* own = std::getenv(kVariable)) saved_ = own;
    setenv(kVariable, "/dev/null", 1);
  }
  ~NoComposeTable() {
    if (saved_) setenv(kVariable, saved_->c_str(), 1);
    else
      unsetenv(kVariable);
  }
  NoComposeTable(const NoComposeTable&) = delete;
  NoComposeTable& operator=(const NoComposeTable&) = delete;

 private:
  static constexpr const char* kVariable = "XCOMPOSEFILE";
  std::optional<std::string> saved_;
};

bool StartVideo() {
  NoComposeTable noCompose;
  return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
}

class WindowBackend : public Backend {
 public:
  bool Open(const AppOptions& o) {
    // The screen may sleep as the system decides until the app says otherwise.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Touch arrives as fingers only, and the mouse as the mouse only.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (!StartVideo()) {
      Log(std::string("No window can be opened: ") + SDL_GetError());
      return false;
    }
    // Without a display SDL falls back to a driver that draws nowhere: the app would run unseen.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
      Log("No display found (DISPLAY and WAYLAND_DISPLAY name none): start Tovik in a desktop session, or run it "
          "with --headless");
      return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int w = o.width, h = o.height;
    if (!o.sizeGiven) {
      SDL_Rect usable{};
      if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
      const WindowSize size = DefaultWindowSize(usable.w, usable.h);
      w = size.w;
      h = size.h;
    }
    windowedW_ = w;
    windowedH_ = h;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect screen;
    if (o.fullscreen && SDL_GetDisplayBounds(0, &screen) == 0) {
      // Made the size of the screen: where no window manager takes the window full screen, SDL
      // would draw for the screen's size into a window left at its first size.
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      x = screen.x;
      y = screen.y;
      w = screen.w;
      h = screen.h;
    }
    window_ = SDL_CreateWindow("Tovik", x, y, w, h, flags);
    if (!window_) {
      Log(std::string("No window can be opened: ") + SDL_GetError());
      return false;
    }
    if (DrawInSoftware(ProbeGpu(window_))) {
      // Else SDL would present the software frame through OpenGL, loading the rasteriser anyway.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) {
      Log(std::string("No GPU renderer, drawing in software: ") + SDL_GetError());
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
      Log(std::string("No renderer for the window: ") + SDL_GetError());
      return false;
    }
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    PrefaultWindowPixels();
    SDL_DisplayMode mode;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 30) refreshRate_ = mode.refresh_rate;
    UpdateSize();
    focused_ = true;
    return true;
  }
  ~WindowBackend() override {
    if (prefault_.joinable()) prefault_.join();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool IsHeadless() const override { return false; }
  double Now() const override { return SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency()); }
  SDL_Renderer* Renderer() override { return renderer_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool TakeRedrawRequest() override { return std::exchange(redraw_, false); }
  bool OpenURL(const std::string& url) override { return browser_.Open(url); }
  bool TakeURLFailure() override { return browser_.TakeFailure(); }
  void SetScreenSaver(bool allowed) override { allowed ? SDL_EnableScreenSaver() : SDL_DisableScreenSaver(); }
  void BringToFront() override {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

  bool SaveScreenshot(const std::filesystem::path& file) override {
    // The back buffer is only known between drawing and presenting: take it with the next frame.
    screenshot_ = file;
    redraw_ = true;
    return true;
  }

  void Present(const SDL_Rect* changed) override {
    if (!screenshot_.empty()) {
      WriteScreenshot(screenshot_);
      screenshot_.clear();
    }
    if (changed != nullptr && software_) {
      // Only the part that changed goes to the window: a software renderer's presenting is
      // exactly this, for the whole window.
      SDL_RenderFlush(renderer_);
      SDL_UpdateWindowSurfaceRects(window_, changed, 1);
    } else {
      SDL_RenderPresent(renderer_);
    }
    presented_ = true;
  }

  SDL_Surface* OutputSurface() override {
    if (!software_ || SDL_GetRenderTarget(renderer_) != nullptr) return nullptr;
    return SDL_GetWindowSurface(window_);
  }

  double IdleRestSeconds() const override { return idleRest_; }

  void BeginFrame(Runtime& rt) override {
    // Before any event can make SDL replace the window's pixels.
    if (prefault_.joinable()) prefault_.join();
    // Drawn in code, the icon costs as much as a good part of the first frame: it follows it.
    if (presented_ && !iconSet_) {
      iconSet_ = true;
      if (SDL_Surface* icon = MakeAppIcon(64)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
      }
    }
    Input& in = rt.GetInput();
    SDL_Event e;
#ifdef __EMSCRIPTEN__
    // The browser calls each frame on its animation frame, which is the pacing: a wait here would
    // hold the page still.
    while (SDL_PollEvent(&e)) Handle(rt, in, e);
    return;
#endif
    // Pace frames on the clock: vsync may be missing (or, unchanged frames are not presented, so
    // it would not pace them), and a loop without a wait would spin a core.
    const bool background = !focused_ && !rt.GetDevice().RunInBackground();
    const double fps = background ? kBackgroundFps : refreshRate_;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = static_cast<Uint64>(freq / fps);
    Uint64 now = SDL_GetPerformanceCounter();
    nextFrame_ = NextFrameStart(started_ ? std::optional<uint64_t>(nextFrame_) : std::nullopt, now, period);
    started_ = true;
    // A still screen rests longer; the first event brings the frame back to its usual time.
    Uint64 until = nextFrame_;
    const double rest = RestSeconds(rt);
    if (rest > 0) until = std::max(until, lastFrame_ + static_cast<Uint64>(rest * freq));
    while (now < until) {
      const int ms = static_cast<int>((until - now) * 1000 / freq);
      if (ms <= 0) break;
      // Wait on the event queue rather than sleep: events are taken as they come, not in a burst.
      if (SDL_WaitEventTimeout(&e, ms)) {
        Handle(rt, in, e);
        if (rest > 0) until = std::min(until, nextFrame_);
      }
      now = SDL_GetPerformanceCounter();
    }
    // Only the wait past the usual frame time was rest; a tick counting time must see all of it.
    idleRest_ = rest > 0 && now > nextFrame_ && !rt.GetWorld().TicksCountTime()
                    ? static_cast<double>(now - nextFrame_) / static_cast<double>(freq)
                    : 0.0;
    if (rest > 0) nextFrame_ = std::max(nextFrame_, now);
    while (SDL_PollEvent(&e)) Handle(rt, in, e);
    lastFrame_ = SDL_GetPerformanceCounter();
  }

 private:
  BrowserOpener browser_;
  // Drawn in software, a frame goes into the window's pixels, which the first frame would fault
  // in a page at a time (thousands of faults, most of its presenting): a worker maps them in at
  // once while the first scene loads. Their content is left as it is.
  void PrefaultWindowPixels() {
    if (!software_) return;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || !s->pixels) return;
    prefault_ = system::PrefaultPagesAhead(s->pixels, static_cast<size_t>(s->pitch) * s->h);
  }

  double RestSeconds(Runtime& rt) {
    const uint64_t drawn = rt.GetRenderer().FramesDrawn();
    stillFrames_ = drawn == drawnSeen_ ? stillFrames_ + 1 : 0;
    drawnSeen_ = drawn;
    if (redraw_ || !screenshot_.empty()) return 0;
    return RestBeforeNextFrame(rt, stillFrames_);
  }

  void Handle(Runtime& rt, Input& in, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: rt.RequestQuit(); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            UpdateSize();
            redraw_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: redraw_ = true; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
          default: break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: redraw_ = true; break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          in.PushPointer(Input::kMouse, PointerPhase::Down, ToPixels(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
          in.PushPointer(Input::kMouse, PointerPhase::Move, ToPixels(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          in.PushPointer(Input::kMouse, PointerPhase::Up, ToPixels(e.button.x, e.button.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: HandleFinger(in, e.tfinger, e.type); break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.PushBack(true);
        else if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
          ToggleFullscreen();
        else if (auto key = FocusKey(e.key.keysym); key && !(e.key.repeat && IsPressKey(*key)))
          rt.Focus().PushKey(*key, true);
        break;
      case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.PushBack(false);
        else if (auto key = FocusKey(e.key.keysym); key && IsPressKey(*key))
          rt.Focus().PushKey(*key, false);
        break;
      default: break;
    }
  }

  void HandleFinger(Input& in, const SDL_TouchFingerEvent& f, Uint32 type) {
    const auto key = std::make_pair(f.touchId, f.fingerId);
    auto it = fingers_.find(key);
    if (type == SDL_FINGERDOWN && it == fingers_.end()) {
      // Small stable ids, reused once a finger is lifted.
      int id = 0;
      while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& kv) { return kv.second == id; })) ++id;
      it = fingers_.emplace(key, id).first;
    }
    if (it == fingers_.end()) return;
    const Vec2 pos{f.x * width_, f.y * height_};  // normalised to the window
    const PointerPhase phase = type == SDL_FINGERDOWN ? PointerPhase::Down
                               : type == SDL_FINGERUP ? PointerPhase::Up
                                                      : PointerPhase::Move;
    in.PushPointer(it->second, phase, pos);
    if (type == SDL_FINGERUP) fingers_.erase(it);
  }

  void ToggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect screen;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    // The window itself covers the screen before it goes full screen, and takes back its own size
    // after: without a window manager nothing else moves it.
    if (!full) {
      SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
      if (SDL_GetDisplayBounds(display, &screen) == 0) {
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
      }
    }
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      Log(std::string("Full screen could not be switched: ") + SDL_GetError());
    if (full) {
      SDL_SetWindowSize(window_, windowedW_, windowedH_);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    UpdateSize();
    redraw_ = true;
  }

  // Window coordinates to output pixels: on a high-density screen they differ.
  Vec2 ToPixels(int x, int y) const {
    int ww, wh;
    SDL_GetWindowSize(window_, &ww, &wh);
    return {ww > 0 ? x * static_cast<float>(width_) / ww : x * 1.f, wh > 0 ? y * static_cast<float>(height_) / wh : y * 1.f};
  }
  void UpdateSize() {
    if (SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0 || width_ <= 0 || height_ <= 0)
      SDL_GetWindowSize(window_, &width_, &height_);
  }

  void WriteScreenshot(const std::filesystem::path& file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
    if (ok) {
      // The window's picture is opaque; some renderers leave the alpha channel undefined.
      for (int y = 0; y < height_; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width_; ++x) row[x * 4 + 3] = 255;
      }
    }
    std::string error = ok ? "" : SDL_GetError();
    if (ok) ok = WritePng(s, file, error);
    if (!ok) Log("Screenshot could not be written: " + file.string() + ": " + error);
    if (s) SDL_FreeSurface(s);
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  int width_ = 0, height_ = 0;
  int windowedW_ = 1280, windowedH_ = 720;  // the size to take back when full screen ends
  int refreshRate_ = 60;
  bool focused_ = false;
  bool redraw_ = true;
  bool presented_ = false;
  bool software_ = false;
  bool iconSet_ = false;
  bool started_ = false;
  Uint64 nextFrame_ = 0;
  Uint64 lastFrame_ = 0;
  double idleRest_ = 0;
  uint64_t drawnSeen_ = 0;
  int stillFrames_ = 0;
  std::filesystem::path screenshot_;
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
  std::thread prefault_;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const AppOptions& options) {
  auto b = std::make_unique<WindowBackend>();
  if (!b->Open(options)) return nullptr;
  return b;
}

void ShowMessageWindow(const std::string& title, const std::string& message) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) != 0)
    Log(std::string("The message could not be shown in a window: ") + SDL_GetError());
}

}  // namespace tovik
