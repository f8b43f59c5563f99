#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include "platform/backend/sdl/app_icon.h"
#include "platform/backend/sdl/window_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/material.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/pulse.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TestRuntime;

struct Rgb {
  int r, g, b;
};

Rgb At(const TestRuntime& app, int x, int y) {
  const uint32_t p = app.backend.PixelAt(x, y);
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255)};
}

void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// An RGBA32 copy of a PNG, or null.
SDL_Surface* LoadRgba(const std::string& file) {
  SDL_Surface* raw = IMG_Load(file.c_str());
  if (!raw) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return s;
}

// Share of pixels whose colour differs from the headless frame by more than `tolerance` in any
// channel; 1 when the sizes differ.
double MismatchShare(const TestRuntime& app, SDL_Surface* image, int tolerance) {
  if (!image || image->w != app.backend.Width() || image->h != app.backend.Height()) return 1;
  long bad = 0;
  for (int y = 0; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x) {
      const auto* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
      const Rgb h = At(app, x, y);
      if (std::abs(p[0] - h.r) > tolerance || std::abs(p[1] - h.g) > tolerance || std::abs(p[2] - h.b) > tolerance) ++bad;
    }
  return static_cast<double>(bad) / (image->w * image->h);
}

TEST(ScreenshotTest, FixtureSceneShowsWhatItDescribes) {
  TestRuntime app(480, 270, "Fixture");
  app.rt.RunFrame();
  // Sky from the camera; the ball (world, 2 units wide at scale 2 = 100 px); the panel with 80%
  // pink over the sky; the square button; white title text.
  ExpectNear(At(app, 5, 5), {153, 217, 255}, 2, "sky");
  ExpectNear(At(app, 140, 135), {255, 200, 0}, 2, "ball centre");
  ExpectNear(At(app, 100, 60), {153, 217, 255}, 2, "ball's transparent corner");
  ExpectNear(At(app, 300, 175), {235, 125, 153}, 3, "panel");
  ExpectNear(At(app, 340, 155), {40, 160, 60}, 2, "square");
  int white = 0;
  for (int y = 95; y < 125; ++y)
    for (int x = 280; x < 400; ++x) {
      const Rgb p = At(app, x, y);
      white += p.r > 240 && p.g > 240 && p.b > 240;
    }
  EXPECT_GT(white, 150) << "title text";

  // The whole picture against the reference taken from the software renderer.
  SDL_Surface* ref = LoadRgba(TOVIK_TEST_FIXTURES "/render/Fixture_480x270.png");
  ASSERT_NE(ref, nullptr);
  EXPECT_LT(MismatchShare(app, ref, 8), 0.005);
  SDL_FreeSurface(ref);
}

TEST(ScreenshotTest, MaterialColourMultipliesWhatItDraws) {
  TestRuntime app(480, 270, "Fixture");
  auto material = app.rt.GetResources().GetMaterial("Lion");
  app.Find("Ball")->Get<SpriteRenderer>()->material = material;
  app.Find("Canvas/Panel/Square")->Get<Image>()->material = material;
  material->SetColor("_CustomColorMultiplier", {0.4f, 0.4f, 0.4f, 1});
  app.rt.RunFrame();
  ExpectNear(At(app, 140, 135), {102, 80, 0}, 2, "dimmed ball");
  ExpectNear(At(app, 340, 155), {16, 64, 24}, 2, "dimmed square");
  material->SetColor("_CustomColorMultiplier", {1, 1, 1, 0});
  app.rt.RunFrame();
  ExpectNear(At(app, 140, 135), {153, 217, 255}, 2, "invisible ball shows the sky");
}

TEST(ScreenshotTest, MasksClipWhatLiesOutsideThem) {
  TestRuntime app(960, 540, "ButtonFixture");
  app.rt.RunFrame();
  // The strip spans x 230..730 here; its cards run on far to the right, hidden by its mask.
  ExpectNear(At(app, 330, 445), {255, 255, 255}, 1, "first card");
  ExpectNear(At(app, 725, 445), {255, 255, 255}, 1, "card at the strip's right edge");
  ExpectNear(At(app, 760, 445), {0, 0, 0}, 1, "card beyond the mask");
}

TEST(FramePacingTest, AStillPictureIsDrawnOnceAndEveryChangeIsDrawn) {
  TestRuntime app(320, 180, "Fixture");
  Renderer& r = app.rt.GetRenderer();
  app.rt.RunFrame();
  const uint64_t drawn = r.FramesDrawn();
  for (int i = 0; i < 5; ++i) app.rt.RunFrame();
  EXPECT_EQ(r.FramesDrawn(), drawn);
  EXPECT_EQ(r.FramesSkipped(), 5u);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  SceneObject* panel = app.Find("Canvas/Panel");
  const std::vector<Change> changes = {
      {"tint", [&] { panel->Get<Image>()->color.a = 0.5f; }},
      {"text", [&] { app.Find("Canvas/Panel/Title")->Get<Text>()->text = "Hello Tovil"; }},
      {"world move", [&] { app.Find("Ball")->SetLocalPosition({-3, 0, 0}); }},
      {"hidden", [&] { app.Find("Canvas/Panel/Square")->SetActive(false); }},
      {"resize-free redraw", [&] { r.MarkDirty(); }},
      {"scene load", [&] { app.rt.LoadScene("Fixture"); }},
  };
  for (const Change& c : changes) {
    const uint64_t before = r.FramesDrawn();
    c.apply();
    app.rt.RunFrame();
    EXPECT_EQ(r.FramesDrawn(), before + 1) << c.what;
    app.rt.RunFrame();
    EXPECT_EQ(r.FramesDrawn(), before + 1) << c.what << " (then still)";
  }
}

TEST(FramePacingTest, RunningTweensDrawEveryFrame) {
  TestRuntime app(320, 180, "Fixture");
  SceneObject* square = app.Find("Canvas/Panel/Square");
  square->Add<Pulse>()->period = 0.5f;
  Renderer& r = app.rt.GetRenderer();
  app.rt.RunFrame();
  const uint64_t before = r.FramesDrawn();
  float biggest = 1;
  for (int i = 0; i < 30; ++i) {
    app.rt.RunFrame();
    biggest = std::max(biggest, square->LocalScale().x);
  }
  EXPECT_GE(r.FramesDrawn(), before + 28);  // the turning points may repeat one picture
  EXPECT_NEAR(biggest, 1.1f, 0.01f);
  square->Get<Pulse>()->SetEnabled(false);
  EXPECT_EQ(square->LocalScale(), (Vec3{1, 1, 1}));
}

// SDL's dummy video driver gives a real window backend with no display.
std::unique_ptr<Backend> DummyWindow(int width, int height) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  AppOptions o;
  o.width = width;
  o.height = height;
  o.sizeGiven = true;
  return MakeWindowBackend(o);
}

TEST(WindowBackendTest, WindowShowsTheSamePictureAsHeadless) {
  auto window = DummyWindow(480, 270);
  if (!window) GTEST_SKIP() << "no dummy video driver in this SDL";
  ASSERT_EQ(window->Width(), 480);
  testing::TempDir dir;
  const std::string shot = (dir / "window.png").string();
  {
    Runtime rt(*window, TestRuntime::Options(testing::FixtureContent(), dir / "prefs.db"));
    ASSERT_TRUE(rt.LoadSceneNow("Fixture"));
    rt.RunFrame();
    window->SaveScreenshot(shot);
    rt.RunFrame();
    EXPECT_TRUE(rt.Time() > 0);
  }
  window.reset();
  SDL_Quit();
  TestRuntime app(480, 270, "Fixture");
  app.rt.RunFrame();
  SDL_Surface* image = LoadRgba(shot);
  ASSERT_NE(image, nullptr) << shot;
  EXPECT_LT(MismatchShare(app, image, 8), 0.005);
  SDL_FreeSurface(image);
}

// The window reads no compose table while it opens; what the user set must still reach the
// programs the app starts later, such as the browser.
TEST(WindowBackendTest, OpeningLeavesTheComposeVariableAsTheUserSetIt) {
  for (const char* own : {static_cast<const char*>(nullptr), "/home/me/.XCompose"}) {
    SCOPED_TRACE(own ? own : "unset");
    if (own) setenv("XCOMPOSEFILE", own, 1);
    else unsetenv("XCOMPOSEFILE");
    auto window = DummyWindow(320, 180);
    if (!window) GTEST_SKIP() << "no dummy video driver in this SDL";
    const char* now = std::getenv("XCOMPOSEFILE");
    EXPECT_EQ(now ? std::string(now) : "unset", own ? std::string(own) : "unset");
  }
  unsetenv("XCOMPOSEFILE");
  SDL_Quit();
}

TEST(AppIconTest, IconIsATileWithTransparentCorners) {
  SDL_Surface* icon = MakeAppIcon(64);
  ASSERT_NE(icon, nullptr);
  const auto* px = static_cast<const Uint8*>(icon->pixels);
  auto alpha = [&](int x, int y) { return px[y * icon->pitch + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(32, 32), 255);
  // The "T" is white at its stem.
  const Uint8* stem = px + 36 * icon->pitch + 27 * 4;
  EXPECT_GT(stem[0] + stem[1] + stem[2], 3 * 240);
  SDL_FreeSurface(icon);
}

}  // namespace
}  // namespace tovik
