#include "platform/input/input.h"

#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/input/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

namespace {
SceneObject* HandlerOf(SceneObject* o) {
  for (; o; o = o->Parent())
    for (auto& c : o->Components())
      if (c->Enabled() && c->HandlesPointer()) return o;
  return nullptr;
}
}  // namespace

Hit HitTest(World& world, Vec2 screen) {
  const auto ui = CollectUi(world);
  for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!it->blocksRaycasts || !g->raycastTarget || !g->Object()->Rect()) continue;
    if (!g->Object()->Rect()->ContainsScreenPoint(screen)) continue;
    return {HandlerOf(g->Object()), g->Object(), true};
  }
  Camera* camera = Camera::Main(world);
  if (!camera) return {};
  const Vec3 w = camera->ScreenToWorld(screen);
  Collider2D* best = nullptr;
  int bestOrder = 0;
  float bestZ = 0;
  for (Collider2D* c : world.FindAll<Collider2D>()) {
    if (!c->Enabled() || !c->OverlapPoint({w.x, w.y})) continue;
    const SpriteRenderer* s = c->Object()->Get<SpriteRenderer>();
    const int order = s ? s->sortingOrder : 0;
    const float z = c->Object()->WorldPosition().z;
    // Later in scene order wins ties: it is drawn on top.
    if (!best || order > bestOrder || (order == bestOrder && z <= bestZ)) {
      best = c;
      bestOrder = order;
      bestZ = z;
    }
  }
  if (!best) return {};
  return {best->Object(), best->Object(), false};
}

void Input::PushPointer(int id, PointerPhase phase, Vec2 windowPixels) { queue_.push_back({id, phase, windowPixels}); }

void Input::PushBack(bool down) { backQueue_.push_back(down); }

void Input::SetSelected(SceneObject* object) { selected_ = object; }

namespace {
void Deliver(SceneObject* target, PointerPhase phase, const PointerEvent& e) {
  if (!target) return;
  std::vector<Ref<Component>> receivers;
  for (auto& c : target->Components())
    if (c->IsActiveAndEnabled()) receivers.emplace_back(c.get());
  for (auto& r : receivers) {
    Component* c = r.Get();
    if (!c) continue;
    switch (phase) {
      case PointerPhase::Down: c->OnPointerDown(e); break;
      case PointerPhase::Move: c->OnPointerDrag(e); break;
      case PointerPhase::Up: c->OnPointerUp(e); break;
    }
  }
}
}  // namespace

void Input::Process(Runtime& rt) {
  backPressed_ = false;
  for (bool down : backQueue_) {
    if (down && !backHeld_) backPressed_ = true;
    backHeld_ = down;
  }
  backQueue_.clear();

  releasedThisFrame_ = false;
  pressedThisFrame_ = false;
  for (auto& [_, f] : pointers_) f.delta = {};
  const int height = rt.GetBackend().Height();
  std::vector<Event> events;
  events.swap(queue_);
  World& world = rt.GetWorld();
  for (const Event& ev : events) {
    const Vec2 pos{ev.pos.x, static_cast<float>(height) - ev.pos.y};
    lastPosition_ = pos;
    switch (ev.phase) {
      case PointerPhase::Down: {
        if (pointers_.contains(ev.id)) break;
        const Hit hit = HitTest(world, pos);
        pressedThisFrame_ = true;
        pointers_[ev.id] = Finger{ev.id, pos, {}, pos, Ref<SceneObject>(hit.target), hit.ui};
        // The pressed control becomes the selected element before its handlers run.
        if (hit.target && hit.target->Get<Button>()) selected_ = hit.target;
        else if (hit.ui) selected_ = nullptr;
        Deliver(hit.target, PointerPhase::Down, {ev.id, pos, {}, pos, hit.target});
        break;
      }
      case PointerPhase::Move: {
        auto it = pointers_.find(ev.id);
        if (it == pointers_.end()) break;
        Finger& f = it->second;
        const Vec2 delta = pos - f.position;
        f.delta = f.delta + delta;
        f.position = pos;
        if (SceneObject* t = f.pressed.Get()) Deliver(t, PointerPhase::Move, {ev.id, pos, delta, f.pressPosition, nullptr});
        break;
      }
      case PointerPhase::Up: {
        auto it = pointers_.find(ev.id);
        if (it == pointers_.end()) break;
        Finger f = it->second;
        pointers_.erase(it);
        releasedThisFrame_ = true;
        const Hit over = HitTest(world, pos);
        if (SceneObject* t = f.pressed.Get())
          Deliver(t, PointerPhase::Up, {ev.id, pos, pos - f.position, f.pressPosition, over.target});
        break;
      }
    }
  }
}

}  // namespace tovik
