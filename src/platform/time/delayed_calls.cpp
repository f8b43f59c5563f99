/*
 * Named calls wait in an unsorted list; RunDue prunes those whose target is gone, moves the due
 * ones into a local batch, and runs that batch by due time.
 */
#include "platform/time/delayed_calls.h"

#include <algorithm>
#include <limits>

#include "platform/scene/component.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void DelayedCalls::Add(Component* target, std::string op, double due) {
  // The raw address is used only for comparing, in Cancel and IsPending.
  calls_.push_back({Ref<Component>(target), target, std::move(op), due, next_++});
}

void DelayedCalls::Cancel(const Component* target, std::string_view op) {
  std::erase_if(calls_, [&](const Call& c) { return c.key == target && (op.empty() || c.op == op); });
}

bool DelayedCalls::IsPending(const Component* target, std::string_view op) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return c.key == target && (op.empty() || c.op == op); });
}

double DelayedCalls::NextDue() const {
  double first = std::numeric_limits<double>::infinity();
  for (const Call& c : calls_) first = std::min(first, c.due);
  return first;
}

void DelayedCalls::RunDue(double now) {
  std::vector<Call> due;
  for (auto it = calls_.begin(); it != calls_.end();) {
    Component* t = it->target.Get();
    if (!t || !t->Object() || t->Object()->IsDestroyed()) {
      it = calls_.erase(it);
    } else if (it->due <= now + 1e-9) {  // steps of 1/60 s add up to whole delays
      // Taken out of calls_ before anything runs, so an operation may Add or Cancel without
      // upsetting this loop.
      due.push_back(std::move(*it));
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  // Equal due times fall back to order, which rises with each Add, because std::sort alone would
  // not keep their sequence.
  std::sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Looked up again, since an earlier call in the batch may have destroyed this target.
  for (auto& c : due)
    if (Component* t = c.target.Get(); t && !t->Object()->IsDestroyed()) CallOperation(*t, c.op);
}

}  // namespace tovik
