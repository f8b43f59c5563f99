#include "progress/character_animation.h"

#include <numbers>

#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"

namespace tovik {

void CharacterAnimation::Describe(TypeBuilder<CharacterAnimation>& t) {
  t.Field("material", &CharacterAnimation::material)
      .Field("bounce", &CharacterAnimation::bounce)
      .Field("squash", &CharacterAnimation::squash)
      .Field("period", &CharacterAnimation::period)
      .Field("phase", &CharacterAnimation::phase)
      .Field("followCurrentCharacter", &CharacterAnimation::followCurrentCharacter)
      .Property("colorMultiplier", &CharacterAnimation::ColorMultiplier)
      .Op("ShowCharacter", &CharacterAnimation::ShowCharacter);
}
TOVIK_COMPONENT(CharacterAnimation);

void CharacterAnimation::Awake() { ShareMaterial(); }

void CharacterAnimation::ShareMaterial() {
  SceneObject* o = Object();
  if (auto* s = o->Get<SpriteRenderer>()) {
    if (material) s->material = material;
    else
      material = s->material;
  } else if (auto* g = o->Get<Graphic>()) {
    if (material) g->material = material;
    else
      material = g->material;
  }
}

void CharacterAnimation::SetColorMultiplier(Color c) {
  if (!material) return Log("CharacterAnimation on " + Object()->Path() + " has no material");
  material->SetColor(kColorProperty, c);
}

Color CharacterAnimation::ColorMultiplier() const { return material ? material->GetColor(kColorProperty) : Color{}; }

std::string CharacterAnimation::Picture(std::string_view name) { return "Characters/" + std::string(name); }

void CharacterAnimation::ShowCharacter(std::string name) {
  auto sprite = rt().GetResources().LoadSprite(Picture(name));
  if (!sprite) return;
  if (auto* s = Object()->Get<SpriteRenderer>()) s->sprite = sprite;
  else if (auto* i = Object()->Get<Image>())
    i->sprite = sprite;
  material = rt().GetResources().GetMaterial(name + "Material");
  ShareMaterial();
}

void CharacterAnimation::Start() { ShareMaterial(); }

void CharacterAnimation::OnEnable() {
  if (!followCurrentCharacter) return;
  const DataManager* dm = DataManager::DM.Get();
  if (!dm || dm->currentCharacter.empty()) return;
  ShowCharacter(dm->currentCharacter);
  // A win is celebrated in full colour: a material of its own, so whatever tint the hub left on
  // the shared one (which hide-and-seek keeps) neither dims nor fades the character here.
  material = std::make_shared<Material>(dm->currentCharacter + "Material");
  ShareMaterial();
}

void CharacterAnimation::OnDisable() { Rest(); }

void CharacterAnimation::Update() { Apply(PoseAt(rt().Time() + phase)); }

CharacterAnimation::Pose CharacterAnimation::PoseAt(double seconds) const {
  if (period <= 0) return {0, {1, 1}};
  const float c = static_cast<float>(std::cos(2 * std::numbers::pi * seconds / period));
  const float sy = 1 - squash * c;
  // Lowest and widest at the start of a bob; the feet stay where they are while it squashes.
  const float lift = bounce * (1 - c) / 2 - (1 - sy) / 2;
  return {lift, {1 + squash * c, sy}};
}

float CharacterAnimation::DrawnHeight(Vec3 restScale) const {
  const SceneObject* o = Object();
  if (const RectTransform* r = o->Rect()) return r->Size().y * restScale.y;
  if (const auto* s = o->Get<SpriteRenderer>(); s && s->sprite)
    return s->sprite->Height() / Sprite::kPixelsPerUnit * restScale.y;
  return 0;
}

Vec3 CharacterAnimation::Position() const {
  const SceneObject* o = Object();
  if (const RectTransform* r = o->Rect()) return {r->anchoredPosition.x, r->anchoredPosition.y, 0};
  return o->LocalPosition();
}

Vec3 CharacterAnimation::RestScale() const {
  const Vec3 now = Object()->LocalScale();
  return posed_ && now == writtenScale_ ? restScale_ : now;
}

void CharacterAnimation::Apply(const Pose& pose) {
  SceneObject* o = Object();
  // Anything that set the place or size since our last write (a tween, a layout) sets the rest.
  if (!posed_ || Position() != writtenPosition_) restPosition_ = Position();
  if (!posed_ || o->LocalScale() != writtenScale_) restScale_ = o->LocalScale();
  posed_ = true;
  writtenPosition_ = restPosition_ + Vec3{0, pose.lift * DrawnHeight(restScale_), 0};
  writtenScale_ = {restScale_.x * pose.scale.x, restScale_.y * pose.scale.y, restScale_.z};
  o->SetLocalScale(writtenScale_);
  if (RectTransform* r = o->Rect()) r->anchoredPosition = {writtenPosition_.x, writtenPosition_.y};
  else
    o->SetLocalPosition(writtenPosition_);
}

void CharacterAnimation::Rest() {
  if (!posed_) return;
  Apply({0, {1, 1}});
  posed_ = false;
}

}  // namespace tovik
