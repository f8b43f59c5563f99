/*
 * Keeps an object under the pointer by measuring how far it is from the main camera and placing it
 * that far along the pointer's ray.
 */
#include "games/dragdrop/on_drag_example.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void OnDragExample::Describe(TypeBuilder<OnDragExample>&) {}
TOVIK_COMPONENT(OnDragExample);

void OnDragExample::OnDrag(const PointerEvent& e) {
  Camera* camera = Camera::Main(rt().GetWorld());
  if (!camera) {
    Log("OnDragExample: no camera to drag " + Object()->Name() + " under");
    return;
  }
  const Ray ray = camera->ScreenPointToRay(e.position);
  const Vec3 d = Object()->LocalPosition() - camera->Object()->WorldPosition();
  // Taken before the move: with the camera at (0, 0, -10) and the object at the origin, it is 10.
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  Object()->SetLocalPosition(ray.origin + ray.direction * distance);
}

}  // namespace tovik
