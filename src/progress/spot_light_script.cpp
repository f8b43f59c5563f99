/*
 * Switches the pictures of one character's spotlight on or off each frame, following the unit that
 * the DataManager holds as current.
 */
#include "progress/spot_light_script.h"

#include "platform/render/sprite_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "progress/data_manager.h"

namespace tovik {

void SpotLightScript::Describe(TypeBuilder<SpotLightScript>& t) {
  t.Field("isEnabled", &SpotLightScript::isEnabled).Field("name", &SpotLightScript::name);
}
TOVIK_COMPONENT(SpotLightScript);

namespace {
// The picture of an object, in the world or on a canvas.
void SwitchPicture(SceneObject* o, bool on) {
  // Callers may pass null, as Update does for an object without children.
  if (!o) return;
  if (auto* s = o->Get<SpriteRenderer>()) s->SetEnabled(on);
  if (auto* g = o->Get<Graphic>()) g->SetEnabled(on);
}
}  // namespace

void SpotLightScript::Update() {
  const DataManager* dm = DataManager::DM.Get();
  const int unit = dm ? dm->currentGameUnit : 0;
  // Without a valid unit, or with a name that is not in kCharacters, isEnabled keeps its last
  // value and is still applied below.
  if (unit >= 1 && unit <= DataManager::kUnits)
    for (const char* character : DataManager::kCharacters)
      if (name == character) isEnabled = dm->IsCharacterCompleted(unit, name);
  SwitchPicture(Object(), isEnabled);
  SwitchPicture(Object()->ChildCount() > 0 ? Object()->Child(0) : nullptr, isEnabled);
}

}  // namespace tovik
