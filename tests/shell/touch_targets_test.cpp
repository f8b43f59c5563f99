#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input/collider.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/app_runtime.h"
#include "support/app_script.h"

namespace tovik {
namespace {

// About 9 mm on a phone: 60 pixels at a screen height of 1080, so 60 canvas units.
constexpr float kMinimum = 60;

bool TakesPresses(const SceneObject& o) {
  for (const auto& c : o.Components())
    if (c->Enabled() && c->HandlesPointer()) return true;
  return false;
}

// The smaller side of the area a press lands on, in canvas units: the control's own rectangle
// grown by every element below it that takes hits for it, or its collider as the camera shows it.
// Zero when nothing of it takes a press.
float HitSide(World& world, SceneObject& control, float pixelsPerUnit) {
  Rect area;
  bool any = false;
  auto grow = [&](const Rect& r) {
    if (!any) {
      area = r;
      any = true;
      return;
    }
    const float x1 = std::max(area.x + area.w, r.x + r.w), y1 = std::max(area.y + area.h, r.y + r.h);
    area.x = std::min(area.x, r.x), area.y = std::min(area.y, r.y);
    area.w = x1 - area.x, area.h = y1 - area.y;
  };
  if (control.Rect()) {
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
      const Graphic* g = o.Get<Graphic>();
      if (g && g->raycastTarget && o.Rect()) grow(o.Rect()->ScreenRect());
      for (auto& child : o.Children())
        if (child->ActiveSelf() && !TakesPresses(*child)) visit(*child);
    };
    visit(control);
  } else if (const Collider2D* c = control.Get<Collider2D>()) {
    const Camera* camera = Camera::Main(world);
    if (!camera) return 0;
    const Rect w = c->WorldBounds();
    const Vec2 p = camera->WorldToScreen({w.x, w.y, 0}), q = camera->WorldToScreen({w.x + w.w, w.y + w.h, 0});
    grow({std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)});
  }
  return any ? std::min(area.w, area.h) / pixelsPerUnit : 0;
}

// Every shipped scene, a moment after it starts (games lay out their pictures at the start):
// every control a child can tap, shown or still hidden, is at least the minimum across.
TEST(TouchTargetsTest, EveryControlOfEveryShippedSceneIsLargeEnough) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  std::vector<std::string> scenes;
  for (const auto& e : std::filesystem::directory_iterator(*content / "scenes"))
    if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
  std::sort(scenes.begin(), scenes.end());
  ASSERT_GE(scenes.size(), 6u);

  std::ostringstream small;
  int controls = 0;
  for (const std::string& scene : scenes) {
    testing::AppRuntime app(*content, 1920, 1080);
    if (!app.Load(scene)) {
      ADD_FAILURE() << scene << " does not load";
      continue;
    }
    app.Frames(30);
    if (app.Scene() != scene) continue;  // it moved on by itself (the splash without its video)
    const float pixelsPerUnit = 1080.f / Canvas::kReferenceHeight;
    World& world = app.rt->GetWorld();
    world.ForEach([&](SceneObject& o) {
      if (!TakesPresses(o)) return;
      const Button* b = o.Get<Button>();
      if (b && !b->interactable) return;
      ++controls;
      // Zero: shrunk away at rest (a pop-up that grows in when shown), or nothing in it takes a hit.
      const float side = HitSide(world, o, pixelsPerUnit);
      if (side > 0 && side + 0.5f < kMinimum)
        small << "\n  " << scene << ": " << o.Path() << " is " << std::lround(side) << " units across";
    });
  }
  EXPECT_GT(controls, 50);
  EXPECT_EQ(small.str(), "") << "controls smaller than " << kMinimum << " canvas units:";
}

}  // namespace
}  // namespace tovik
