#include "shell/row_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/device/device.h"
#include "platform/pictures/sprite.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"
#include "shell/shrink_to_fit.h"

namespace tovik {

void RowFit::Describe(TypeBuilder<RowFit>& t) {
  t.Field("objects", &RowFit::objects).Field("margin", &RowFit::margin).Field("factor", &RowFit::factor);
}
TOVIK_COMPONENT(RowFit);

void RowFit::Start() {
  for (const Ref<SceneObject>& r : objects) {
    SceneObject* o = r.Get();
    if (!o) continue;
    const SpriteRenderer* s = o->Get<SpriteRenderer>();
    const float w = s && s->sprite ? static_cast<float>(s->sprite->Width()) / Sprite::kPixelsPerUnit : 0;
    authored_.push_back({o, o->LocalPosition(), o->LocalScale(), w * std::fabs(o->LocalScale().x) / 2});
  }
  screen_.Changed(rt().GetDevice());
  Fit();
}

void RowFit::Update() {
  if (screen_.Changed(rt().GetDevice())) Fit();
}

void RowFit::Fit() {
  const Camera* camera = Camera::Main(rt().GetWorld());
  if (!camera || screen_.Height() <= 0) return;
  const float halfView =
      camera->orthographicSize * static_cast<float>(screen_.Width()) / static_cast<float>(screen_.Height());
  const float centre = camera->Object()->WorldPosition().x;
  float extent = 0;
  for (const Authored& a : authored_) extent = std::max(extent, std::fabs(a.position.x - centre) + a.halfWidth);
  const float was = factor;
  factor = ShrinkToFit(halfView, margin, extent);
  Tweens& tweens = rt().GetTweens();
  for (const Authored& a : authored_) {
    SceneObject* o = a.object.Get();
    if (!o) continue;
    o->SetLocalPosition({centre + (a.position.x - centre) * factor, a.position.y, a.position.z});
    o->SetLocalScale({a.scale.x * factor, a.scale.y * factor, a.scale.z});
    // A character bouncing as the screen changes comes back to its new size, not its old one.
    if (was > 0 && factor != was) tweens.Rescale(o, {factor / was, factor / was});
  }
}

}  // namespace tovik
