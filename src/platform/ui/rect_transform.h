#pragma once

#include <array>

#include "platform/core/types.h"
#include "platform/scene/scene_object.h"

namespace tovik {

template <class T>
class TypeBuilder;

// The rectangle of an object under a canvas: anchors and pivot as fractions, anchored position and
// size delta in canvas reference units (1920x1080, y up). Screen positions are pixels, y up.
class RectTransform : public ScreenPlacement {
 public:
  static void Describe(TypeBuilder<RectTransform>& t);

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  // The rectangle in its own units, with the pivot at the origin.
  Rect LocalRect() const;
  Vec2 Size() const;
  // Sets the size delta so that the rectangle has this size.
  void SetSize(Vec2 size);
  Affine ToScreen() const override;
  // Screen corners in the order bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> WorldCorners() const;
  Rect ScreenRect() const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // Moves the anchored position so that the pivot sits at this screen point.
  void SetScreenPosition(Vec2 screen) override;
  // Moves the rectangle by a movement in screen pixels (the standard drag of an interface element).
  void MoveByScreenDelta(Vec2 screenDelta);
  // Screen pixels per unit of this rectangle's anchored position (its parent's units), x and y.
  Vec2 ParentPixelsPerUnit() const;

 private:
  // The anchor box within the parent's rectangle, in the parent's units.
  void AnchorBox(Vec2& min, Vec2& max) const;
};

}  // namespace tovik
