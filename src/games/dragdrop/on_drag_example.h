#pragma once

#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A plain drag: the object follows the pointer at its present distance from the camera. No game
// rule uses it; a scene object may carry it.
class OnDragExample : public Component {
 public:
  static void Describe(TypeBuilder<OnDragExample>& t);

  bool HandlesDrag() const override { return true; }
  void OnDrag(const PointerEvent& e) override;
};

}  // namespace tovik
