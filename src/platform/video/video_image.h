#pragma once

struct SDL_Renderer;
struct SDL_Texture;

namespace tovik {

class VideoFrame;

// A video player's output image: a texture the size of the clip that each new picture is drawn
// into (streamed through a YUV texture) and that a video surface shows. Like any picture it keeps
// its last content until it is drawn over or cleared. Software renderers, and those without
// render targets, show the YUV texture itself.
class VideoImage {
 public:
  VideoImage() = default;
  ~VideoImage();
  VideoImage(const VideoImage&) = delete;
  VideoImage& operator=(const VideoImage&) = delete;

  // Draws this picture into the image.
  void Show(SDL_Renderer* renderer, const VideoFrame& frame);
  // Opaque black, cleared as the render target; the previous render target is made the target
  // again. An image that does not exist yet is made at this size first.
  void Clear(SDL_Renderer* renderer, int width, int height);

  // Null until the first picture or clear, and while a YUV texture shown itself is cleared: a
  // surface draws black for it.
  SDL_Texture* Texture() const;
  int Width() const { return width; }
  int Height() const { return height; }
  void Release();

 private:
  bool Ensure(SDL_Renderer* renderer, int width, int height);

  SDL_Renderer* owner = nullptr;
  SDL_Texture* target = nullptr;
  SDL_Texture* yuv = nullptr;
  int width = 0;
  int height = 0;
  bool direct = false;
  // Cleared since the last picture (shown directly).
  bool black = false;
};

}  // namespace tovik
