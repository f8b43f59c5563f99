#pragma once

#include <memory>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

class Sprite;
class Material;
struct DrawContext;
class Camera;
template <class T>
class TypeBuilder;

// A sprite in the world, centred on its object, drawn in order of `sortingOrder`, then farther z
// first, then scene order.
class SpriteRenderer : public Component {
 public:
  static void Describe(TypeBuilder<SpriteRenderer>& t);

  std::shared_ptr<const Sprite> sprite;
  Color color{1, 1, 1, 1};
  int sortingOrder = 0;
  bool flipX = false;
  std::shared_ptr<Material> material;

  // World-space bounds of the drawn sprite (x, y of the bottom-left corner).
  Rect WorldBounds() const;
  void Draw(DrawContext& ctx, const Camera& camera);
};

}  // namespace tovik
