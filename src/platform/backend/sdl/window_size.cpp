#include "platform/backend/sdl/window_size.h"

#include <algorithm>

namespace tovik {

namespace {
constexpr int kMinW = 1280, kMinH = 720;
constexpr double kShare = 0.8;

// The largest box of whole 16:9 steps within w x h.
WindowSize Fit(double w, double h) {
  const double across = std::min(w, h * 16 / 9);
  const int width = static_cast<int>(across / 16) * 16;
  return {width, width / 16 * 9};
}
}  // namespace

WindowSize DefaultWindowSize(int usableW, int usableH) {
  if (usableW <= 0 || usableH <= 0) return {kMinW, kMinH};
  WindowSize size = Fit(usableW * kShare, usableH * kShare);
  if (size.w < kMinW) size = {kMinW, kMinH};
  if (size.w > usableW || size.h > usableH) size = Fit(usableW, usableH);
  return size;
}

}  // namespace tovik
