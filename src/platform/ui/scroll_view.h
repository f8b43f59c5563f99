#pragma once

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class RectTransform;
template <class T>
class TypeBuilder;

// A strip that scrolls its content rectangle by dragging, within the visible area (the viewport,
// by default its own rectangle). The content never leaves a gap at either end; content narrower
// than the viewport sits at its start. The content's anchored position is the scroll position:
// code may read and set it, and it is kept in range every frame. After a fling the content glides
// on and slows down.
class ScrollView : public Component {
 public:
  static void Describe(TypeBuilder<ScrollView>& t);

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the glide speed left after one second

  bool HandlesPointer() const override { return true; }
  bool HandlesDrag() const override { return true; }
  void OnPressInside(const PointerEvent& e) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void Update() override;
  void OnDisable() override;

  // Puts the content back in range; returns the correction applied, in screen pixels.
  Vec2 Clamp();
  // 0 at the start (left edge shown), 1 at the end; 0 when the content fits.
  float HorizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float position);
  bool IsDragging() const { return dragging_; }
  Vec2 Velocity() const { return velocity_; }

 private:
  RectTransform* View() const;
  void MoveBy(Vec2 screenDelta);

  bool dragging_ = false;
  Vec2 velocity_;  // screen pixels per second
  double lastDragTime_ = 0;
};

// Lays out the shown children of its rectangle from left to right, vertically centred, and
// (with `fitWidth`) makes its own width fit them: the content of a horizontal strip.
class HorizontalLayout : public Component {
 public:
  static void Describe(TypeBuilder<HorizontalLayout>& t);

  float spacing = 0;
  float paddingLeft = 0;
  float paddingRight = 0;
  bool fitWidth = true;

  void Apply();
};

// Layout step of a frame, just before drawing: every shown layout, then every scroll view's range.
void UpdateLayout(class World& world);

}  // namespace tovik
