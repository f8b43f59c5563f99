#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tovik {

void ScrollView::Describe(TypeBuilder<ScrollView>& t) {
  t.Field("content", &ScrollView::content)
      .Field("viewport", &ScrollView::viewport)
      .Field("horizontal", &ScrollView::horizontal)
      .Field("vertical", &ScrollView::vertical)
      .Field("inertia", &ScrollView::inertia)
      .Field("decelerationRate", &ScrollView::decelerationRate)
      .Op("SetHorizontalNormalizedPosition", &ScrollView::SetHorizontalNormalizedPosition);
}
TOVIK_COMPONENT(ScrollView);

RectTransform* ScrollView::View() const { return viewport ? viewport.Get() : Object()->Rect(); }

void ScrollView::MoveBy(Vec2 d) {
  RectTransform* c = content.Get();
  if (!c) return;
  c->MoveByScreenDelta({horizontal ? d.x : 0, vertical ? d.y : 0});
}

// A finger on a gliding strip stops it, as on any touch screen: else the card pressed slides away
// before the finger lifts, and the tap is lost.
void ScrollView::OnPressInside(const PointerEvent&) { velocity_ = {}; }

void ScrollView::OnBeginDrag(const PointerEvent&) {
  dragging_ = true;
  velocity_ = {};
  lastDragTime_ = Service<FrameClock>().time;
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (!dragging_) return;
  MoveBy(e.delta);
  const Vec2 fix = Clamp();
  const double now = Service<FrameClock>().time;
  const float dt = static_cast<float>(now - lastDragTime_);
  lastDragTime_ = now;
  if (dt > 0) {
    // A smoothed speed: one jerky event should not decide the fling.
    const Vec2 v = (e.delta + fix) * (1.f / dt);
    velocity_ = velocity_ * 0.5f + v * 0.5f;
  }
}

void ScrollView::OnEndDrag(const PointerEvent&) {
  dragging_ = false;
  // A finger that rested before lifting does not fling.
  if (Service<FrameClock>().time - lastDragTime_ > 0.1) velocity_ = {};
}

void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollView::Update() {
  if (dragging_ || !inertia) {
    if (!dragging_) velocity_ = {};
    return;
  }
  if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
    velocity_ = {};
    return;
  }
  const float dt = Service<FrameClock>().delta;
  MoveBy(velocity_ * dt);
  velocity_ = velocity_ * std::pow(std::clamp(decelerationRate, 0.f, 1.f), dt);
  const Vec2 fix = Clamp();
  if (fix.x != 0) velocity_.x = 0;
  if (fix.y != 0) velocity_.y = 0;
}

Vec2 ScrollView::Clamp() {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v || c == v) return {};
  const Rect cr = c->ScreenRect(), vr = v->ScreenRect();
  Vec2 fix;
  if (horizontal) {
    if (cr.w <= vr.w) fix.x = vr.x - cr.x;
    else if (cr.x > vr.x)
      fix.x = vr.x - cr.x;
    else if (cr.x + cr.w < vr.x + vr.w)
      fix.x = vr.x + vr.w - (cr.x + cr.w);
  }
  if (vertical) {
    // Vertical strips start at the top.
    const float ctop = cr.y + cr.h, vtop = vr.y + vr.h;
    if (cr.h <= vr.h) fix.y = vtop - ctop;
    else if (ctop < vtop)
      fix.y = vtop - ctop;
    else if (cr.y > vr.y)
      fix.y = vr.y - cr.y;
  }
  // Sub-pixel leftovers of float maths are not worth a move (and a redraw).
  if (std::fabs(fix.x) < 0.01f) fix.x = 0;
  if (std::fabs(fix.y) < 0.01f) fix.y = 0;
  if (fix.x != 0 || fix.y != 0) c->MoveByScreenDelta(fix);
  return fix;
}

float ScrollView::HorizontalNormalizedPosition() const {
  const RectTransform* c = content.Get();
  const RectTransform* v = View();
  if (!c || !v) return 0;
  const Rect cr = c->ScreenRect(), vr = v->ScreenRect();
  const float range = cr.w - vr.w;
  return range > 0 ? std::clamp((vr.x - cr.x) / range, 0.f, 1.f) : 0.f;
}

void ScrollView::SetHorizontalNormalizedPosition(float position) {
  RectTransform* c = content.Get();
  const RectTransform* v = View();
  if (!c || !v) return;
  const Rect cr = c->ScreenRect(), vr = v->ScreenRect();
  const float range = std::max(0.f, cr.w - vr.w);
  // With content 1200 wide in a view of 800, position 0.5 puts the left edge 200 px left of the
  // view's.
  const float wantX = vr.x - std::clamp(position, 0.f, 1.f) * range;
  // A glide still running would carry the content off the position being set.
  velocity_ = {};
  c->MoveByScreenDelta({wantX - cr.x, 0});
}

void HorizontalLayout::Describe(TypeBuilder<HorizontalLayout>& t) {
  t.Field("spacing", &HorizontalLayout::spacing)
      .Field("paddingLeft", &HorizontalLayout::paddingLeft)
      .Field("paddingRight", &HorizontalLayout::paddingRight)
      .Field("fitWidth", &HorizontalLayout::fitWidth);
}
TOVIK_COMPONENT(HorizontalLayout);

void HorizontalLayout::Apply() {
  RectTransform* self = Object()->Rect();
  if (!self) return;
  const Rect own = self->LocalRect();
  float x = paddingLeft;
  bool any = false;
  for (auto& child : Object()->Children()) {
    if (!child->ActiveSelf() || child->IsDestroyed()) continue;
    RectTransform* r = child->Rect();
    if (!r) continue;
    // Read before the anchors change: a stretched child takes part of its size from them, and once
    // they meet in a point the size delta is the whole size.
    const Vec2 size = r->Size();
    const float w = size.x * child->LocalScale().x;
    // Anchored to the left middle of this rectangle; the child keeps its own pivot and size.
    r->anchorMin = r->anchorMax = {0, 0.5f};
    r->sizeDelta = size;
    // At x 20 an unscaled child 100 wide with a centred pivot goes to 70. With pivot 0 and height
    // 80, y is -40, so its middle stays on the line.
    const Vec2 want{x + r->pivot.x * w, (r->pivot.y - 0.5f) * size.y * child->LocalScale().y};
    if (!(r->anchoredPosition == want)) r->anchoredPosition = want;
    x += w + spacing;
    any = true;
  }
  // No gap follows the last child: three of 100 with spacing 10 and padding 20 on each side give
  // 360.
  if (any) x -= spacing;
  if (fitWidth) {
    const float width = x + paddingRight;
    if (std::fabs(width - own.w) > 0.001f) self->SetSize({width, self->Size().y});
  }
}

void UpdateLayout(World& world) {
  // One walk of the scene finds all three kinds; words are sized before the rows that hold them.
  std::vector<Text*> words;
  std::vector<HorizontalLayout*> rows;
  std::vector<ScrollView*> strips;
  world.ForEach([&](SceneObject& o) {
    for (auto& c : o.Components()) {
      Component* p = c.get();
      if (auto* t = dynamic_cast<Text*>(p); t && t->fitWidth) words.push_back(t);
      else if (auto* l = dynamic_cast<HorizontalLayout*>(p))
        rows.push_back(l);
      else if (auto* v = dynamic_cast<ScrollView*>(p))
        strips.push_back(v);
    }
  },
                false);
  for (Text* t : words)
    if (t->IsActiveAndEnabled()) t->FitWidth();
  for (HorizontalLayout* l : rows)
    if (l->IsActiveAndEnabled()) l->Apply();
  for (ScrollView* v : strips)
    if (v->IsActiveAndEnabled()) v->Clamp();
}

}  // namespace tovik
