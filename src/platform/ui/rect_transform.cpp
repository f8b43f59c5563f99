/*
 * Places rectangles by working up the chain of parents to the root. AnchorBox turns anchor
 * fractions into a box in the parent's units; Size adds the size delta to it, and ToScreen places
 * the pivot in it and combines that with the parent's own transform. Screen corners and hit tests
 * build on these, while the setters run the same sums backwards. Nothing is cached, so a change to
 * an ancestor counts at the next call.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

namespace tovik {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}
TOVIK_COMPONENT(RectTransform);

namespace {
const RectTransform* ParentRect(const SceneObject* o) {
  return o && o->Parent() ? o->Parent()->Rect() : nullptr;
}
}  // namespace

void RectTransform::AnchorBox(Vec2& min, Vec2& max) const {
  const RectTransform* p = ParentRect(Object());
  const Rect pr = p ? p->LocalRect() : Rect{};
  // The parent's rectangle has its pivot at the origin: 400 wide with pivot 0.5 it starts at -200,
  // so anchors 0 and 1 give -200 and 200.
  min = {pr.x + anchorMin.x * pr.w, pr.y + anchorMin.y * pr.h};
  max = {pr.x + anchorMax.x * pr.w, pr.y + anchorMax.y * pr.h};
}

Rect RectTransform::LocalRect() const {
  // A root canvas has its bottom-left corner at the origin, whatever its pivot, to agree with
  // ToScreen, which gives it no offset.
  if (const Canvas* c = Object()->Get<Canvas>(); c && !ParentRect(Object())) {
    const Vec2 size = c->ReferenceSize();
    return {0, 0, size.x, size.y};
  }
  const Vec2 s = Size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::Size() const {
  if (const Canvas* c = Object()->Get<Canvas>(); c && !ParentRect(Object())) return c->ReferenceSize();
  Vec2 min, max;
  AnchorBox(min, max);
  return {max.x - min.x + sizeDelta.x, max.y - min.y + sizeDelta.y};
}

void RectTransform::SetSize(Vec2 size) {
  Vec2 min, max;
  AnchorBox(min, max);
  // With anchors 400 apart, a size of 300 is stored as -100, and Size then gets back to 300.
  sizeDelta = {size.x - (max.x - min.x), size.y - (max.y - min.y)};
}

Affine RectTransform::ToScreen() const {
  const SceneObject* o = Object();
  const RectTransform* p = ParentRect(o);
  if (!p) {
    // A root canvas covers the screen; its units are reference units.
    const Canvas* c = o->Get<Canvas>();
    const float s = c ? c->ScaleFactor() : 1.f;
    return {s, s, 0, 0};
  }
  Vec2 min, max;
  AnchorBox(min, max);
  const Vec2 pivotPos{Lerp(min.x, max.x, pivot.x) + anchoredPosition.x, Lerp(min.y, max.y, pivot.y) + anchoredPosition.y};
  const Vec3 s = o->LocalScale();
  return p->ToScreen().Then(Affine{s.x, s.y, pivotPos.x, pivotPos.y});
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
  const Rect r = LocalRect();
  const Affine m = ToScreen();
  const Vec2 bl = m.Apply({r.x, r.y}), tl = m.Apply({r.x, r.y + r.h}), tr = m.Apply({r.x + r.w, r.y + r.h}),
             br = m.Apply({r.x + r.w, r.y});
  const float z = Object()->LocalPosition().z;
  return {Vec3{bl.x, bl.y, z}, Vec3{tl.x, tl.y, z}, Vec3{tr.x, tr.y, z}, Vec3{br.x, br.y, z}};
}

Rect RectTransform::ScreenRect() const {
  const auto c = WorldCorners();
  // The transform only scales and shifts, so two opposite corners are enough; min and max keep the
  // size positive when a negative scale swaps them.
  const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
  const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const { return ScreenRect().Contains(screen); }

void RectTransform::SetScreenPosition(Vec2 screen) {
  const RectTransform* p = ParentRect(Object());
  if (!p) return;
  Vec2 min, max;
  AnchorBox(min, max);
  const Vec2 local = p->ToScreen().Inverse(screen);
  anchoredPosition = {local.x - Lerp(min.x, max.x, pivot.x), local.y - Lerp(min.y, max.y, pivot.y)};
}

Vec2 RectTransform::ParentPixelsPerUnit() const {
  const RectTransform* p = ParentRect(Object());
  if (!p) return {1, 1};
  const Affine m = p->ToScreen();
  return {m.sx, m.sy};
}

void RectTransform::MoveByScreenDelta(Vec2 screenDelta) {
  const Vec2 ppu = ParentPixelsPerUnit();
  // A parent scaled to zero has no units to convert into, so the position stays.
  if (ppu.x == 0 || ppu.y == 0) return;
  anchoredPosition = anchoredPosition + Vec2{screenDelta.x / ppu.x, screenDelta.y / ppu.y};
}

}  // namespace tovik
