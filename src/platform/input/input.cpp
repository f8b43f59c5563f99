#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/backend.h"
#include "platform/input/collider.h"
#include "platform/input/finger_selectable.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/services.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

namespace {
// Climbs from the element hit to the nearest object with an enabled pointer component, so a press
// on a button's label reaches the button.
SceneObject* HandlerOf(SceneObject* o) {
  for (; o; o = o->Parent())
    for (auto& c : o->Components())
      if (c->Enabled() && c->HandlesPointer()) return o;
  return nullptr;
}

// The canvas element under the point, topmost first, or null.
Graphic* UiUnder(const std::vector<UiItem>& ui, Vec2 screen) {
  // Walks backwards because later items are drawn over earlier ones.
  for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!it->blocksRaycasts || !g->raycastTarget || !g->Object()->Rect()) continue;
    if (it->clipped && !it->clip.Contains(screen)) continue;
    if (g->Object()->Rect()->ContainsScreenPoint(screen)) return g;
  }
  return nullptr;
}
}  // namespace

bool IsOverUi(World& world, Vec2 screen) { return UiUnder(CollectUi(world), screen) != nullptr; }

Hit HitTest(World& world, Vec2 screen) { return HitTest(world, CollectUi(world), screen); }

Hit HitTest(World& world, const std::vector<UiItem>& ui, Vec2 screen) {
  // A canvas element blocks the world behind it even when nothing handles the press: target is
  // then null but ui is true.
  if (Graphic* g = UiUnder(ui, screen)) return {HandlerOf(g->Object()), g->Object(), true};
  Camera* camera = Camera::Main(world);
  if (!camera) return {};
  const Vec3 w = camera->ScreenToWorld(screen);
  Collider2D* best = nullptr;
  int bestOrder = 0;
  float bestZ = 0;
  for (Collider2D* c : world.FindAll<Collider2D>()) {
    if (!c->IsActiveAndEnabled() || !c->OverlapPoint({w.x, w.y})) continue;
    const SpriteRenderer* s = c->Object()->Get<SpriteRenderer>();
    // A collider without a sprite competes as sorting order 0.
    const int order = s ? s->sortingOrder : 0;
    const float z = c->Object()->WorldPosition().z;
    // Higher sorting order, then nearer the camera, then later in scene order: what is drawn on top.
    if (!best || order > bestOrder || (order == bestOrder && z <= bestZ)) {
      best = c;
      bestOrder = order;
      bestZ = z;
    }
  }
  if (!best) return {};
  return {best->Object(), best->Object(), false};
}

void Input::PushPointer(int id, PointerPhase phase, Vec2 outputPixels) { queue_.push_back({id, phase, outputPixels}); }

void Input::PushBack(bool down) { backQueue_.push_back(down); }

void Input::SetSelected(SceneObject* object) { selected_ = object; }

namespace {
enum class Call { Down,
                  Held,
                  Up };

void Deliver(SceneObject* target, Call call, const PointerEvent& e) {
  if (!target) return;
  // Works from a list of Refs because a handler may add, remove or destroy components, which would
  // upset a loop over the live list. The check before each call skips those gone or disabled
  // meanwhile.
  std::vector<Ref<Component>> receivers;
  for (auto& c : target->Components())
    if (c->IsActiveAndEnabled()) receivers.emplace_back(c.get());
  for (auto& r : receivers) {
    Component* c = r.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    switch (call) {
      case Call::Down: c->OnPointerDown(e); break;
      case Call::Held: c->OnPointerDrag(e); break;
      case Call::Up: c->OnPointerUp(e); break;
    }
  }
}

// Searched separately from the press target, so a button can take the press while an enclosing
// scroll view stands ready for the drag.
Component* DragHandlerOf(SceneObject* o) {
  for (; o; o = o->Parent())
    for (auto& c : o->Components())
      if (c->HandlesDrag() && c->IsActiveAndEnabled()) return c.get();
  return nullptr;
}

FingerSelectable* SelectableOf(SceneObject* o) {
  for (; o; o = o->Parent())
    if (FingerSelectable* s = o->Get<FingerSelectable>(); s && s->IsActiveAndEnabled()) return s;
  return nullptr;
}

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

void Input::Down(const Event& ev, Vec2 pos) {
  if (pointers_.contains(ev.id)) return;
  if (screenChanged_ && lastPointerTime_ >= 0 && clock_.time - lastPointerTime_ < kDoubleTapSeconds &&
      Length(pos - lastPointerAt_) < kDoubleTapDistance * backend_.Height() / Canvas::kReferenceHeight)
    return;
  screenChanged_ = false;
  lastPointerTime_ = clock_.time;
  lastPointerAt_ = pos;
  pressedIds_.push_back(ev.id);
  const Hit hit = HitTest(world_, pos);
  pressedThisFrame_ = true;
  Finger f;
  f.id = ev.id;
  f.position = f.pressPosition = pos;
  f.pressed = hit.target;
  f.element = hit.element;
  f.selectable = SelectableOf(hit.element);
  f.dragHandler = DragHandlerOf(hit.element);
  f.beganOverUi = hit.ui;
  pointers_[ev.id] = f;
  if (Component* handler = f.dragHandler.Get()) handler->OnPressInside({ev.id, pos, {}, pos, hit.target});
  // The pressed control becomes the selected element before its handlers run; a press on
  // anything else (a switched-off button, the world, nothing) clears the selection.
  const Button* button = hit.target ? hit.target->Get<Button>() : nullptr;
  selected_ = button && button->IsInteractable() ? hit.target : nullptr;
  Deliver(hit.target, Call::Down, {ev.id, pos, {}, pos, hit.target});
}

void Input::Move(Finger& f, Vec2 pos) {
  const Vec2 delta = pos - f.position;
  f.delta = f.delta + delta;
  f.position = pos;
  Component* handler = f.dragHandler.Get();
  if (!handler || !handler->IsActiveAndEnabled()) {
    f.dragging = false;
    return;
  }
  const int id = f.id;
  if (!f.dragging) {
    const float threshold = std::max(4.f, kDragThreshold * backend_.Height() / Canvas::kReferenceHeight);
    if (Length(pos - f.pressPosition) < threshold) return;
    f.dragging = true;
    // The drag belongs to an enclosing element (a scroll view): the pressed control lets go.
    if (SceneObject* pressed = f.pressed.Get(); pressed && pressed != handler->Object()) {
      f.pressed = nullptr;
      Deliver(pressed, Call::Up, {id, pos, delta, f.pressPosition, nullptr});
    }
    handler->OnBeginDrag({id, pos, pos - f.pressPosition, f.pressPosition, nullptr});
    // A handler may load a scene or lift the finger: look the finger up again.
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    handler = it->second.dragHandler.Get();
    if (!handler) return;
  }
  handler->OnDrag({id, pos, delta, f.pressPosition, nullptr});
}

void Input::Up(int id, Vec2 pos) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Finger f = it->second;
  pointers_.erase(it);
  releasedThisFrame_ = true;
  lastPointerTime_ = clock_.time;
  lastPointerAt_ = pos;
  if (Component* handler = f.dragHandler.Get(); handler && f.dragging)
    handler->OnEndDrag({id, pos, {}, f.pressPosition, nullptr});
  if (SceneObject* t = f.pressed.Get()) {
    const Hit over = HitTest(world_, pos);
    Deliver(t, Call::Up, {id, pos, f.delta, f.pressPosition, over.target});
  }
}

void Input::Process() {
  backPressed_ = false;
  if (const uint64_t loads = world_.SceneLoads(); loads != sceneLoadsSeen_) {
    sceneLoadsSeen_ = loads;
    if (backHeld_) backStale_ = true;
    // Presses made on the screen that went belong to it: none goes on to act on the new one.
    pointers_.clear();
    screenChanged_ = true;
  }
  for (bool down : backQueue_) {
    if (down && !backHeld_) backPressed_ = true;
    if (!down) backStale_ = false;
    backHeld_ = down;
  }
  backQueue_.clear();

  releasedThisFrame_ = false;
  pressedThisFrame_ = false;
  pressedIds_.clear();
  for (auto& [_, f] : pointers_) {
    f.delta = {};
    f.fresh = false;
  }
  const int height = backend_.Height();
  std::vector<Event> events;
  events.swap(queue_);
  for (const Event& ev : events) {
    const Vec2 pos{ev.pos.x, static_cast<float>(height) - ev.pos.y};
    lastPosition_ = pos;
    switch (ev.phase) {
      case PointerPhase::Down: Down(ev, pos); break;
      case PointerPhase::Move:
        if (auto it = pointers_.find(ev.id); it != pointers_.end()) Move(it->second, pos);
        break;
      case PointerPhase::Up: Up(ev.id, pos); break;
    }
  }

  // Held-and-moved, once a frame for every press made before this frame and still held.
  std::vector<int> held;
  for (auto& [id, f] : pointers_)
    if (!f.fresh && f.pressed) held.push_back(id);
  for (int id : held) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) continue;
    const Finger& f = it->second;
    Deliver(f.pressed.Get(), Call::Held, {id, f.position, f.delta, f.pressPosition, nullptr});
  }
}

std::vector<const Input::Finger*> Input::GetFingers(const FingerFilter& filter) const {
  std::vector<const Finger*> out;
  for (auto& [_, f] : pointers_) {
    if (filter.ignoreStartedOverGui && f.beganOverUi) continue;
    if (filter.requiredSelectable && f.selectable != filter.requiredSelectable) continue;
    if (filter.ignoreIsOverGui && IsOverUi(world_, f.position)) continue;
    out.push_back(&f);
  }
  if (filter.requiredFingerCount > 0 && static_cast<int>(out.size()) != filter.requiredFingerCount) out.clear();
  return out;
}

Vec2 Input::ScreenDelta(const std::vector<const Finger*>& fingers) {
  if (fingers.empty()) return {};
  Vec2 sum;
  for (const Finger* f : fingers) sum = sum + f->delta;
  // Fingers that rest still count: one moving 10 pixels beside a still one gives 5.
  return sum * (1.f / static_cast<float>(fingers.size()));
}

}  // namespace tovik
