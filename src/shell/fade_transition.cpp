/*
 * Builds a full-size coloured overlay, raises its opacity, lowers it again and then destroys it.
 * Begin creates the objects and notes the world's count of scene loads; Update compares that count
 * on each step to notice a load. The fade turns round when the count changes or the fade-in time
 * runs out, whichever comes first.
 */
#include "shell/fade_transition.h"

#include <algorithm>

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

FadeTransition* FadeTransition::Begin(Runtime& rt, const std::string& scene, Color color, float speedMultiplier) {
  World& world = rt.GetWorld();
  SceneObject* root = world.CreateObject("FadeTransition");
  root->MarkSurvivor();
  root->AddByTypeName("RectTransform");
  root->Add<Canvas>()->sortOrder = kSortOrder;
  // The target is normally up already under the curtain: presses go through to it.
  auto* group = root->Add<CanvasGroup>();
  group->alpha = 0;
  group->blocksRaycasts = false;
  SceneObject* curtain = world.CreateObject("Curtain", root);
  if (RectTransform* r = curtain->Rect()) {
    // Anchors in opposite corners with no extra size stretch the curtain over its parent's whole
    // rectangle.
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  auto* image = curtain->Add<Image>();
  image->color = color;
  image->raycastTarget = false;
  auto* fade = root->Add<FadeTransition>();
  fade->targetScene = scene;
  // With a speed of zero or less the elapsed time would not advance and the overlay would never
  // finish, so such values become 1.
  fade->speedMultiplier = speedMultiplier > 0 ? speedMultiplier : 1;
  // A load counted after this point ends the fade-in, so Begin has to run before the load it is
  // meant to cover.
  fade->loadsAtBegin_ = world.SceneLoads();
  return fade;
}

CanvasGroup* FadeTransition::Group() const { return Object()->Get<CanvasGroup>(); }

float FadeTransition::Alpha() const {
  const CanvasGroup* g = Group();
  return g ? g->alpha : 0;
}

void FadeTransition::Update() {
  CanvasGroup* group = Group();
  const float alpha = group ? group->alpha : 0;
  World& world = rt().GetWorld();
  if (!fadingOut_) {
    // The new scene is up (or the child has moved on): uncover from wherever the fade got to, so
    // a screen that has just appeared is never darkened.
    const bool arrived = world.SceneLoads() != loadsAtBegin_;
    elapsed_ += rt().DeltaTime() * speedMultiplier;
    const float t = std::min(elapsed_ / kFadeInSeconds, 1.f);
    if (!arrived && t < 1) {
      if (group) group->alpha = t;
      return;
    }
    fadingOut_ = true;
    // This is the opacity from before this step, so the turn starts without a jump. If the load
    // arrives before any fade-in step, it is 0 and the overlay is destroyed in this same call.
    fadeOutFrom_ = alpha;
    elapsed_ = 0;
  } else {
    elapsed_ += rt().DeltaTime() * speedMultiplier;
  }
  // The rate is fixed, not the duration: starting from 0.4 at speed 1, the overlay is gone after
  // 0.4 × 0.35 = 0.14 seconds.
  const float left = fadeOutFrom_ - elapsed_ / kFadeOutSeconds;
  if (group) group->alpha = std::max(left, 0.f);
  if (left <= 0) world.Destroy(Object());
}

}  // namespace tovik
