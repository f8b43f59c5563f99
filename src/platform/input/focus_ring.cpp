#include "platform/input/focus_ring.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {
// How far in along its diagonal a corner of radius r first meets the shape, per unit of r.
constexpr float kDiagonalPerRadius = 1.f - 0.70710678f;

float Coverage(float d, float from, float to) {
  return std::clamp(d - from + 0.5f, 0.f, 1.f) * std::clamp(to - d + 0.5f, 0.f, 1.f);
}
}  // namespace

RingShape ShapeOfPicture(const std::function<int(int, int)>& alpha, int w, int h) {
  constexpr int kSolid = 128;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (alpha(x, y) >= kSolid) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < x0) return {{0, 0, static_cast<float>(w), static_cast<float>(h)}, 0};
  const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const int most = std::min(bw, bh) / 2;
  // Walk in from each corner along its diagonal until the picture starts.
  const int corners[4][4] = {{x0, y0, 1, 1}, {x1, y0, -1, 1}, {x0, y1, 1, -1}, {x1, y1, -1, -1}};
  float sum = 0;
  for (const auto& c : corners) {
    int k = 0;
    while (k < most && alpha(c[0] + c[2] * k, c[1] + c[3] * k) < kSolid) ++k;
    sum += static_cast<float>(k);
  }
  const float radius = std::min(sum / 4 / kDiagonalPerRadius, most + 0.5f);
  return {{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(bw), static_cast<float>(bh)}, radius};
}

int RingMargin(const RingStyle& style) { return static_cast<int>(std::ceil(style.gap + style.inner + style.outer)) + 1; }

SDL_Surface* DrawRing(int boxW, int boxH, float radius, const RingStyle& style) {
  const int margin = RingMargin(style);
  const int w = boxW + 2 * margin, h = boxH + 2 * margin;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  const float r = std::clamp(radius, 0.f, std::min(boxW, boxH) / 2.f);
  const float cx = w / 2.f, cy = h / 2.f, hx = boxW / 2.f - r, hy = boxH / 2.f - r;
  const float innerTo = style.gap + style.inner, outerTo = innerTo + style.outer;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      // Signed distance from the pixel's centre to the rounded box (negative inside).
      const float qx = std::fabs(x + 0.5f - cx) - hx, qy = std::fabs(y + 0.5f - cy) - hy;
      const float d = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
      const float in = Coverage(d, style.gap, innerTo), out = Coverage(d, innerTo, outerTo);
      const float a = std::min(1.f, in + out);
      const Color c = a > 0 ? Color{(style.innerColor.r * in + style.outerColor.r * out) / a,
                                    (style.innerColor.g * in + style.outerColor.g * out) / a,
                                    (style.innerColor.b * in + style.outerColor.b * out) / a, a}
                            : Color{0, 0, 0, 0};
      Uint8* p = row + x * 4;
      p[0] = static_cast<Uint8>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255));
      p[1] = static_cast<Uint8>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255));
      p[2] = static_cast<Uint8>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255));
      p[3] = static_cast<Uint8>(std::lround(a * 255));
    }
  }
  return s;
}

}  // namespace tovik
