#include "games/hideseek/vertical_drag_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "games/game_content.h"
#include "games/hideseek/concealer_drag.h"
#include "games/hideseek/object_collector.h"
#include "games/game_play.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/pictures/sprite.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/random/random.h"
#include "progress/data_manager.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;
using testing::Playing;

constexpr const char* kScene = "Unit1Game2FlamingoHideAndSeek";

// Items one unit square at (x, -2), each under a two-unit cover at the same place.
struct HideContent : testing::GameContent {
  HideContent(const std::string& scene, const std::vector<std::string>& names) {
    std::filesystem::copy_file(testing::FixtureContent() / "Sprites/Ball.png", dir.Path() / "Sprites/Ball.png");
    std::string children, covers, items;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string n = names[i], x = std::to_string(3 * static_cast<int>(i) - 3), sep = i ? ", " : "";
      children += R"(, {"name": ")" + n + R"(", "position": [)" + x + R"(, -2, 0], "components": [
          {"type": "SpriteRenderer", "sprite": "Sprites/Square"}, {"type": "AudioSource", "clip": "Music/Background"},
          {"type": "ObjectCollector", "script": "@Main Camera"}]},
        {"name": ")" +
                  n + R"(Cover", "position": [)" + x + R"(, -2, 0], "components": [
          {"type": "SpriteRenderer", "sprite": "Sprites/Ball", "sortingOrder": 1}, {"type": "BoxCollider2D"},
          {"type": "FingerSelectable"}, {"type": "ConcealerDrag"}]})";
      covers += sep + "\"@Hideout/" + n + "Cover\"";
      items += sep + "\"@Hideout/" + n + "\"";
    }
    AddScene(scene, "VerticalDragManager", R"("objects": [)" + covers + R"(], "collectables": [)" + items + "],",
             R"(, {"name": "Hideout", "children": [{"name": "Sky"})" + children + "]}");
  }
};

struct HideGame {
  explicit HideGame(const std::string& scene = kScene, uint64_t seed = 1,
                    const std::vector<std::string>& names = {"Crayon", "Pencil", "Ruler"})
      : content(scene, names), app(content.dir.Path()) {
    app.rt->GetRandom().Seed(seed);
    EXPECT_TRUE(app.Load(scene));
    app.Frames(1);
    game = app.rt->GetWorld().FindFirst<VerticalDragManager>();
    EXPECT_TRUE(game);
  }
  SceneObject* Item(const std::string& n) { return app.Find("Hideout/" + n); }
  SceneObject* Cover(const std::string& n) { return app.Find("Hideout/" + n + "Cover"); }
  SceneObject* Asked() { return game->needtoCollect.Get(); }
  std::string Other() {
    for (const char* n : {"Crayon", "Pencil", "Ruler"})
      if (Asked()->Name() != n && Cover(n)->ActiveSelf()) return n;
    return {};
  }
  // `fingers` fingers press on the cover together and move by (dx, dy) world units, y up.
  void Lift(const std::string& n, float dx, float dy, int fingers = 1) {
    Input& input = app.rt->GetInput();
    const Vec2 at = testing::WindowPointOfWorld(Cover(n)->WorldPosition());
    for (int f = 0; f < fingers; ++f) input.PushPointer(f, PointerPhase::Down, at + Vec2{0.2f * f, 0});
    app.Frames(1);
    for (int k = 1; k <= 5; ++k) {
      for (int f = 0; f < fingers; ++f)
        input.PushPointer(f, PointerPhase::Move, at + Vec2{0.2f * f + 50 * dx * k / 5, -50 * dy * k / 5});
      app.Frames(1);
    }
    for (int f = 0; f < fingers; ++f) input.PushPointer(f, PointerPhase::Up, at + Vec2{0.2f * f + 50 * dx, -50 * dy});
    app.Frames(1);
  }
  // Taps the middle of the item's hit box (the unit 1 crayon's box sits above its centre).
  void Tap(const std::string& n) {
    SceneObject* item = Item(n);
    const Collider2D* box = item->Get<Collider2D>();
    const Vec2 middle = item->WorldTransform().Apply(box ? box->offset : Vec2{});
    testing::TapWorld(app, {middle.x, middle.y, 0}, 5);
  }
  // Lifts the cover clear and taps the item under it.
  void Find(const std::string& n) {
    Item(n)->Get<ObjectCollector>()->concealer->SetLocalPosition(Item(n)->LocalPosition() + Vec3{0, 2.5f, 0});
    app.Frames(1);
    Tap(n);
  }
  void Hush() { testing::Hush(app); }
  void Seconds(float s) { testing::RunSeconds(app, s); }

  HideContent content;
  AppRuntime app;
  VerticalDragManager* game = nullptr;
};

TEST(HideAndSeekTest, CoversMoveOnlyUpAndDownBetweenTheirStartAndTheScenesLimit) {
  struct Case {
    const char* scene;
    float dx, dy;
    int fingers;
    float y;  // where the cover ends, from -2
  };
  const Case cases[] = {
      {kScene, 1.5f, 1.0f, 1, -1.0f},                    // sideways movement is dropped
      {kScene, 0, 3.0f, 2, 1.0f},                        // two fingers move it as one
      {kScene, 0, 7.0f, 1, 3.0f},                        // stops at the unit 1 limit
      {"Unit6Game1ZebraHideAndSeek", 0, 7.0f, 1, 5.0f},  // 7.5 there: not reached
      {"Unit6Game1ZebraHideAndSeek", 0, 10.f, 1, 7.5f},
      {kScene, 0, -1.0f, 1, -2.0f},          // never below its start
      {"AnotherScene", 0, -1.0f, 1, -3.0f},  // other scenes: no limits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.dy));
    HideGame g(c.scene);
    const std::string n = "Pencil";
    const float x = g.Cover(n)->LocalPosition().x;
    g.Lift(n, c.dx, c.dy, c.fingers);
    EXPECT_NEAR(g.Cover(n)->LocalPosition().y, c.y, 1e-3f);
    EXPECT_EQ(g.Cover(n)->LocalPosition().x, x);
    EXPECT_EQ(g.Cover(n)->LocalPosition().z, 0);
  }
}

TEST(HideAndSeekTest, AnItemTakesTapsOnceItsCoverIsFarEnoughAway) {
  struct Case {
    const char* scene;
    float away;
    bool tappable;
  };
  const Case cases[] = {{kScene, 1.74f, false}, {kScene, 1.75f, true}, {"AnotherScene", 1.99f, false}, {"AnotherScene", 2.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.away));
    HideGame g(c.scene);
    SceneObject* item = g.Item("Ruler");
    ObjectCollector* collector = item->Get<ObjectCollector>();
    ASSERT_TRUE(collector->concealer);
    SceneObject* cover = collector->concealer.Get();
    cover->SetLocalPosition(item->LocalPosition() + Vec3{0, c.away, 0});
    g.app.Frames(1);
    EXPECT_NEAR(collector->Distance, c.away, 1e-5f);
    EXPECT_EQ(item->Get<Collider2D>()->Enabled(), c.tappable);
    cover->SetLocalPosition(item->LocalPosition());
    g.app.Frames(1);
    EXPECT_FALSE(item->Get<Collider2D>()->Enabled());
  }
}

// With the real picture: once its pot is lifted, the unit 1 crayon takes a tap on every part of
// it that the child can see, and a real tap there finds it.
TEST(HideAndSeekTest, TheUnitOneCrayonTakesTapsWhereverItsPictureIs) {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes" / (std::string(kScene) + ".json")))
    GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  AppRuntime app(content, 1920, 1080);
  ASSERT_TRUE(app.Load(kScene));
  app.Frames(2);
  SceneObject* crayon = app.Find("Hideout/Crayon");
  SceneObject* cover = crayon->Get<ObjectCollector>()->concealer.Get();
  ASSERT_TRUE(cover);
  cover->SetLocalPosition(crayon->LocalPosition() + Vec3{0, 3, 0});
  app.Frames(1);
  const Sprite& picture = *crayon->Get<SpriteRenderer>()->sprite;
  const Camera* camera = Camera::Main(app.rt->GetWorld());
  const Affine t = crayon->WorldTransform();
  int seen = 0, missed = 0;
  Vec2 lowest;
  for (int y = 0; y < picture.Height(); y += 4)
    for (int x = 0; x < picture.Width(); x += 4) {
      if (picture.AlphaAt(x, y) < 128) continue;
      // Pixels from the top left; the picture is centred on its object, y up.
      const Vec2 local{(x + 0.5f - picture.Width() / 2.f) / Sprite::kPixelsPerUnit,
                       (picture.Height() / 2.f - y - 0.5f) / Sprite::kPixelsPerUnit};
      const Vec2 w = t.Apply(local);
      const Vec2 screen = camera->WorldToScreen({w.x, w.y, 0});
      ++seen;
      if (HitTest(app.rt->GetWorld(), screen).target != crayon) ++missed;
      lowest = screen;
    }
  EXPECT_GT(seen, 100);
  EXPECT_EQ(missed, 0) << "of " << seen << " points of the picture";
  LogCapture log;
  app.rt->GetInput().PushPointer(0, PointerPhase::Down, {lowest.x, 1080 - lowest.y});
  app.Frames(1);
  EXPECT_TRUE(Logged(log, "Selected Object: Crayon"));
}

TEST(HideAndSeekTest, HitBoxesByScene) {
  {
    HideGame g(kScene);
    const auto* box = dynamic_cast<BoxCollider2D*>(g.Item("Crayon")->Get<Collider2D>());
    ASSERT_TRUE(box);
    // Round the picture's opaque pixels: the whole of the fixture's square.
    EXPECT_NEAR(box->offset.x, 0, 1e-6f);
    EXPECT_NEAR(box->offset.y, 0, 1e-6f);
    EXPECT_NEAR(box->size.x, 1, 1e-6f);
    EXPECT_NEAR(box->size.y, 1, 1e-6f);
    const auto* outline = dynamic_cast<PolygonCollider2D*>(g.Item("Pencil")->Get<Collider2D>());
    ASSERT_TRUE(outline);
    EXPECT_FALSE(outline->paths.empty());
  }
  {
    HideGame g("Unit3Game3LionHideAndSeek");
    EXPECT_TRUE(dynamic_cast<PolygonCollider2D*>(g.Item("Crayon")->Get<Collider2D>()));
  }
  {
    HideGame g("AnotherScene");
    const auto* box = dynamic_cast<BoxCollider2D*>(g.Item("Crayon")->Get<Collider2D>());
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->size.x, 1, 1e-6f);  // fitted to the picture
  }
}

TEST(HideAndSeekTest, TheRightItemStaysUncoveredAndTheNextIsNamedWhenThePromptTimerRunsOut) {
  HideGame g;
  g.Seconds(1);
  SceneObject* first = g.Asked();
  const std::string found = first->Name();
  g.Hush();
  g.Find(found);
  EXPECT_TRUE(Playing(g.app.Find("Frame/Yes")));
  EXPECT_FALSE(g.Cover(found)->ActiveSelf());
  SceneObject* next = g.Asked();
  ASSERT_NE(next, first);
  EXPECT_FALSE(Playing(next));
  g.Seconds(1.85f);  // the 3 s repeat started on the first tick is not over yet
  EXPECT_FALSE(Playing(next));
  g.Seconds(0.3f);
  EXPECT_TRUE(Playing(next));
  g.app.Frames(2);
  EXPECT_TRUE(g.Item(found)->Get<Collider2D>()->Enabled());  // found items keep their hit box
}

TEST(HideAndSeekTest, AWrongItemIsCoveredAgainAlsoWhenFoundBeforeAndTapsCountWhilePaused) {
  HideGame g;
  g.game->PauseGame();
  const std::string first = g.Asked()->Name();
  g.Find(first);
  EXPECT_NE(g.Asked()->Name(), first);  // judged though paused
  for (const std::string& wrong : {g.Other(), first}) {
    SCOPED_TRACE(wrong);
    g.Hush();
    const SceneObject* asked = g.Asked();
    if (wrong != first) g.Find(wrong);
    else
      g.Tap(wrong);  // found before: its cover is hidden where it was lifted to
    EXPECT_TRUE(Playing(g.app.Find("Frame/No")));
    EXPECT_EQ(g.Cover(wrong)->LocalPosition(), g.Cover(wrong)->Get<ConcealerDrag>()->initialpos);
    EXPECT_EQ(g.Asked(), asked);
    g.app.Frames(1);
    EXPECT_FALSE(g.Item(wrong)->Get<Collider2D>()->Enabled());
  }
}

TEST(HideAndSeekTest, FindingTheLastWinsAndPressingItAgainWinsAgain) {
  LogCapture log;
  HideGame g;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(g.game->won);
    ASSERT_TRUE(testing::FindAskedItem(g.app, *g.game));  // a finger lifts the cover, then taps
  }
  EXPECT_TRUE(g.game->won);
  EXPECT_TRUE(DataManager::DM->isFlamingo1Completed);
  EXPECT_TRUE(Playing(g.app.Find("Frame/Applause")));
  g.Seconds(1.6f);
  EXPECT_TRUE(g.app.Find("Frame/LevelUp")->ActiveSelf());
  g.Hush();
  DataManager::DM->isFlamingo1Completed = false;
  g.Tap(g.Asked()->Name());
  EXPECT_TRUE(Playing(g.app.Find("Frame/Yes")));
  EXPECT_TRUE(Playing(g.app.Find("Frame/Applause")));
  EXPECT_TRUE(DataManager::DM->isFlamingo1Completed);
  EXPECT_TRUE(g.game->IsInvoking("WaitForAWhile"));
}

TEST(HideAndSeekTest, TheItemListedLastIsAskedForLastAndOtherScenesShuffleTheItems) {
  std::set<std::string> firsts;
  std::set<float> crayonPlaces;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    for (const char* scene : {kScene, "AnotherScene"}) {
      HideGame g(scene, seed);
      firsts.insert(g.Asked()->Name());
      g.Find(g.Asked()->Name());
      g.Find(g.Asked()->Name());
      EXPECT_EQ(g.Asked()->Name(), "Ruler");
      if (std::string(scene) == kScene) {
        EXPECT_EQ(g.Item("Crayon")->LocalPosition().x, -3);
      } else {
        crayonPlaces.insert(g.Item("Crayon")->LocalPosition().x);
      }
      // Pairing follows the items to their places.
      for (const char* n : {"Crayon", "Pencil", "Ruler"}) {
        const SceneObject* cover = g.Item(n)->Get<ObjectCollector>()->concealer.Get();
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->Get<ConcealerDrag>()->itemtoCollect.Get(), g.Item(n));
      }
    }
  }
  EXPECT_EQ(firsts, (std::set<std::string>{"Crayon", "Pencil"}));
  EXPECT_GT(crayonPlaces.size(), 1u);
}

}  // namespace
}  // namespace tovik
