#include <gtest/gtest.h>

#include "platform/scene/world.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "music/audio_manager.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

TEST(SceneFlowTest, TheIntroCannotBeSkippedAndEndsInTheHomeMenu) {
  AppRuntime app;
  ASSERT_TRUE(app.Load("Splash"));
  app.Frames(3);
  SceneObject* video = app.Find("Canvas/IntroVideo");
  ASSERT_TRUE(video);
  // Taps and the back key during the intro change nothing.
  for (int i = 0; i < 10; ++i) {
    // Even rounds press the back key and the pointer, odd rounds release both, which makes five
    // full presses with two frames in each state.
    app.rt->GetInput().PushBack(i % 2 == 0);
    app.rt->GetInput().PushPointer(0, i % 2 ? PointerPhase::Up : PointerPhase::Down, {960, 540});
    app.Frames(2);
  }
  EXPECT_EQ(app.Scene(), "Splash");
  // The music service lives in the home scene: nothing plays under the intro but its own sound.
  EXPECT_FALSE(AudioManager::AM.Get());
  // Gives the intro up to 600 frames, ten seconds at 60 a second, to end by itself.
  ASSERT_TRUE(app.RunUntil([&] { return app.Scene() == "GameScene"; }, 60 * 10));
  app.Frames(1);
  ASSERT_TRUE(AudioManager::AM.Get());
  EXPECT_TRUE(AudioManager::AM->IsMusicPlaying());
}

TEST(SceneFlowTest, ServiceCopiesRemoveThemselvesAndTheFirstInstancesKeepTheirState) {
  AppRuntime app;
  ASSERT_TRUE(app.Load("Splash"));
  app.Frames(2);
  app.rt->LoadScene("GameScene");
  app.Frames(2);
  AudioManager* am = AudioManager::AM.Get();
  DataManager* dm = DataManager::DM.Get();
  GameManager* gm = GameManager::GM.Get();
  ASSERT_TRUE(am && dm && gm);
  ASSERT_TRUE(am->IsMusicPlaying());
  // If a later copy took over, the loop would show it as a changed pointer or a lost value.
  dm->currentGameUnit = 3;
  dm->currentCharacter = "Lion";
  dm->isSubGameBGLastShown = true;
  am->DisableSubtitle();

  // Starts with the scene that is already loaded, so a reload of the same scene is covered too.
  for (const char* scene : {"GameScene", "ActionSongs", "GameScene", "Games", "GameScene"}) {
    SCOPED_TRACE(scene);
    app.rt->LoadScene(scene);
    app.Frames(2);
    ASSERT_EQ(app.Scene(), scene);
    EXPECT_EQ(AudioManager::AM.Get(), am);
    EXPECT_EQ(DataManager::DM.Get(), dm);
    EXPECT_EQ(GameManager::GM.Get(), gm);
    World& world = app.rt->GetWorld();
    EXPECT_EQ(world.FindAll<AudioManager>(true).size(), 1u);
    EXPECT_EQ(world.FindAll<DataManager>(true).size(), 1u);
    EXPECT_EQ(world.FindAll<GameManager>(true).size(), 1u);
    EXPECT_TRUE(am->IsMusicPlaying());
    EXPECT_FALSE(am->SubtitleEnabled);
    EXPECT_EQ(dm->currentGameUnit, 3);
    EXPECT_EQ(dm->currentCharacter, "Lion");
    EXPECT_TRUE(dm->isSubGameBGLastShown);
  }
}

}  // namespace
}  // namespace tovik
