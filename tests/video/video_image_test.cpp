#include "platform/video/video_image.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video/video_frame.h"

namespace tovik {
namespace {

// A 16x16 picture in planar YUV 4:2:0 of four flat 8x8 blocks: red, green, blue and grey.
struct Blocks {
  static constexpr int kSize = 16;
  std::vector<std::uint8_t> y = std::vector<std::uint8_t>(kSize * kSize);
  std::vector<std::uint8_t> u = std::vector<std::uint8_t>(kSize * kSize / 4);
  std::vector<std::uint8_t> v = std::vector<std::uint8_t>(kSize * kSize / 4);
  Blocks() {
    const std::uint8_t yuv[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {128, 128, 128}};
    for (int row = 0; row < kSize; ++row)
      for (int col = 0; col < kSize; ++col) {
        const auto* c = yuv[(row / 8) * 2 + col / 8];
        y[row * kSize + col] = c[0];
        if (row % 2 == 0 && col % 2 == 0) {
          u[(row / 2) * (kSize / 2) + col / 2] = c[1];
          v[(row / 2) * (kSize / 2) + col / 2] = c[2];
        }
      }
  }
  VideoFrame Frame() {
    VideoFrame::Planes p;
    p.data[0] = y.data(), p.data[1] = u.data(), p.data[2] = v.data();
    p.pitch[0] = kSize, p.pitch[1] = p.pitch[2] = kSize / 2;
    p.width = p.height = kSize;
    return VideoFrame(
        p, this, [](void*) {}, 0, 0);
  }
};

struct Output {
  explicit Output(Uint32 format) : surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, format)) {
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Output() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  void Fill(Uint8 r, Uint8 g, Uint8 b) { SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b)); }
  SDL_Color At(int x, int y) const {
    Uint32 p = 0;
    std::memcpy(&p, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    SDL_Color c{};
    SDL_GetRGB(p, surface->format, &c.r, &c.g, &c.b);
    return c;
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

bool Near(SDL_Color a, SDL_Color b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Drawn straight into the output, at its size or scaled, only inside the clip, in either byte
// order: the colours SDL's own conversion of the same picture gives (the clip's blocks' middles,
// where scaling filters agree), and nothing outside the clip.
TEST(VideoImageTest, APictureDrawnIntoTheOutputHasSdlsColoursOnlyInsideItsClip) {
  struct Case {
    const char* what;
    Uint32 format;
    SDL_Rect dst, clip;
  };
  const Case cases[] = {
      {"its own size", SDL_PIXELFORMAT_RGBA32, {4, 4, 16, 16}, {4, 4, 16, 16}},
      {"three times larger", SDL_PIXELFORMAT_RGBA32, {5, 3, 48, 48}, {5, 3, 48, 48}},
      {"half size", SDL_PIXELFORMAT_RGBA32, {2, 2, 8, 8}, {2, 2, 8, 8}},
      {"larger, clipped", SDL_PIXELFORMAT_RGBA32, {0, 0, 48, 48}, {10, 6, 20, 30}},
      {"window byte order", SDL_PIXELFORMAT_RGB888, {5, 3, 48, 48}, {5, 3, 48, 48}},
      {"window byte order, own size, clipped", SDL_PIXELFORMAT_ARGB8888, {8, 8, 16, 16}, {10, 9, 9, 7}},
  };
  for (const Case& c : cases) {
    Blocks blocks;
    Output sdl(c.format), ours(c.format);
    // SDL's conversion of the picture, at the drawn size.
    SDL_Texture* yuv = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, 16, 16);
    ASSERT_NE(yuv, nullptr);
    SDL_UpdateYUVTexture(yuv, nullptr, blocks.y.data(), 16, blocks.u.data(), 8, blocks.v.data(), 8);
    SDL_RenderCopy(sdl.renderer, yuv, nullptr, &c.dst);
    SDL_RenderPresent(sdl.renderer);
    SDL_DestroyTexture(yuv);

    ours.Fill(255, 0, 255);
    VideoImage image;
    image.Show(ours.renderer, blocks.Frame(), ours.surface);
    ASSERT_TRUE(image.DrawsInto(ours.surface)) << c.what;
    image.DrawInto(ours.surface, c.dst, c.clip);

    int compared = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const SDL_Point p{x, y};
        if (!SDL_PointInRect(&p, &c.clip)) {
          ASSERT_TRUE(Near(ours.At(x, y), {255, 0, 255, 255}, 0)) << c.what << ": drawn outside its clip at " << x << "," << y;
          continue;
        }
        // Within a quarter block of a block's middle.
        const float bx = (x + 0.5f - c.dst.x) * 16 / c.dst.w, by = (y + 0.5f - c.dst.y) * 16 / c.dst.h;
        const float fx = bx - 8 * static_cast<int>(bx / 8), fy = by - 8 * static_cast<int>(by / 8);
        if (fx < 2 || fx > 6 || fy < 2 || fy > 6) continue;
        ++compared;
        const SDL_Color a = ours.At(x, y), b = sdl.At(x, y);
        ASSERT_TRUE(Near(a, b, 5)) << c.what << " at " << x << "," << y << ": " << int(a.r) << " " << int(a.g) << " "
                                   << int(a.b) << " against SDL's " << int(b.r) << " " << int(b.g) << " " << int(b.b);
      }
    EXPECT_GT(compared, 0) << c.what;
  }
}

// Cleared, the image is not drawn as a picture: the surface shows black for it, and the next
// picture is drawn again.
TEST(VideoImageTest, AClearedImageIsNotDrawnUntilTheNextPicture) {
  Blocks blocks;
  Output out(SDL_PIXELFORMAT_RGBA32);
  VideoImage image;
  image.Show(out.renderer, blocks.Frame(), out.surface);
  ASSERT_TRUE(image.DrawsInto(out.surface));
  image.Clear(out.renderer, 16, 16);
  EXPECT_FALSE(image.DrawsInto(out.surface));
  EXPECT_EQ(image.Texture(), nullptr);
  image.Show(out.renderer, blocks.Frame(), out.surface);
  EXPECT_TRUE(image.DrawsInto(out.surface));
  // A texture of it, for drawing it tinted, holds the same picture.
  SDL_Texture* texture = image.Texture();
  ASSERT_NE(texture, nullptr);
  out.Fill(0, 0, 0);
  const SDL_Rect all{0, 0, 16, 16};
  SDL_RenderCopy(out.renderer, texture, nullptr, &all);
  SDL_RenderPresent(out.renderer);
  const SDL_Color drawn = out.At(4, 4);
  image.DrawInto(out.surface, all, all);
  EXPECT_TRUE(Near(out.At(4, 4), drawn, 0));
  EXPECT_GT(drawn.r, 200);
}

}  // namespace
}  // namespace tovik
