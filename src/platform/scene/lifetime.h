#pragma once

#include <memory>

namespace tovik {

// Scene objects and components own one of these; references watch it and read as null once the
// owner is destroyed, so a controller holding a reference to a destroyed card never touches freed
// memory.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  std::weak_ptr<char> Watch() const { return token_; }
  void End() { token_.reset(); }
  bool Alive() const { return token_ != nullptr; }

 private:
  std::shared_ptr<char> token_;
};

// A weak reference to a scene object or a component.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U>
  requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }

  void Reset(T* target) {
    if (target && target->LifetimeToken().Alive()) {
      target_ = target;
      watch_ = target->LifetimeToken().Watch();
    } else {
      target_ = nullptr;
      watch_.reset();
    }
  }

  T* Get() const { return (target_ && !watch_.expired()) ? target_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<char> watch_;
};

}  // namespace tovik
