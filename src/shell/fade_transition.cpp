#include "shell/fade_transition.h"

#include <algorithm>

#include "platform/log/log.h"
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
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
  }
  auto* image = curtain->Add<Image>();
  image->color = color;
  image->raycastTarget = false;
  auto* fade = root->Add<FadeTransition>();
  fade->targetScene = scene;
  fade->speedMultiplier = speedMultiplier > 0 ? speedMultiplier : 1;
  return fade;
}

CanvasGroup* FadeTransition::Group() const { return Object()->Get<CanvasGroup>(); }

float FadeTransition::Alpha() const {
  const CanvasGroup* g = Group();
  return g ? g->alpha : 0;
}

void FadeTransition::Update() {
  elapsed_ += rt().DeltaTime() * speedMultiplier;
  CanvasGroup* group = Group();
  if (!fadingOut_) {
    const float t = std::min(elapsed_ / kFadeInSeconds, 1.f);
    if (group) group->alpha = t;
    if (t < 1) return;
    // Fully covered: the caller has normally loaded the target by now.
    if (rt().ActiveSceneName() != targetScene && !rt().GetWorld().HasPendingLoad()) {
      Log("Fade transition loads " + targetScene);
      rt().LoadScene(targetScene);
    }
    fadingOut_ = true;
    elapsed_ = 0;
    return;
  }
  const float t = std::min(elapsed_ / kFadeOutSeconds, 1.f);
  if (group) group->alpha = 1 - t;
  if (t >= 1) rt().GetWorld().Destroy(Object());
}

}  // namespace tovik
