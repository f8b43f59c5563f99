#include "platform/video/video_image.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log/log.h"
#include "platform/video/video_frame.h"

namespace tovik {

VideoImage::~VideoImage() { Release(); }

void VideoImage::Release() {
  if (target != nullptr) SDL_DestroyTexture(target);
  if (yuv != nullptr) SDL_DestroyTexture(yuv);
  target = yuv = nullptr;
  owner = nullptr;
  black = false;
  width = height = 0;
}

SDL_Texture* VideoImage::Texture() const {
  if (direct) return black ? nullptr : yuv;
  return target;
}

namespace {
// A software renderer keeps a YUV texture's pictures converted to RGB already, and draws them
// as fast as a target's: a target would only add a picture-sized copy, and its memory.
bool DrawsYuvDirectly(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (!SDL_RenderTargetSupported(renderer)) return true;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}
}  // namespace

bool VideoImage::Ensure(SDL_Renderer* renderer, int w, int h) {
  if (renderer == nullptr || w <= 0 || h <= 0) return false;
  if (renderer == owner && w == width && h == height && yuv != nullptr) return true;
  Release();
  yuv = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (yuv == nullptr) {
    Log(std::string("Video image cannot be made: ") + SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(yuv, SDL_BLENDMODE_NONE);
  direct = DrawsYuvDirectly(renderer);
  if (!direct) {
    target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    direct = target == nullptr;
    if (target != nullptr) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
  }
  owner = renderer;
  width = w;
  height = h;
  return true;
}

void VideoImage::Show(SDL_Renderer* renderer, const VideoFrame& frame) {
  if (!frame || !Ensure(renderer, frame.Width(), frame.Height())) return;
  if (SDL_UpdateYUVTexture(yuv, nullptr, frame.Plane(0), frame.Pitch(0), frame.Plane(1), frame.Pitch(1),
                           frame.Plane(2), frame.Pitch(2)) != 0) {
    return;
  }
  black = false;
  if (direct) return;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderCopy(renderer, yuv, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, previous);
}

void VideoImage::Clear(SDL_Renderer* renderer, int w, int h) {
  if (renderer == nullptr) return;
  if (renderer != owner) {
    Release();
    owner = renderer;
    direct = DrawsYuvDirectly(renderer);
  }
  if (!direct && target == nullptr && !Ensure(renderer, std::max(w, 2), std::max(h, 2))) {
    return;
  }
  if (direct) {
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
