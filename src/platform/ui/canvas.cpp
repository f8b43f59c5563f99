#include "platform/ui/canvas.h"

#include "platform/backend/backend.h"
#include "platform/scene/registry.h"

namespace tovik {

void Canvas::Describe(TypeBuilder<Canvas>& t) { t.Field("sortOrder", &Canvas::sortOrder); }
TOVIK_COMPONENT(Canvas);

float Canvas::ScaleFactor() const {
  const int h = Service<Backend>().Height();
  return h > 0 ? static_cast<float>(h) / kReferenceHeight : 1.f;
}

Vec2 Canvas::ReferenceSize() const {
  const float s = ScaleFactor();
  return {static_cast<float>(Service<Backend>().Width()) / s, kReferenceHeight};
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("interactable", &CanvasGroup::interactable);
}
TOVIK_COMPONENT(CanvasGroup);

}  // namespace tovik
