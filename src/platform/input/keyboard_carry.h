#pragma once

#include <vector>

#include "platform/core/types.h"

namespace tovik {

// A component whose object a finger drags can be carried by the keyboard too: Enter or Space
// picks it up (a press that stays down), the arrow keys take it from place to place (the press
// moves), and Enter or Space puts it down (the release). Every step goes through the pointer path,
// so a drop is judged, logged and answered exactly as a finger's.
class KeyboardCarry {
 public:
  virtual ~KeyboardCarry() = default;
  // World points the object can be taken to from where it is now; the arrows pick the nearest
  // one their way.
  virtual std::vector<Vec2> CarryPlaces() const = 0;
};

}  // namespace tovik
