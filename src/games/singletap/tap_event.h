#pragma once

#include <functional>
#include <vector>

#include "platform/scene/field_traits.h"

namespace tovik {

class TapRevealObject;

// Raised with the pressed picture. Listeners come from the scene (calls by name that receive the
// picture's object) or are added at run time.
class TapEvent {
 public:
  using Listener = std::function<void(TapRevealObject&)>;

  std::vector<CallBinding> calls;

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Invoke(TapRevealObject& picture) const;

 private:
  std::vector<Listener> listeners_;
};

template <>
struct FieldTraits<TapEvent> {
  static bool FromJson(TapEvent& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
    return FieldTraits<std::vector<CallBinding>>::FromJson(f.calls, j, ctx, err);
  }
  static Value ToValue(const TapEvent& f) { return FieldTraits<std::vector<CallBinding>>::ToValue(f.calls); }
};

}  // namespace tovik
