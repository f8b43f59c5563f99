#pragma once

#include <memory>
#include <string>

#include "platform/core/types.h"
#include "platform/input/keyboard_carry.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class DragAndDropController;
class Sprite;
template <class T>
class TypeBuilder;

// One draggable picture of the drag-and-drop game and its drop target (`Duplicate`).
class DragScript : public Component, public KeyboardCarry {
 public:
  static void Describe(TypeBuilder<DragScript>& t);

  // Right drops are nearer than this to the drop target, in the pictures' shared local units.
  static constexpr float kDropDistance = 2;
  // Depth in front of the camera of the game's plane, where a dragged picture moves.
  static constexpr float kDragDepth = 10;
  static constexpr float kGlideBackSeconds = 1;

  Ref<DragAndDropController> script;
  Ref<SceneObject> Duplicate;
  bool isDifferentMethod = false;
  std::shared_ptr<const Sprite> EnabledSprite;
  std::shared_ptr<const Sprite> DisabledSprite;
  Vec3 initialPosition;
  Vec3 DuplicatePosition;
  std::string objectname;
  float Distance = 0;
  std::string scene;

  void Start() override;
  void Update() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  // The drop targets of the pictures still to be placed, and its own start place.
  std::vector<Vec2> CarryPlaces() const override;

  void Initialise();
  void ScaleOut();

 private:
  // Paused, or in the release lock: drags and drops are ignored. True with no controller too.
  bool Ignoring() const;
  void MeasureDistance();
  bool RightAndNear() const;
};

}  // namespace tovik
