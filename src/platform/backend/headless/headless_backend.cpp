#include "platform/backend/headless/headless_backend.h"

#include <algorithm>

#include <SDL.h>

#include "platform/log/log.h"
#include "platform/pictures/png_file.h"
#include "platform/system/system.h"

namespace tovik {

HeadlessBackend::HeadlessBackend(int width, int height)
    : width_(width), height_(height), surfaceWidth_(width), surfaceHeight_(height) {
  // Explicit, so that scaled pictures come out the same on every machine.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // SDL would clear pixels of its own, faulting every page in before anything else can happen:
  // fresh pages are already clear, and a worker maps them in while the first scene loads.
  if (width_ > 0 && height_ > 0) {
    const std::size_t pitch = static_cast<std::size_t>(width_) * 4;
    pixelBytes_ = pitch * static_cast<std::size_t>(height_);
    if (void* pixels = system::MapClearPages(pixelBytes_)) {
      pixels_ = pixels;
      surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_, width_, height_, 32, static_cast<int>(pitch),
                                                    SDL_PIXELFORMAT_RGBA32);
      if (surface_) prefault_ = system::PrefaultPagesAhead(pixels, pixelBytes_);
    }
  }
  if (!surface_) surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) Log(std::string("Offscreen renderer could not be made: ") + SDL_GetError());
}

HeadlessBackend::~HeadlessBackend() {
  if (prefault_.joinable()) prefault_.join();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (pixels_) system::UnmapClearPages(pixels_, pixelBytes_);
}

void HeadlessBackend::BeginFrame(Runtime&) { ++frames_; }

void HeadlessBackend::Resize(int width, int height) {
  width_ = std::clamp(width, 1, surfaceWidth_);
  height_ = std::clamp(height, 1, surfaceHeight_);
}

void HeadlessBackend::Present(const SDL_Rect*) {
  if (renderer_) SDL_RenderPresent(renderer_);
}

bool HeadlessBackend::SaveScreenshot(const std::filesystem::path& file) {
  std::string error;
  if (!WritePng(surface_, file, error)) {
    Log("Screenshot could not be written: " + file.string() + ": " + error);
    return false;
  }
  return true;
}

bool HeadlessBackend::OpenURL(const std::string& url) {
  Log("Open address: " + url);
  urlFailed_ = browser == Browser::GivesUp;
  return browser != Browser::Missing;
}

uint32_t HeadlessBackend::PixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // Rows lie pitch bytes apart, which may be more than width * 4. RGBA32 means R, G, B, A in
  // memory order on any byte order, so opaque red reads as 0xFF0000FF.
  const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace tovik
