#include "games/dragdrop/drag_and_drop_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "games/dragdrop/drag_script.h"
#include "games/dragdrop/skip_this_level.h"
#include "games/game_content.h"
#include "games/game_play.h"
#include "platform/input/collider.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "platform/time/tweens.h"
#include "progress/data_manager.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;
using testing::Playing;

constexpr const char* kScene = "Unit5Game3LionDragAndDrop";

// Three pictures (A, B, C unless named otherwise) on a board: each at (x, -2), its drop target
// straight above at (x, 2). Pictures show Ball, targets Square, and Lit while the right picture
// is near. B gives its feedback by transparency.
std::string Board(const std::vector<float>& ys, const std::vector<std::string>& names) {
  std::string targets, pictures;
  for (int i = 0; i < 3; ++i) {
    const std::string n = names[i], x = std::to_string(3 * (i - 1));
    targets += R"(, {"name": ")" + n + R"(Target", "position": [)" + x +
               R"(, 2, 0], "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Square"}]})";
    pictures += R"(, {"name": ")" + n + R"(", "position": [)" + x + ", " + std::to_string(ys[i]) + R"(, 0],
      "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Ball"}, {"type": "BoxCollider2D", "size": [1, 1]},
        {"type": "AudioSource", "clip": "Music/Background"},
        {"type": "DragScript", "script": "@Main Camera", "Duplicate": "@Board/)" +
                n + R"(Target",
         "isDifferentMethod": )" +
                (n == "B" ? "true" : "false") + R"(,
         "EnabledSprite": "Sprites/Lit", "DisabledSprite": "Sprites/Square"}]})";
  }
  return R"(, {"name": "Board", "children": [{"name": "Shelf"})" + targets + pictures + "]}";
}

// The order of the fields matters. content is built before app, and the comma expression that
// initialises app writes the scene and both pictures before it yields the folder's path. On
// destruction app goes first, so the folder outlives the runtime that reads it.
struct DragGame {
  explicit DragGame(const std::string& scene = kScene, uint64_t seed = 1, const std::string& extra = "",
                    const std::vector<float>& ys = {-2, -2, -2}, const std::vector<std::string>& names = {"A", "B", "C"})
      : names(names),
        app((content.AddScene(scene, "DragAndDropController", "", Board(ys, names) + extra),
             content.Copy("Sprites/Ball.png", "Sprites/Ball.png"), content.Copy("Sprites/Ball.png", "Sprites/Lit.png"),
             content.dir.Path())) {
    // The seed must be set before the load, since the shuffle and the first prompt draw on it as
    // the scene starts.
    app.rt->GetRandom().Seed(seed);
    EXPECT_TRUE(app.Load(scene));
    app.Frames(1);
    game = app.rt->GetWorld().FindFirst<DragAndDropController>();
    EXPECT_TRUE(game);
  }
  SceneObject* Picture(const std::string& name) { return app.Find("Board/" + name); }
  DragScript* Drag(const std::string& name) { return Picture(name)->Get<DragScript>(); }
  // Valid only while a picture is being asked for, as randomselected is dereferenced without a
  // test.
  SceneObject* Prompted() { return game->randomselected->Object(); }
  // A picture that is not the one asked for.
  SceneObject* NotPrompted() {
    // Takes the first match in the order of names, so B when A is asked for. Placed pictures are
    // inactive and passed over, which leaves null once only the prompted one remains.
    for (const std::string& n : names)
      if (game->selectedobject != n && Picture(n)->ActiveSelf()) return Picture(n);
    return nullptr;
  }
  // Presses on the picture, moves the pointer to `to` (world) over a few frames, and releases.
  void DragTo(SceneObject* picture, Vec3 to, int id = 0) { testing::DragWorld(app, picture->WorldPosition(), to, id, 4); }
  void Seconds(float s) { testing::RunSeconds(app, s); }
  std::string TargetLook(SceneObject* picture) {
    const SpriteRenderer* look = picture->Get<DragScript>()->Duplicate->Get<SpriteRenderer>();
    return look->sprite ? look->sprite->Name() : "none";
  }
  bool Hittable(SceneObject* picture) { return picture->Get<Collider2D>()->Enabled(); }

  struct Content : testing::GameContent {
    // Lit.png is the Ball file under a second name, which is enough because the tests compare
    // sprite names, not pixels. copy_file throws if the destination already exists.
    int Copy(const std::string& from, const std::string& to) {
      std::filesystem::copy_file(testing::FixtureContent() / from, dir.Path() / to);
      return 0;
    }
  } content;
  std::vector<std::string> names;
  AppRuntime app;
  DragAndDropController* game = nullptr;
};

TEST(DragAndDropTest, ADropIsRightOnlyNearerThanTwoAndOnlyForThePromptedPicture) {
  struct Case {
    float away;  // from the drop target, along x
    bool prompted;
    bool right;
  };
  // The limit itself is outside: 1.99 counts and 2.0 does not. For a picture that was not asked
  // for, even distance 0 is wrong.
  const Case cases[] = {{1.99f, true, true}, {2.0f, true, false}, {0, true, true}, {0, false, false}, {1.0f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.away) + (c.prompted ? " prompted" : " other"));
    DragGame g;
    SceneObject* p = c.prompted ? g.Prompted() : g.NotPrompted();
    DragScript* d = p->Get<DragScript>();
    const Vec3 start = p->LocalPosition();
    // Setting the position and calling the handler directly keeps the distance exact, with no
    // conversion to window pixels that could blur 1.99 and 2.0.
    p->SetLocalPosition(d->DuplicatePosition + Vec3{c.away, 0, 0});
    d->OnPointerUp({});
    g.app.Frames(1);
    EXPECT_EQ(g.game->itemscorrectlyplaced, c.right ? 1 : 0);
    EXPECT_EQ(p->ActiveSelf(), !c.right);
    EXPECT_EQ(Playing(g.app.Find("Frame/Yes")), c.right);
    EXPECT_EQ(Playing(g.app.Find("Frame/No")), !c.right);
    // Placed: the target shows the picture itself; sent back: the target's own look.
    EXPECT_EQ(g.TargetLook(p), c.right ? "Sprites/Ball" : "Sprites/Square");
    if (!c.right) {
      g.Seconds(1.1f);
      EXPECT_EQ(p->LocalPosition(), start);  // glided back to its shuffled place
    }
  }
}

TEST(DragAndDropTest, DraggingFollowsThePointerOnTheGamePlaneAndLightsOnlyTheRightTarget) {
  DragGame g;
  SceneObject* right = g.Prompted();
  SceneObject* wrong = g.NotPrompted();
  Input& input = g.app.rt->GetInput();
  for (SceneObject* p : {right, wrong}) {
    DragScript* d = p->Get<DragScript>();
    // The offset is about 0.58 long, well inside the limit of 2, so only the prompt decides
    // whether the target lights up.
    const Vec3 near = d->DuplicatePosition + Vec3{0.5f, 0.3f, 0};
    const Vec2 at = testing::WindowPointOfWorld(p->WorldPosition());
    input.PushPointer(1, PointerPhase::Down, at);
    g.app.Frames(1);
    input.PushPointer(1, PointerPhase::Move, testing::WindowPointOfWorld(near));
    g.app.Frames(2);
    EXPECT_NEAR(p->LocalPosition().x, near.x, 1e-3f);
    EXPECT_NEAR(p->LocalPosition().y, near.y, 1e-3f);
    EXPECT_NEAR(p->WorldPosition().z, 0, 1e-4f);  // depth 10 from the camera at z = -10
    EXPECT_TRUE(g.game->isMouseDragging);
    const bool lit = p == right;
    const SpriteRenderer* look = d->Duplicate->Get<SpriteRenderer>();
    // This kind of target keeps its sprite and turns fully transparent instead, so its alpha is
    // checked rather than its sprite name.
    if (d->isDifferentMethod) {
      EXPECT_EQ(look->color.a, lit ? 0.f : 1.f);
    } else {
      EXPECT_EQ(g.TargetLook(p), lit ? "Sprites/Lit" : "Sprites/Square");
    }
    // Moving away again puts the target's look back.
    input.PushPointer(1, PointerPhase::Move, testing::WindowPointOfWorld({0, -4, 0}));
    // The point (0, -4) is 6 units from the middle target and about 6.7 from the outer ones, too
    // far for any of them to stay lit.
    g.app.Frames(1);
    if (d->isDifferentMethod) {
      EXPECT_EQ(look->color.a, 1.f);
    } else {
      EXPECT_EQ(g.TargetLook(p), "Sprites/Square");
    }
    input.PushPointer(1, PointerPhase::Up, testing::WindowPointOfWorld({0, -4, 0}));
    // Let go this far away, even the prompted picture counts as wrong, so the prompt stays and
    // `wrong` is still the other picture in the second round. The wait covers the 1 s glide back
    // and the lock, without which the next press would be ignored.
    g.Seconds(1.2f);
  }
}

TEST(DragAndDropTest, TheLastPictureIsAskedForLastAndWithTwoLeftTheFirstOfThemNext) {
  std::set<std::string> firsts;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    DragGame g(kScene, seed);
    firsts.insert(g.game->selectedobject);
    // objects holds the pictures not yet asked for, and the first prompt has already left it. If
    // that was B, the list is A, C: the next call asks for A, the one after for C, and a further
    // call finds nothing left and wins.
    ASSERT_EQ(g.game->objects.size(), 2u);
    const std::string firstLeft = g.game->objects[0]->Object()->Name();
    g.game->PlayRandomSound();
    EXPECT_EQ(g.game->selectedobject, firstLeft);
    g.game->PlayRandomSound();
    EXPECT_EQ(g.game->selectedobject, "C");
    EXPECT_FALSE(g.game->won);
    g.game->PlayRandomSound();
    EXPECT_TRUE(g.game->won);
  }
  // Twelve seeds bring up both A and B as the first picture and never C, which is held back for
  // the end.
  EXPECT_EQ(firsts, (std::set<std::string>{"A", "B"}));
}

TEST(DragAndDropTest, TheShuffleSwapsPlacesAndTwoScenesLineThePicturesUpAtMinusFive) {
  struct Case {
    const char* scene;
    bool linedUp;
  };
  for (const Case c : {Case{"Unit2Game2FlamingoDragAndDrop", true}, Case{"Unit3Game1ZebraDragAndDrop", true},
                       Case{"Unit5Game3LionDragAndDrop", false}, Case{"Unit8Game3LionDragAndDrop", false}}) {
    SCOPED_TRACE(c.scene);
    std::set<std::pair<float, float>> places;
    bool moved = false;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      DragGame g(c.scene, seed, "", {-1, -2, -3});
      std::multiset<float> xs;
      for (const char* n : {"A", "B", "C"}) {
        const Vec3 p = g.Picture(n)->LocalPosition();
        EXPECT_EQ(g.Drag(n)->initialPosition, p);
        xs.insert(p.x);
        places.insert({p.x, p.y});
        if (c.linedUp) {
          EXPECT_EQ(p.y, -5);
        }
        moved = moved || p.x != 3.f * ((n[0] - 'A') - 1);
      }
      EXPECT_EQ(xs, (std::multiset<float>{-3, 0, 3}));  // the same places, swapped
      // The drop targets stay.
      EXPECT_EQ(g.app.Find("Board/ATarget")->LocalPosition(), (Vec3{-3, 2, 0}));
    }
    EXPECT_TRUE(moved);
    if (!c.linedUp) {  // each authored place, with its own height, is all that occurs
      for (auto [x, y] : places) EXPECT_EQ(y, x == -3 ? -1 : x == 0 ? -2
                                                                    : -3);
    }
  }
}

TEST(DragAndDropTest, ReleaseLockEndsByItsTimerAfterARightDrop) {
  LogCapture log;
  DragGame g;
  SceneObject* p = g.Prompted();
  g.DragTo(p, p->Get<DragScript>()->Duplicate->WorldPosition());
  ASSERT_EQ(g.game->itemscorrectlyplaced, 1);
  // The next picture is already chosen while the lock from the last drop still holds.
  SceneObject* next = g.Prompted();
  EXPECT_TRUE(g.game->isMouseUp);
  EXPECT_FALSE(g.Hittable(next));
  // A drag during the lock is ignored.
  const Vec3 at = next->LocalPosition();
  // The handler is called directly because the collider is off during the lock, so a pointer event
  // would not reach the picture and its own check would go untried.
  next->Get<DragScript>()->OnPointerDrag({0, {10, 10}, {}, {}, nullptr});
  EXPECT_EQ(next->LocalPosition(), at);
  g.Seconds(0.9f);
  EXPECT_TRUE(g.game->isMouseUp);
  EXPECT_FALSE(Logged(log, "ISmouseup: False"));
  g.Seconds(0.2f);
  EXPECT_FALSE(g.game->isMouseUp);
  EXPECT_FALSE(g.game->isMouseDragging);
  EXPECT_EQ(g.game->waittimer, 0);
  EXPECT_TRUE(g.Hittable(next));
  EXPECT_TRUE(Logged(log, "ISmouseup: False"));
}

TEST(DragAndDropTest, GlideBackEndsTheLockAndTheCountCarriesOverToTheNextLock) {
  DragGame g;
  SceneObject* wrong = g.NotPrompted();
  g.DragTo(wrong, {0, 0, 0});
  EXPECT_TRUE(g.game->isMouseUp);
  g.Seconds(1.0f);  // the glide back takes 1 s, a frame less than the lock's own count
  EXPECT_FALSE(g.game->isMouseUp);
  // Here the two ways out of the lock differ. The glide back clears isMouseUp only, leaving
  // isMouseDragging set and waittimer near 1, while the timer clears all three.
  EXPECT_TRUE(g.game->isMouseDragging);
  EXPECT_GT(g.game->waittimer, 0.9f);
  EXPECT_TRUE(g.Hittable(wrong));
  // The next lock ends almost at once: only what was left of the second counts.
  g.DragTo(wrong, {0, 0, 0});
  EXPECT_TRUE(g.game->isMouseUp);
  g.app.Frames(2);
  EXPECT_FALSE(g.game->isMouseUp);
  // This time the timer ended the lock, so the count starts from zero again.
  EXPECT_EQ(g.game->waittimer, 0);
}

TEST(DragAndDropTest, PausedDragsAndDropsAreIgnored) {
  DragGame g;
  g.game->PauseGame();
  SceneObject* p = g.Prompted();
  const Vec3 start = p->LocalPosition();
  g.DragTo(p, p->Get<DragScript>()->Duplicate->WorldPosition());
  EXPECT_EQ(p->LocalPosition(), start);
  EXPECT_EQ(g.game->itemscorrectlyplaced, 0);
  // Silence shows that the drop was ignored altogether and not judged as a wrong one.
  EXPECT_FALSE(Playing(g.app.Find("Frame/No")));
  g.game->ResumeGame();
  g.DragTo(p, p->Get<DragScript>()->Duplicate->WorldPosition());
  EXPECT_EQ(g.game->itemscorrectlyplaced, 1);
}

TEST(DragAndDropTest, PlacingEveryPictureWinsAtOnceAndRecordsTheScene) {
  LogCapture log;
  DragGame g;
  // This scene's target count is 4, so three placed pictures cannot reach it. The win comes from
  // having no picture left to ask for, which is also the path that records the scene and plays the
  // applause.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(g.game->won);
    testing::PlaceAskedPicture(g.app, *g.game, 4);
  }
  EXPECT_TRUE(g.game->won);
  EXPECT_TRUE(Playing(g.app.Find("Frame/Applause")));
  EXPECT_TRUE(DataManager::DM->isLion5Completed);
  EXPECT_FALSE(g.app.Find("Frame/LevelUp")->ActiveSelf());
  g.Seconds(1.6f);
  EXPECT_TRUE(g.app.Find("Frame/LevelUp")->ActiveSelf());
  EXPECT_TRUE(Logged(log, "You won the game"));
}

TEST(DragAndDropTest, BirdsAndApplepieArePlacedWithTheirEnabledSpriteInTheirScenesOnly) {
  struct Case {
    const char* scene;
    const char* special;
    bool fromEnabled;
  };
  for (const Case c : {Case{"Unit6Game4ElephantDragAndDrop", "Birds", true}, Case{"Unit7Game2FlamingoDragAndDrop", "Applepie", true},
                       Case{"Unit7Game2FlamingoDragAndDrop", "Birds", false}}) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.special);
    DragGame g(c.scene, 1, "", {-2, -2, -2}, {c.special, "B", "C"});
    for (int i = 0; i < 3; ++i) {
      SceneObject* p = g.Prompted();
      DragScript* d = p->Get<DragScript>();
      p->SetLocalPosition(d->DuplicatePosition);
      d->OnPointerUp({});
      const bool special = p->Name() == c.special;
      EXPECT_EQ(g.TargetLook(p), special && c.fromEnabled ? "Sprites/Lit" : "Sprites/Ball") << p->Name();
      // The lock of a right drop lasts 1 s and has to end before the next picture can be dropped.
      g.Seconds(1.1f);
    }
  }
}

TEST(DragAndDropTest, ReachingTheTargetCountOnlySetsTheWonFlag) {
  {
    // A scene outside the table has no target count: nothing placed is no win.
    DragGame other("AnotherDragScene");
    other.app.Frames(2);
    EXPECT_FALSE(other.game->won);
  }
  DragGame g("Unit5Game3LionDragAndDrop");  // target count 4, with three pictures here
  g.game->itemscorrectlyplaced = 3;
  g.app.Frames(2);
  EXPECT_FALSE(g.game->won);
  g.game->itemscorrectlyplaced = 4;
  g.app.Frames(2);
  EXPECT_TRUE(g.game->won);
  EXPECT_FALSE(DataManager::DM->isLion5Completed);
  EXPECT_FALSE(Playing(g.app.Find("Frame/Applause")));
  // A full win shows the level-up screen within 1.6 s, so after 2 s it is certain that the count
  // alone does not bring it up.
  g.Seconds(2);
  EXPECT_FALSE(g.app.Find("Frame/LevelUp")->ActiveSelf());
}

TEST(DragAndDropTest, SkipLevelOnlyInUnitSevenAndOnlyTheFlag) {
  const std::string skip = R"(, {"name": "Skip", "components": [{"type": "SkipThisLevel", "Controller": "@Main Camera"}]})";
  for (int unit : {3, 7}) {
    SCOPED_TRACE(unit);
    LogCapture log;
    DragGame g("Unit7Game2FlamingoDragAndDrop", 1, skip);
    // The unit is set after the load and before the skip, because SkipLevel goes by this field and
    // not by the scene's name, which is a unit 7 scene in both rounds.
    DataManager::DM->currentGameUnit = unit;
    g.app.Find("Skip")->Get<SkipThisLevel>()->SkipLevel();
    g.Seconds(2);
    EXPECT_EQ(g.game->won, unit == 7);
    EXPECT_FALSE(DataManager::DM->isFlamingo7Completed);
    EXPECT_FALSE(g.app.Find("Frame/LevelUp")->ActiveSelf());
    EXPECT_EQ(g.app.Find("Frame/CharacterAnim")->ActiveSelf(), unit == 7);
    // With only the flag set, leaving is refused as it is between a win and its level-up screen,
    // and as that screen never comes the scene stays. In unit 3 nothing was set, so Back reaches
    // the hub.
    g.game->Back();
    g.app.Frames(1);
    EXPECT_EQ(g.app.Scene(), unit == 7 ? "Unit7Game2FlamingoDragAndDrop" : "Games");
    EXPECT_EQ(Logged(log, "Tweening now"), unit == 7);
  }
}

}  // namespace
}  // namespace tovik
