#pragma once

#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Clips its object's rectangle: what lies below it is drawn, and takes presses, only inside it
// (the visible window of a scroll view).
class RectMask : public Component {
 public:
  static void Describe(TypeBuilder<RectMask>& t);
};

}  // namespace tovik
