/*
 * Drives coroutines owned by components. Start runs a body to its first wait, and Schedule turns
 * that wait into an earliest time and frame, which RunDue checks before resuming. Ending a routine
 * only clears alive; Sweep later destroys the entry and its coroutine frame, once RunDue is no
 * longer walking the list.
 */
#include "platform/time/routine_scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace tovik {

bool RoutineScheduler::Schedule(Entry& e, double now, uint64_t frame) {
  if (e.routine.Done()) return false;
  auto& p = e.routine.Promise();
  using W = Routine::promise_type::Wait;
  // At least one frame passes between resumes, even for a zero wait. WaitSeconds{0.5f} at time 2.0
  // in frame 10 gives resumeAt 2.5 and resumeFrame 11.
  e.resumeFrame = frame + 1;
  e.resumeAt = p.wait == W::Seconds ? now + p.seconds : now;
  return true;
}

void RoutineScheduler::Start(Component* owner, Routine routine, double now, uint64_t frame) {
  if (!routine.Valid()) return;
  auto e = std::make_unique<Entry>();
  e->owner = owner;
  e->ownerKey = owner;
  e->routine = std::move(routine);
  // Entries live behind unique_ptr, so this reference holds when the body starts more routines and
  // entries_ grows.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  // The routine's body runs now, up to its first wait, as a caller expects.
  if (!ref.routine.Resume() || !Schedule(ref, now, frame)) ref.alive = false;
  if (!running_) Sweep();
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
  for (auto& e : entries_)
    if (e->ownerKey == owner) e->alive = false;
  if (!running_) Sweep();
}

void RoutineScheduler::RunDue(double now, uint64_t frame) {
  running_ = true;
  const size_t count = entries_.size();  // routines started during this step wait for the next
  for (size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (!e.alive) continue;
    Component* owner = e.owner.Get();
    // Hiding the owner's object ends the routine for good; showing it again resumes nothing.
    if (!owner || !owner->Object() || owner->Object()->IsDestroyed() || !owner->Object()->ActiveInHierarchy()) {
      e.alive = false;
      continue;
    }
    // A hair of slack: 30 steps of 1/60 s must count as the half second they are.
    if (frame < e.resumeFrame || now + 1e-9 < e.resumeAt) continue;
    if (!e.routine.Resume() || !Schedule(e, now, frame)) e.alive = false;
  }
  running_ = false;
  Sweep();
}

void RoutineScheduler::Sweep() {
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
}

double RoutineScheduler::NextDue() const {
  double first = std::numeric_limits<double>::infinity();
  for (auto& e : entries_)
    if (e->alive) first = std::min(first, e->resumeAt);
  return first;
}

size_t RoutineScheduler::Count() const {
  return std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e->alive; });
}

}  // namespace tovik
