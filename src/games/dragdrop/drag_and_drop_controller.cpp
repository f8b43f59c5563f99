#include "games/dragdrop/drag_and_drop_controller.h"

#include <string_view>

#include "games/dragdrop/drag_script.h"
#include "games/frame/pool_draw.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace tovik {

namespace {

struct DragScene {
  std::string_view scene;
  int targetCount;
  bool linesUp;                        // pictures along local y = -5 after the shuffle
  std::string_view placedFromEnabled;  // the picture placed with its EnabledSprite
};

constexpr DragScene kDragScenes[] = {
    {"Unit2Game2FlamingoDragAndDrop", 5, true, ""},
    {"Unit3Game1ZebraDragAndDrop", 5, true, ""},
    {"Unit5Game3LionDragAndDrop", 4, false, ""},
    {"Unit6Game4ElephantDragAndDrop", 5, false, "Birds"},
    {"Unit7Game2FlamingoDragAndDrop", 5, false, "Applepie"},
    {"Unit8Game3LionDragAndDrop", 6, false, ""},
};

constexpr float kLineY = -5;

// Matches the whole name. A scene not in the table gives null, which the callers turn into 0,
// false or an empty string.
const DragScene* Find(std::string_view scene) {
  for (const DragScene& s : kDragScenes)
    if (s.scene == scene) return &s;
  return nullptr;
}

}  // namespace

void DragAndDropController::Describe(TypeBuilder<DragAndDropController>& t) {
  DescribeGameFrame(t);
  t.Field("itemscorrectlyplaced", &DragAndDropController::itemscorrectlyplaced)
      .Field("objects", &DragAndDropController::objects)
      .Field("randomselected", &DragAndDropController::randomselected)
      .Field("selectedobject", &DragAndDropController::selectedobject)
      .Field("positions", &DragAndDropController::positions)
      .Field("isMouseDragging", &DragAndDropController::isMouseDragging)
      .Field("isMouseUp", &DragAndDropController::isMouseUp)
      .Field("waittimer", &DragAndDropController::waittimer)
      .Field("waittimelimit", &DragAndDropController::waittimelimit)
      .Op("Randomize", &DragAndDropController::Randomize)
      .Op("PlayRandomSound", &DragAndDropController::PlayRandomSound)
      .Op("EnableBoxColliders", &DragAndDropController::EnableBoxColliders)
      .Op("DisableBoxColliders", &DragAndDropController::DisableBoxColliders);
}
TOVIK_COMPONENT(DragAndDropController);

// 0 means no target: TickGame then never sets won from the count.
int DragAndDropController::TargetCount() const {
  const DragScene* s = Find(scene);
  return s ? s->targetCount : 0;
}

bool DragAndDropController::LinesUpPictures() const {
  const DragScene* s = Find(scene);
  return s && s->linesUp;
}

std::string DragAndDropController::PlacedFromEnabledSprite() const {
  const DragScene* s = Find(scene);
  return s ? std::string(s->placedFromEnabled) : std::string();
}

void DragAndDropController::StartGame() {
  positions.clear();
  objects.clear();
  for (DragScript* d : rt().GetWorld().FindAll<DragScript>()) objects.emplace_back(d);
  Randomize();
  PlayRandomSound();
}

// Appends to positions without clearing it, so StartGame empties the list first.
void DragAndDropController::Randomize() {
  for (const Ref<DragScript>& d : objects)
    if (d) positions.push_back(d->Object()->LocalPosition());
  Random& random = rt().GetRandom();
  const int count = static_cast<int>(positions.size());
  // Each place swaps with itself or a later one, so a place already dealt is not touched again.
  for (int i = 0; i < count; ++i) std::swap(positions[i], positions[random.Range(i, count)]);
  const bool linesUp = LinesUpPictures();
  size_t i = 0;
  for (const Ref<DragScript>& d : objects) {
    // Skips the same empty references as the loop that collected the positions, which keeps
    // pictures and positions paired.
    if (!d || i >= positions.size()) continue;
    Vec3 p = positions[i++];
    // Only the height changes: a dealt (3, 2, 0) becomes (3, -5, 0).
    if (linesUp) p.y = kLineY;
    d->Object()->SetLocalPosition(p);
    // Comes after the move, so Initialise finds the picture at its new position.
    d->Initialise();
  }
}

void DragAndDropController::PlayRandomSound() {
  if (!TakeFromPool(objects, rt().GetRandom(), randomselected)) {
    Win();
    return;
  }
  selectedobject = randomselected ? randomselected->Object()->Name() : std::string();
  // Stops a running wait; TickGame counts again once isMouseUp is set.
  isMouseUp = false;
}

GameFrame::HintMove DragAndDropController::HintNow() const {
  DragScript* d = randomselected.Get();
  if (!d) return {};
  return {d->Object(), d->Duplicate.Get(), false, d->Object()->Get<AudioSource>()};
}

void DragAndDropController::PlayPrompt() {
  DragScript* d = randomselected.Get();
  AudioSource* prompt = d ? d->Object()->Get<AudioSource>() : nullptr;
  if (prompt) SayPrompt(prompt);
  else
    Log("DragAndDropController: no prompt to play for " + selectedobject);
}

void DragAndDropController::TickGame() {
  // Only the flag: the win sequence already ran when the last prompt was asked for.
  if (const int target = TargetCount(); !won && target > 0 && itemscorrectlyplaced == target) won = true;
  if (!isMouseUp) return;
  waittimer += rt().DeltaTime();
  // With a limit of 1 s and frames of 0.4 s, the total passes 0.4 and 0.8 and the wait ends at
  // 1.2.
  if (waittimer < waittimelimit) return;
  isMouseUp = false;
  Log("ISmouseup: False");
  isMouseDragging = false;
  waittimer = 0;
  EnableBoxColliders();
}

void DragAndDropController::SetBoxColliders(bool on) {
  auto set = [on](DragScript* d) {
    if (!d) return;
    if (Collider2D* c = d->Object()->Get<Collider2D>()) c->SetEnabled(on);
  };
  // The picture being asked for is set separately below, so it follows the others even when it is
  // no longer in objects.
  for (const Ref<DragScript>& d : objects) set(d.Get());
  set(randomselected.Get());
}

// The picture asked for, onto its place.
std::optional<PlayMove> DragAndDropController::AskedMove() {
  const DragScript* picture = randomselected.Get();
  if (!picture || !picture->Duplicate) return PlayMove::Waiting();
  return PlayMove::DragFrom(picture->Object()->WorldPosition(), picture->Duplicate->WorldPosition());
}

}  // namespace tovik
