#pragma once

#include <SDL.h>

#include <functional>

#include "platform/core/types.h"

namespace tovik {

// The rounded box a focus ring hugs, in the picture's pixels (x right, y down).
struct RingShape {
  Rect box;
  float radius = 0;
};

// The opaque part of a picture of `w` x `h` pixels whose opacity (0..255) `alpha` gives: its
// bounds, and the corner radius read from how far in the diagonal from each corner first meets
// it (a square picture gives 0, a round one half its side).
RingShape ShapeOfPicture(const std::function<int(int, int)>& alpha, int w, int h);

struct RingStyle {
  float gap = 0;    // pixels between the shape and the ring
  float inner = 0;  // the bright band, next to the control
  float outer = 0;  // the dark band around it, so the ring shows on light and dark pictures
  Color innerColor, outerColor;
};

// An RGBA picture of the ring around a rounded box of `boxW` x `boxH` pixels with corner
// `radius`, smoothed at its edges; the box sits at the picture's centre, `Margin(style)` pixels in
// from each side. The caller frees it.
SDL_Surface* DrawRing(int boxW, int boxH, float radius, const RingStyle& style);
int RingMargin(const RingStyle& style);

}  // namespace tovik
