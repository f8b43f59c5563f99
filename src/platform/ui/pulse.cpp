#include "platform/ui/pulse.h"

#include <algorithm>

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"

namespace tovik {

void Pulse::Describe(TypeBuilder<Pulse>& t) {
  t.Field("scaleTo", &Pulse::scaleTo)
      .Field("period", &Pulse::period)
      .Op("PulseGrow", &Pulse::PulseGrow)
      .Op("PulseShrink", &Pulse::PulseShrink);
}
TOVIK_COMPONENT(Pulse);

void Pulse::OnEnable() {
  base_ = Object()->LocalScale();
  running_ = true;
  PulseGrow();
}

void Pulse::OnDisable() {
  if (!running_) return;
  running_ = false;
  Service<Tweens>().Stop(tween_);
  Object()->SetLocalScale(base_);
}

void Pulse::Run(float factor, const char* next) {
  if (!running_) return;
  TweenOptions o;
  o.onComplete.target = Object();
  o.onComplete.op = next;
  const Vec3 to{base_.x * factor, base_.y * factor, base_.z};
  tween_ = Service<Tweens>().ScaleTo(Object(), to, std::max(0.05f, period / 2), std::move(o));
}

void Pulse::PulseGrow() { Run(scaleTo, "PulseShrink"); }
void Pulse::PulseShrink() { Run(1, "PulseGrow"); }

}  // namespace tovik
