#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/backend/backend.h"

struct SDL_Surface;

namespace tovik {

// No window, no devices: an SDL software renderer on a surface and a clock that advances exactly
// one step per frame, so every run of a script is the same.
class HeadlessBackend : public Backend {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  HeadlessBackend(int width, int height);
  ~HeadlessBackend() override;

  bool IsHeadless() const override { return true; }
  void BeginFrame(Runtime& rt) override;
  double Now() const override { return static_cast<double>(frames_) * kStep; }
  SDL_Renderer* Renderer() override { return renderer_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const SDL_Rect* changed) override;
  SDL_Surface* OutputSurface() override { return surface_; }
  bool SaveScreenshot(const std::filesystem::path& file) override;
  bool OpenURL(const std::string& url) override;
  bool TakeURLFailure() override { return std::exchange(urlFailed_, false); }
  void SetScreenSaver(bool) override {}

  // How the next addresses fare, as on a machine where the browser cannot start, or starts and
  // then gives up.
  enum class Browser { Opens,
                       Missing,
                       GivesUp };
  Browser browser = Browser::Opens;

  // The output takes a new size, as a window does when resized or a tablet turned; at most the
  // size it was made with, whose surface it keeps drawing into from the top left.
  void Resize(int width, int height);

  // Reads one pixel of the last frame (x right, y down): RGBA bytes packed as 0xRRGGBBAA.
  uint32_t PixelAt(int x, int y) const;

 private:
  int width_, height_;
  int surfaceWidth_, surfaceHeight_;
  bool urlFailed_ = false;
  uint64_t frames_ = 0;
  // The surface's own pixels, fresh zero pages (null when SDL made them).
  void* pixels_ = nullptr;
  std::size_t pixelBytes_ = 0;
  std::thread prefault_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace tovik
