#pragma once

namespace tovik {

// The uniform scale that fits a clip of clipWidth x clipHeight pixels inside a width x height
// rectangle: the smaller of the two ratios, so the whole clip shows. A clip with no size (one
// that cannot be read) gives 1 rather than an infinite scale.
inline float FitFactor(float width, float height, int clipWidth, int clipHeight) {
  if (clipWidth <= 0 || clipHeight <= 0) return 1.0f;
  float byWidth = width / static_cast<float>(clipWidth);
  float byHeight = height / static_cast<float>(clipHeight);
  return byWidth < byHeight ? byWidth : byHeight;
}

}  // namespace tovik
