#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/input/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/time/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/playback/video_player.h"
#include "progress/data_manager.h"
#include "progress/game_button_script.h"
#include "progress/main_game_script.h"
#include "progress/spot_light_script.h"
#include "music/audio_manager.h"
#include "progress/character_animation.h"
#include "support/app_runtime.h"
#include "support/app_script.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;

// The real hub scene over the small shell content, entered from the home menu as a child does,
// after the given games were won.
struct Hub : ::testing::Test {
  explicit Hub(int width = 960, int height = 540) : app(testing::ShellContent(), width, height) {}
  // GameScene is loaded first because DataManager::DM is used straight after it. An ASSERT in here
  // returns from this helper only, so the calling test still runs on after a failure. The log is
  // cleared before the hub loads, which keeps lines from the home scene out of the checks.
  void Enter(std::initializer_list<const char*> won = {}, bool backFromGame = false, int unit = 0) {
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(1);
    for (const char* code : won) DataManager::DM->SetGameData(code);
    // With this flag set the hub opens straight on the unit given below; without it, it opens on
    // the list of units.
    DataManager::DM->isSubGameBGLastShown = backFromGame;
    DataManager::DM->currentGameUnit = unit;
    log.Clear();
    ASSERT_TRUE(app.Load("Games"));
    app.Frames(1);
  }
  // Looked up afresh on each call, because a scene load or a restart replaces the script. Call it
  // only while the hub is loaded: the result of the search is dereferenced directly.
  MainGameScript& hub() { return *app.rt->GetWorld().FindFirst<MainGameScript>(true); }
  SceneObject* Find(const std::string& path) { return app.Find(path); }
  bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy(); }
  float Opacity(const char* panel) { return Find(std::string("Canvas/") + panel)->Get<CanvasGroup>()->alpha; }
  // Reads the material from the resources by name, "Lion" giving "LionMaterial". That is the same
  // object DataManager receives as currentMat when the character is tapped.
  Color Multiplier(const char* character) {
    return app.rt->GetResources().GetMaterial(std::string(character) + "Material")->GetColor(CharacterAnimation::kColorProperty);
  }
  bool Tappable(const char* character) { return Find(character)->Get<BoxCollider2D>()->Enabled(); }
  // Press and release get a frame each, so that two calls in a row count as two separate presses.
  void Back() {
    app.rt->GetInput().PushBack(true);
    app.Frames(1);
    app.rt->GetInput().PushBack(false);
    app.Frames(1);
  }
  // A tap on a world character, where the camera shows it.
  void TapCharacter(const char* name) {
    const Camera* camera = Camera::Main(app.rt->GetWorld());
    const Vec2 s = camera->WorldToScreen(Find(name)->WorldPosition());
    // The camera measures y from the bottom and the pointer from the top, so y is flipped: in a
    // window 540 high, a screen y of 100 becomes 440.
    const Vec2 window{s.x, static_cast<float>(app.backend->Height()) - s.y};
    app.rt->GetInput().PushPointer(0, PointerPhase::Down, window);
    app.Frames(1);
    app.rt->GetInput().PushPointer(0, PointerPhase::Up, window);
    app.Frames(1);
  }
  void OpenUnit(int unit) {
    app.Tap(Find("Canvas/BG/Units/Unit" + std::to_string(unit)));
    app.Frames(40);  // the cross-fade is half a second
  }

  // Declared before the log, so the runtime is built before capturing starts and is destroyed
  // after it ends.
  AppRuntime app;
  LogCapture log;
};

void ExpectColor(Color got, Color want) {
  EXPECT_NEAR(got.r, want.r, 1e-5);
  EXPECT_NEAR(got.g, want.g, 1e-5);
  EXPECT_NEAR(got.b, want.b, 1e-5);
  EXPECT_NEAR(got.a, want.a, 1e-5);
}

const Color kLit{1, 1, 1, 1}, kDim{0.4f, 0.4f, 0.4f, 1};

TEST_F(Hub, AFreshStoreOpensUnitOneAndRefusesUnitTwoAndTheRewardButton) {
  Enter();
  EXPECT_FALSE(Shown("Canvas/SubGameBG"));
  // Before a unit is opened the characters are white but fully transparent, and their colliders
  // are off, so a tap on the unit list cannot reach them.
  for (const char* c : {"Zebra", "Flamingo", "Lion", "Elephant"}) {
    ExpectColor(Multiplier(c), {1, 1, 1, 0});
    EXPECT_FALSE(Tappable(c));
  }
  // Unit 2 needs unit 1 to be won and the ninth button needs all eight units. Clearing the log on
  // each pass keeps the first refusal from satisfying the second check.
  for (int unit : {2, 9}) {
    log.Clear();
    app.Tap(Find("Canvas/BG/Units/Unit" + std::to_string(unit)));
    EXPECT_TRUE(Logged(log, "Not allowed to play this level"));
    EXPECT_FALSE(Shown("Canvas/SubGameBG"));
    EXPECT_FALSE(Shown("Canvas/LetterBox"));
  }

  app.Tap(Find("Canvas/BG/Units/Unit1"));
  EXPECT_TRUE(Shown("Canvas/SubGameBG"));
  EXPECT_FALSE(Tappable("Lion"));  // not during the fade in
  // The unit list stops taking taps as soon as the fade starts, while the characters take them
  // only once it has ended.
  EXPECT_FALSE(Find("Canvas/BG/Units/Unit2")->Get<Button>()->Enabled());
  app.Frames(40);
  EXPECT_TRUE(Tappable("Lion"));
  EXPECT_FLOAT_EQ(Opacity("BG"), 0);
  EXPECT_FLOAT_EQ(Opacity("SubGameBG"), 1);
  EXPECT_EQ(Find("Canvas/SubGameBG/GameIndex/Number")->Get<Text>()->text, "1");
  for (const char* c : {"Zebra", "Flamingo", "Lion", "Elephant"}) {
    ExpectColor(Multiplier(c), kDim);
    EXPECT_FALSE(Find(std::string(c) + "Spotlight")->Get<SpotLightScript>()->isEnabled);
  }
  EXPECT_EQ(DataManager::DM->currentGameUnit, 1);
}

// Both fades at chosen points, for a completed and an uncompleted character.
TEST_F(Hub, FadeStepsFollowTheLitAndDimmedRules) {
  Enter();
  MainGameScript& h = hub();
  // The flags are set directly instead of through won games, so the fade steps can be called with
  // chosen values and no tween running.
  h.isLionEnabled = true;
  h.isZebraEnabled = false;
  // A completed character keeps r, g and b at 1 and only its alpha follows the value. For an
  // uncompleted one r, g and b are the smaller of the value and 0.4: 0.9 gives grey 0.4 at alpha
  // 0.9, and 0.25 gives 0.25 in all four channels.
  struct Case {
    bool fadingIn;
    float value;
    Color lion, zebra;
  } cases[] = {
      {true, 0.1f, {1, 1, 1, 0.1f}, {0.1f, 0.1f, 0.1f, 0.1f}},
      {true, 0.4f, {1, 1, 1, 0.4f}, {0.4f, 0.4f, 0.4f, 0.4f}},
      {true, 0.9f, {1, 1, 1, 0.9f}, {0.4f, 0.4f, 0.4f, 0.9f}},
      {false, 0.9f, {1, 1, 1, 0.9f}, {0.4f, 0.4f, 0.4f, 0.9f}},  // keeps r, g, b from the settled 0.4
      {false, 0.4f, {1, 1, 1, 0.4f}, {0.4f, 0.4f, 0.4f, 0.4f}},
      {false, 0.25f, {1, 1, 1, 0.25f}, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fadingIn) + " " + std::to_string(c.value));
    // The fade out works on the colour left by the step before, so the order of the rows matters.
    // Comparing floats with == works here because the row holds the same literal.
    if (!c.fadingIn && c.value == 0.9f) h.FadeOut2(1);  // the settled screen the fade out starts from
    c.fadingIn ? h.FadeOut2(c.value) : h.FadeOut3(c.value);
    ExpectColor(Multiplier("Lion"), c.lion);
    ExpectColor(Multiplier("Zebra"), c.zebra);
    ExpectColor(h.col1, c.lion);
    ExpectColor(h.col3, c.zebra);
    EXPECT_FLOAT_EQ(Opacity("SubGameBG"), c.value);
  }
}

// Through the real tweens: a completed character stays white and an uncompleted one never
// gets brighter than 0.4 grey, in and out.
TEST_F(Hub, DuringBothFadesCompletedStaysWhiteAndTheRestNeverPassesTheDimmedGrey) {
  // The code means unit 1, Lion: this makes Lion the completed character and Zebra an uncompleted
  // one.
  Enter({"U1L3"});
  app.Tap(Find("Canvas/BG/Units/Unit1"));
  bool leaving = false;
  // Both directions get 45 frames, more than the 40 that other tests wait for a fade, so the
  // checks after the loop see a finished fade out.
  for (int f = 0; f < 90; ++f) {
    if (f == 45) {
      hub().LoadMainGameList();
      leaving = true;
    }
    app.Frames(1);
    const Color lion = Multiplier("Lion"), zebra = Multiplier("Zebra");
    // White has to be exact, since a completed character's r, g and b take no part in the fade.
    // The grey limit allows for float rounding.
    EXPECT_EQ(lion.r, 1.f);
    EXPECT_LE(zebra.r, 0.4f + 1e-6f);
    EXPECT_EQ(zebra.r, zebra.g);
  }
  EXPECT_TRUE(leaving);
  EXPECT_FALSE(Shown("Canvas/SubGameBG"));
  EXPECT_FALSE(hub().isTweening);
  EXPECT_FALSE(Tappable("Lion"));
  EXPECT_TRUE(Find("Canvas/BG/Units/Unit1")->Get<Button>()->Enabled());
}

TEST_F(Hub, ComingBackWithBackReopensTheUnitAtOnceAndItsCharactersCanBeTapped) {
  Enter({"U1Z1", "U1F2", "U1L3", "U1E4", "U2Z1", "U2F2", "U2L3", "U2E4", "U3L3"}, true, 3);
  EXPECT_TRUE(Shown("Canvas/SubGameBG"));
  EXPECT_FLOAT_EQ(Opacity("SubGameBG"), 1);
  EXPECT_FLOAT_EQ(Opacity("BG"), 0);
  // No cross-fade runs (the invitation may bounce the next character to play).
  EXPECT_EQ(app.rt->GetTweens().CountOn(Find("Canvas/BG")) + app.rt->GetTweens().CountOn(Find("Canvas/SubGameBG")), 0u);
  ExpectColor(Multiplier("Lion"), kLit);
  for (const char* c : {"Zebra", "Flamingo", "Elephant"}) ExpectColor(Multiplier(c), kDim);
  EXPECT_FALSE(DataManager::DM->isSubGameBGLastShown);
  EXPECT_EQ(Find("Canvas/SubGameBG/GameIndex/Number")->Get<Text>()->text, "3");
  EXPECT_EQ(Find("Canvas/SubGameBG/GameIndex")->Get<Image>()->sprite, hub().EnabledSprites[2]);
  app.Frames(1);
  EXPECT_TRUE(Find("LionSpotlight")->Get<SpotLightScript>()->isEnabled);
  EXPECT_FALSE(Find("ZebraSpotlight")->Get<SpotLightScript>()->isEnabled);

  ASSERT_TRUE(AudioManager::AM->IsMusicPlaying());
  TapCharacter("Lion");
  DataManager& dm = *DataManager::DM;
  EXPECT_EQ(dm.currentCharacter, "Lion");
  EXPECT_EQ(dm.currentMat, app.rt->GetResources().GetMaterial("LionMaterial"));
  EXPECT_EQ(dm.currentGameUnit, 3);
  EXPECT_TRUE(dm.isSubGameBGLastShown);
  EXPECT_FALSE(AudioManager::AM->IsMusicPlaying());
  // The small content has no game scenes: the load of the right one is asked for and refused.
  EXPECT_TRUE(Logged(log, "Scene Unit3Game3LionHideAndSeek not loaded"));
}

TEST_F(Hub, TheBackKeyClosesSettingsThenLeavesTheUnitOnceThenGoesHome) {
  Enter();
  OpenUnit(1);
  app.Tap(Find("Canvas/SettingsButton"));
  ASSERT_TRUE(Shown("Canvas/Settings"));
  Back();
  EXPECT_FALSE(Shown("Canvas/Settings"));
  EXPECT_TRUE(Shown("Canvas/SubGameBG"));

  Back();
  Back();  // during the fade back: ignored
  EXPECT_TRUE(hub().isTweening);
  // A single tween on the panel shows that the second press did not start another fade.
  EXPECT_EQ(app.rt->GetTweens().CountOn(Find("Canvas/SubGameBG")), 1u);
  EXPECT_EQ(app.Scene(), "Games");
  app.Frames(40);
  EXPECT_FALSE(Shown("Canvas/SubGameBG"));
  // The ignored press is dropped, not kept for later: once the fade is over the hub is still open.
  EXPECT_FALSE(Logged(log, "Load Menu"));

  Back();
  EXPECT_TRUE(Logged(log, "Load Menu"));
  EXPECT_EQ(app.Scene(), "GameScene");
}

// The looks of the nine buttons for the progress a child may have.
TEST_F(Hub, UnitButtonsShowLockedOpenAndCompleted) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> won;
    const char* open;       // per button 1..9: 'o' open, 'l' locked
    const char* completed;  // per button: 'c' shows its completion mark
  } cases[] = {
      {"nothing", {}, "olllllll l", "-------- -"},
      {"unit 1", {"U1Z1", "U1F2", "U1L3", "U1E4"}, "oollllll l", "c------- -"},
      // A locked button shows no completion mark: the mark is read only while opening.
      {"units 1 and 3", {"U1Z1", "U1F2", "U1L3", "U1E4", "U3Z1", "U3F2", "U3L3", "U3E4"}, "oolollll l", "c------- -"},
  };
  // A unit opens when the one before it is complete. In the last row units 1 and 3 are won, which
  // opens 2 and 4, while 3 stays locked because unit 2 is not won.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Restart();
    Enter(c.won);
    app.Frames(1);
    for (int n = 1; n <= 9; ++n) {
      SCOPED_TRACE(n);
      SceneObject* b = Find("Canvas/BG/Units/Unit" + std::to_string(n));
      const auto* script = b->Get<GameButtonScript>();
      // The strings have ten characters with a space before the last, so buttons 1 to 8 read index
      // 0 to 7 and button 9 reads index 9.
      const bool open = c.open[n == 9 ? 9 : n - 1] == 'o';
      EXPECT_EQ(script->unitname, n);
      EXPECT_EQ(!script->isDisabled, open);
      EXPECT_EQ(b->Get<Image>()->color, (open ? Color{1, 1, 1, 1} : Color::FromBytes(200, 200, 200)));
      EXPECT_EQ(b->Get<Image>()->sprite, open ? script->EnabledSprite : script->DisabledSprite);
      EXPECT_EQ(b->Child(0)->ActiveSelf(), open && n != 9);
      EXPECT_TRUE(b->Child(1)->ActiveSelf());
      EXPECT_EQ(b->Child(2)->ActiveSelf(), c.completed[n == 9 ? 9 : n - 1] == 'c');
    }
  }
}

TEST_F(Hub, AfterUnitEightTheRewardButtonOpensWithoutItsChildren) {
  Enter();
  DataManager& dm = *DataManager::DM;
  for (int u = 1; u <= 8; ++u)
    for (const char* code : {"Z1", "F2", "L3", "E4"}) dm.SetGameData("U" + std::to_string(u) + code);
  // The games were won with the hub already open; this frame lets the buttons take up the new
  // progress.
  app.Frames(1);
  SceneObject* b = Find("Canvas/BG/Units/Unit9");
  EXPECT_FALSE(b->Get<GameButtonScript>()->isDisabled);
  EXPECT_TRUE(b->Get<GameButtonScript>()->isAllCompleted);
  EXPECT_EQ(b->Get<Image>()->color, (Color{1, 1, 1, 1}));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(b->Child(i)->ActiveSelf()) << i;
}

TEST_F(Hub, ASpotlightFollowsItsCharacterInTheCurrentUnit) {
  Enter({"U5L3"});
  SceneObject* spot = Find("LionSpotlight");
  auto* script = spot->Get<SpotLightScript>();
  auto* beam = spot->Get<SpriteRenderer>();
  auto* sparkle = spot->Child(0)->Get<SpriteRenderer>();
  // Lit by hand first, so that the steps start from a known state.
  script->SetEnabled(true);
  struct Step {
    int unit;
    // Only U5L3 is won, so units 4 and 9 darken the spotlight. Unit 0 is expected to leave it lit
    // after unit 5, and the last step shows that a darkened one comes back.
    bool lit;
  } steps[] = {{5, true}, {0, true}, {4, false}, {9, false}, {5, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.unit);
    DataManager::DM->currentGameUnit = s.unit;
    app.Frames(1);
    EXPECT_EQ(script->isEnabled, s.lit);
    EXPECT_EQ(beam->Enabled(), s.lit);
    EXPECT_EQ(sparkle->Enabled(), s.lit);
  }
}

// The reward video, on a 1280x800 screen: the canvas is 1728 wide there, the clip 1280x720.
struct Reward : Hub {
  Reward() : Hub(1280, 800) {}
  // The order matters: the music switch is saved before the video starts, the frame opens the
  // ninth button, and clearing the log makes the captured lines begin with the tap.
  void EnterFinished(bool music) {
    Enter();
    DataManager& dm = *DataManager::DM;
    for (int u = 1; u <= 8; ++u)
      for (const char* code : {"Z1", "F2", "L3", "E4"}) dm.SetGameData("U" + std::to_string(u) + code);
    if (!music) AudioManager::AM->StopAndSaveAudioStatus();
    app.Frames(1);
    log.Clear();
    app.Tap(Find("Canvas/BG/Units/Unit9"));
  }
  VideoPlayer& Player() { return *Find("Canvas/LetterBox/RewardVideo")->Get<VideoPlayer>(); }
};

TEST_F(Reward, TheNinthButtonFitsThePlaysAndLogsEachStep) {
  EnterFinished(true);
  EXPECT_TRUE(Shown("Canvas/LetterBox"));
  EXPECT_FALSE(AudioManager::AM->IsMusicPlaying());
  ASSERT_TRUE(app.RunUntil([&] { return Player().IsPlaying(); }, 60));
  const char* lines[] = {"Play video", "Screen Width: 1728 Screen Height: 1080", "Clip Width: 1280 Clip Height: 720",
                         "Scale: 1.35", "Done Preparing Video"};
  // The position only moves forward, so each text has to appear at or after the line that matched
  // the one before.
  size_t at = 0;
  for (const char* want : lines) {
    while (at < log.Lines().size() && log.Lines()[at].find(want) == std::string::npos) ++at;
    EXPECT_LT(at, log.Lines().size()) << want << " (in this order)";
  }
  // The clip is fitted to the width: 1728 / 1280 = 1.35, which makes it 972 high on a canvas of
  // 1080. Fitting the height, 1080 / 720 = 1.5, would make it 1920 wide, more than the canvas.
  EXPECT_EQ(Find("Canvas/LetterBox/RewardVideo")->LocalScale(), (Vec3{1.35f, 1.35f, 1}));
  EXPECT_FALSE(Find("Canvas/LetterBox")->Child(1)->ActiveSelf());
  EXPECT_TRUE(Find("Canvas/LetterBox")->Child(2)->ActiveSelf());
  EXPECT_FALSE(Find("Canvas/BG/Units/Unit1")->Get<Button>()->Enabled());

  Back();  // closes the video; the unit list is usable again
  EXPECT_FALSE(Shown("Canvas/LetterBox"));
  EXPECT_FALSE(Player().IsPlaying());
  EXPECT_TRUE(Find("Canvas/BG/Units/Unit1")->Get<Button>()->Enabled());
  EXPECT_TRUE(AudioManager::AM->IsMusicPlaying());
  EXPECT_EQ(app.Scene(), "Games");
}

TEST_F(Reward, TheEndOfTheClipRestoresTheMusicAsItsSwitchSays) {
  for (bool music : {true, false}) {
    SCOPED_TRACE(music);
    app.Restart();
    EnterFinished(music);
    ASSERT_TRUE(app.RunUntil([&] { return Logged(log, "Video Is Over"); }, 60 * 3));
    EXPECT_FALSE(Shown("Canvas/LetterBox"));
    EXPECT_FALSE(Find("Canvas/LetterBox/RewardVideo")->Child(0)->ActiveSelf());
    EXPECT_TRUE(Find("Canvas/BG/Units/Unit4")->Get<Button>()->Enabled());
    EXPECT_EQ(AudioManager::AM->IsMusicPlaying(), music);
    // Seen again, the reward still says what it is for: its caption is not what a stop hides.
    log.Clear();
    app.Tap(Find("Canvas/BG/Units/Unit9"));
    EXPECT_TRUE(Shown("Canvas/LetterBox/Caption"));
    EXPECT_EQ(Find("Canvas/LetterBox/Caption")->Get<Text>()->text, "You finished every unit!");
  }
}

TEST_F(Reward, ReplayFromThePausedOverlayStartsAgainInSilence) {
  EnterFinished(true);
  // Playing past half a second gives the later check its meaning: a time below 0.2 can then come
  // only from a new start, not from resuming.
  ASSERT_TRUE(app.RunUntil([&] { return Player().Time() > 0.5; }, 60 * 2));
  app.Tap(Find("Canvas/LetterBox/PauseButton"));
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_TRUE(Shown("Canvas/LetterBox/PauseBase"));
  EXPECT_FALSE(Shown("Canvas/LetterBox/PauseButton"));
  app.Tap(Find("Canvas/LetterBox/PauseBase/ReplayButton"));
  EXPECT_FALSE(Shown("Canvas/LetterBox/PauseBase"));
  EXPECT_TRUE(Shown("Canvas/LetterBox/PauseButton"));
  ASSERT_TRUE(app.RunUntil([&] { return Player().IsPlaying(); }, 60));
  EXPECT_LT(Player().Time(), 0.2);
  EXPECT_FALSE(AudioManager::AM->IsMusicPlaying());
  // A replay must not add a second end handler, or the end of the clip would be handled twice.
  EXPECT_EQ(Player().EndHandlerCount(), 1u);
}

// The road from the home menu into a game and back, on the real content.
TEST(HubRoad, FromHomeIntoAGameAndBackOnTheRealContent) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  const auto r = testing::RunTovikScript(*content, dir / "prefs.db", testing::TestScripts("progress") / "hub_road.txt",
                                         {"--scene", "GameScene"});
  // The run is judged by its exit code alone; its output is printed on failure.
  EXPECT_EQ(r.code, 0) << r.output;
}

}  // namespace
}  // namespace tovik
