/*
 * Paints a small picture from signed distance shapes. MakeAppIcon walks the pixels, takes a grid
 * of points in each through Sample and averages them into straight-alpha bytes. Sample layers its
 * shapes back to front, so a later test that passes paints over the earlier ones.
 */
#include "platform/backend/sdl/app_icon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/types.h"

namespace tovik {

namespace {
// Signed distances in icon units (0..1 across, y down): negative inside.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  // Measures to a box shrunk by r, then takes r off again, which rounds the corners. At the tile's
  // centre qx and qy are 0 - 0.48 + 0.16 = -0.32, so the result is -0.32 - 0.16 = -0.48.
  const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

Color Sample(float x, float y) {
  Color c{0, 0, 0, 0};
  if (RoundedBox(x, y, 0.5f, 0.5f, 0.48f, 0.48f, 0.16f) > 0) return c;
  const Color sky{Lerp(0.36f, 0.62f, y), Lerp(0.75f, 0.9f, y), 1, 1};
  c = sky;
  if (Circle(x, y, 0.74f, 0.26f, 0.13f) < 0) c = {1.f, 0.8f, 0.15f, 1};
  // The centre lies below the tile: the circle's top is at 1.45 - 0.7 = 0.75, so only a low arc
  // shows.
  if (Circle(x, y, 0.5f, 1.45f, 0.7f) < 0) c = {0.3f, 0.72f, 0.3f, 1};
  // The "T": a dark rim, then white.
  const float bar = RoundedBox(x, y, 0.42f, 0.3f, 0.25f, 0.07f, 0.05f);
  const float stem = RoundedBox(x, y, 0.42f, 0.55f, 0.075f, 0.27f, 0.05f);
  // The smaller of two distances joins the shapes, so the rim runs around both without a seam.
  const float t = std::min(bar, stem);
  if (t < 0.025f) c = {0.12f, 0.25f, 0.45f, 1};
  if (t < 0) c = {1, 1, 1, 1};
  return c;
}
}  // namespace

SDL_Surface* MakeAppIcon(int size) {
  if (size <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  constexpr int kSub = 4;  // 4x4 samples a pixel keep the edges smooth
  for (int py = 0; py < size; ++py) {
    auto* row = static_cast<Uint8*>(s->pixels) + py * s->pitch;
    for (int px = 0; px < size; ++px) {
      Color sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const Color c = Sample((px + (sx + 0.5f) / kSub) / size, (py + (sy + 0.5f) / kSub) / size);
          // Colours are weighted by alpha so that clear samples do not darken the edge. With 8 of
          // 16 samples covered, alpha is 0.5 and the colour is the mean of those 8.
          sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
        }
      const float a = sum.a / (kSub * kSub);
      const float inv = sum.a > 0 ? 1 / sum.a : 0;
      Uint8* p = row + px * 4;
      p[0] = static_cast<Uint8>(std::lround(std::clamp(sum.r * inv, 0.f, 1.f) * 255));
      p[1] = static_cast<Uint8>(std::lround(std::clamp(sum.g * inv, 0.f, 1.f) * 255));
      p[2] = static_cast<Uint8>(std::lround(std::clamp(sum.b * inv, 0.f, 1.f) * 255));
      p[3] = static_cast<Uint8>(std::lround(a * 255));
    }
  }
  return s;
}

}  // namespace tovik
