#include "platform/input/focus_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tovik {
namespace {

// Opacity of a rounded box of `w` x `h` with corner `r`, placed at (x0, y0).
auto RoundedBox(float x0, float y0, float w, float h, float r) {
  return [=](int x, int y) {
    const float px = x + 0.5f - x0, py = y + 0.5f - y0;
    if (px < 0 || py < 0 || px > w || py > h) return 0;
    const float cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
    return std::hypot(px - cx, py - cy) <= r ? 255 : 0;
  };
}

TEST(FocusRing, TheShapeIsThePicturesOpaqueBoxWithItsCornerRadius) {
  struct Case {
    const char* what;
    std::function<int(int, int)> alpha;
    Rect box;
    float radius;
  };
  const Case cases[] = {
      {"a square card with a margin and a shadow-free edge", RoundedBox(10, 6, 80, 50, 0), {10, 6, 80, 50}, 0},
      {"a rounded button", RoundedBox(4, 4, 120, 80, 24), {4, 4, 120, 80}, 24},
      {"a round button", RoundedBox(0, 0, 90, 90, 45), {0, 0, 90, 90}, 45},
      {"nothing opaque: the whole picture", [](int, int) { return 0; }, {0, 0, 128, 96}, 0},
  };
  for (const Case& c : cases) {
    const RingShape s = ShapeOfPicture(c.alpha, 128, 96);
    EXPECT_NEAR(s.box.x, c.box.x, 1) << c.what;
    EXPECT_NEAR(s.box.y, c.box.y, 1) << c.what;
    EXPECT_NEAR(s.box.w, c.box.w, 1) << c.what;
    EXPECT_NEAR(s.box.h, c.box.h, 1) << c.what;
    EXPECT_NEAR(s.radius, c.radius, 2.5f) << c.what;
  }
}

TEST(FocusRing, TheRingHugsTheRoundedBoxBrightInsideDarkOutside) {
  const RingStyle style{4, 6, 4, {1, 1, 0, 1}, {0, 0, 0.5f, 1}};
  const int m = RingMargin(style), w = 100, h = 60;
  SDL_Surface* s = DrawRing(w, h, 20, style);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, w + 2 * m);
  auto at = [&](int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; };
  const int midX = m + w / 2;
  // Above the middle of the top side: clear in the gap, the bright band, then the dark one.
  EXPECT_EQ(at(midX, m - 2)[3], 0) << "the gap";
  EXPECT_EQ(at(midX, m - 7)[3], 255);
  EXPECT_GT(at(midX, m - 7)[0], 240) << "bright next to the control";
  EXPECT_EQ(at(midX, m - 12)[3], 255);
  EXPECT_LT(at(midX, m - 12)[0], 20) << "dark around it";
  EXPECT_EQ(at(midX, m + h / 2)[3], 0) << "the control shows through";
  // Off the box's square corner, where a square ring would be, a rounded one is not.
  EXPECT_EQ(at(m - 7, m - 7)[3], 0);
  // Along the corner's diagonal the ring follows the curve.
  const int d = static_cast<int>(std::lround(20 - (20 + 7) / std::sqrt(2.f)));
  EXPECT_EQ(at(m + d, m + d)[3], 255);
  SDL_FreeSurface(s);
}

}  // namespace
}  // namespace tovik
