#include "platform/scene/component.h"

#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/timers.h"
#include "platform/scene/world.h"

namespace tovik {

const Services& Component::WorldServices() const { return object_->GetWorld().GetServices(); }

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

void Component::StartRoutine(Routine routine) { Service<Timers>().StartRoutine(*this, std::move(routine)); }

void Component::StopAllRoutines() { Service<Timers>().StopRoutines(*this); }

void Component::Invoke(std::string_view op, float delay) {
  if (!type_ || !type_->FindOperation(op, 0)) {
    Log("No operation " + std::string(op) + " on " + TypeName() + " to call later");
    return;
  }
  Service<Timers>().CallLater(*this, std::string(op), delay);
}

void Component::CancelInvoke(std::string_view op) { Service<Timers>().CancelCalls(*this, op); }

bool Component::IsInvoking(std::string_view op) const { return Service<Timers>().CallPending(*this, op); }

}  // namespace tovik
