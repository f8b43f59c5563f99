#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "games/frame/game_kind.h"
#include "games/game_content.h"
#include "games/game_play.h"
#include "games/multitap/multi_tap_object.h"
#include "games/multitap/multi_tap_game_controller.h"
#include "platform/scene/play_guide.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene_assets.h"
#include "platform/pictures/sprite.h"
#include "platform/store/preference_store.h"
#include "platform/ui/image.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "progress/character_animation.h"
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
  void Seconds(float s) { testing::RunSeconds(*app, s); }

  std::unique_ptr<AppRuntime> app;
  LogCapture log;
};

// A build that brings its files over the network has, before a multiple-tap game starts, the
// folder its tiles take their pictures from once the hub has said which unit is played; the
// desktop's load does not decode them ahead.
TEST(MultiTapPictures, EachUnitsFolderIsNamedByItsSceneButNotDecodedAhead) {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Games.json"))
    GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  Resources r(content, &SceneAssetPaths);
  int named = 0;
  for (const GameSceneRow& row : ScenesOfKind(kMultiTapGame)) {
    const std::string folder = MultiTapObject::PictureFolder(row.unit, false);
    if (folder.empty()) continue;
    EXPECT_TRUE(SceneFilePaths(r, row.scene).contains(folder)) << row.scene << " does not name " << folder;
    EXPECT_FALSE(SceneAssetPaths(r, row.scene, false).contains(folder)) << row.scene;
    ++named;
  }
  EXPECT_GT(named, 0);
}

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

  // Taps and flips tween a tile to absolute scales around 1: a tile authored smaller would jump.
  if (auto* multi = dynamic_cast<MultiTapGameController*>(frame)) {
    for (const Ref<MultiTapObject>& tile : multi->Objects) EXPECT_EQ(tile->Object()->LocalScale(), (Vec3{1, 1, 1}));
  }
  ASSERT_TRUE(testing::WinGame(*app, *frame));
  EXPECT_EQ(app->rt->Prefs().GetString("is" + row.character + std::to_string(row.unit) + "Completed", ""), "true");
  Seconds(1.6f);
  EXPECT_TRUE(app->Find("FrameCanvas/LevelUp")->ActiveInHierarchy());
  SceneObject* character = app->Find("FrameCanvas/CharacterAnim");
  EXPECT_TRUE(character->ActiveInHierarchy());
  const CharacterAnimation* animation = character->Get<CharacterAnimation>();
  ASSERT_TRUE(animation);
  // Bright and opaque in every kind, though hide-and-seek leaves the shared material as the hub
  // tinted it.
  const Color c = animation->ColorMultiplier();
  EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1);
  const Color shared = DataManager::DM->currentMat->GetColor(GameFrame::kMultiplierProperty);
  EXPECT_EQ(shared.a, frame->Kind().resetsMaterial ? 1.f : 0.4f);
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

// The guide the monkey plays by: following only its moves, as presses and drags through the
// input queue, wins the game, shows the level-up screen and leaves it for the hub.
TEST_P(GameScenes, FollowingOnlyItsGuideWinsTheGameAndLeavesByTheLevelUpScreen) {
  GameFrame* frame = app->rt->GetWorld().FindFirst<GameFrame>();
  ASSERT_NE(frame, nullptr);
  bool levelUp = false;
  for (int move = 0; move < 3000 && app->Scene() == GetParam().scene; ++move) {
    levelUp = levelUp || frame->Showing() != nullptr;
    const std::optional<PlayMove> m = frame->NextMove(static_cast<unsigned>(move));
    ASSERT_TRUE(m) << "the game asks for nothing at move " << move;
    switch (m->kind) {
      case PlayMove::Kind::Wait: app->Frames(1); break;
      case PlayMove::Kind::Press: app->Tap(m->target); break;
      case PlayMove::Kind::Tap: testing::TapWorld(*app, m->from); break;
      case PlayMove::Kind::Drag:
        testing::DragWorld(*app, m->from, m->to);
        Seconds(1.1f);  // a dropped picture holds the next drag for a second
        break;
    }
  }
  EXPECT_TRUE(levelUp);
  EXPECT_EQ(app->Scene(), "Games");
  EXPECT_TRUE(DataManager::DM->IsCharacterCompleted(GetParam().unit, GetParam().character));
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
