#include <gtest/gtest.h>

#include <string>

#include "platform/pictures/sprite.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "support/app_runtime.h"
#include "support/app_script.h"

namespace tovik {
namespace {

using testing::AppRuntime;

// The hub at every screen shape a tablet or phone has, and in a window dragged narrower than
// the fits' margins: each unit button and each character is wholly on screen and drawn the right
// way round, so nothing a child must tap is cut off, lost or mirrored.
TEST(ScreenShapesTest, TheHubsButtonsAndCharactersAreWhollyOnScreen) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  const struct {
    int w, h;
  } shapes[] = {{1024, 768}, {1280, 800}, {1920, 1080}, {2340, 1080}, {600, 1080}, {80, 1080}, {60, 1080}, {20, 1080}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    AppRuntime app(content->string(), s.w, s.h);
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(1);
    ASSERT_TRUE(app.Load("Games"));
    app.Frames(2);
    for (int u = 1; u <= DataManager::kUnits; ++u) {
      const Rect r = app.Find("Canvas/BG/Units/Unit" + std::to_string(u))->Rect()->ScreenRect();
      EXPECT_GT(r.w, 0) << u;
      EXPECT_GE(r.x, 0) << u;
      EXPECT_LE(r.x + r.w, s.w) << u;
    }
    const Camera* camera = Camera::Main(app.rt->GetWorld());
    for (const char* c : DataManager::kCharacters) {
      const SpriteRenderer* picture = app.Find(c)->Get<SpriteRenderer>();
      const Rect w = picture->WorldBounds();
      EXPECT_GT(app.Find(c)->LocalScale().x, 0) << c;
      EXPECT_GE(camera->WorldToScreen({w.x, w.y, 0}).x, 0) << c;
      EXPECT_LE(camera->WorldToScreen({w.x + w.w, w.y, 0}).x, s.w) << c;
    }
  }
}

}  // namespace
}  // namespace tovik
