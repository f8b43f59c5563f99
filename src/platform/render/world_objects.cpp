#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/render/camera.h"
#include "platform/pictures/draw_context.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/material.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace tovik {

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("orthographicSize", &Camera::orthographicSize).Field("backgroundColor", &Camera::backgroundColor);
}
TOVIK_COMPONENT(Camera);

float Camera::PixelsPerUnit() const {
  const int h = Service<Backend>().Height();
  return orthographicSize > 0 ? h / (2 * orthographicSize) : 1.f;
}

Vec2 Camera::WorldToScreen(Vec3 world) const {
  const Vec3 c = Object()->WorldPosition();
  const float ppu = PixelsPerUnit();
  return {(world.x - c.x) * ppu + Service<Backend>().Width() / 2.f, (world.y - c.y) * ppu + Service<Backend>().Height() / 2.f};
}

Vec3 Camera::ScreenToWorld(Vec2 screen) const {
  const Vec3 c = Object()->WorldPosition();
  const float ppu = PixelsPerUnit();
  return {(screen.x - Service<Backend>().Width() / 2.f) / ppu + c.x, (screen.y - Service<Backend>().Height() / 2.f) / ppu + c.y, c.z};
}

Vec3 Camera::ScreenToWorld(Vec2 screen, float depth) const {
  Vec3 w = ScreenToWorld(screen);
  w.z += depth;
  return w;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const { return {ScreenToWorld(screen), {0, 0, 1}}; }

// The first enabled camera tagged "MainCamera" wins, else the first enabled one; null when none is
// enabled.
Camera* Camera::Main(World& world) {
  Camera* first = nullptr;
  for (Camera* c : world.FindAll<Camera>()) {
    if (!c->Enabled()) continue;
    if (c->Object()->Tag() == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("material", &SpriteRenderer::material);
}
TOVIK_COMPONENT(SpriteRenderer);

Rect SpriteRenderer::WorldBounds() const {
  if (!sprite) return {};
  const Affine m = Object()->WorldTransform();
  const float w = sprite->Width() / Sprite::kPixelsPerUnit, h = sprite->Height() / Sprite::kPixelsPerUnit;
  const Vec2 a = m.Apply({-w / 2, -h / 2}), b = m.Apply({w / 2, h / 2});
  // A negative scale swaps the corners, so the minimum and absolute difference keep the size from
  // going negative.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void SpriteRenderer::Draw(DrawContext& ctx, const Camera& camera) {
  if (!sprite) return;
  Color c = color;
  if (material) c = c * material->Multiplier();
  if (c.a <= 0) return;
  const Rect b = WorldBounds();
  const Vec2 p0 = camera.WorldToScreen({b.x, b.y, 0}), p1 = camera.WorldToScreen({b.x + b.w, b.y + b.h, 0});
  // The bounds have lost the sign of the scale, so mirroring is recovered here; flipX on an object
  // with negative x scale cancels out.
  const bool mirrored = flipX != (Object()->WorldTransform().sx < 0);
  DrawSprite(ctx, *sprite, {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y}, c, mirrored);
}

}  // namespace tovik
