#include "games/hideseek/vertical_drag_manager.h"

#include <string_view>

#include "games/frame/pool_draw.h"
#include "games/hideseek/concealer_drag.h"
#include "games/hideseek/object_collector.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/random/random.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

namespace {

struct HideScene {
  std::string_view scene;
  float upperLimit;
};

constexpr HideScene kHideScenes[] = {
    {"Unit1Game2FlamingoHideAndSeek", 3.0f},
    {"Unit3Game3LionHideAndSeek", 6.5f},
    {"Unit4Game3LionHideAndSeek", 6.5f},
    {"Unit6Game1ZebraHideAndSeek", 7.5f},
    {"Unit8Game1ZebraHideAndSeek", 6.5f},
};
constexpr float kUncoverDistance = 1.75f;
constexpr float kOtherUncoverDistance = 2.0f;

// The unit 1 crayon takes taps on a box rather than its outline: a thin crayon's outline is
// easy to miss with a small finger.
constexpr std::string_view kBoxedScene = "Unit1Game2FlamingoHideAndSeek";
constexpr std::string_view kBoxedItem = "Crayon";

// The rectangle round the picture's opaque pixels, so the box covers what the child sees as the
// item wherever the drawing puts it; the whole picture when it has none.
void FitBoxToPicture(BoxCollider2D& box, const SpriteRenderer* renderer) {
  if (!renderer || !renderer->sprite) return;
  const Rect r = OutlineBounds(TraceSpriteOutline(*renderer->sprite, PolygonCollider2D::kAlphaThreshold));
  if (r.w <= 0 || r.h <= 0) return;
  box.offset = {r.x + r.w / 2, r.y + r.h / 2};
  box.size = {r.w, r.h};
}

}  // namespace

void VerticalDragManager::Describe(TypeBuilder<VerticalDragManager>& t) {
  DescribeGameFrame(t);
  t.Field("needtoCollect", &VerticalDragManager::needtoCollect)
      .Field("objects", &VerticalDragManager::objects)
      .Field("collectables", &VerticalDragManager::collectables)
      .Field("pool", &VerticalDragManager::pool)
      .Field("positions", &VerticalDragManager::positions)
      .Op("CheckItemTapped", &VerticalDragManager::CheckItemTapped)
      .Op("SelectACollectible", &VerticalDragManager::SelectACollectible)
      .Op("Randomise", &VerticalDragManager::Randomise)
      .Op("PlaySound", &VerticalDragManager::PlaySound)
      .Op("Check", &VerticalDragManager::Check);
}
TOVIK_COMPONENT(VerticalDragManager);

VerticalDragManager::SceneRules VerticalDragManager::RulesFor(std::string_view scene) {
  for (const HideScene& s : kHideScenes)
    if (s.scene == scene) return {true, true, s.upperLimit, kUncoverDistance, scene == kBoxedScene ? kBoxedItem : ""};
  return {false, false, 0, kOtherUncoverDistance, {}};
}

// Places are recorded before Randomise moves anything; missing items add no place, which is why
// Randomise steps its own index only on present ones.
void VerticalDragManager::StartGame() {
  pool.clear();
  positions.clear();
  for (const Ref<SceneObject>& c : collectables) {
    pool.push_back(c);
    if (c) positions.push_back(c->LocalPosition());
  }
  Randomise();
  SelectACollectible();
}

void VerticalDragManager::Randomise() {
  if (!RulesFor(scene).known) {
    Random& random = rt().GetRandom();
    const int count = static_cast<int>(positions.size());
    for (int i = 0; i < count; ++i) std::swap(positions[i], positions[random.Range(i, count)]);
    size_t i = 0;
    for (const Ref<SceneObject>& c : collectables)
      if (c && i < positions.size()) c->SetLocalPosition(positions[i++]);
  }
  // Pairing runs after the shuffle, since it goes by where the items now stand.
  for (const Ref<SceneObject>& concealer : objects) {
    if (!concealer) continue;
    for (const Ref<SceneObject>& item : collectables) {
      // Paired by exactly equal x: the scenes place each concealer straight over its item.
      if (!item || concealer->LocalPosition().x != item->LocalPosition().x) continue;
      if (ConcealerDrag* drag = concealer->Get<ConcealerDrag>()) drag->itemtoCollect = item.Get();
      // If two concealers share the x, the later one in objects is the one the item measures
      // against.
      if (ObjectCollector* collector = item->Get<ObjectCollector>()) collector->concealer = concealer.Get();
      AddHitBox(item.Get());
    }
  }
}

void VerticalDragManager::AddHitBox(SceneObject* item) const {
  if (item->Get<Collider2D>()) return;  // one hit box, even if two concealers share its x
  Collider2D* box = nullptr;
  const SceneRules rules = RulesFor(scene);
  if (!rules.boxedItem.empty() && item->Name() == rules.boxedItem) {
    auto* b = item->Add<BoxCollider2D>();
    FitBoxToPicture(*b, item->Get<SpriteRenderer>());
    box = b;
  } else if (rules.known) {
    box = item->Add<PolygonCollider2D>();
  } else {
    box = item->Add<BoxCollider2D>();
  }
  if (box) box->SetEnabled(false);
}

// The pool keeps its order and the draw skips its end, so the last entry of collectables is the
// last one asked for.
void VerticalDragManager::SelectACollectible() {
  if (!TakeFromPool(pool, rt().GetRandom(), needtoCollect)) Log("VerticalDragManager: no item left to ask for");
}

GameFrame::HintMove VerticalDragManager::HintNow() const {
  SceneObject* item = needtoCollect.Get();
  if (!item) return {};
  AudioSource* prompt = item->Get<AudioSource>();
  // While its cover is over it, the hint pushes the cover up; uncovered, it taps the item.
  const ObjectCollector* collector = item->Get<ObjectCollector>();
  SceneObject* cover = collector ? collector->concealer.Get() : nullptr;
  if (cover && cover->ActiveInHierarchy() && collector->Distance < RulesFor(scene).uncoverDistance)
    return {cover, nullptr, true, prompt};
  return {item, nullptr, false, prompt};
}

void VerticalDragManager::PlaySound() {
  SceneObject* item = needtoCollect.Get();
  AudioSource* prompt = item ? item->Get<AudioSource>() : nullptr;
  if (prompt) SayPrompt(prompt);
  else
    Log("VerticalDragManager: no prompt to play");
}

void VerticalDragManager::CheckItemTapped(SceneObject* item) {
  ObjectCollector* collector = item ? item->Get<ObjectCollector>() : nullptr;
  if (item && item == needtoCollect.Get()) {
    PlayYes();
    if (collector) collector->DisableConcealer();
    if (!pool.empty()) SelectACollectible();
    else
      Win();  // also again when the last found item is pressed after the win
    return;
  }
  PlayNo();
  if (collector) collector->CloseConcealer();
}

void VerticalDragManager::Check() {
  for (const Ref<SceneObject>& concealer : objects) {
    if (!concealer) continue;
    const ConcealerDrag* drag = concealer->Get<ConcealerDrag>();
    if (drag && concealer->LocalPosition() != drag->initialpos) concealer->SetLocalPosition(drag->initialpos);
  }
}

// The cover of the item asked for is lifted with a finger; then the item itself is tapped, on a
// point of its outline (which leaves out gaps such as the air beside a palm).
std::optional<PlayMove> VerticalDragManager::AskedMove() {
  const SceneObject* item = needtoCollect.Get();
  const ObjectCollector* collector = item ? item->Get<ObjectCollector>() : nullptr;
  if (!collector) return PlayMove::Waiting();
  const Collider2D* box = item->Get<Collider2D>();
  if (!box || !box->Enabled()) {
    const SceneObject* cover = collector->concealer.Get();
    if (!cover) return PlayMove::Waiting();
    const Vec3 at = cover->WorldPosition();
    return PlayMove::DragFrom(at, at + Vec3{0, 3.2f, 0});
  }
  const Vec2 middle = item->WorldTransform().Apply(box->offset);
  for (float r = 0; r < 1.2f; r += 0.1f)
    for (Vec2 d : {Vec2{0, 0}, Vec2{0, -r}, Vec2{r, 0}, Vec2{-r, 0}, Vec2{0, r}})
      if (box->OverlapPoint(middle + d)) return PlayMove::TapAt({middle.x + d.x, middle.y + d.y, 0});
  return PlayMove::TapAt({middle.x, middle.y, 0});
}

}  // namespace tovik
