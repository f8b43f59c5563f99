#include "platform/scene/component.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/routine_scheduler.h"

namespace tovik {

Runtime& Component::rt() const { return object_->rt(); }

const std::string& Component::TypeName() const {
  static const std::string unknown = "Component";
  return type_ ? type_->name : unknown;
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ && !object_->IsDestroyed() && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  const bool before = IsActiveAndEnabled();
  enabled_ = enabled;
  const bool after = IsActiveAndEnabled();
  if (!awoken_ || before == after) return;
  wasActive_ = after;
  if (after) OnEnable();
  else
    OnDisable();
}

void Component::StartRoutine(Routine routine) {
  rt().Routines().Start(this, std::move(routine), rt().Time(), rt().FrameCount());
}

void Component::StopAllRoutines() { rt().Routines().StopOwnedBy(this); }

void Component::Invoke(std::string_view op, float delay) {
  if (!type_ || !type_->FindOperation(op, 0)) {
    Log("No operation " + std::string(op) + " on " + TypeName() + " to call later");
    return;
  }
  rt().Delayed().Add(this, std::string(op), rt().Time() + delay);
}

void Component::CancelInvoke(std::string_view op) { rt().Delayed().Cancel(this, op); }

bool Component::IsInvoking(std::string_view op) const { return rt().Delayed().IsPending(this, op); }

}  // namespace tovik
