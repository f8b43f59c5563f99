#pragma once

#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Sprite;
template <class T>
class TypeBuilder;

// A small panel an adult passes and a young child does not: the hold button must be held down
// for `holdSeconds` while a ring of dots fills up. Letting go early empties the ring; passing
// hides the gate and runs `onPassed`; the cancel button and the back key close it.
class ParentalGate : public Component {
 public:
  static void Describe(TypeBuilder<ParentalGate>& t);

  float holdSeconds = 3;
  Ref<SceneObject> HoldButton;
  std::vector<Ref<SceneObject>> Dots;
  std::shared_ptr<const Sprite> DotOff;
  std::shared_ptr<const Sprite> DotOn;
  std::vector<CallBinding> onPassed;

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void Cancel();

  // How far the ring has filled, 0 to 1.
  float Progress() const;

 private:
  void ShowRing();
  double held_ = 0;
};

}  // namespace tovik
