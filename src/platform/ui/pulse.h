#pragma once

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Gently grows and shrinks its object while it is shown, to draw a child's eye to something to
// tap. It runs on scale tweens, so it uses the tweening facility's easing.
class Pulse : public Component {
 public:
  static void Describe(TypeBuilder<Pulse>& t);

  float scaleTo = 1.1f;  // peak scale, relative to the object's scale when the pulse starts
  float period = 1.2f;   // seconds for one grow and shrink

  void OnEnable() override;
  void OnDisable() override;
  void PulseGrow();
  void PulseShrink();

 private:
  void Run(float factor, const char* next);
  Vec3 base_{1, 1, 1};
  int tween_ = 0;
  bool running_ = false;
};

}  // namespace tovik
