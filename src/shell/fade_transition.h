#pragma once

#include <cstdint>
#include <string>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Image;
class Runtime;
template <class T>
class TypeBuilder;

// A screen fade to a colour and back, on an overlay that survives the scene change it covers.
// It never loads a scene: its caller does (the home menu, in the same step), so the new screen is
// up at once, under the overlay. The overlay holds a still of the screen that is going and
// darkens it to the colour, then uncovers the new screen; with no load it uncovers the same one.
// While it is up it takes every press, so the second tap of a double tap, or a tap during the
// fade, never lands on the new screen. It removes itself at the end.
class FadeTransition : public Component {
 public:
  static void Describe(TypeBuilder<FadeTransition>& t);

  // Seconds each way at speed multiplier 1: long enough for a child to see the screen change.
  static constexpr float kFadeInSeconds = 0.3f;
  static constexpr float kFadeOutSeconds = 0.3f;
  static constexpr int kSortOrder = 30000;

  std::string targetScene;
  float speedMultiplier = 1;

  // Starts a fade on a new overlay object; returns it.
  static FadeTransition* Begin(Runtime& rt, const std::string& scene, Color color, float speedMultiplier);

  void Update() override;
  // How much of the screen under the overlay is hidden, 0 to 1.
  float Alpha() const;
  bool FadingOut() const { return fadingOut_; }

 private:
  Image* Curtain() const;
  Ref<SceneObject> still_;
  Ref<SceneObject> curtain_;
  float elapsed_ = 0;
  bool fadingOut_ = false;
};

}  // namespace tovik
