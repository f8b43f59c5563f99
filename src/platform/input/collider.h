#pragma once

#include <vector>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A 2D area of a world object that takes presses; switched off by disabling the component.
class Collider2D : public Component {
 public:
  static void Describe(TypeBuilder<Collider2D>& t);
  Vec2 offset;
  // Whether a world point lies inside the area.
  virtual bool OverlapPoint(Vec2 world) const = 0;
  bool HandlesPointer() const override { return true; }
};

class BoxCollider2D : public Collider2D {
 public:
  static void Describe(TypeBuilder<BoxCollider2D>& t);
  Vec2 size{1, 1};
  bool OverlapPoint(Vec2 world) const override;
};

}  // namespace tovik
