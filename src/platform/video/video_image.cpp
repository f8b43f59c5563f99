#include "platform/video/video_image.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/log/log.h"
#include "platform/video/video_frame.h"

namespace tovik {

VideoImage::~VideoImage() { Release(); }

void VideoImage::Release() {
  if (target != nullptr) SDL_DestroyTexture(target);
  if (yuv != nullptr) SDL_DestroyTexture(yuv);
  target = yuv = nullptr;
  owner = nullptr;
  width = height = 0;
  format = 0;
}

SDL_Texture* VideoImage::Texture() const { return direct ? yuv : target; }

bool VideoImage::Ensure(SDL_Renderer* renderer, std::uint32_t targetFormat, int w, int h) {
  if (renderer == nullptr || w <= 0 || h <= 0) return false;
  if (renderer == owner && w == width && h == height && targetFormat == format && yuv != nullptr) return true;
  Release();
  yuv = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (yuv == nullptr) {
    Log(std::string("Video image cannot be made: ") + SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(yuv, SDL_BLENDMODE_NONE);
  direct = !SDL_RenderTargetSupported(renderer);
  if (!direct) {
    target = SDL_CreateTexture(renderer, targetFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    direct = target == nullptr;
    if (target != nullptr) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
  }
  owner = renderer;
  width = w;
  height = h;
  format = targetFormat;
  return true;
}

void VideoImage::Show(SDL_Renderer* renderer, std::uint32_t targetFormat, const VideoFrame& frame) {
  if (!frame || !Ensure(renderer, targetFormat, frame.Width(), frame.Height())) return;
  if (SDL_UpdateYUVTexture(yuv, nullptr, frame.Plane(0), frame.Pitch(0), frame.Plane(1), frame.Pitch(1),
                           frame.Plane(2), frame.Pitch(2)) != 0) {
    return;
  }
  if (direct) return;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderCopy(renderer, yuv, nullptr, nullptr);
  SDL_SetRenderTarget(renderer, previous);
}

void VideoImage::Clear(SDL_Renderer* renderer, std::uint32_t targetFormat, int w, int h) {
  if (yuv == nullptr || renderer != owner || targetFormat != format) {
    if (!Ensure(renderer, targetFormat, std::max(w, 2), std::max(h, 2))) return;
  }
  if (direct) {
    // Black in video levels, written into the picture itself.
    std::vector<std::uint8_t> luma(static_cast<std::size_t>(width) * height, 16);
    std::vector<std::uint8_t> chroma(static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2), 128);
    SDL_UpdateYUVTexture(yuv, nullptr, luma.data(), width, chroma.data(), (width + 1) / 2, chroma.data(), (width + 1) / 2);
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
