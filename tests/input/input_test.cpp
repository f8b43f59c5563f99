#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/input/collider.h"
#include "platform/input/finger_selectable.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "support/test_runtime.h"

namespace tovik {

// Counts the pointer calls its object receives.
class PressProbe : public Component {
 public:
  static void Describe(TypeBuilder<PressProbe>&) {}
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  void OnPointerDrag(const PointerEvent& e) override { ++helds, lastDelta = e.delta; }
  void OnPointerUp(const PointerEvent& e) override { ++ups, releasedOver = e.over; }
  int downs = 0, helds = 0, ups = 0;
  Vec2 lastDelta;
  SceneObject* releasedOver = nullptr;
};
TOVIK_COMPONENT(PressProbe);

namespace {

using testing::TestRuntime;

// Window pixels (y down) at 1920x1080 with the fixture camera: 100 pixels a world unit.
Vec2 AtWorld(float x, float y) { return {960 + x * 100, 540 - y * 100}; }

struct InputApp : TestRuntime {
  InputApp() : TestRuntime(1920, 1080, "InputFixture") {}
  SceneObject* HitAt(Vec2 window) { return HitTest(world(), {window.x, 1080 - window.y}).target; }
  PressProbe* Probe(const std::string& path) { return Find(path)->Get<PressProbe>(); }
};

TEST(HitTestTest, CanvasBeforeWorldAndBlockingGraphics) {
  InputApp app;
  const Vec2 under = AtWorld(-8, 0);  // inside the canvas button "Left" too
  EXPECT_EQ(app.HitAt(under), app.Find("Canvas/Left"));
  app.Find("Canvas/Left")->SetActive(false);
  EXPECT_EQ(app.HitAt(under), app.Find("Under"));

  // A full-screen graphic that takes hits (a video surface made a touch target) blocks the world
  // behind it even though nothing handles its presses.
  SceneObject* shield = app.Find("Canvas/Shield");
  shield->SetActive(true);
  const Hit h = HitTest(app.world(), {AtWorld(-4, 0).x, 540});
  EXPECT_TRUE(h.ui);
  EXPECT_EQ(h.target, nullptr);
  EXPECT_EQ(h.element, shield);
  app.Tap(AtWorld(-4, 0));
  EXPECT_EQ(app.Probe("Box")->downs, 0);
  shield->Get<Graphic>()->raycastTarget = false;
  EXPECT_EQ(app.HitAt(AtWorld(-4, 0)), app.Find("Box"));
}

TEST(HitTestTest, SwitchedOffCollidersAndHiddenObjectsTakeNoHits) {
  InputApp app;
  SceneObject* box = app.Find("Box");
  EXPECT_EQ(app.HitAt(AtWorld(-4, 0)), box);
  EXPECT_EQ(app.HitAt(AtWorld(-4.6f, 0)), nullptr);  // outside the 1x1 box
  box->Get<BoxCollider2D>()->SetEnabled(false);
  EXPECT_EQ(app.HitAt(AtWorld(-4, 0)), nullptr);
  box->Get<BoxCollider2D>()->SetEnabled(true);
  box->SetActive(false);
  EXPECT_EQ(app.HitAt(AtWorld(-4, 0)), nullptr);
  app.Tap(AtWorld(-4, 0));
  EXPECT_EQ(app.Probe("Box")->downs, 0);
}

TEST(HitTestTest, PolygonFittedToTheSpriteMissesItsTransparentCorner) {
  InputApp app;
  SceneObject* ball = app.Find("Ball");  // a disc of radius 0.9 in a 2x2 picture
  const Vec2 corner = AtWorld(4.9f, 0.9f), centre = AtWorld(4, 0), rim = AtWorld(4.6f, -0.6f);

  auto* box = ball->Add<BoxCollider2D>();  // fitted to the picture at run time
  EXPECT_NEAR(box->size.x, 2, 1e-5f);
  EXPECT_EQ(app.HitAt(corner), ball);
  box->SetEnabled(false);

  auto* poly = ball->Add<PolygonCollider2D>();
  ASSERT_FALSE(poly->paths.empty());
  EXPECT_EQ(app.HitAt(corner), nullptr);
  EXPECT_EQ(app.HitAt(centre), ball);
  EXPECT_EQ(app.HitAt(rim), ball);  // just inside the edge (radius 0.85 of 0.9)

  // Scale and offset apply to the outline.
  ball->SetLocalScale({2, 2, 1});
  EXPECT_EQ(app.HitAt(AtWorld(4, 1.7f)), ball);
  poly->offset = {1, 0};
  EXPECT_EQ(app.HitAt(AtWorld(4.1f, 0)), nullptr);
  EXPECT_EQ(app.HitAt(AtWorld(7.5f, 0)), ball);

  poly->SetEnabled(false);
  app.Tap(centre);
  EXPECT_EQ(app.Probe("Ball")->downs, 0);
}

// Several copies of one picture share one tracing of its outline, and each threshold keeps its own:
// a faint rim counts at a low threshold and not at a high one.
TEST(HitTestTest, CollidersFittedToOnePictureShareItsOutlineByThreshold) {
  constexpr int kSide = 200;
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(rgba, nullptr);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Solid within 40 pixels of the centre, faint out to 90.
      const int dx = x - kSide / 2, dy = y - kSide / 2, d2 = dx * dx + dy * dy;
      const Uint8 alpha = d2 < 40 * 40 ? 255 : d2 < 90 * 90 ? 60
                                                            : 0;
      static_cast<Uint32*>(rgba->pixels)[y * kSide + x] = SDL_MapRGBA(rgba->format, 200, 100, 50, alpha);
    }
  const auto sprite = std::make_shared<const Sprite>("Disc", rgba);
  struct Case {
    int threshold;
    float radius;  // in world units, 100 pixels a unit
  };
  for (const Case& c : {Case{30, 0.9f}, Case{128, 0.4f}, Case{30, 0.9f}, Case{128, 0.4f}}) {
    SCOPED_TRACE(c.threshold);
    PolygonCollider2D collider;
    ASSERT_TRUE(collider.FitToSprite(*sprite, c.threshold));
    const Rect bounds = collider.AreaBounds();
    EXPECT_NEAR(bounds.w, 2 * c.radius, 0.1f);
    EXPECT_NEAR(bounds.h, 2 * c.radius, 0.1f);
    ASSERT_NE(sprite->TracedOutline(c.threshold), nullptr);
    EXPECT_EQ(collider.paths, *sprite->TracedOutline(c.threshold));
  }
}

TEST(PointerTest, PressedObjectGetsHeldEveryFrameAndItsRelease) {
  InputApp app;
  PressProbe* p = app.Probe("Box");
  app.Press(AtWorld(-4, 0));
  EXPECT_EQ(p->downs, 1);
  EXPECT_EQ(p->helds, 0);  // not in the frame of the press
  app.rt.RunFrame();
  EXPECT_EQ(p->helds, 1);  // held still
  app.MoveTo(AtWorld(-1, 1));
  EXPECT_EQ(p->helds, 2);
  EXPECT_FLOAT_EQ(p->lastDelta.x, 300);
  EXPECT_FLOAT_EQ(p->lastDelta.y, 100);
  EXPECT_FALSE(app.input().PointerReleasedThisFrame());
  app.Release(AtWorld(-1, 1));
  EXPECT_EQ(p->ups, 1);
  EXPECT_EQ(p->releasedOver, nullptr);  // released away from it
  EXPECT_TRUE(app.input().PointerReleasedThisFrame());
  app.rt.RunFrame();
  EXPECT_FALSE(app.input().PointerReleasedThisFrame());
  EXPECT_EQ(p->helds, 2);
}

// The second tap of a quick double tap whose first tap changed the screen does not press the new
// screen, and neither does a press still held from the old one; a later tap does.
TEST(PointerTest, ANewScreenTakesNoSecondTapOfADoubleTapNorAPressFromTheOldOne) {
  const struct {
    int gapFrames;
    bool pressed;
  } cases[] = {{6, false}, {18, false}, {20, false}, {22, true}, {60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gapFrames);
    InputApp app;
    app.Tap(AtWorld(-4, 0));
    ASSERT_TRUE(app.rt.LoadSceneNow("InputFixture"));
    app.Frames(c.gapFrames - 1);
    app.Tap(AtWorld(-4, 0));
    EXPECT_EQ(app.Probe("Box")->downs, c.pressed ? 1 : 0);
    EXPECT_EQ(app.Probe("Box")->ups, c.pressed ? 1 : 0);
  }
  InputApp app;
  app.Press(AtWorld(-4, 0));
  ASSERT_TRUE(app.rt.LoadSceneNow("InputFixture"));
  app.Frames(30);
  app.MoveTo(AtWorld(-4, 0.5f));
  app.Release(AtWorld(-4, 0.5f));
  PressProbe* box = app.Probe("Box");
  EXPECT_EQ(box->downs + box->helds + box->ups, 0) << "the old screen's press went with it";
  EXPECT_FALSE(app.input().AnyPointerDown());
  app.Tap(AtWorld(-4, 0));
  EXPECT_EQ(box->downs, 1);
}

TEST(FingerTest, SelectingFingersAndTheirAverageMovement) {
  InputApp app;
  auto* sel = app.Find("Box")->Add<FingerSelectable>();
  const Vec2 box = AtWorld(-4, 0), empty = AtWorld(0, 3), ui = AtWorld(-8.5f, 0);
  app.input().PushPointer(0, PointerPhase::Down, box);
  app.input().PushPointer(1, PointerPhase::Down, {box.x + 20, box.y});
  app.input().PushPointer(2, PointerPhase::Down, empty);
  app.input().PushPointer(3, PointerPhase::Down, ui);
  app.rt.RunFrame();
  EXPECT_TRUE(sel->IsSelected());
  EXPECT_EQ(sel->SelectingFingers().size(), 2u);

  // Window movement (y down) becomes screen movement (y up); the average is over the selecting fingers.
  app.input().PushPointer(0, PointerPhase::Move, {box.x + 10, box.y});
  app.input().PushPointer(1, PointerPhase::Move, {box.x + 40, box.y + 10});
  app.input().PushPointer(2, PointerPhase::Move, {empty.x + 500, empty.y});
  app.rt.RunFrame();
  const Vec2 d = sel->ScreenDelta();
  EXPECT_FLOAT_EQ(d.x, 15);
  EXPECT_FLOAT_EQ(d.y, -5);

  // The finger that began on the interface is left out unless asked for.
  EXPECT_EQ(app.input().GetFingers().size(), 3u);
  EXPECT_EQ(app.input().GetFingers({.ignoreStartedOverGui = false}).size(), 4u);
  EXPECT_EQ(sel->SelectingFingers({.requiredFingerCount = 3}).size(), 0u);
  EXPECT_EQ(sel->SelectingFingers({.requiredFingerCount = 2}).size(), 2u);

  // A finger over the interface now: moved onto the button, it counts as over it.
  app.input().PushPointer(1, PointerPhase::Move, ui);
  app.rt.RunFrame();
  EXPECT_EQ(sel->SelectingFingers({.ignoreIsOverGui = true}).size(), 1u);

  // No movement this frame: zero. A lifted finger no longer selects.
  app.rt.RunFrame();
  EXPECT_EQ(sel->ScreenDelta(), (Vec2{0, 0}));
  app.input().PushPointer(0, PointerPhase::Up, box);
  app.input().PushPointer(1, PointerPhase::Up, box);
  app.rt.RunFrame();
  EXPECT_FALSE(sel->IsSelected());
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// Each row: back-key events before each frame (1 down, 0 up), whether a scene loads after that
// frame, and what the frame then sees as pressed and held.
TEST(BackKeyTest, ShortPressesCountAndAKeyHeldAcrossASceneChangeDoesNot) {
  struct Frame {
    std::vector<bool> events;
    bool loadAfter;
    bool pressed, held;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"press within a frame", {{{true, false}, false, true, true}, {{}, false, false, false}}},
      {"press of two frames", {{{true}, false, true, true}, {{}, false, false, true}, {{false}, false, false, false}}},
      {"held across a load",
       {{{true}, true, true, true}, {{}, false, false, false}, {{false}, false, false, false}, {{true}, false, true, true}}},
      {"released and pressed again in one frame after a load",
       {{{true}, true, true, true}, {{false, true}, false, true, true}}},
      {"released before the load", {{{true, false}, true, true, true}, {{true}, false, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRuntime app(192, 108, "Fixture");
    int n = 0;
    for (const Frame& f : c.frames) {
      SCOPED_TRACE(n++);
      for (bool down : f.events) app.input().PushBack(down);
      app.Frames(1);
      EXPECT_EQ(app.input().BackPressedThisFrame(), f.pressed);
      EXPECT_EQ(app.input().BackHeld(), f.held);
      if (f.loadAfter) {
        ASSERT_TRUE(app.rt.LoadSceneNow("Second"));
      }
    }
  }
}

}  // namespace
}  // namespace tovik
