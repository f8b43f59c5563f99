/*
 * Ends the drag-and-drop game early by writing the controller's won flag directly instead of
 * calling Win.
 */
#include "games/dragdrop/skip_this_level.h"

#include "games/dragdrop/drag_and_drop_controller.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "progress/data_manager.h"

namespace tovik {

void SkipThisLevel::Describe(TypeBuilder<SkipThisLevel>& t) {
  t.Field("Controller", &SkipThisLevel::Controller).Op("SkipLevel", &SkipThisLevel::SkipLevel);
}
TOVIK_COMPONENT(SkipThisLevel);

void SkipThisLevel::SkipLevel() {
  const DataManager* dm = DataManager::DM.Get();
  if (!dm || dm->currentGameUnit != 7) return;
  SceneObject* o = Controller.Get();
  DragAndDropController* c = o ? o->Get<DragAndDropController>() : nullptr;
  if (!c) {
    Log("SkipThisLevel on " + Object()->Path() + " has no DragAndDropController to skip");
    return;
  }
  // GameFrame::Update picks the flag up: prompts stop, and CharacterAnim is shown 1.5 s later
  // unless settings are open.
  c->won = true;
}

}  // namespace tovik
