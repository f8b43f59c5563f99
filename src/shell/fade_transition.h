#pragma once

#include <cstdint>
#include <string>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

class CanvasGroup;
class Runtime;
template <class T>
class TypeBuilder;

// A screen fade to a colour and back, on an overlay that survives the scene change it covers.
// It never loads a scene: its caller does (the home menu, in the same step). Once a scene has
// loaded, the overlay fades back out from wherever it had got to, so the new screen is not
// darkened after it appeared; with no load it covers fully and uncovers again. Presses go
// through it to the screen below; it removes itself at the end.
class FadeTransition : public Component {
 public:
  static void Describe(TypeBuilder<FadeTransition>& t);

  // Seconds each way at speed multiplier 1.
  static constexpr float kFadeInSeconds = 0.2f;
  static constexpr float kFadeOutSeconds = 0.35f;
  static constexpr int kSortOrder = 30000;

  std::string targetScene;
  float speedMultiplier = 1;

  // Starts a fade on a new overlay object; returns it.
  static FadeTransition* Begin(Runtime& rt, const std::string& scene, Color color, float speedMultiplier);

  void Update() override;
  float Alpha() const;
  bool FadingOut() const { return fadingOut_; }

 private:
  CanvasGroup* Group() const;
  float elapsed_ = 0;
  float fadeOutFrom_ = 1;
  bool fadingOut_ = false;
  uint64_t loadsAtBegin_ = 0;
};

}  // namespace tovik
