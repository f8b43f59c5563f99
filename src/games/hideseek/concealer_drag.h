#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/input/keyboard_carry.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Camera;
class FingerSelectable;
template <class T>
class TypeBuilder;

// A concealer of the hide-and-seek game: the fingers that press on it drag it up and down, never
// sideways, between its start and the scene's upper limit.
class ConcealerDrag : public Component, public KeyboardCarry {
 public:
  static void Describe(TypeBuilder<ConcealerDrag>& t);

  bool IgnoreStartedOverGui = true;
  bool IgnoreIsOverGui = false;
  int RequiredFingerCount = 0;
  Ref<FingerSelectable> RequiredSelectable;
  Ref<Camera> camera;
  Ref<SceneObject> itemtoCollect;
  Vec3 initialpos;
  std::string scene;

  void Start() override;
  void Update() override;
  // Heights in steps from its start up to the limit: each step past the distance that uncovers
  // the item.
  std::vector<Vec2> CarryPlaces() const override;
};

}  // namespace tovik
