#pragma once

#include "platform/device/device.h"

namespace tovik {

// The screen size a fit was last made for, so that a screen fits itself again only when the size
// changes (a window resized, a tablet turned), not on every frame.
class ScreenSizeWatch {
 public:
  // True, with the new size remembered, when the screen is not the size last seen.
  bool Changed(const Device& device) {
    if (device.ScreenWidth() == width_ && device.ScreenHeight() == height_) return false;
    width_ = device.ScreenWidth();
    height_ = device.ScreenHeight();
    return true;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = -1, height_ = -1;
};

}  // namespace tovik
