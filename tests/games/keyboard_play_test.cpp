/*
 * Plays the real content's games with key presses alone and checks what the player would see, hear
 * and leave recorded. A shared fixture loads the hub scene, starts the parameter's game through
 * GameManager and offers small drivers that press a key, tab to an object or let time pass. The
 * suites derived from it build whole games out of those drivers and read the controllers' fields
 * for the result. Each suite is instantiated with the scenes of the game kinds it can play, and
 * the tests are skipped when the built content cannot be found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "games/dragdrop/drag_and_drop_controller.h"
#include "games/dragdrop/drag_script.h"
#include "games/frame/game_kind.h"
#include "games/game_content.h"
#include "games/hideseek/concealer_drag.h"
#include "games/hideseek/object_collector.h"
#include "games/hideseek/vertical_drag_manager.h"
#include "games/memory/pelmanism_script.h"
#include "platform/input/collider.h"
#include "platform/input/keyboard_focus.h"
#include "platform/store/preference_store.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "support/app_runtime.h"

namespace tovik {

// Stands outside the unnamed namespace because a declaration in there would name a separate
// function with internal linkage. Gtest calls PrintTo when it shows a row as a test's parameter.
void PrintTo(const GameSceneRow& row, std::ostream* os);

namespace {

using testing::AppRuntime;

// The real content's game scenes played with the keyboard alone, opened as the hub opens them.
class KeyboardGames : public ::testing::TestWithParam<GameSceneRow> {
 protected:
  static constexpr int kWidth = 480, kHeight = 270;
  void SetUp() override {
    const char* content = std::getenv("TOVIK_CONTENT");
    // The null check comes first because a path cannot be built from a null pointer. Skipping
    // leaves SetUp with app still empty, and gtest then does not run the test body.
    if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Games.json"))
      GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
    app = std::make_unique<AppRuntime>(content, kWidth, kHeight);
    ASSERT_TRUE(app->Load("Games"));
    app->Frames(1);
    // The hub has been loaded and given a frame before these singletons are used. The unit goes to
    // DataManager as well as to LoadGame, and the two frames that follow are for the scene change,
    // which the last assertion confirms.
    DataManager::DM->currentGameUnit = GetParam().unit;
    GameManager::GM->LoadGame(GetParam().unit, GetParam().character);
    app->Frames(2);
    ASSERT_EQ(app->Scene(), GetParam().scene);
  }
  KeyboardFocus& focus() { return app->rt->Focus(); }
  // Down for a frame, up for a frame, as the script step `key` does it.
  void Hit(Key k) {
    focus().PushKey(k, true);
    app->Frames(1);
    focus().PushKey(k, false);
    app->Frames(1);
  }
  // Tab until `o` has the focus, as a child would, at most round the screen twice.
  bool TabTo(const SceneObject* o) {
    // The focus is looked at before each press, so nothing is pressed when it is already on `o`.
    // The cap of 30 presses, 60 frames in all, turns an object that cannot be reached into a false
    // result instead of an endless loop.
    for (int i = 0; i < 30 && focus().Focused() != o; ++i) Hit(Key::Tab);
    return focus().Focused() == o;
  }
  // Counts 60 frames to the second and rounds to the nearest, so 1.1 s is 66 frames even if the
  // float product falls just short of 66.
  void Seconds(float s) { app->Frames(static_cast<int>(s * 60 + 0.5f)); }
  bool Sounding(const Ref<SceneObject>& o) { return testing::Playing(o.Get()); }

  std::unique_ptr<AppRuntime> app;
  LogCapture log;
};

// A suite of its own because it runs on scenes of five game kinds, while the suites below need the
// controller classes of particular kinds.
class FocusStartsInTheGame : public KeyboardGames {};

TEST_P(FocusStartsInTheGame, OnTheFirstPictureNotTheFrameButtons) {
  Hit(Key::Tab);
  const SceneObject* f = focus().Focused();
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->Rect()) << f->Path() << ": a frame button, not a picture of the game";
  // The first in reading order: no other picture is above it, or level with it and to its left.
  const float y = f->WorldPosition().y, x = f->WorldPosition().x;
  for (const KeyboardFocus::Stop& s : focus().Stops()) {
    if (s.object->Rect() || s.object == f) continue;
    const Vec3 p = s.object->WorldPosition();
    // Heights within half a unit count as one row. With the focus at y 1.0, a picture at 1.3 comes
    // first only if it is further left, but one at 1.6 comes first whatever its x.
    EXPECT_FALSE(p.y > y + 0.5f || (std::fabs(p.y - y) <= 0.5f && p.x < x)) << s.object->Path() << " comes first";
  }
}

// Runs while gtest registers the tests, so the rows have to be available without a running app.
std::vector<GameSceneRow> AllScenes() {
  std::vector<GameSceneRow> rows;
  for (const GameKind* k : {&kMemoryGame, &kSingleTapGame, &kDragAndDropGame, &kMultiTapGame, &kHideAndSeekGame})
    for (auto& r : ScenesOfKind(*k)) rows.push_back(r);
  return rows;
}
// Gtest accepts only unique parameter names made of letters, digits and underscores, so a scene
// listed twice in one suite would stop the program at registration.
std::string SceneName(const ::testing::TestParamInfo<GameSceneRow>& info) { return info.param.scene; }

INSTANTIATE_TEST_SUITE_P(RealContent, FocusStartsInTheGame, ::testing::ValuesIn(AllScenes()), SceneName);

class MemoryByKeyboard : public KeyboardGames {};

TEST_P(MemoryByKeyboard, TabReachesACardAndEnterFlipsIt) {
  auto* game = app->rt->GetWorld().FindFirst<PelmanismScript>();
  ASSERT_TRUE(game && game->ImageListOriginal.size() > 2);
  SceneObject* card = game->ImageListOriginal[2].Get();
  ASSERT_TRUE(TabTo(card));
  Hit(Key::Return);
  EXPECT_TRUE(testing::Playing(card)) << "the flip sounds, as under a finger";
  ASSERT_TRUE(app->RunUntil([&] { return game->isFirstSelected; }, 120)) << "the card turns";
  ASSERT_TRUE(game->firstselectedGO);
  // The game remembers a child of the card, not the card itself, hence the comparison through
  // Parent().
  EXPECT_EQ(game->firstselectedGO->Parent(), card);
}

INSTANTIATE_TEST_SUITE_P(RealContent, MemoryByKeyboard, ::testing::ValuesIn(ScenesOfKind(kMemoryGame)), SceneName);

// A fatal assertion in these helpers ends only the helper it stands in and the caller carries on.
// A game left unfinished that way is caught by the test's own assertion on `won`.
class DragGamesByKeyboard : public KeyboardGames {
 protected:
  // Picks the picture up, takes it up to the row of drop targets and along it to `target`, and
  // puts it down there.
  void CarryTo(SceneObject* picture, const SceneObject* target) {
    ASSERT_TRUE(TabTo(picture));
    Hit(Key::Return);
    ASSERT_EQ(focus().Carried(), picture) << "Enter picks the picture up";
    Hit(Key::Up);
    for (int i = 0; i < 8; ++i) {
      // The distance is measured anew after each step because the step moves the picture. A dx of
      // 2 presses Right, -2 presses Left, and anything under 0.1 counts as being over the target;
      // eight steps are the limit.
      const float dx = target->WorldPosition().x - picture->WorldPosition().x;
      if (std::fabs(dx) < 0.1f) break;
      Hit(dx > 0 ? Key::Right : Key::Left);
    }
    Hit(Key::Return);
    EXPECT_FALSE(focus().Carried()) << "Enter puts it down";
  }
  void WinDragAndDrop(DragAndDropController& game) {
    bool triedWrong = false;
    for (int guard = 0; guard < 10 && !game.won && game.randomselected; ++guard) {
      // Bound once per round, because a right drop can move randomselected on to the next picture
      // while the checks below still concern this one.
      DragScript& picture = *game.randomselected;
      SceneObject* o = picture.Object();
      const int placed = game.itemscorrectlyplaced;
      if (!triedWrong) {
        triedWrong = true;
        const SceneObject* other = nullptr;
        // Ends with the last object that is not the current picture. The wrong try therefore needs
        // at least two objects left in the game.
        for (const Ref<DragScript>& d : game.objects)
          if (d && d.Get() != &picture) other = d->Duplicate.Get();
        ASSERT_TRUE(other);
        CarryTo(o, other);
        EXPECT_TRUE(Sounding(game.No)) << "a drop on another's target is wrong";
        EXPECT_EQ(game.itemscorrectlyplaced, placed);
        Seconds(1.1f);  // the glide back and the release lock
        EXPECT_NEAR(o->LocalPosition().x, picture.initialPosition.x, 1e-4f) << "glided back";
        EXPECT_NEAR(o->LocalPosition().y, picture.initialPosition.y, 1e-4f);
        EXPECT_EQ(game.randomselected.Get(), &picture) << "the prompt stays";
      }
      // Clears lines left by the wrong try or by earlier rounds, so the line found below belongs
      // to this drop.
      log.Clear();
      CarryTo(o, picture.Duplicate.Get());
      EXPECT_TRUE(testing::Logged(log, "Name " + o->Name())) << "the drop is logged as a finger's";
      EXPECT_TRUE(Sounding(game.Yes));
      EXPECT_EQ(game.itemscorrectlyplaced, placed + 1);
      EXPECT_FALSE(o->ActiveSelf()) << "placed";
      Seconds(1.1f);  // the release lock
      if (!game.won) {
        ASSERT_TRUE(focus().Focused());
        EXPECT_TRUE(focus().Focused()->Get<DragScript>()) << "after the lock the focus is on a picture again";
      }
    }
  }
  // Each round lifts the cover off the wanted item by one step and then presses the item itself.
  // Tab can be expected to reach the item only once its collider is enabled, so that is asserted
  // between the two.
  void WinHideAndSeek(VerticalDragManager& game) {
    for (int guard = 0; guard < 10 && !game.won && game.needtoCollect; ++guard) {
      SceneObject* item = game.needtoCollect.Get();
      SceneObject* cover = item->Get<ObjectCollector>()->concealer.Get();
      ASSERT_TRUE(cover) << item->Name();
      ASSERT_TRUE(TabTo(cover));
      Hit(Key::Return);
      ASSERT_EQ(focus().Carried(), cover);
      Hit(Key::Up);
      Hit(Key::Return);
      EXPECT_FALSE(focus().Carried());
      const Collider2D* box = item->Get<Collider2D>();
      ASSERT_TRUE(box && box->Enabled()) << item->Name() << " is still covered after one step up";
      ASSERT_TRUE(TabTo(item));
      Hit(Key::Return);
      EXPECT_TRUE(testing::Logged(log, "Selected Object: " + item->Name()));
      EXPECT_TRUE(Sounding(game.Yes));
      EXPECT_FALSE(cover->ActiveSelf()) << "found: its cover is gone";
    }
  }
};

TEST_P(DragGamesByKeyboard, WonWithTheKeyboardAloneAndLeftByTheLevelUpScreen) {
  GameFrame* frame = app->rt->GetWorld().FindFirst<GameFrame>();
  ASSERT_TRUE(frame);
  // A frame of neither class passes both casts by and then fails on `won`.
  if (auto* drag = dynamic_cast<DragAndDropController*>(frame)) WinDragAndDrop(*drag);
  if (auto* hide = dynamic_cast<VerticalDragManager*>(frame)) WinHideAndSeek(*hide);
  ASSERT_TRUE(frame->won);
  // The key joins character and unit: Lion in unit 2 gives isLion2Completed.
  EXPECT_EQ(app->rt->Prefs().GetString("is" + GetParam().character + std::to_string(GetParam().unit) + "Completed", ""),
            "true");
  Seconds(1.6f);
  SceneObject* back = app->Find("FrameCanvas/LevelUp/BackButton");
  ASSERT_TRUE(back && back->ActiveInHierarchy());
  ASSERT_TRUE(TabTo(back));
  Hit(Key::Return);
  app->Frames(2);
  EXPECT_EQ(app->Scene(), "Games");
}

TEST_P(DragGamesByKeyboard, BackWhileCarryingLeavesTheGameAndLetsGoOfThePress) {
  auto* drag = app->rt->GetWorld().FindFirst<DragAndDropController>();
  auto* hide = app->rt->GetWorld().FindFirst<VerticalDragManager>();
  ASSERT_TRUE(drag || hide);
  // Either game will do here, since only the carrying matters: the drag game offers the picture it
  // is asking for, the hiding game its first object.
  SceneObject* picture = drag ? drag->randomselected->Object() : hide->objects.front().Get();
  ASSERT_TRUE(TabTo(picture));
  Hit(Key::Return);
  Hit(Key::Up);
  ASSERT_EQ(focus().Carried(), picture);
  app->rt->GetInput().PushBack(true);
  app->Frames(1);
  app->rt->GetInput().PushBack(false);
  app->Frames(3);
  ASSERT_EQ(app->Scene(), "Games");
  EXPECT_FALSE(focus().Carried());
  // A press left down would keep every later Enter from pressing anything.
  EXPECT_FALSE(app->rt->GetInput().AnyPointerDown());
}

std::vector<GameSceneRow> DragScenes() {
  auto rows = ScenesOfKind(kDragAndDropGame);
  for (auto& r : ScenesOfKind(kHideAndSeekGame)) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(RealContent, DragGamesByKeyboard, ::testing::ValuesIn(DragScenes()), SceneName);

}  // namespace
}  // namespace tovik
