#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "games/frame/game_kind.h"
#include "games/game_content.h"
#include "games/memory/pelmanism_script.h"
#include "games/memory/tap_detector.h"
#include "games/singletap/tap_reveal_game_controller.h"
#include "platform/resources/sprite.h"
#include "platform/store/preference_store.h"
#include "platform/ui/image.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "support/app_runtime.h"

namespace tovik {

void PrintTo(const GameSceneRow& row, std::ostream* os) { *os << row.scene; }

namespace {

using testing::AppRuntime;

// The memory and single-tap scenes of the real content, each opened as the hub opens it, won by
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
    GameManager::GM->LoadGame(GetParam().unit, GetParam().character);
    app->Frames(2);
    ASSERT_EQ(app->Scene(), GetParam().scene);
  }
  void PressWorld(SceneObject* o) {
    const Vec2 at = testing::WindowPointOfWorld(o->WorldPosition(), kWidth, kHeight);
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
          PressWorld(game.ImageListOriginal[i].Get());
          Seconds(1.1f);
          PressWorld(game.ImageListOriginal[j].Get());
          Seconds(1.1f);
        }
  }
  void WinSingleTap(TapRevealGameController& game) {
    for (int guard = 0; guard < 20 && !game.won && game.currentObject; ++guard) {
      PressWorld(game.currentObject->Object());
      Seconds(1.1f);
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
  ASSERT_TRUE(frame->won);
  EXPECT_EQ(app->rt->Prefs().GetString("is" + row.character + std::to_string(row.unit) + "Completed", ""), "true");
  Seconds(1.6f);
  EXPECT_TRUE(app->Find("FrameCanvas/LevelUp")->ActiveInHierarchy());
  EXPECT_TRUE(app->Find("FrameCanvas/CharacterAnim")->ActiveInHierarchy());
  EXPECT_FALSE(app->Find("FrameCanvas/HomeBackPauseParent")->ActiveInHierarchy());
  app->Tap(app->Find("FrameCanvas/LevelUp/BackButton"));
  app->Frames(2);
  EXPECT_EQ(app->Scene(), "Games");
  EXPECT_TRUE(DataManager::DM->isSubGameBGLastShown);
}

std::vector<GameSceneRow> Scenes() {
  auto rows = ScenesOfKind(kMemoryGame);
  for (auto& r : ScenesOfKind(kSingleTapGame)) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(RealContent, GameScenes, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<GameSceneRow>& info) { return info.param.scene; });

}  // namespace
}  // namespace tovik
