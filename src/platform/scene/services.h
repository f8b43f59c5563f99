#pragma once

#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace tovik {

// The services a scene's parts use beside the objects, one of each type, put in by whoever owns
// them (the runtime). A part takes the one it needs by its type: it can only name a type whose
// header the layer order lets it include, so no part reaches a service above its own layer.
class Services {
 public:
  template <class T>
  void Provide(T& service) {
    slots_[std::type_index(typeid(T))] = &service;
  }
  template <class T>
  T& Get() const {
    const auto it = slots_.find(std::type_index(typeid(T)));
    if (it == slots_.end()) Missing(typeid(T).name());
    return *static_cast<T*>(it->second);
  }

 private:
  // A part asking for what its owner never provided is a fault of the program, not of content.
  [[noreturn]] static void Missing(const char* type);

  std::unordered_map<std::type_index, void*> slots_;
};

// The runtime's clock as the frame sees it: seconds since start, since the previous frame, and
// the frame's number.
struct FrameClock {
  double time = 0;
  float delta = 0;
  uint64_t frame = 0;
};

}  // namespace tovik
