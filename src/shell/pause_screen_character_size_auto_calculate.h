#pragma once

#include <string>
#include <string_view>

#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// On a game's pause screen: shows the still picture of the character being played, placed and
// sized by the router's pause-screen layout, once, when it starts.
class PauseScreenCharacterSizeAutoCalculate : public Component {
 public:
  static void Describe(TypeBuilder<PauseScreenCharacterSizeAutoCalculate>& t);

  std::string character;

  void Start() override;

  // A character's still picture on the pause screen: "PauseCharacters/ZebraStill".
  static std::string StillPicture(std::string_view character);
};

}  // namespace tovik
