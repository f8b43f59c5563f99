#include "progress/click_detector.h"

#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "progress/main_game_script.h"

namespace tovik {

void ClickDetector::Describe(TypeBuilder<ClickDetector>& t) { t.Field("GameScript", &ClickDetector::GameScript); }
TOVIK_COMPONENT(ClickDetector);

void ClickDetector::OnPointerDown(const PointerEvent&) {
  const std::string& tag = Object()->Tag();
  for (const char* character : {"Lion", "Flamingo", "Zebra", "Elephant"}) {
    if (tag != character) continue;
    if (MainGameScript* hub = GameScript.Get()) hub->SelectCharacter(character);
    else
      Log("ClickDetector on " + Object()->Path() + " has no GameScript");
    return;
  }
}

}  // namespace tovik
