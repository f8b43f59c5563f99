#include "games/dragdrop/drag_script.h"

#include <cmath>

#include "games/dragdrop/drag_and_drop_controller.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/time/tweens.h"

namespace tovik {

void DragScript::Describe(TypeBuilder<DragScript>& t) {
  t.Field("script", &DragScript::script)
      .Field("Duplicate", &DragScript::Duplicate)
      .Field("isDifferentMethod", &DragScript::isDifferentMethod)
      .Field("EnabledSprite", &DragScript::EnabledSprite)
      .Field("DisabledSprite", &DragScript::DisabledSprite)
      .Field("initialPosition", &DragScript::initialPosition)
      .Field("DuplicatePosition", &DragScript::DuplicatePosition)
      .Field("objectname", &DragScript::objectname)
      .Field("Distance", &DragScript::Distance)
      .Field("scene", &DragScript::scene)
      .Op("Initialise", &DragScript::Initialise)
      .Op("ScaleOut", &DragScript::ScaleOut);
}
TOVIK_COMPONENT(DragScript);

namespace {
float Between(Vec3 a, Vec3 b) {
  const Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

SpriteRenderer* TargetLook(SceneObject* target) { return target ? target->Get<SpriteRenderer>() : nullptr; }
}  // namespace

void DragScript::Start() {
  initialPosition = Object()->LocalPosition();
  if (SceneObject* target = Duplicate.Get()) DuplicatePosition = target->LocalPosition();
  else
    Log("DragScript on " + Object()->Path() + " has no drop target");
  scene = rt().ActiveSceneName();
}

// Records the home place again, for a picture moved after Start; a wrong drop then glides back to
// this newer place.
void DragScript::Initialise() {
  objectname = Object()->Name();
  initialPosition = Object()->LocalPosition();
}

bool DragScript::Ignoring() const {
  const DragAndDropController* c = script.Get();
  return !c || c->isPaused || c->isMouseUp;
}

// Compares with the place Start recorded, not the target's present one, and z counts too: from (1,
// 0, 0) to (2, 1, 0) is about 1.41, which is near, while a gap of exactly 2 is not.
void DragScript::MeasureDistance() { Distance = Between(Object()->LocalPosition(), DuplicatePosition); }

bool DragScript::RightAndNear() const {
  // Without a drop target there is no place where it belongs.
  return Duplicate && Distance < kDropDistance && script && script->selectedobject == Object()->Name();
}

void DragScript::OnPointerDrag(const PointerEvent& e) {
  if (Ignoring()) return;
  script->isMouseDragging = true;
  Camera* camera = Camera::Main(rt().GetWorld());
  if (!camera) {
    Log("DragScript: no camera to drag " + Object()->Name() + " under");
    return;
  }
  Object()->SetWorldPosition(camera->ScreenToWorld(e.position, kDragDepth));
  MeasureDistance();
  SpriteRenderer* look = TargetLook(Duplicate.Get());
  if (!look) return;
  const bool near = RightAndNear();
  if (isDifferentMethod) look->color = {1, 1, 1, near ? 0.f : 1.f};
  else
    look->sprite = near ? EnabledSprite : DisabledSprite;
}

void DragScript::OnPointerUp(const PointerEvent&) {
  if (Ignoring()) return;
  Log("Name " + objectname);
  Log("Line 122 -- Name: " + Object()->Name() + " script.selectedobject " + script->selectedobject +
      " Distance: " + std::to_string(Distance));
  MeasureDistance();
  SpriteRenderer* look = TargetLook(Duplicate.Get());
  DragAndDropController& c = *script;
  if (RightAndNear()) {
    const std::string fromEnabled = c.PlacedFromEnabledSprite();
    if (look) {
      const SpriteRenderer* own = Object()->Get<SpriteRenderer>();
      look->sprite = !fromEnabled.empty() && Object()->Name() == fromEnabled ? EnabledSprite : own ? own->sprite
                                                                                                   : nullptr;
    }
    ++c.itemscorrectlyplaced;
    c.PlayYes();
    c.PlayRandomSound();
    Object()->SetActive(false);
    return;
  }
  c.PlayNo();
  if (look) look->sprite = DisabledSprite;
  rt().GetTweens().MoveTo(Object(), initialPosition, kGlideBackSeconds, {.onComplete = {Object(), "ScaleOut"}});
}

std::vector<Vec2> DragScript::CarryPlaces() const {
  std::vector<Vec2> places;
  for (const DragScript* d : rt().GetWorld().FindAll<DragScript>())
    if (const SceneObject* target = d->Duplicate.Get(); target && d->IsActiveAndEnabled()) {
      const Vec3 w = target->WorldPosition();
      places.push_back({w.x, w.y});
    }
  places.push_back(Object()->ParentToWorld({initialPosition.x, initialPosition.y}));
  return places;
}

void DragScript::ScaleOut() {
  if (DragAndDropController* c = script.Get()) {
    c->isMouseUp = false;
    c->EnableBoxColliders();
  }
}

void DragScript::Update() {
  DragAndDropController* c = script.Get();
  if (!c || !rt().GetInput().PointerReleasedThisFrame()) return;
  // Each picture's Update sees the same release; the first to set isMouseUp makes the others skip.
  if (c->isMouseDragging && !c->isMouseUp) {
    c->isMouseUp = true;
    c->DisableBoxColliders();
  }
}

}  // namespace tovik
