#pragma once

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

struct Ray {
  Vec3 origin;
  Vec3 direction;
};

// An orthographic camera looking along +z; `orthographicSize` is half the visible height in world
// units. Screen points are pixels, y up.
class Camera : public Component {
 public:
  static void Describe(TypeBuilder<Camera>& t);

  float orthographicSize = 5.4f;
  Color backgroundColor{0.53f, 0.81f, 0.92f, 1};

  float PixelsPerUnit() const;
  Vec2 WorldToScreen(Vec3 world) const;
  Vec3 ScreenToWorld(Vec2 screen) const;
  // The world point under a screen point at `depth` units in front of the camera.
  Vec3 ScreenToWorld(Vec2 screen, float depth) const;
  Ray ScreenPointToRay(Vec2 screen) const;

  // The camera tagged "MainCamera", else the first shown camera; may be null.
  static Camera* Main(class World& world);
};

}  // namespace tovik
