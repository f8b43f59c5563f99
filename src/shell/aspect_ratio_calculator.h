#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Stretches one object horizontally by the screen's aspect ratio over the one the scenes were
// laid out for, when it starts and again whenever the screen changes size (a window resized, a
// tablet turned).
class AspectRatioCalculator : public Component {
 public:
  static void Describe(TypeBuilder<AspectRatioCalculator>& t);

  float ScreenWidth = 0;
  float ScreenHeight = 0;
  float AspectRatio = 0;
  float Scale = 1.78f;
  float newscale = 0;
  Ref<SceneObject> EmptyGO;

  void Start() override;
  void Update() override;

 private:
  void Fit();
};

}  // namespace tovik
