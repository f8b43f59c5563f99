#pragma once

#include <vector>

#include "platform/core/types.h"
#include "platform/input/input.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// The selectable part of the finger facility: a finger that goes down on this object (through its
// collider, or its rectangle on a canvas) selects it until it is lifted. Several fingers may
// select one object; their average movement drags it.
class FingerSelectable : public Component {
 public:
  static void Describe(TypeBuilder<FingerSelectable>& t);

  bool HandlesPointer() const override { return true; }

  bool IsSelected() const;
  // The fingers selecting this object that pass the filter (its selectable is set to this one).
  std::vector<const Input::Finger*> SelectingFingers(FingerFilter filter = {}) const;
  // Their average screen movement this frame, in pixels.
  Vec2 ScreenDelta(FingerFilter filter = {}) const;
};

}  // namespace tovik
