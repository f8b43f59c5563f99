#include "shell/placeholder_screen_script.h"

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void PlaceholderScreenScript::Describe(TypeBuilder<PlaceholderScreenScript>& t) {
  t.Field("Settings", &PlaceholderScreenScript::Settings)
      .Op("OpenSettings", &PlaceholderScreenScript::OpenSettings)
      .Op("LoadHome", &PlaceholderScreenScript::LoadHome);
}
TOVIK_COMPONENT(PlaceholderScreenScript);

void PlaceholderScreenScript::Update() {
  // Reacts to the press and not to holding: otherwise a key held a frame longer would close the
  // panel and then leave the screen as well.
  if (!rt().GetInput().BackPressedThisFrame()) return;
  // A panel under an inactive parent counts as closed, so back then leads home.
  if (SceneObject* panel = Settings.Get(); panel && panel->ActiveInHierarchy()) {
    panel->SetActive(false);
    return;
  }
  LoadHome();
}

void PlaceholderScreenScript::OpenSettings() {
  if (SceneObject* panel = Settings.Get()) panel->SetActive(true);
  else
    Log("PlaceholderScreenScript on " + Object()->Path() + " has no Settings");
}

void PlaceholderScreenScript::LoadHome() { rt().LoadScene("GameScene"); }

}  // namespace tovik
