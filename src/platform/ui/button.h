#pragma once

#include <functional>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/field_traits.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A pressable control. A press and a release over the same button is a click; the pointer-down
// and pointer-up events fire on every press and release. Scene files bind all three to operations
// by name; code can add listeners.
class Button : public Component {
 public:
  static void Describe(TypeBuilder<Button>& t);

  bool interactable = true;
  std::vector<CallBinding> onClick;
  std::vector<CallBinding> onPointerDown;
  std::vector<CallBinding> onPointerUp;

  void AddClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  bool IsPressed() const { return pressed_; }
  // Whether presses reach it: interactable here and in every enclosing opacity group.
  bool IsInteractable() const;
  void Click();

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override { pressed_ = false; }

 private:
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
};

}  // namespace tovik
