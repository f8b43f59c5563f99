#include "shell/width_fit.h"

#include "platform/device/device.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "shell/shrink_to_fit.h"

namespace tovik {

void WidthFit::Describe(TypeBuilder<WidthFit>& t) {
  t.Field("width", &WidthFit::width).Field("margin", &WidthFit::margin).Field("factor", &WidthFit::factor);
}
TOVIK_COMPONENT(WidthFit);

void WidthFit::Start() {
  authoredScale_ = Object()->LocalScale().x;
  screen_.Changed(rt().GetDevice());
  Fit();
}

void WidthFit::Update() {
  if (screen_.Changed(rt().GetDevice())) Fit();
}

void WidthFit::Fit() {
  if (screen_.Height() <= 0) return;
  const RectTransform* rect = Object()->Rect();
  const float need = (width > 0 ? width : rect ? rect->Size().x
                                               : 0) *
                     authoredScale_;
  // The canvas matches the screen's height, so its width in canvas units follows the shape.
  const float canvasWidth = Canvas::kReferenceHeight * static_cast<float>(screen_.Width()) / static_cast<float>(screen_.Height());
  factor = ShrinkToFit(canvasWidth, 2 * margin, need);
  const Vec3 s = Object()->LocalScale();
  Object()->SetLocalScale({authoredScale_ * factor, authoredScale_ * factor, s.z});
}

}  // namespace tovik
