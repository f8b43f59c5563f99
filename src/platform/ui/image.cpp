#include "platform/ui/image.h"

#include "platform/pictures/draw_context.h"
#include "platform/pictures/material.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget).Field("material", &Graphic::material);
}

Color Graphic::EffectiveColor(const DrawContext& ctx) const {
  Color c = color;
  if (material) c = c * material->Multiplier();
  // Only a button on this same object shades it; alpha is multiplied by 1, so a press changes no
  // opacity.
  if (const Button* b = Object()->Get<Button>(); b && b->IsPressed()) c = c * Color{0.82f, 0.82f, 0.82f, 1};
  c.a *= ctx.alpha;
  return c;
}

TOVIK_COMPONENT(Graphic);

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<Graphic>().Field("sprite", &Image::sprite).Field("preserveAspect", &Image::preserveAspect);
}
TOVIK_COMPONENT(Image);

void Image::Draw(DrawContext& ctx) {
  const RectTransform* rect = Object()->Rect();
  if (!rect) return;
  Rect r = rect->ScreenRect();
  const Color c = EffectiveColor(ctx);
  if (c.a <= 0) return;
  if (!sprite) {
    FillRect(ctx, r, c);
    return;
  }
  if (preserveAspect && sprite->Width() > 0 && sprite->Height() > 0) {
    const float aspect = static_cast<float>(sprite->Width()) / sprite->Height();
    // A 200x100 sprite has aspect 2: in a 300x100 rectangle it is drawn 200 wide and moved 50
    // right, in a 200x200 one 100 high and moved 50 up.
    if (r.w / r.h > aspect) {
      const float w = r.h * aspect;
      r.x += (r.w - w) / 2;
      r.w = w;
    } else {
      const float h = r.w / aspect;
      r.y += (r.h - h) / 2;
      r.h = h;
    }
  }
  DrawSprite(ctx, *sprite, r, c);
}

}  // namespace tovik
