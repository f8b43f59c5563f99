#include "platform/video/video_image.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#if TOVIK_LIBYUV
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>
#endif

#include "platform/log/log.h"
#include "platform/video/video_frame.h"

namespace tovik {

VideoImage::~VideoImage() { Release(); }

void VideoImage::Release() {
  if (target != nullptr) SDL_DestroyTexture(target);
  if (yuv != nullptr) SDL_DestroyTexture(yuv);
  if (rgb != nullptr) SDL_DestroyTexture(rgb);
  target = yuv = rgb = nullptr;
  pixels.clear();
  pixels.shrink_to_fit();
  textureFilled = false;
  owner = nullptr;
  black = false;
  width = height = 0;
}

namespace {
bool Software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The byte order a surface's 32-bit pixels share with a converted picture: ARGB8888's (B, G, R, A
// in memory), or RGBA32's (R, G, B, A); neither for any other format.
enum class Order { None,
                   Argb,
                   Rgba };
Order OrderOf(const SDL_Surface* s) {
  if (s == nullptr) return Order::None;
  switch (s->format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888: return Order::Argb;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888: return Order::Rgba;
    default: return Order::None;
  }
}
}  // namespace

void VideoImage::Adopt(SDL_Renderer* renderer) {
  Release();
  owner = renderer;
#if TOVIK_LIBYUV
  // A software renderer would convert a YUV texture at the clip's size, then scale the result
  // again on every frame drawn.
  if (Software(renderer)) {
    path = Path::Converted;
    return;
  }
#endif
  // A software renderer keeps a YUV texture's pictures converted to RGB already: a target would
  // only add a picture-sized copy, and its memory.
  path = !SDL_RenderTargetSupported(renderer) || Software(renderer) ? Path::Yuv : Path::Target;
}

bool VideoImage::Ensure(SDL_Renderer* renderer, int w, int h) {
  if (renderer == nullptr || w <= 0 || h <= 0) return false;
  if (renderer != owner) Adopt(renderer);
  if (w == width && h == height && (path == Path::Converted || yuv != nullptr)) return true;
  Adopt(renderer);
  width = w;
  height = h;
  if (path == Path::Converted) return true;
  yuv = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (yuv == nullptr) {
    Log(std::string("Video image cannot be made: ") + SDL_GetError());
    width = height = 0;
    return false;
  }
  SDL_SetTextureBlendMode(yuv, SDL_BLENDMODE_NONE);
  if (path == Path::Target) {
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (target != nullptr) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
    else
      path = Path::Yuv;
  }
  return true;
}

void VideoImage::Show(SDL_Renderer* renderer, const VideoFrame& frame, [[maybe_unused]] const SDL_Surface* output) {
  if (!frame || !Ensure(renderer, frame.Width(), frame.Height())) return;
#if TOVIK_LIBYUV
  if (path == Path::Converted) {
    rgba = OrderOf(output) == Order::Rgba;
    const auto convert = rgba ? libyuv::I420ToABGR : libyuv::I420ToARGB;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    if (convert(frame.Plane(0), frame.Pitch(0), frame.Plane(1), frame.Pitch(1), frame.Plane(2), frame.Pitch(2),
                pixels.data(), width * 4, width, height) != 0) {
      return;
    }
    textureFilled = false;
    black = false;
    return;
  }
#endif
  if (SDL_UpdateYUVTexture(yuv, nullptr, frame.Plane(0), frame.Pitch(0), frame.Plane(1), frame.Pitch(1),
                           frame.Plane(2), frame.Pitch(2)) != 0) {
    return;
  }
  black = false;
  if (path != Path::Target) return;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderCopy(renderer, yuv, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, previous);
}

bool VideoImage::DrawsInto(const SDL_Surface* output) const {
  if (path != Path::Converted || black || pixels.empty()) return false;
  const Order order = OrderOf(output);
  return order != Order::None && (order == Order::Rgba) == rgba;
}

void VideoImage::DrawInto(SDL_Surface* out, const SDL_Rect& dst, const SDL_Rect& clip) const {
#if TOVIK_LIBYUV
  if (!DrawsInto(out) || dst.w <= 0 || dst.h <= 0) return;
  auto* base = static_cast<std::uint8_t*>(out->pixels);
  const int pitch = out->pitch;
  if (dst.w == width && dst.h == height) {
    const std::uint8_t* from = pixels.data() + (clip.y - dst.y) * width * 4 + (clip.x - dst.x) * 4;
    libyuv::ARGBCopy(from, width * 4, base + clip.y * pitch + clip.x * 4, pitch, clip.w, clip.h);
    return;
  }
  libyuv::ARGBScaleClip(pixels.data(), width * 4, width, height, base + dst.y * pitch + dst.x * 4, pitch, dst.w, dst.h,
                        clip.x - dst.x, clip.y - dst.y, clip.w, clip.h, libyuv::kFilterBilinear);
#else
  (void)out, (void)dst, (void)clip;
#endif
}

SDL_Texture* VideoImage::CurrentTexture() const {
  switch (path) {
    case Path::Target: return target;
    case Path::Yuv: return black ? nullptr : yuv;
    case Path::Converted: return black ? nullptr : rgb;
  }
  return nullptr;
}

SDL_Texture* VideoImage::Texture() {
  if (path != Path::Converted) return CurrentTexture();
  if (black || pixels.empty()) return nullptr;
  if (rgb == nullptr) {
    rgb = SDL_CreateTexture(owner, rgba ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888,
                            SDL_TEXTUREACCESS_STREAMING, width, height);
    if (rgb == nullptr) return nullptr;
    SDL_SetTextureBlendMode(rgb, SDL_BLENDMODE_NONE);
  }
  if (!textureFilled) {
    textureFilled = SDL_UpdateTexture(rgb, nullptr, pixels.data(), width * 4) == 0;
  }
  return rgb;
}

void VideoImage::Clear(SDL_Renderer* renderer, int w, int h) {
  if (renderer == nullptr) return;
  if (renderer != owner) Adopt(renderer);
  if (path == Path::Target && target == nullptr && !Ensure(renderer, std::max(w, 2), std::max(h, 2))) {
    return;
  }
  if (path != Path::Target) {
    // Drawn as a black rectangle until the next picture: the same as a black picture, without
    // making or converting one.
    black = true;
    return;
  }
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, target);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_SetRenderTarget(renderer, previous);
}

}  // namespace tovik
