#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "support/test_runtime.h"

namespace tovik {

// Records what the buttons of the button fixture call on it, with the selected element at the time.
class ButtonProbe : public Component {
 public:
  static void Describe(TypeBuilder<ButtonProbe>& t) {
    t.Op("Down", &ButtonProbe::Down)
        .Op("Up", &ButtonProbe::Up)
        .Op("TakeInt", &ButtonProbe::TakeInt)
        .Op("TakeFloat", &ButtonProbe::TakeFloat)
        .Op("TakeString", &ButtonProbe::TakeString)
        .Op("TakeObject", &ButtonProbe::TakeObject);
  }
  std::vector<std::string> calls;
  void Down() { calls.push_back("Down selected=" + SelectedName()); }
  void Up() { calls.push_back("Up selected=" + SelectedName()); }
  void TakeInt(int v) { calls.push_back("Int " + std::to_string(v)); }
  void TakeFloat(float v) { calls.push_back("Float " + FormatFloat(v)); }
  void TakeString(std::string v) { calls.push_back("String " + v); }
  void TakeObject(SceneObject* o) { calls.push_back("Object " + (o ? o->Name() : std::string("null"))); }

 private:
  std::string SelectedName() const {
    SceneObject* s = rt().GetInput().Selected();
    return s ? s->Name() : "none";
  }
};
TOVIK_COMPONENT(ButtonProbe);

namespace {

using testing::TestRuntime;

// Window pixels (y down) of the centre of an element.
Vec2 CentreOf(TestRuntime& app, const std::string& path) {
  const Rect r = app.Find(path)->Rect()->ScreenRect();
  return {r.x + r.w / 2, app.backend.Height() - (r.y + r.h / 2)};
}

void ExpectCorners(const std::array<Vec3, 4>& c, std::array<Vec2, 4> want) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].x, want[i].x, 0.01f) << "corner " << i;
    EXPECT_NEAR(c[i].y, want[i].y, 0.01f) << "corner " << i;
  }
}

SceneObject* MakeCanvas(World& w) {
  SceneObject* canvas = w.CreateObject("Canvas");
  canvas->Add<Canvas>();
  canvas->Add<RectTransform>();
  return canvas;
}

TEST(RectTransformTest, WorldCornersFollowAnchorsPivotScaleAndCanvasScale) {
  TestRuntime app(960, 540);  // half the reference size: every pixel figure halves
  SceneObject* canvas = MakeCanvas(app.world());
  SceneObject* panel = app.world().CreateObject("Panel", canvas);
  RectTransform* r = panel->Rect();
  ASSERT_NE(r, nullptr);
  r->anchorMin = {0.25f, 0.25f};
  r->anchorMax = {0.75f, 0.75f};
  r->pivot = {0, 1};
  r->sizeDelta = {-100, 0};
  r->anchoredPosition = {10, 20};
  panel->SetLocalScale({2, 0.5f, 1});
  // Anchor box 480..1440 x 270..810; size 860 x 540; pivot (top left) at (490, 830) reference units.
  EXPECT_NEAR(r->Size().x, 860, 0.01f);
  ExpectCorners(r->WorldCorners(), {Vec2{245, 280}, Vec2{245, 415}, Vec2{1105, 415}, Vec2{1105, 280}});

  // A stretched child covers its parent exactly, scale included.
  SceneObject* fill = app.world().CreateObject("Fill", panel);
  fill->Rect()->anchorMin = {0, 0};
  fill->Rect()->anchorMax = {1, 1};
  fill->Rect()->sizeDelta = {0, 0};
  ExpectCorners(fill->Rect()->WorldCorners(), {Vec2{245, 280}, Vec2{245, 415}, Vec2{1105, 415}, Vec2{1105, 280}});

  // Moving by a screen movement moves the corners by exactly that much.
  r->MoveByScreenDelta({50, -25});
  ExpectCorners(r->WorldCorners(), {Vec2{295, 255}, Vec2{295, 390}, Vec2{1155, 390}, Vec2{1155, 255}});
}

TEST(CanvasTest, MatchesScreenHeightAtEveryAspectRatio) {
  struct Case {
    int w, h;
    float referenceWidth;
  };
  for (const Case c : {Case{1920, 1080, 1920}, Case{1280, 720, 1920}, Case{1440, 1080, 1440}, Case{1024, 768, 1440},
                       Case{2340, 1080, 2340}, Case{1560, 720, 2340}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TestRuntime app(c.w, c.h);
    SceneObject* canvas = MakeCanvas(app.world());
    const Canvas* cv = canvas->Get<Canvas>();
    EXPECT_NEAR(cv->ScaleFactor(), c.h / 1080.f, 1e-5f);
    EXPECT_NEAR(cv->ReferenceSize().x, c.referenceWidth, 0.5f);
    // A square of the full reference height stays square and fills the height.
    SceneObject* square = app.world().CreateObject("Square", canvas);
    square->Rect()->sizeDelta = {1080, 1080};
    const Rect s = square->Rect()->ScreenRect();
    EXPECT_NEAR(s.w, c.h, 0.01f);
    EXPECT_NEAR(s.h, c.h, 0.01f);
    EXPECT_NEAR(s.x + s.w / 2, c.w / 2.f, 0.01f);
    // A button anchored to the right edge stays on it.
    SceneObject* edge = app.world().CreateObject("Edge", canvas);
    edge->Rect()->anchorMin = edge->Rect()->anchorMax = edge->Rect()->pivot = {1, 1};
    edge->Rect()->sizeDelta = {200, 100};
    const Rect e = edge->Rect()->ScreenRect();
    EXPECT_NEAR(e.x + e.w, c.w, 0.01f);
    EXPECT_NEAR(e.y + e.h, c.h, 0.01f);
    EXPECT_NEAR(e.w, 200 * c.h / 1080.f, 0.01f);
  }
}

TEST(CanvasGroupTest, OpacityMultipliesDownTheTreeAndGroupsCanStopPresses) {
  TestRuntime app(200, 100);
  SceneObject* canvas = MakeCanvas(app.world());
  SceneObject* outer = app.world().CreateObject("Outer", canvas);
  auto* g1 = outer->Add<CanvasGroup>();
  g1->alpha = 0.5f;
  SceneObject* inner = app.world().CreateObject("Inner", outer);
  inner->Add<CanvasGroup>()->alpha = 0.5f;
  SceneObject* img = app.world().CreateObject("Image", inner);
  img->Rect()->sizeDelta = {4000, 4000};
  img->Add<Image>()->color = {1, 1, 1, 1};
  img->Add<Button>();

  app.rt.RunFrame();  // no camera: the background is black
  const auto items = CollectUi(app.world());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FLOAT_EQ(items[0].alpha, 0.25f);
  const uint32_t px = app.backend.PixelAt(100, 50);
  EXPECT_NEAR(static_cast<int>(px >> 24), 64, 2);

  EXPECT_EQ(HitTest(app.world(), {100, 50}).target, img);
  g1->blocksRaycasts = false;
  EXPECT_EQ(HitTest(app.world(), {100, 50}).element, nullptr);
  g1->blocksRaycasts = true;
  g1->interactable = false;
  EXPECT_FALSE(img->Get<Button>()->IsInteractable());
}

TEST(ButtonTest, BindingsCallOperationsByNameWithTheirArguments) {
  TestRuntime app(1920, 1080, "ButtonFixture");
  auto* probe = app.Find("Probe")->Get<ButtonProbe>();
  LogCapture log;
  app.Tap(CentreOf(app, "Canvas/A"));
  app.Tap(CentreOf(app, "Canvas/B"));
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Down selected=A", "Up selected=A", "Int 3", "String Lion",
                                                    "Down selected=B", "Up selected=B", "Object A", "Float 0.5"}));
  // The missing operation was reported once and skipped.
  int missing = 0;
  for (auto& l : log.Lines()) missing += l.find("NoSuchOperation") != std::string::npos;
  EXPECT_EQ(missing, 1);
}

TEST(ButtonTest, SelectedElementAcrossPressAndReleaseOnDifferentButtons) {
  TestRuntime app(1920, 1080, "ButtonFixture");
  auto* probe = app.Find("Probe")->Get<ButtonProbe>();
  const Vec2 a = CentreOf(app, "Canvas/A"), b = CentreOf(app, "Canvas/B");

  // Pressed on A, released over B: A gets its release, nothing is clicked, A stays selected.
  app.Press(a);
  app.MoveTo(b);
  app.Release(b);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Down selected=A", "Up selected=A"}));
  EXPECT_EQ(app.input().Selected(), app.Find("Canvas/A"));

  // A second finger pressing B while the first holds A: A's release finds B selected.
  probe->calls.clear();
  app.Press(a, 0);
  app.Press(b, 1);
  app.Release(a, 0);
  app.Release(b, 1);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Down selected=A", "Down selected=B", "Up selected=B", "Int 3",
                                                    "String Lion", "Up selected=B", "Object A", "Float 0.5"}));

  // A press on nothing selectable clears the selection.
  app.Tap({960, 100});
  EXPECT_EQ(app.input().Selected(), nullptr);
}

TEST(ScrollViewTest, DragScrollsTheContentWithinItsRange) {
  TestRuntime app(1920, 1080, "ButtonFixture");
  auto* probe = app.Find("Probe")->Get<ButtonProbe>();
  app.rt.RunFrame();  // lays the strip out
  RectTransform* content = app.Find("Canvas/Strip/Content")->Rect();
  auto* scroll = app.Find("Canvas/Strip")->Get<ScrollView>();
  scroll->inertia = false;
  EXPECT_NEAR(content->Size().x, 5 * 400 + 4 * 20, 0.01f);
  const Rect view = app.Find("Canvas/Strip")->Rect()->ScreenRect();
  EXPECT_NEAR(content->ScreenRect().x, view.x, 0.01f);

  // A tap on a card clicks it.
  const Vec2 card = CentreOf(app, "Canvas/Strip/Content/Card0");
  app.Tap(card);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Int 100"}));

  // A drag scrolls by the finger's movement and does not click the card it began on.
  probe->calls.clear();
  app.Press(card);
  app.MoveTo({card.x - 30, card.y});
  app.MoveTo({card.x - 300, card.y + 40});  // vertical movement is ignored
  EXPECT_TRUE(scroll->IsDragging());
  EXPECT_NEAR(content->ScreenRect().x, view.x - 300, 0.01f);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 0.01f);
  app.Release({card.x - 300, card.y + 40});
  EXPECT_TRUE(probe->calls.empty());
  EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 300.f / 1080, 1e-4f);

  // Far past the end: the content's right edge stops at the viewport's.
  app.Press(card);
  app.MoveTo({card.x - 1500, card.y});
  app.Release({card.x - 1500, card.y});
  const Rect c = content->ScreenRect();
  EXPECT_NEAR(c.x + c.w, view.x + view.w, 0.01f);
  EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 1, 1e-4f);

  // The position can be set; one out of range is brought back by the next frame.
  content->anchoredPosition.x = 250;
  app.rt.RunFrame();
  EXPECT_NEAR(content->anchoredPosition.x, 0, 0.01f);
  scroll->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->ScreenRect().x, view.x - 540, 0.01f);

  // Cards scrolled out of the visible window take no presses there.
  EXPECT_EQ(HitTest(app.world(), {view.x - 10, view.y + 10}).element, nullptr);
}

TEST(ScrollViewTest, AFlingGlidesOnAndStops) {
  TestRuntime app(1920, 1080, "ButtonFixture");
  app.rt.RunFrame();
  RectTransform* content = app.Find("Canvas/Strip/Content")->Rect();
  const Vec2 card = CentreOf(app, "Canvas/Strip/Content/Card0");
  app.Press(card);
  for (int i = 1; i <= 4; ++i) app.MoveTo({card.x - 20.f * i, card.y});
  app.Release({card.x - 80, card.y});
  const float afterRelease = content->anchoredPosition.x;
  for (int i = 0; i < 250; ++i) app.rt.RunFrame();
  EXPECT_LT(content->anchoredPosition.x, afterRelease - 20);
  EXPECT_EQ(app.Find("Canvas/Strip")->Get<ScrollView>()->Velocity().x, 0);
}

TEST(ScrollViewTest, APressStopsAGlideSoAHeldTapClicksTheCardUnderTheFinger) {
  TestRuntime app(1920, 1080, "ButtonFixture");
  auto* probe = app.Find("Probe")->Get<ButtonProbe>();
  app.rt.RunFrame();
  auto* scroll = app.Find("Canvas/Strip")->Get<ScrollView>();
  RectTransform* content = app.Find("Canvas/Strip/Content")->Rect();
  Vec2 card = CentreOf(app, "Canvas/Strip/Content/Card0");
  // A short fling, then at once a tap on the same card held for two thirds of a second: unstopped,
  // the glide would carry the card a whole half-width away from the finger.
  app.Press(card);
  for (int i = 1; i <= 4; ++i) app.MoveTo({card.x - 15.f * i, card.y});
  app.Release({card.x - 60, card.y});
  ASSERT_LT(scroll->Velocity().x, -500);
  card = CentreOf(app, "Canvas/Strip/Content/Card0");
  app.Press(card);
  const float pressedAt = content->anchoredPosition.x;
  for (int i = 0; i < 40; ++i) app.rt.RunFrame();
  app.Release(card);
  EXPECT_EQ(content->anchoredPosition.x, pressedAt);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"Int 100"}));
}

}  // namespace
}  // namespace tovik
