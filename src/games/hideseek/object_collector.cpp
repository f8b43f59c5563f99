#include "games/hideseek/object_collector.h"

#include <cmath>

#include "games/hideseek/concealer_drag.h"
#include "games/hideseek/vertical_drag_manager.h"
#include "platform/input/collider.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void ObjectCollector::Describe(TypeBuilder<ObjectCollector>& t) {
  t.Field("script", &ObjectCollector::script)
      .Field("concealer", &ObjectCollector::concealer)
      .Field("Distance", &ObjectCollector::Distance)
      .Field("scene", &ObjectCollector::scene)
      .Op("CloseConcealer", &ObjectCollector::CloseConcealer)
      .Op("DisableConcealer", &ObjectCollector::DisableConcealer);
}
TOVIK_COMPONENT(ObjectCollector);

void ObjectCollector::Start() {
  scene = rt().ActiveSceneName();
  uncoverDistance_ = VerticalDragManager::RulesFor(scene).uncoverDistance;
}

void ObjectCollector::Update() {
  const SceneObject* cover = concealer.Get();
  if (!cover) return;
  // These are local positions, so the distance means something only while both share a parent
  // space.
  const Vec3 d = Object()->LocalPosition() - cover->LocalPosition();
  Distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The bound counts as uncovered: with a limit of 1.75, a distance of exactly 1.75 enables the
  // box.
  if (Collider2D* box = Object()->Get<Collider2D>()) box->SetEnabled(Distance >= uncoverDistance_);
}

void ObjectCollector::OnPointerDown(const PointerEvent&) {
  Log("Selected Object: " + Object()->Name());
  if (VerticalDragManager* m = script.Get()) m->CheckItemTapped(Object());
  else
    Log("ObjectCollector " + Object()->Name() + " has no VerticalDragManager");
}

void ObjectCollector::CloseConcealer() {
  SceneObject* cover = concealer.Get();
  const ConcealerDrag* drag = cover ? cover->Get<ConcealerDrag>() : nullptr;
  // initialpos is set by ConcealerDrag's Start; a cover without that component stays where it is.
  if (drag) cover->SetLocalPosition(drag->initialpos);
}

void ObjectCollector::DisableConcealer() {
  if (SceneObject* cover = concealer.Get()) cover->SetActive(false);
}

}  // namespace tovik
