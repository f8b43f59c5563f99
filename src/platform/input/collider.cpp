#include "platform/input/collider.h"

#include <cmath>

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void Collider2D::Describe(TypeBuilder<Collider2D>& t) { t.Field("offset", &Collider2D::offset); }
TOVIK_COMPONENT(Collider2D);

void BoxCollider2D::Describe(TypeBuilder<BoxCollider2D>& t) {
  t.Base<Collider2D>().Field("size", &BoxCollider2D::size);
}
TOVIK_COMPONENT(BoxCollider2D);

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  const Vec2 p = Object()->WorldTransform().Inverse(world);
  return std::fabs(p.x - offset.x) <= size.x / 2 && std::fabs(p.y - offset.y) <= size.y / 2;
}

}  // namespace tovik
