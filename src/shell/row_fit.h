#pragma once

#include <vector>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "shell/screen_size_watch.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Keeps a row of world objects (the hub's four characters and their spotlights) inside the
// camera's view on a screen narrower than the one they were laid out for: their positions and
// scales shrink together towards the row's middle, by as much as the outermost picture needs;
// wider screens keep the row as authored. It fits again whenever the screen changes size.
class RowFit : public Component {
 public:
  static void Describe(TypeBuilder<RowFit>& t);

  std::vector<Ref<SceneObject>> objects;
  float margin = 0.3f;  // world units kept clear at each side
  // The factor the row is drawn at now, 1 when it fits as authored.
  float factor = 1;

  void Start() override;
  void Update() override;

 private:
  void Fit();
  struct Authored {
    Ref<SceneObject> object;
    Vec3 position, scale;
    float halfWidth;  // of its picture at the authored scale
  };
  std::vector<Authored> authored_;
  ScreenSizeWatch screen_;
};

}  // namespace tovik
