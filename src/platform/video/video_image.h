#pragma once

#include <cstdint>
#include <vector>

#include "platform/pictures/draw_context.h"

namespace tovik {

class VideoFrame;

// A video player's output image, which a video surface shows. Like any picture it keeps its last
// content until it is drawn over or cleared.
//
// Where the renderer draws in software, each picture is converted to RGB once, in the byte order
// of the output, and scaled as it is drawn straight into the output (SIMD rows of libyuv): one
// pass over the drawn pixels per frame, no texture of the drawn size. A GPU renderer gets a
// texture the size of the clip that each picture is drawn into through a YUV texture, and scales
// it as it draws; without render targets, or in software without libyuv, the YUV texture is shown
// itself.
class VideoImage : public DirectPicture {
 public:
  VideoImage() = default;
  ~VideoImage();
  VideoImage(const VideoImage&) = delete;
  VideoImage& operator=(const VideoImage&) = delete;

  // Makes this picture the image's. `output` is the surface the renderer draws into, when known.
  void Show(SDL_Renderer* renderer, const VideoFrame& frame, const SDL_Surface* output = nullptr);
  // Opaque black, cleared as the render target; the previous render target is made the target
  // again. An image that does not exist yet is made at this size first.
  void Clear(SDL_Renderer* renderer, int width, int height);

  // Whether the picture can be drawn straight into `output` (DrawDirect): a picture is shown,
  // converted for this output's byte order.
  bool DrawsInto(const SDL_Surface* output) const;
  void DrawInto(SDL_Surface* out, const SDL_Rect& dst, const SDL_Rect& clip) const override;

  // The picture as a texture (for drawing it tinted, or on a GPU), made from the converted
  // picture on first use. Null until the first picture or clear, and while cleared where no
  // render target holds the black: a surface draws black for it.
  SDL_Texture* Texture();
  // The texture shown now, if there is one, without making it.
  SDL_Texture* CurrentTexture() const;
  int Width() const { return width; }
  int Height() const { return height; }
  void Release();

 private:
  enum class Path { Target,
                    Yuv,
                    Converted };
  bool Ensure(SDL_Renderer* renderer, int width, int height);
  void Adopt(SDL_Renderer* renderer);

  SDL_Renderer* owner = nullptr;
  Path path = Path::Target;
  SDL_Texture* target = nullptr;
  SDL_Texture* yuv = nullptr;
  // Converted: the picture as 32-bit pixels, in `rgba` byte order or else ARGB8888's, and the
  // texture made from it, up to date while `textureFilled`.
  std::vector<std::uint8_t> pixels;
  bool rgba = false;
  SDL_Texture* rgb = nullptr;
  bool textureFilled = false;
  int width = 0;
  int height = 0;
  // Cleared since the last picture (where no render target holds the black).
  bool black = false;
};

}  // namespace tovik
