#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "games/dragdrop/drag_and_drop_controller.h"
#include "games/dragdrop/drag_script.h"
#include "games/frame/game_kind.h"
#include "games/game_content.h"
#include "games/hideseek/object_collector.h"
#include "games/hideseek/vertical_drag_manager.h"
#include "games/memory/pelmanism_script.h"
#include "games/memory/tap_detector.h"
#include "games/multitap/multi_tap_game_controller.h"
#include "games/multitap/multi_tap_object.h"
#include "platform/input/collider.h"
#include "games/singletap/tap_reveal_game_controller.h"
#include "platform/resources/material.h"
#include "platform/resources/resources.h"
#include "platform/resources/sprite.h"
#include "platform/store/preference_store.h"
#include "platform/ui/image.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "shell/character_animation.h"
#include "support/app_runtime.h"

namespace tovik {

void PrintTo(const GameSceneRow& row, std::ostream* os) { *os << row.scene; }

namespace {

using testing::AppRuntime;

// The game scenes of the real content, each opened as the hub opens it, won by
// pressing where the child would, and left from the level-up screen.
class GameScenes : public ::testing::TestWithParam<GameSceneRow> {
 protected:
  static constexpr int kWidth = 480, kHeight = 270;  // small: these runs draw every frame
  void SetUp() override {
    const char* content = std::getenv("TOVIK_CONTENT");
    if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Games.json"))
      GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
    app = std::make_unique<AppRuntime>(content, kWidth, kHeight);
    ASSERT_TRUE(app->Load("GameScene"));
    app->Frames(1);
    DataManager::DM->currentGameUnit = GetParam().unit;
    DataManager::DM->currentCharacter = GetParam().character;
    // As the hub hands it over: the character's material, dimmed there.
    DataManager::DM->currentMat = app->rt->GetResources().GetMaterial(GetParam().character + "Material");
    DataManager::DM->currentMat->SetColor(GameFrame::kMultiplierProperty, {0.5f, 0.5f, 0.5f, 0.4f});
    GameManager::GM->LoadGame(GetParam().unit, GetParam().character);
    app->Frames(2);
    ASSERT_EQ(app->Scene(), GetParam().scene);
  }
  void PressWorld(SceneObject* o) { PressAt(o->WorldPosition()); }
  void PressAt(Vec3 world) {
    const Vec2 at = testing::WindowPointOfWorld(world, kWidth, kHeight);
    app->rt->GetInput().PushPointer(0, PointerPhase::Down, at);
    app->Frames(1);
    app->rt->GetInput().PushPointer(0, PointerPhase::Up, at);
    app->Frames(1);
  }
  void Seconds(float s) { app->Frames(static_cast<int>(s * 60 + 0.5f)); }

  void WinMemory(PelmanismScript& game) {
    auto name = [&](size_t i) { return game.ImageListOriginal[i]->Get<TapDetector>()->itemname; };
    for (size_t i = 0; i < game.ImageListOriginal.size(); ++i)
      for (size_t j = i + 1; j < game.ImageListOriginal.size(); ++j)
        if (name(i) == name(j)) {
          // Each tap as soon as the game takes taps again.
          PressWorld(game.ImageListOriginal[i].Get());
          ASSERT_TRUE(app->RunUntil([&] { return game.isFirstSelected && !game.isTweening; }, 120));
          PressWorld(game.ImageListOriginal[j].Get());
          ASSERT_TRUE(app->RunUntil([&] { return !game.isTweening; }, 120));
        }
  }
  void WinSingleTap(TapRevealGameController& game) {
    for (int guard = 0; guard < 20 && !game.won && game.currentObject; ++guard) {
      PressWorld(game.currentObject->Object());
      ASSERT_TRUE(app->RunUntil([&] { return !game.tweening; }, 120));
    }
  }

  // A finger goes down at `from`, moves to `to` over a third of a second and is lifted there.
  void DragWorld(Vec3 from, Vec3 to) {
    const Vec2 a = testing::WindowPointOfWorld(from, kWidth, kHeight), b = testing::WindowPointOfWorld(to, kWidth, kHeight);
    Input& input = app->rt->GetInput();
    input.PushPointer(1, PointerPhase::Down, a);
    app->Frames(1);
    for (int k = 1; k <= 20; ++k) {
      input.PushPointer(1, PointerPhase::Move, a + (b - a) * (k / 20.f));
      app->Frames(1);
    }
    input.PushPointer(1, PointerPhase::Up, b);
    app->Frames(1);
  }
  void WinDragAndDrop(DragAndDropController& game) {
    for (int guard = 0; guard < 10 && !game.won && game.randomselected; ++guard) {
      SceneObject* picture = game.randomselected->Object();
      DragWorld(picture->WorldPosition(), picture->Get<DragScript>()->Duplicate->WorldPosition());
      Seconds(1.1f);  // the release lock
    }
  }
  // Taps each tile that shows the word asked for, as the pictures keep changing.
  void WinMultiTap(MultiTapGameController& game) {
    // Taps and flips tween a tile to absolute scales around 1: a tile authored smaller would jump.
    for (const Ref<MultiTapObject>& tile : game.Objects) EXPECT_EQ(tile->Object()->LocalScale(), (Vec3{1, 1, 1}));
    for (int guard = 0; guard < 3000 && !game.won; ++guard) {
      bool tapped = false;
      for (const Ref<MultiTapObject>& tile : game.Objects)
        if (tile && !tile->isCorrect && tile->name == game.currentaudio && !game.tweening) {
          PressWorld(tile->Object());
          tapped = true;
          break;
        }
      if (!tapped) Seconds(0.1f);
    }
  }
  // Lifts the cover of the item asked for with a finger, then taps the item.
  void WinHideAndSeek(VerticalDragManager& game) {
    for (int guard = 0; guard < 10 && !game.won && game.needtoCollect; ++guard) {
      SceneObject* item = game.needtoCollect.Get();
      SceneObject* cover = item->Get<ObjectCollector>()->concealer.Get();
      ASSERT_TRUE(cover) << item->Name();
      const Vec3 at = cover->WorldPosition();
      DragWorld(at, at + Vec3{0, 3.2f, 0});
      app->Frames(1);
      const Collider2D* box = item->Get<Collider2D>();
      ASSERT_TRUE(box && box->Enabled()) << item->Name() << " is still covered";
      // A point on the picture itself: the outline leaves out gaps such as the air beside a palm.
      const Vec2 middle = item->WorldTransform().Apply(box->offset);
      Vec2 on = middle;
      for (float r = 0; r < 1.2f && !box->OverlapPoint(on); r += 0.1f)
        for (Vec2 d : {Vec2{0, -r}, Vec2{r, 0}, Vec2{-r, 0}, Vec2{0, r}})
          if (box->OverlapPoint(middle + d)) on = middle + d;
      PressAt({on.x, on.y, 0});
      Seconds(0.5f);
    }
  }

  std::unique_ptr<AppRuntime> app;
  LogCapture log;
};

TEST_P(GameScenes, PauseShowsTheCharacterReloadStartsAfreshATapWinRecordsTheCodeAndBackLeaves) {
  const GameSceneRow& row = GetParam();
  EXPECT_FALSE(testing::Logged(log, "lacks")) << "every frame object is set";
  app->Tap(app->Find("FrameCanvas/HomeBackPauseParent/PauseButton"));
  ASSERT_TRUE(app->Find("FrameCanvas/PauseScreen")->ActiveInHierarchy());
  const Image* still = app->Find("FrameCanvas/PauseScreen/PauseCharacter")->Get<Image>();
  ASSERT_TRUE(still && still->sprite);
  EXPECT_EQ(still->sprite->Name(), "PauseCharacters/" + row.character + "Still");
  const GameFrame* before = app->rt->GetWorld().FindFirst<GameFrame>();
  app->Tap(app->Find("FrameCanvas/PauseScreen/ReloadButton"));
  app->Frames(2);
  ASSERT_EQ(app->Scene(), row.scene);
  GameFrame* frame = app->rt->GetWorld().FindFirst<GameFrame>();
  ASSERT_TRUE(frame);
  EXPECT_NE(frame, before);
  EXPECT_FALSE(app->Find("FrameCanvas/PauseScreen")->ActiveInHierarchy());

  if (auto* memory = dynamic_cast<PelmanismScript*>(frame)) WinMemory(*memory);
  if (auto* single = dynamic_cast<TapRevealGameController*>(frame)) WinSingleTap(*single);
  if (auto* drag = dynamic_cast<DragAndDropController*>(frame)) WinDragAndDrop(*drag);
  if (auto* multi = dynamic_cast<MultiTapGameController*>(frame)) WinMultiTap(*multi);
  if (auto* hide = dynamic_cast<VerticalDragManager*>(frame)) WinHideAndSeek(*hide);
  app->Frames(1);  // the memory game wins on the tick after its fourth match
  ASSERT_TRUE(frame->won);
  EXPECT_EQ(app->rt->Prefs().GetString("is" + row.character + std::to_string(row.unit) + "Completed", ""), "true");
  Seconds(1.6f);
  EXPECT_TRUE(app->Find("FrameCanvas/LevelUp")->ActiveInHierarchy());
  SceneObject* character = app->Find("FrameCanvas/CharacterAnim");
  EXPECT_TRUE(character->ActiveInHierarchy());
  const CharacterAnimation* animation = character->Get<CharacterAnimation>();
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetMaterial(), DataManager::DM->currentMat.get());
  const Color c = animation->ColorMultiplier();
  // Hide-and-seek leaves the material as the hub tinted it; the other games reset it.
  if (frame->Kind().resetsMaterial) {
    EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1) << "drawn opaque, as the game reset it";
  }
  EXPECT_EQ(character->Get<Image>()->sprite->Name(), "Characters/" + row.character);
  EXPECT_FALSE(app->Find("FrameCanvas/HomeBackPauseParent")->ActiveInHierarchy());
  app->Tap(app->Find("FrameCanvas/LevelUp/BackButton"));
  app->Frames(2);
  EXPECT_EQ(app->Scene(), "Games");
  // Back kept the flag: the hub reopens the unit's character screen and clears it, when the
  // store lets the unit open (this store has only the one game won).
  const bool allowed = row.unit <= DataManager::DM->nextallowedUnit;
  EXPECT_EQ(app->Find("Canvas/SubGameBG")->ActiveInHierarchy(), allowed);
  EXPECT_EQ(DataManager::DM->isSubGameBGLastShown, !allowed);
}

std::vector<GameSceneRow> Scenes() {
  auto rows = ScenesOfKind(kMemoryGame);
  for (const GameKind* k : {&kSingleTapGame, &kDragAndDropGame, &kMultiTapGame, &kHideAndSeekGame})
    for (auto& r : ScenesOfKind(*k)) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(RealContent, GameScenes, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<GameSceneRow>& info) { return info.param.scene; });

}  // namespace
}  // namespace tovik
