#pragma once

#include "platform/scene/component.h"
#include "shell/screen_size_watch.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Shrinks a group of controls on the canvas (the hub's unit buttons) so that `width` canvas units
// of it fit a screen narrower than the one it was laid out for, with `margin` to spare at each
// side; wider screens keep it as authored. It fits again whenever the screen changes size.
class WidthFit : public Component {
 public:
  static void Describe(TypeBuilder<WidthFit>& t);

  float width = 0;  // canvas units the group needs; 0: its rectangle's width
  float margin = 40;
  // The factor the group is drawn at now.
  float factor = 1;

  void Start() override;
  void Update() override;

 private:
  void Fit();
  float authoredScale_ = 1;
  ScreenSizeWatch screen_;
};

}  // namespace tovik
