/*
 * Turns pointer events into bound operations and clicks. pressed_ ties a release to an accepted
 * press: pointer-up bindings run only after one, and a click follows only if the release is over
 * this same object.
 */
#include "platform/ui/button.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

namespace tovik {

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Field("onPointerDown", &Button::onPointerDown)
      .Field("onPointerUp", &Button::onPointerUp)
      .Property("isPressed", &Button::IsPressed)
      .Op("Click", &Button::Click);
}
TOVIK_COMPONENT(Button);

bool Button::IsInteractable() const {
  if (!interactable || !IsActiveAndEnabled()) return false;
  // The walk starts at the button's own object, so a CanvasGroup there counts too.
  for (const SceneObject* o = Object(); o; o = o->Parent())
    if (const CanvasGroup* g = o->Get<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

void Button::Click() {
  if (!IsInteractable()) return;
  // Copy first: a listener may load a scene or change the bindings.
  const auto bindings = onClick;
  const auto listeners = listeners_;
  for (const auto& b : bindings) b.Run();
  for (const auto& l : listeners) l();
}

void Button::OnPointerDown(const PointerEvent&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  const auto bindings = onPointerDown;
  for (const auto& b : bindings) b.Run();
}

void Button::OnPointerUp(const PointerEvent& e) {
  if (!pressed_) return;
  pressed_ = false;
  const auto bindings = onPointerUp;
  for (const auto& b : bindings) b.Run();
  // Click checks IsInteractable again, so a button whose interactable flag is cleared between
  // press and release still sends pointer-up but no click.
  if (e.over == Object()) Click();
}

}  // namespace tovik
