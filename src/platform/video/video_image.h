#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace tovik {

class VideoFrame;

// A video player's output image: a texture the size of the clip that each new picture is drawn
// into (streamed through a YUV texture) and that a video surface shows. Like any picture it keeps
// its last content until it is drawn over or cleared.
class VideoImage {
 public:
  VideoImage() = default;
  ~VideoImage();
  VideoImage(const VideoImage&) = delete;
  VideoImage& operator=(const VideoImage&) = delete;

  // Draws this picture into the image. `format` is the renderer's own output format (see
  // Backend::PictureFormat), which the image is kept in, so drawing it needs no conversion.
  void Show(SDL_Renderer* renderer, std::uint32_t format, const VideoFrame& frame);
  // Opaque black, cleared as the render target; the previous render target is made the target
  // again. An image that does not exist yet is made at this size first.
  void Clear(SDL_Renderer* renderer, std::uint32_t format, int width, int height);

  // Null until the first picture or clear.
  SDL_Texture* Texture() const;
  int Width() const { return width; }
  int Height() const { return height; }
  void Release();

 private:
  bool Ensure(SDL_Renderer* renderer, std::uint32_t format, int width, int height);

  SDL_Renderer* owner = nullptr;
  SDL_Texture* target = nullptr;
  SDL_Texture* yuv = nullptr;
  int width = 0;
  int height = 0;
  std::uint32_t format = 0;
  // Renderers without render targets show the YUV texture itself.
  bool direct = false;
};

}  // namespace tovik
