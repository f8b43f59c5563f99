#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/lifetime.h"
#include "platform/scene/routine.h"

namespace tovik {

class Component;

// Runs timed routines. A routine runs at once up to its first wait, then resumes in the routine
// step of the first frame at which its wait is over (seconds measured on the runtime clock, or the
// next frame). It stops when its owner is destroyed or its owner's object is hidden.
class RoutineScheduler {
 public:
  void Start(Component* owner, Routine routine, double now, uint64_t frame);
  void StopOwnedBy(const Component* owner);
  void RunDue(double now, uint64_t frame);
  size_t Count() const;
  // When the first routine resumes (one waiting for the next frame: when it was scheduled);
  // infinity when none waits.
  double NextDue() const;

 private:
  struct Entry {
    Ref<Component> owner;
    const Component* ownerKey = nullptr;
    Routine routine;
    double resumeAt = 0;
    uint64_t resumeFrame = 0;
    bool alive = true;
  };
  // Returns false when the routine has finished.
  static bool Schedule(Entry& e, double now, uint64_t frame);
  void Sweep();

  std::vector<std::unique_ptr<Entry>> entries_;
  bool running_ = false;
};

}  // namespace tovik
