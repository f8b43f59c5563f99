#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class GameScene;
template <class T>
class TypeBuilder;

// A home-menu section button: grows while pressed; released with the same object still
// selected, it shrinks back and then opens the scene named like the button.
class MenuButtonEvent : public Component {
 public:
  static void Describe(TypeBuilder<MenuButtonEvent>& t);

  float scaleto = 1.1f;
  float tweendelay = 0.1f;
  Ref<GameScene> script;

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

  void LoadScene(SceneObject* button);
};

}  // namespace tovik
