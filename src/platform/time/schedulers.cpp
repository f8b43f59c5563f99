#include "platform/time/schedulers.h"

#include "platform/scene/services.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/routine_scheduler.h"

namespace tovik {

void Schedulers::StartRoutine(Component& owner, Routine routine) {
  routines_.Start(&owner, std::move(routine), clock_.time, clock_.frame);
}

void Schedulers::StopRoutines(const Component& owner) { routines_.StopOwnedBy(&owner); }

void Schedulers::CallLater(Component& target, std::string op, float delay) {
  delayed_.Add(&target, std::move(op), clock_.time + delay);
}

void Schedulers::CancelCalls(const Component& target, std::string_view op) { delayed_.Cancel(&target, op); }

bool Schedulers::CallPending(const Component& target, std::string_view op) const {
  return delayed_.IsPending(&target, op);
}

}  // namespace tovik
