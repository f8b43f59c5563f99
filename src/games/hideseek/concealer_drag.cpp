/*
 * Moves a concealer by finger drags, with the limits applied to its local position. Start records
 * the scene name and the starting position, and both Update and CarryPlaces depend on them: Update
 * turns a finger delta into a world move, then restores x and clamps y, while CarryPlaces lists
 * the heights for a keyboard carry under the same scene rules. The item and the manager also use
 * the starting position to put the concealer back.
 */
#include "games/hideseek/concealer_drag.h"

#include <algorithm>

#include "games/hideseek/vertical_drag_manager.h"
#include "platform/input/finger_selectable.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

void ConcealerDrag::Describe(TypeBuilder<ConcealerDrag>& t) {
  t.Field("IgnoreStartedOverGui", &ConcealerDrag::IgnoreStartedOverGui)
      .Field("IgnoreIsOverGui", &ConcealerDrag::IgnoreIsOverGui)
      .Field("RequiredFingerCount", &ConcealerDrag::RequiredFingerCount)
      .Field("RequiredSelectable", &ConcealerDrag::RequiredSelectable)
      .Field("camera", &ConcealerDrag::camera)
      .Field("itemtoCollect", &ConcealerDrag::itemtoCollect)
      .Field("initialpos", &ConcealerDrag::initialpos)
      .Field("scene", &ConcealerDrag::scene);
}
TOVIK_COMPONENT(ConcealerDrag);

void ConcealerDrag::Start() {
  if (!RequiredSelectable) RequiredSelectable = Object()->Get<FingerSelectable>();
  if (!RequiredSelectable) Log("ConcealerDrag on " + Object()->Path() + " has no FingerSelectable: no finger can move it");
  scene = rt().ActiveSceneName();
  initialpos = Object()->LocalPosition();
}

void ConcealerDrag::Update() {
  const FingerSelectable* selectable = RequiredSelectable.Get();
  if (!selectable) return;
  FingerFilter filter;
  filter.ignoreStartedOverGui = IgnoreStartedOverGui;
  filter.ignoreIsOverGui = IgnoreIsOverGui;
  filter.requiredFingerCount = RequiredFingerCount;
  const Vec2 delta = selectable->ScreenDelta(filter);
  if (delta.x == 0 && delta.y == 0) return;
  // A concealer with a rect transform moves by the screen delta alone: the x lock and the height
  // limits below do not reach it.
  if (RectTransform* r = Object()->Rect()) {
    r->MoveByScreenDelta(delta);
    return;
  }
  const Camera* view = camera ? camera.Get() : Camera::Main(rt().GetWorld());
  if (!view) {
    Log("ConcealerDrag on " + Object()->Path() + ": no camera to drag under");
    return;
  }
  // Through the screen and back at the concealer's own depth, so only its height changes.
  const Vec3 world = Object()->WorldPosition();
  const float depth = world.z - view->Object()->WorldPosition().z;
  Object()->SetWorldPosition(view->ScreenToWorld(view->WorldToScreen(world) + delta, depth));
  Vec3 p = Object()->LocalPosition();
  p.x = initialpos.x;
  const VerticalDragManager::SceneRules rules = VerticalDragManager::RulesFor(scene);
  if (rules.limited) {
    // The whole start is restored, z included, when the drag goes to or below it; in a scene with
    // no limit the height is free both ways.
    if (p.y <= initialpos.y) p = initialpos;
    if (p.y >= rules.upperLimit) p.y = rules.upperLimit;
  }
  Object()->SetLocalPosition(p);
}

std::vector<Vec2> ConcealerDrag::CarryPlaces() const {
  const VerticalDragManager::SceneRules rules = VerticalDragManager::RulesFor(scene);
  // A clear margin past the uncover distance, so one step always uncovers the item.
  const float step = rules.uncoverDistance + 0.5f;
  constexpr int kUnlimitedSteps = 3;
  const float top = rules.limited ? rules.upperLimit : initialpos.y + kUnlimitedSteps * step;
  std::vector<float> heights;
  // Stopping half a step short keeps the last gap from being tiny. Start 0, limit 6.5, uncover
  // distance 1.75: step 2.25 gives 0, 2.25 and 4.5, then the limit itself, 6.5.
  for (float y = initialpos.y; y < top - step / 2; y += step) heights.push_back(y);
  heights.push_back(std::max(top, initialpos.y));
  std::vector<Vec2> places;
  for (float y : heights) places.push_back(Object()->ParentToWorld({initialpos.x, y}));
  return places;
}

}  // namespace tovik
