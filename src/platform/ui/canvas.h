#pragma once

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// The root of a user interface laid out in 1920x1080 reference units. The canvas matches the
// screen's height: one reference unit is screenHeight/1080 pixels, and a wider screen gives a
// wider canvas (the scenes stretch their backgrounds to fit).
class Canvas : public Component {
 public:
  static void Describe(TypeBuilder<Canvas>& t);
  static constexpr float kReferenceWidth = 1920;
  static constexpr float kReferenceHeight = 1080;

  int sortOrder = 0;

  float ScaleFactor() const;
  Vec2 ReferenceSize() const;
};

// Multiplies the opacity of everything below it; can stop the subtree from taking presses.
class CanvasGroup : public Component {
 public:
  static void Describe(TypeBuilder<CanvasGroup>& t);
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

}  // namespace tovik
