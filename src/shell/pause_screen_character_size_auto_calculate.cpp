#include "shell/pause_screen_character_size_auto_calculate.h"

#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"

namespace tovik {

void PauseScreenCharacterSizeAutoCalculate::Describe(TypeBuilder<PauseScreenCharacterSizeAutoCalculate>& t) {
  t.Field("character", &PauseScreenCharacterSizeAutoCalculate::character);
}
TOVIK_COMPONENT(PauseScreenCharacterSizeAutoCalculate);

std::string PauseScreenCharacterSizeAutoCalculate::StillPicture(std::string_view character) {
  return "PauseCharacters/" + std::string(character) + "Still";
}

void PauseScreenCharacterSizeAutoCalculate::Start() {
  DataManager* dm = DataManager::DM.Get();
  GameManager* gm = GameManager::GM.Get();
  if (!dm || !gm) return Log("The pause picture needs the DataManager and the GameManager");
  character = dm->currentCharacter;
  struct Row {
    const char* name;
    Vec3 position;
    Vec2 size;
  };
  const Row rows[] = {
      {"Zebra", gm->ZebraCharacterPositioninPauseScreen, gm->ZebraWidthHeight},
      {"Flamingo", gm->FlamingoCharacterPositioninPauseScreen, gm->FlamingoWidthHeight},
      {"Lion", gm->LionCharacterPositioninPauseScreen, gm->LionWidthHeight},
      {"Elephant", gm->ElephantCharacterPositioninPauseScreen, gm->ElephantWidthHeight},
  };
  const Row* row = nullptr;
  for (const Row& r : rows)
    if (character == r.name) row = &r;
  if (!row) return;  // no character chosen: the picture keeps what the scene gave it
  Image* image = Object()->Get<Image>();
  RectTransform* rect = Object()->Rect();
  if (!image || !rect) return Log("The pause picture on " + Object()->Path() + " needs an image and a rectangle");
  image->sprite = rt().GetResources().LoadSprite(StillPicture(row->name));
  rect->anchoredPosition = {row->position.x, row->position.y};
  rect->SetSize(row->size);
}

}  // namespace tovik
