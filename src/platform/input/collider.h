#pragma once

#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

class Sprite;
template <class T>
class TypeBuilder;

// A 2D area of a world object that takes presses; switched off by disabling the component, and
// takes none while its object is hidden. Areas are in the object's local units, moved by `offset`.
class Collider2D : public Component {
 public:
  static void Describe(TypeBuilder<Collider2D>& t);
  Vec2 offset;
  // Whether a world point lies inside the area.
  virtual bool OverlapPoint(Vec2 world) const = 0;
  // The smallest rectangle holding the area, in the object's local units (offset included).
  virtual Rect AreaBounds() const { return {offset.x, offset.y, 0, 0}; }
  // The same in world units.
  Rect WorldBounds() const;
  bool HandlesPointer() const override { return true; }

 protected:
  // The world point in the area's own units (offset removed).
  Vec2 ToArea(Vec2 world) const;
};

// A rectangle centred on `offset`. A size left at zero (or one added at run time without a size)
// is fitted to the sprite of the object's SpriteRenderer when the collider is created.
class BoxCollider2D : public Collider2D {
 public:
  static void Describe(TypeBuilder<BoxCollider2D>& t);
  Vec2 size{0, 0};
  void Awake() override;
  void FitToSprite(const Sprite& sprite);
  bool OverlapPoint(Vec2 world) const override;
  Rect AreaBounds() const override;
};

// One or more closed outlines; a point is inside when it lies inside an odd number of them, so an
// outline inside another is a hole. With no outlines given, the collider is fitted to the opaque
// outline of the object's sprite when it is created (scene file or run time).
class PolygonCollider2D : public Collider2D {
 public:
  static void Describe(TypeBuilder<PolygonCollider2D>& t);
  std::vector<std::vector<Vec2>> paths;
  void Awake() override;
  // Traces the outline of the sprite's pixels with at least this opacity (0..255), in world
  // units of a sprite centred on its object. Returns whether any outline was found.
  bool FitToSprite(const Sprite& sprite, int alphaThreshold = kAlphaThreshold);
  bool OverlapPoint(Vec2 world) const override;
  Rect AreaBounds() const override;

  // Faint edge pixels (soft shadows, antialiasing) do not count as the picture.
  static constexpr int kAlphaThreshold = 26;
};

// Outlines of the pixels of `sprite` with opacity >= threshold, in sprite-centred world units.
std::vector<std::vector<Vec2>> TraceSpriteOutline(const Sprite& sprite, int alphaThreshold);
// The rectangle round every point of the outlines; empty (zero size at the origin) for none.
Rect OutlineBounds(const std::vector<std::vector<Vec2>>& paths);

}  // namespace tovik
