#pragma once

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A screen whose content comes later: its home button and the back key lead to the home menu;
// with the settings panel shown the back key closes the panel first.
class PlaceholderScreenScript : public Component {
 public:
  static void Describe(TypeBuilder<PlaceholderScreenScript>& t);

  Ref<SceneObject> Settings;

  void Update() override;

  void OpenSettings();
  void LoadHome();
};

}  // namespace tovik
