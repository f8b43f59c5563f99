#include "shell/parental_gate.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace tovik {

void ParentalGate::Describe(TypeBuilder<ParentalGate>& t) {
  t.Field("holdSeconds", &ParentalGate::holdSeconds)
      .Field("HoldButton", &ParentalGate::HoldButton)
      .Field("Dots", &ParentalGate::Dots)
      .Field("DotOff", &ParentalGate::DotOff)
      .Field("DotOn", &ParentalGate::DotOn)
      .Field("onPassed", &ParentalGate::onPassed)
      .Property("progress", &ParentalGate::Progress)
      .Op("Cancel", &ParentalGate::Cancel);
}
TOVIK_COMPONENT(ParentalGate);

float ParentalGate::Progress() const {
  if (holdSeconds <= 0) return 1;
  return static_cast<float>(std::clamp(held_ / holdSeconds, 0.0, 1.0));
}

void ParentalGate::Start() {
  if (!HoldButton.Get()) Log("ParentalGate on " + Object()->Path() + " has no hold button: it cannot be passed");
}

void ParentalGate::OnEnable() {
  held_ = 0;
  ShowRing();
}

void ParentalGate::Update() {
  if (rt().GetInput().BackPressedThisFrame()) return Cancel();
  const SceneObject* o = HoldButton.Get();
  const Button* button = o ? o->Get<Button>() : nullptr;
  if (!button) {
    held_ = 0;
    return;
  }
  // Time, not frames: a slow frame must not let a short press through, nor a fast one hold it back.
  held_ = button->IsPressed() ? held_ + rt().DeltaTime() : 0;
  ShowRing();
  if (held_ + 1e-6 < holdSeconds) return;
  held_ = 0;
  Object()->SetActive(false);
  const auto bindings = onPassed;
  for (const auto& b : bindings) b.Run();
}

void ParentalGate::Cancel() { Object()->SetActive(false); }

void ParentalGate::ShowRing() {
  const size_t lit = static_cast<size_t>(Progress() * static_cast<float>(Dots.size()));
  for (size_t i = 0; i < Dots.size(); ++i)
    if (SceneObject* d = Dots[i].Get())
      if (Image* image = d->Get<Image>()) image->sprite = i < lit ? DotOn : DotOff;
}

}  // namespace tovik
