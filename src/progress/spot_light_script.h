#pragma once

#include <string>

#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// A character's spotlight on the hub's character screen: lit while that character's game of the
// unit being shown is completed. Authored switched off; the hub switches it on with a unit.
class SpotLightScript : public Component {
 public:
  static void Describe(TypeBuilder<SpotLightScript>& t);

  bool isEnabled = false;
  std::string name;  // the character, not the object's name

  void Update() override;
};

}  // namespace tovik
