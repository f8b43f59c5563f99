#pragma once

#include <cmath>

#include "platform/core/types.h"

namespace tovik {

// The uniform scale that fits a box of boxWidth x boxHeight inside a width x height rectangle:
// the smaller of the two ratios, so the whole box shows. A box with no size (a clip that cannot
// be read) gives 1 rather than an infinite scale.
inline float FitFactor(float width, float height, float boxWidth, float boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0) return 1.0f;
  float byWidth = width / boxWidth;
  float byHeight = height / boxHeight;
  return byWidth < byHeight ? byWidth : byHeight;
}

// Where a picture of pictureWidth x pictureHeight pixels shows in `box` keeping its shape: as
// large as fits, centred. Within half a pixel of the box's shape it fills the box, so a clip of
// the box's shape is not drawn a fraction of a pixel short of it.
inline Rect FittedRect(const Rect& box, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return box;
  const float s = FitFactor(box.w, box.h, static_cast<float>(pictureWidth), static_cast<float>(pictureHeight));
  float w = pictureWidth * s, h = pictureHeight * s;
  if (std::fabs(w - box.w) < 0.5f) w = box.w;
  if (std::fabs(h - box.h) < 0.5f) h = box.h;
  return {box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
}

}  // namespace tovik
