#pragma once

#include "platform/scene/timers.h"

namespace tovik {

class RoutineScheduler;
class DelayedCalls;
struct FrameClock;

// A component's routines and delayed calls, kept by these schedulers on the frame's clock.
class Schedulers final : public Timers {
 public:
  Schedulers(RoutineScheduler& routines, DelayedCalls& delayed, const FrameClock& clock)
      : routines_(routines), delayed_(delayed), clock_(clock) {}

  void StartRoutine(Component& owner, Routine routine) override;
  void StopRoutines(const Component& owner) override;
  void CallLater(Component& target, std::string op, float delay) override;
  void CancelCalls(const Component& target, std::string_view op) override;
  bool CallPending(const Component& target, std::string_view op) const override;

 private:
  RoutineScheduler& routines_;
  DelayedCalls& delayed_;
  const FrameClock& clock_;
};

}  // namespace tovik
