#include "shell/aspect_ratio_calculator.h"

#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void AspectRatioCalculator::Describe(TypeBuilder<AspectRatioCalculator>& t) {
  t.Field("ScreenWidth", &AspectRatioCalculator::ScreenWidth)
      .Field("ScreenHeight", &AspectRatioCalculator::ScreenHeight)
      .Field("AspectRatio", &AspectRatioCalculator::AspectRatio)
      .Field("Scale", &AspectRatioCalculator::Scale)
      .Field("newscale", &AspectRatioCalculator::newscale)
      .Field("EmptyGO", &AspectRatioCalculator::EmptyGO);
}
TOVIK_COMPONENT(AspectRatioCalculator);

void AspectRatioCalculator::Start() { Fit(); }

void AspectRatioCalculator::Update() {
  const Device& device = rt().GetDevice();
  if (static_cast<float>(device.ScreenWidth()) != ScreenWidth || static_cast<float>(device.ScreenHeight()) != ScreenHeight)
    Fit();
}

void AspectRatioCalculator::Fit() {
  ScreenWidth = static_cast<float>(rt().GetDevice().ScreenWidth());
  ScreenHeight = static_cast<float>(rt().GetDevice().ScreenHeight());
  // A zero height or reference would give an infinite stretch: keep the authored width instead.
  if (ScreenHeight <= 0 || Scale <= 0) {
    Log("AspectRatioCalculator on " + Object()->Path() + ": no usable screen size or reference ratio");
    return;
  }
  AspectRatio = ScreenWidth / ScreenHeight;
  newscale = AspectRatio / Scale;
  SceneObject* target = EmptyGO.Get();
  if (!target) return Log("AspectRatioCalculator on " + Object()->Path() + " has no EmptyGO");
  Vec3 s = target->LocalScale();
  s.x = newscale;
  target->SetLocalScale(s);
}

}  // namespace tovik
