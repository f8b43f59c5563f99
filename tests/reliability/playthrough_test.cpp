#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "games/frame/game_frame.h"
#include "games/game_play.h"
#include "platform/app/app_runner.h"
#include "platform/input/collider.h"
#include "platform/store/preference_store.h"
#include "platform/ui/canvas.h"
#include "platform/playback/video_player.h"
#include "progress/data_manager.h"
#include "shell/fade_transition.h"
#include "progress/game_button_script.h"
#include "progress/game_manager.h"
#include "progress/main_game_script.h"
#include "progress/spot_light_script.h"
#include "music/audio_manager.h"
#include "support/app_runtime.h"
#include "support/app_script.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;

constexpr const char* kCharacters[] = {"Zebra", "Flamingo", "Lion", "Elephant"};

std::string CharacterKey(const std::string& character, int unit) { return "is" + character + std::to_string(unit) + "Completed"; }
std::string UnitKey(int unit) { return "isUnit" + std::to_string(unit) + "Completed"; }

// A child's whole road on the real content, from a fresh store: the intro, the home menu's games
// button, the hub, every unit's character screen, all 32 games won by playing them in unit order,
// a relaunch on the same store halfway, and the reward video behind the ninth button at the end.
// Only presses, drags and the back key move the app along.
class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto content = testing::BuiltContent();
    if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
    app = std::make_unique<AppRuntime>(*content, 160, 90);  // tiny: every frame is drawn
  }

  std::string Pref(const std::string& key) { return app->rt->Prefs().GetString(key, "absent"); }
  bool Shown(const std::string& path) {
    const SceneObject* o = app->Find(path);
    return o && o->ActiveInHierarchy();
  }
  SceneObject* UnitButton(int unit) { return app->Find("Canvas/BG/Units/Unit" + std::to_string(unit)); }
  MainGameScript& Hub() { return *app->rt->GetWorld().FindFirst<MainGameScript>(true); }
  bool CharactersTappable() {
    for (const Ref<BoxCollider2D>& c : Hub().colliders)
      if (!c || !c->Enabled()) return false;
    return !Hub().colliders.empty();
  }

  // The app starts as it does for a child: the intro plays to its end, and the home menu's games
  // button opens the hub on its unit list.
  void Launch() {
    ASSERT_TRUE(app->Load(kFirstScene));
    ASSERT_TRUE(app->RunUntil([&] { return app->Scene() == "GameScene"; }, 60 * 10)) << app->Scene();
    app->Frames(1);
    ASSERT_TRUE(Shown("Canvas/Buttons/Games"));
    app->Tap(app->Find("Canvas/Buttons/Games"));
    ASSERT_TRUE(app->RunUntil([&] { return app->Scene() == "Games"; }, 120)) << app->Scene();
    // The fade from the home menu takes no presses until it has cleared.
    ASSERT_TRUE(app->RunUntil([&] { return !app->rt->GetWorld().FindFirst<FadeTransition>(); }, 120));
    ASSERT_FALSE(Shown("Canvas/SubGameBG"));
  }

  // Presses a unit button on the unit list; it opens (the character screen, tappable once the
  // cross-fade is over) or is refused with the hub's line and the list stays.
  bool OpenUnit(int unit) {
    log.Clear();
    app->Tap(UnitButton(unit));
    if (Logged(log, "Not allowed to play this level")) {
      EXPECT_FALSE(Shown("Canvas/SubGameBG"));
      return false;
    }
    EXPECT_TRUE(app->RunUntil([&] { return CharactersTappable(); }, 120)) << "unit " << unit;
    EXPECT_EQ(Hub().selectedGameUnit, unit);
    return true;
  }
  // The character screen's back button, and the cross-fade back to the unit list.
  void BackToUnitList() {
    app->Tap(app->Find("Canvas/SubGameBG/BackButton"));
    ASSERT_TRUE(app->RunUntil([&] { return !Shown("Canvas/SubGameBG"); }, 120));
    app->Frames(1);
  }

  // What the store and the hub must show when the games won so far are exactly the first
  // `won` of the 32, in unit order.
  void ExpectProgress(int won) {
    for (int unit = 1; unit <= 8; ++unit)
      for (int c = 0; c < 4; ++c) {
        const bool done = (unit - 1) * 4 + c < won;
        EXPECT_EQ(Pref(CharacterKey(kCharacters[c], unit)), done ? "true" : "absent") << kCharacters[c] << unit;
      }
    for (int unit = 1; unit <= 8; ++unit) EXPECT_EQ(Pref(UnitKey(unit)), unit * 4 <= won ? "true" : "absent") << unit;
    EXPECT_EQ(DataManager::DM->nextallowedUnit, won / 4 + 1);
  }

  // From the unit's character screen: taps the character, wins its game by playing it, checks
  // what the win stored and comes back with the level-up screen's back button.
  void PlayCharacter(int unit, int c) {
    const std::string character = kCharacters[c];
    SCOPED_TRACE(character + std::to_string(unit));
    ASSERT_TRUE(CharactersTappable());
    testing::TapWorld(*app, app->Find(character)->WorldPosition());
    app->Frames(2);
    ASSERT_EQ(app->Scene(), GameManager::GameSceneName(unit, character));
    GameFrame* frame = app->rt->GetWorld().FindFirst<GameFrame>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Pref(CharacterKey(character, unit)), "absent");
    ASSERT_TRUE(testing::WinGame(*app, *frame));
    EXPECT_EQ(Pref(CharacterKey(character, unit)), "true");
    // The unit is complete, and the next one opens, with its fourth game and not before.
    EXPECT_EQ(Pref(UnitKey(unit)), c == 3 ? "true" : "absent");
    EXPECT_EQ(DataManager::DM->nextallowedUnit, c == 3 ? unit + 1 : unit);
    ASSERT_TRUE(app->RunUntil([&] { return Shown("FrameCanvas/LevelUp/BackButton"); }, 180));
    app->Tap(app->Find("FrameCanvas/LevelUp/BackButton"));
    app->Frames(2);
    ASSERT_EQ(app->Scene(), "Games");
    // Straight back on the same unit's character screen, the new win lit.
    EXPECT_TRUE(Shown("Canvas/SubGameBG"));
    EXPECT_EQ(Hub().selectedGameUnit, unit);
    EXPECT_TRUE(app->Find(character + "Spotlight")->Get<SpotLightScript>()->isEnabled);
  }

  // Every unit in order: its four games, checking between them that the next unit stays shut.
  void PlayUnit(int unit) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    for (int c = 0; c < 4; ++c) {
      EXPECT_FALSE(OpenUnit(unit + 1)) << "unit " << unit + 1 << " opened too early";
      ASSERT_TRUE(OpenUnit(unit));
      PlayCharacter(unit, c);
      if (HasFatalFailure()) return;
      ExpectProgress((unit - 1) * 4 + c + 1);
      BackToUnitList();
    }
    EXPECT_TRUE(UnitButton(unit)->Get<GameButtonScript>()->isUnitCompleted);
    EXPECT_FALSE(UnitButton(unit + 1)->Get<GameButtonScript>()->isDisabled);
  }

  std::unique_ptr<AppRuntime> app;
  LogCapture log;
};

TEST_F(Playthrough, AllThirtyTwoGamesInUnitOrderThenTheRewardVideo) {
  Launch();
  ASSERT_FALSE(HasFatalFailure());
  ExpectProgress(0);
  for (int unit = 1; unit <= 4; ++unit) {
    PlayUnit(unit);
    ASSERT_FALSE(HasFatalFailure());
  }

  // The app is closed and started again on the same store: everything won is still there.
  app->Restart();
  Launch();
  ASSERT_FALSE(HasFatalFailure());
  ExpectProgress(16);
  for (int unit = 1; unit <= 9; ++unit)
    EXPECT_EQ(UnitButton(unit)->Get<GameButtonScript>()->isDisabled, unit > 5) << unit;
  ASSERT_TRUE(OpenUnit(4));
  for (const char* c : kCharacters) EXPECT_TRUE(app->Find(std::string(c) + "Spotlight")->Get<SpotLightScript>()->isEnabled) << c;
  BackToUnitList();

  for (int unit = 5; unit <= 8; ++unit) {
    PlayUnit(unit);
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_FALSE(UnitButton(9)->Get<GameButtonScript>()->isDisabled);

  // The ninth button plays the reward video with the music silent; the back key closes it.
  log.Clear();
  app->Tap(UnitButton(9));
  ASSERT_TRUE(Logged(log, "Play video"));
  const VideoPlayer* video = app->Find("Canvas/LetterBox/RewardVideo")->Get<VideoPlayer>();
  ASSERT_TRUE(app->RunUntil([&] { return video->IsPlaying() && video->Time() > 0.5; }, 120));
  EXPECT_TRUE(Shown("Canvas/LetterBox"));
  EXPECT_TRUE(Logged(log, "Done Preparing Video"));
  EXPECT_FALSE(AudioManager::AM->IsMusicPlaying());
  app->rt->GetInput().PushBack(true);
  app->Frames(1);
  app->rt->GetInput().PushBack(false);
  app->Frames(1);
  EXPECT_FALSE(Shown("Canvas/LetterBox"));
  EXPECT_FALSE(video->IsPlaying());
  EXPECT_TRUE(AudioManager::AM->IsMusicPlaying());
  EXPECT_TRUE(OpenUnit(8)) << "the unit list works again";
}

}  // namespace
}  // namespace tovik
