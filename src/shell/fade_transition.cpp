#include "shell/fade_transition.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

void FadeTransition::Describe(TypeBuilder<FadeTransition>& t) {
  t.Field("targetScene", &FadeTransition::targetScene)
      .Field("speedMultiplier", &FadeTransition::speedMultiplier)
      .Property("alpha", &FadeTransition::Alpha)
      .Property("fadingOut", &FadeTransition::FadingOut);
}
TOVIK_COMPONENT(FadeTransition);

namespace {
SceneObject* FullScreen(World& world, const char* name, SceneObject* parent) {
  SceneObject* o = world.CreateObject(name, parent);
  if (RectTransform* r = o->Rect()) {
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  return o;
}
}  // namespace

FadeTransition* FadeTransition::Begin(Runtime& rt, const std::string& scene, Color color, float speedMultiplier) {
  World& world = rt.GetWorld();
  // Taken before anything changes: the screen as the child last saw it.
  auto still = rt.GetRenderer().Still(world);
  SceneObject* root = world.CreateObject("FadeTransition");
  root->MarkSurvivor();
  root->AddByTypeName("RectTransform");
  root->Add<Canvas>()->sortOrder = kSortOrder;
  auto* fade = root->Add<FadeTransition>();
  if (still) {
    SceneObject* o = FullScreen(world, "Still", root);
    o->Add<Image>()->sprite = std::move(still);
    fade->still_ = o;
  }
  SceneObject* curtain = FullScreen(world, "Curtain", root);
  auto* image = curtain->Add<Image>();
  // Without a still the new screen is never shown half dark: it starts covered.
  image->color = {color.r, color.g, color.b, fade->still_ ? 0.f : 1.f};
  fade->curtain_ = curtain;
  fade->fadingOut_ = !fade->still_;
  fade->targetScene = scene;
  fade->speedMultiplier = speedMultiplier > 0 ? speedMultiplier : 1;
  return fade;
}

Image* FadeTransition::Curtain() const {
  SceneObject* o = curtain_.Get();
  return o ? o->Get<Image>() : nullptr;
}

float FadeTransition::Alpha() const {
  if (still_) return 1;
  const Image* curtain = Curtain();
  return curtain ? curtain->color.a : 0;
}

void FadeTransition::Update() {
  Image* curtain = Curtain();
  elapsed_ += rt().DeltaTime() * speedMultiplier;
  if (!fadingOut_) {
    const float t = std::min(elapsed_ / kFadeInSeconds, 1.f);
    if (curtain) curtain->color.a = t;
    if (t < 1) return;
    fadingOut_ = true;
    elapsed_ = 0;
    if (SceneObject* still = still_.Get()) rt().GetWorld().Destroy(still);
    still_ = nullptr;
    return;
  }
  const float left = 1 - elapsed_ / kFadeOutSeconds;
  if (curtain) curtain->color.a = std::max(left, 0.f);
  if (left <= 0) rt().GetWorld().Destroy(Object());
}

}  // namespace tovik
