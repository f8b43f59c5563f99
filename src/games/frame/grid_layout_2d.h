#pragma once

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Lays the shown children of a world object out in rows of `columns`, `spacing` apart (world
// units), the whole grid centred on the object; a short last row is centred too. Children made at
// run time (the memory cards) take their places on the next tick.
class GridLayout2D : public Component {
 public:
  static void Describe(TypeBuilder<GridLayout2D>& t);
  int columns = 4;
  Vec2 spacing{3, 3};

  void Update() override;
};

}  // namespace tovik
