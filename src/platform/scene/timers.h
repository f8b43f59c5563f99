#pragma once

#include <string>
#include <string_view>

#include "platform/scene/routine.h"

namespace tovik {

class Component;

// Where a component's timed routines and delayed calls are kept: the schedulers of the time
// layer, which know the objects they run on, so a component reaches them only through this.
class Timers {
 public:
  virtual void StartRoutine(Component& owner, Routine routine) = 0;
  virtual void StopRoutines(const Component& owner) = 0;
  // Calls `op` on `target` after `delay` seconds; the operation is known to exist.
  virtual void CallLater(Component& target, std::string op, float delay) = 0;
  virtual void CancelCalls(const Component& target, std::string_view op) = 0;
  virtual bool CallPending(const Component& target, std::string_view op) const = 0;

 protected:
  ~Timers() = default;
};

}  // namespace tovik
