#pragma once

#include <algorithm>

namespace tovik {

// The factor that shrinks something `need` wide to fit `room` with `margins` (both sides
// together) kept clear; it never grows. A screen narrower than its margins gives up the margins
// down to half its width, so what is fitted stays on it, above zero size and never mirrored.
inline float ShrinkToFit(float room, float margins, float need) {
  const float usable = std::max(room - margins, room / 2);
  return need > 0 && usable > 0 ? std::min(1.f, usable / need) : 1.f;
}

}  // namespace tovik
