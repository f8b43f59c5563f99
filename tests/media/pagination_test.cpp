#include "media/pagination_child.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

// A visible area 1000 units wide from x = -500 to 500, and one card under test.
constexpr const char* kScene = R"({ "objects": [
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Area", "rect": { "size": [1000, 400] } },
    { "name": "Card", "rect": { "size": [200, 300] } },
    { "name": "Page", "rect": { "size": [90, 90] },
      "components": [ { "type": "PaginationChild", "button": "@Canvas/Card", "canvas": "@Canvas/Area" } ],
      "children": [ { "name": "Marker", "active": false, "rect": {} },
                    { "name": "Number", "rect": {}, "components": [ { "type": "Text", "text": "1", "color": [0, 0, 0, 1] } ] } ] }
  ] } ] })";

struct Pagination : ::testing::Test {
  // gtest runs this before it constructs the first fixture, which matters because the member run
  // already needs content->Path() in its initialiser.
  static void SetUpTestSuite() {
    content = new testing::TempDir;
    std::filesystem::create_directories(content->Path() / "scenes");
    std::ofstream(content->Path() / "scenes/Strip.json") << kScene;
  }
  static void TearDownTestSuite() { delete content; }
  void SetUp() override {
    ASSERT_TRUE(run.rt.LoadSceneNow("Strip"));
    card = run.Find("Canvas/Card");
    page = run.Find("Canvas/Page");
  }
  // The card is 200 wide and placed by its centre, hence the added 100: left = 300 puts the centre
  // at 400 and the card spans 300 to 500. The frame lets the rule measure the new position.
  void PlaceCard(float left, float y = 0) {
    card->Rect()->anchoredPosition = {left + 100, y};
    run.Frames(1);
  }
  // Child 0 is Marker and child 1 is Number, so these two readers depend on the order in kScene.
  bool Lit() { return page->Child(0)->ActiveSelf(); }
  Color Number() { return page->Child(1)->Get<Text>()->color; }

  static inline testing::TempDir* content = nullptr;
  testing::TestRuntime run{content->Path(), 960, 540};
  SceneObject* card = nullptr;
  SceneObject* page = nullptr;
};

TEST_F(Pagination, ANumberIsLitExactlyWhileItsCardIsWhollyInside) {
  const struct {
    float left, y;
    bool lit;
  } cases[] = {
      {-500, 0, true},      // shares the area's left edge
      {300, 0, true},       // shares its right edge
      {-100, 0, true},      // well inside
      {-500.5f, 0, false},  // half a unit out on the left
      {300.5f, 0, false},   // half a unit out on the right
      {-700, 0, false},     // half out
      {900, 0, false},      // wholly out
      {-100, 600, true},    // far above: only the horizontal edges count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    PlaceCard(c.left, c.y);
    auto* rule = page->Get<PaginationChild>();
    EXPECT_EQ(Lit(), c.lit);
    EXPECT_EQ(rule->outofcanvas, !c.lit);
    EXPECT_EQ(Number(), c.lit ? PaginationChild::kInView : PaginationChild::kOutOfView);
  }
}

TEST_F(Pagination, ANumberAddedAtRunTimeWaitsForItsCard) {
  // The authored rule drives the same marker and number, so it is switched off to leave the new
  // component as their sole writer.
  page->Get<PaginationChild>()->SetEnabled(false);
  auto* late = page->Add<PaginationChildNew>();
  late->button = card->Rect();
  late->canvas = run.Find("Canvas/Area")->Rect();
  PlaceCard(-100);
  run.Frames(3);
  EXPECT_FALSE(Lit());  // as authored: nothing measured yet
  EXPECT_EQ(Number(), (Color{0, 0, 0, 1}));
  late->Initialise();
  run.Frames(1);
  EXPECT_TRUE(Lit());
  EXPECT_EQ(Number(), PaginationChild::kInView);
  // The card now spans 450 to 650, 150 units past the right edge, so the late rule must also turn
  // the number off again.
  PlaceCard(450);
  EXPECT_FALSE(Lit());
  EXPECT_EQ(Number(), PaginationChild::kOutOfView);
}

}  // namespace
}  // namespace tovik
