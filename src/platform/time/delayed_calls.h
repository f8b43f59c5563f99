#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/lifetime.h"

namespace tovik {

class Component;

// Operations called by name after a delay. A call whose target was destroyed (which includes its
// scene being left) is dropped.
class DelayedCalls {
 public:
  void Add(Component* target, std::string op, double due);
  void Cancel(const Component* target, std::string_view op);  // empty op: all of the target's
  bool IsPending(const Component* target, std::string_view op) const;
  void RunDue(double now);
  size_t Count() const { return calls_.size(); }
  // When the first call is due; infinity when none waits.
  double NextDue() const;

 private:
  struct Call {
    Ref<Component> target;
    const Component* key;
    std::string op;
    double due;
    unsigned long long order;
  };
  std::vector<Call> calls_;
  unsigned long long next_ = 0;
};

}  // namespace tovik
