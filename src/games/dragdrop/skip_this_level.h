#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A skip control for the drag-and-drop game of unit 7: it sets the won flag and nothing else, so
// nothing is recorded and the level-up screen never comes. The shipped scenes do not carry it.
class SkipThisLevel : public Component {
 public:
  static void Describe(TypeBuilder<SkipThisLevel>& t);

  Ref<SceneObject> Controller;

  void SkipLevel();
};

}  // namespace tovik
