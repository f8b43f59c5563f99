#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class MainGameScript;
template <class T>
class TypeBuilder;

// The tap area of one character on the hub's character screen: a press picks that character.
class ClickDetector : public Component {
 public:
  static void Describe(TypeBuilder<ClickDetector>& t);

  Ref<MainGameScript> GameScript;

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
};

}  // namespace tovik
