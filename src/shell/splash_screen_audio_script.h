#pragma once

#include "platform/scene/component.h"

namespace tovik {

template <class T>
class TypeBuilder;

// Plays the intro sound of its own object's audio source `delay` seconds after the scene starts.
class SplashScreenAudioScript : public Component {
 public:
  static void Describe(TypeBuilder<SplashScreenAudioScript>& t);

  float delay = 0;

  void Start() override;
};

}  // namespace tovik
