#include "games/multitap/multi_tap_object.h"

#include "games/multitap/multi_tap_game_controller.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"
#include "progress/data_manager.h"

namespace tovik {

namespace {
// The unit is known only once the hub opens the game: any unit's folder may be the one.
std::vector<std::string> PictureFolders(const Json& component, const Resources&) {
  const auto testing = component.find("isTesting");
  if (testing != component.end() && testing->is_boolean() && testing->get<bool>())
    return {MultiTapObject::PictureFolder(0, true)};
  std::vector<std::string> folders;
  for (int unit = 1; unit <= DataManager::kUnits; ++unit)
    if (std::string folder = MultiTapObject::PictureFolder(unit, false); !folder.empty()) folders.push_back(std::move(folder));
  return folders;
}
}  // namespace

void MultiTapObject::Describe(TypeBuilder<MultiTapObject>& t) {
  t.LoadsLater(PictureFolders)
      .Field("script", &MultiTapObject::script)
      .Field("isCorrect", &MultiTapObject::isCorrect)
      .Field("isTesting", &MultiTapObject::isTesting)
      .Field("name", &MultiTapObject::name)
      .Field("sprites", &MultiTapObject::sprites)
      .Field("previousone", &MultiTapObject::previousone)
      .Op("ChangeSprite", &MultiTapObject::ChangeSprite)
      .Op("SelectObject", &MultiTapObject::SelectObject)
      .Op("ScaleOut", &MultiTapObject::ScaleOut);
}
TOVIK_COMPONENT(MultiTapObject);

std::string MultiTapObject::PictureFolder(int unit, bool testing) {
  if (testing) return "Games/Unit5Game1ZebraMultipleTap";
  switch (unit) {
    case 2: return "Games/Unit2Game3LionMultipleTap";
    case 3: return "Games/Unit3Game2FlamingoMultipleTap";
    case 4: return "Games/Unit4Game1ZebraMultipleTap";
    case 5: return "Games/Unit5Game2FlamingoMultipleTap";
    case 7: return "Games/Unit7Game3LionMultipleTap";
    case 8: return "Games/Unit8Game2FlamingoMultipleTap";
    // Units 1 and 6, for example, end here, as does the 0 that Start passes when there is no data
    // manager. Start takes the empty result as "no folder".
    default: return {};
  }
}

void MultiTapObject::Start() {
  // Until its first change the object shows its authored picture, and is judged by it.
  if (const SpriteRenderer* look = Object()->Get<SpriteRenderer>(); look && look->sprite && name.empty())
    name = std::string(AssetName(look->sprite->Name()));
  const DataManager* dm = DataManager::DM.Get();
  const std::string folder = PictureFolder(dm ? dm->currentGameUnit : 0, isTesting);
  if (folder.empty()) return;  // units without a folder leave the authored picture
  sprites = rt().GetResources().LoadSprites(folder);
}

void MultiTapObject::ChangeSprite() {
  const MultiTapGameController* c = script.Get();
  // A tile already tapped right keeps its picture, so it still matches the prompt until the
  // controller clears isCorrect.
  if ((c && c->won) || isCorrect) return;
  // A different picture cannot be drawn from fewer than two: keep this one.
  if (sprites.size() < 2) {
    // Each pass comes back here, so the flag keeps this to one log line per tile.
    if (!toldTooFew_) Log("MultiTapObject " + Object()->Name() + " has fewer than two pictures to change between");
    toldTooFew_ = true;
    return;
  }
  const int count = static_cast<int>(sprites.size());
  // Draws again until the index differs, which ends because there are at least two pictures. With
  // five pictures and previousone at 2, the result is 0, 1, 3 or 4. As previousone starts at 0,
  // the first change does not pick picture 0 unless the scene sets another value.
  int next = previousone;
  while (next == previousone) next = rt().GetRandom().Range(0, count);
  previousone = next;
  const auto& picture = sprites[next];
  if (SpriteRenderer* look = Object()->Get<SpriteRenderer>()) look->sprite = picture;
  // The name must change together with the picture, since taps are judged by the name alone.
  name = picture ? std::string(AssetName(picture->Name())) : std::string();
}

void MultiTapObject::SelectObject() {
  MultiTapGameController* c = script.Get();
  if (!c) {
    Log("MultiTapObject " + Object()->Name() + " has no controller");
    return;
  }
  if (c->won) return;
  // A wrong tap leaves index and delay as they are; it costs nothing but the No sound.
  if (name != c->currentaudio) {
    c->PlayNo();
    return;
  }
  if (isCorrect) return;  // already counted for this prompt
  // The controller looks at the count in its own tick, so the flip begins there and not inside
  // this call.
  c->index += 1;
  c->PlayYes();
  // Grows to 1.1 in half a second, then ScaleOut takes another half second back to 1.
  rt().GetTweens().ScaleTo(Object(), Vec2{kGrow, kGrow}, kGrowSeconds, {.onComplete = {Object(), "ScaleOut"}});
  // Each right tap brings the passes closer together: from 4 seconds, three taps leave 1. The flip
  // restores the start value.
  c->delay -= 1;
  isCorrect = true;
}

void MultiTapObject::ScaleOut() { rt().GetTweens().ScaleTo(Object(), Vec2{1, 1}, kGrowSeconds); }

}  // namespace tovik
