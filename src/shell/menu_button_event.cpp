#include "shell/menu_button_event.h"

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"
#include "shell/game_scene.h"

namespace tovik {

void MenuButtonEvent::Describe(TypeBuilder<MenuButtonEvent>& t) {
  t.Field("scaleto", &MenuButtonEvent::scaleto)
      .Field("tweendelay", &MenuButtonEvent::tweendelay)
      .Field("script", &MenuButtonEvent::script)
      .Op("LoadScene", &MenuButtonEvent::LoadScene);
}
TOVIK_COMPONENT(MenuButtonEvent);

void MenuButtonEvent::OnPointerDown(const PointerEvent&) {
  SceneObject* selected = rt().GetInput().Selected();
  if (GameScene* s = script.Get()) s->selectedButton = selected;
  else
    Log("MenuButtonEvent on " + Object()->Path() + " has no script");
  if (!selected) return;
  rt().GetTweens().ScaleTo(selected, Vec2{scaleto, scaleto}, tweendelay);
  // The button is named after the scene it opens, which loads only after the release and two
  // tweens: time enough to decode that scene's pictures.
  rt().GetResources().PrepareScenes({selected->Name()});
}

void MenuButtonEvent::OnPointerUp(const PointerEvent&) {
  SceneObject* selected = rt().GetInput().Selected();
  Log("Pointer Up: " + (selected ? selected->Name() : std::string()));
  GameScene* s = script.Get();
  if (selected && s && s->selectedButton.Get() == selected) {
    Log("Pointer down and Up objects are same");
    rt().GetTweens().ScaleTo(selected, Vec2{1, 1}, tweendelay,
                             {.delay = 0, .onUpdate = {}, .onComplete = CallBinding{Object(), "LoadScene", Value(), selected, true}});
    return;
  }
  Log("Pointer down and Up objects are not the same");
  rt().GetResources().PrepareScenes({});
  if (selected) rt().GetTweens().ScaleTo(selected, Vec2{1, 1}, tweendelay);
  // The pressed button grew on its press: it shrinks back too, even when the selection moved on.
  if (Object() != selected) rt().GetTweens().ScaleTo(Object(), Vec2{1, 1}, tweendelay);
}

void MenuButtonEvent::LoadScene(SceneObject* button) {
  if (GameScene* s = script.Get()) s->LoadScene(button);
  else
    Log("MenuButtonEvent on " + Object()->Path() + " has no script");
}

}  // namespace tovik
