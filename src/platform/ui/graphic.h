#pragma once

#include <memory>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

struct DrawContext;
class Material;
template <class T>
class TypeBuilder;

// A drawable element of a canvas. It takes presses when `raycastTarget` is on.
class Graphic : public Component {
 public:
  static void Describe(TypeBuilder<Graphic>& t);

  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  std::shared_ptr<Material> material;

  virtual void Draw(DrawContext& ctx) = 0;
  // The colour to draw with: tint, material multiplier, pressed-button shade and group opacity.
  Color EffectiveColor(const DrawContext& ctx) const;
};

}  // namespace tovik
