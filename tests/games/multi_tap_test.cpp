#include "games/multitap/multi_tap_game_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "games/game_content.h"
#include "games/multitap/multi_tap_object.h"
#include "games/game_play.h"
#include "platform/playback/audio_source.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "progress/data_manager.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;
using testing::Playing;

// With this scene name a win sets isLion2Completed; the test without prompts shows that another
// name leaves it false.
constexpr const char* kScene = "Unit2Game3LionMultipleTap";

// Four tap objects in a row and the prompts asked for, with the scene's picture folder holding
// `pictures` (all of them Squares) and a clip for each prompt.
struct TapContent : testing::GameContent {
  TapContent(const std::string& scene, const std::vector<std::string>& prompts, const std::vector<std::string>& pictures,
             const std::string& folder) {
    namespace fs = std::filesystem;
    // Creates the picture folder along with its prompts subfolder, so both copy loops have
    // somewhere to write.
    fs::create_directories(dir.Path() / folder / "prompts");
    for (const std::string& p : pictures) fs::copy_file(testing::FixtureContent() / "Sprites/Square.png", dir.Path() / folder / (p + ".png"));
    std::string tiles, refs, pool, sources;
    for (int i = 0; i < 4; ++i) {
      const std::string n = "T" + std::to_string(i);
      // The tiles stand at x = -3, -1, 1 and 3. Their colliders are one unit wide, so a tap at a
      // tile's centre can hit no other tile.
      tiles += std::string(i ? ", " : "") + R"({"name": ")" + n + R"(", "position": [)" + std::to_string(2 * i - 3) +
               R"(, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Square"},
                 {"type": "BoxCollider2D", "size": [1, 1]}, {"type": "MultiTapObject", "script": "@Main Camera"}]})";
      refs += std::string(i ? ", " : "") + "\"@Row/" + n + "\"";
    }
    for (size_t i = 0; i < prompts.size(); ++i) {
      fs::copy_file(dir.Path() / "Music/Background.wav", dir.Path() / folder / "prompts" / (prompts[i] + ".wav"));
      // The pool keeps the order of `prompts`, which matters because the last entry is asked last.
      // With no prompts the list comes out as an empty array.
      pool += std::string(i ? ", " : "") + "\"@Prompts/" + prompts[i] + "\"";
      sources += std::string(i ? ", " : "") + R"({"name": ")" + prompts[i] + R"(", "components": [{"type": "AudioSource", "clip": ")" +
                 folder + "/prompts/" + prompts[i] + R"("}]})";
    }
    // Both pieces are spliced into a larger JSON text: the controller's fields have to end with a
    // comma and the extra objects have to begin with one.
    AddScene(scene, "MultiTapGameController", R"("Objects": [)" + refs + R"(], "PooledObjects": [)" + pool + "],",
             R"(, {"name": "Row", "children": [)" + tiles + R"(]}, {"name": "Prompts", "children": [)" + sources + "]}");
  }
};

struct TapGame {
  explicit TapGame(const std::vector<std::string>& prompts = {"Run", "Dance", "Kick"}, const std::string& scene = kScene,
                   uint64_t seed = 1, const std::vector<std::string>& pictures = {"Run", "Dance", "Kick", "Hop"}, int unit = 2)
      : content(scene, prompts, pictures, "Games/Unit2Game3LionMultipleTap"), app(content.dir.Path()) {
    app.rt->GetRandom().Seed(seed);
    EXPECT_TRUE(app.Load(scene));
    DataManager::DM->currentGameUnit = unit;  // as the hub leaves it
    app.Frames(1);
    game = app.rt->GetWorld().FindFirst<MultiTapGameController>();
    EXPECT_TRUE(game);
  }
  MultiTapObject* Tile(int i) { return app.Find("Row/T" + std::to_string(i))->Get<MultiTapObject>(); }
  // Presses a tile; `showing` first puts that picture on it, as a change pass would.
  void Press(int i, const std::string& showing = "") {
    MultiTapObject* t = Tile(i);
    // Only the name is changed, not the sprite. That is enough, because the game compares the name
    // with the prompt.
    if (!showing.empty()) t->name = showing;
    testing::TapWorld(app, t->Object()->WorldPosition());
  }
  // The length of the next picture-change countdown: runs until the timer is reloaded.
  float NextCountdown() {
    for (int i = 0; i < 600; ++i) {
      const float before = game->timer;
      app.Frames(1);
      // The timer only rises when it is reloaded, and by then the same frame has already been
      // taken off it. Adding that frame back gives the full length: at 60 frames a second a
      // reading of 3.983 becomes 4. Without a reload in 600 frames the result is -1.
      if (game->timer > before) return game->timer + app.rt->DeltaTime();
    }
    return -1;
  }
  void Seconds(float s) { testing::RunSeconds(app, s); }

  // Declared before app because members are built in declaration order and app opens this
  // content's folder. It is also destroyed after app.
  TapContent content;
  AppRuntime app;
  MultiTapGameController* game = nullptr;
};

TEST(MultiTapTest, EachRightTapShortensTheCountdownsThatFollowButNotTheRunningOne) {
  struct Case {
    int taps;
    float next;  // the countdown set after the running one
  };
  for (const Case c : {Case{0, 4}, Case{1, 3}, Case{2, 2}, Case{3, 1}}) {
    SCOPED_TRACE(c.taps);
    TapGame g;
    // Each tap goes to a fresh tile, since a solved one ignores further presses.
    for (int i = 0; i < c.taps; ++i) g.Press(i, g.game->currentaudio);
    EXPECT_EQ(g.game->index, c.taps);
    EXPECT_GT(g.game->timer, 3.f);  // the countdown set at the first tick runs on
    EXPECT_NEAR(g.NextCountdown(), c.next, 1e-3f);
    // A second countdown of the same length shows that the shortening lasts and is not used up by
    // one reload.
    if (c.taps) {
      EXPECT_NEAR(g.NextCountdown(), c.next, 1e-3f);
    }
  }
}

TEST(MultiTapTest, TheFourthRightTapEndsThePromptWithAFlipAndTheCountdownIsFourAgain) {
  LogCapture log;
  TapGame g;
  const std::string first = g.game->currentaudio;
  for (int i = 0; i < 4; ++i) g.Press(i, first);
  EXPECT_TRUE(g.game->tweening);
  EXPECT_EQ(g.game->index, 0);
  EXPECT_EQ(g.game->delay, 4);
  EXPECT_TRUE(Logged(log, "Time: "));
  g.game->Back();  // refused while the row flips
  EXPECT_TRUE(Logged(log, "Tweening now"));
  g.Seconds(0.6f);
  EXPECT_NE(g.game->currentaudio, first);
  EXPECT_TRUE(Playing(g.app.Find("Prompts/" + g.game->currentaudio)));
  // The flags have to be cleared for the new prompt, or the solved tiles would ignore its presses.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(g.Tile(i)->isCorrect);
  g.Seconds(0.9f);  // halfway: the row has turned edge on
  EXPECT_LT(g.Tile(0)->Object()->LocalScale().x, 0.1f);
  EXPECT_TRUE(g.game->tweening);
  // This makes 2.7 s since the fourth tap, enough for the whole flip, after which the scale is
  // exactly 1 again.
  g.Seconds(1.2f);
  EXPECT_FALSE(g.game->tweening);
  EXPECT_EQ(g.Tile(0)->Object()->LocalScale().x, 1);
  EXPECT_NEAR(g.NextCountdown(), 4, 1e-3f);
  EXPECT_EQ(g.app.Scene(), kScene);
}

TEST(MultiTapTest, PressesAreJudgedByThePictureShownAlsoWhilePausedAndNotAfterTheWin) {
  TapGame g;
  const std::string asked = g.game->currentaudio;
  auto yes = [&] { return Playing(g.app.Find("Frame/Yes")); };
  auto no = [&] { return Playing(g.app.Find("Frame/No")); };
  auto hush = [&] { testing::Hush(g.app); };

  // Hop has a picture but no prompt in this game, so it is wrong whatever is asked.
  g.Press(0, asked == "Hop" ? "Run" : "Hop");
  EXPECT_TRUE(no());
  EXPECT_EQ(g.game->index, 0);
  g.game->PauseGame();
  g.Press(1, asked);
  EXPECT_TRUE(yes());
  EXPECT_EQ(g.game->index, 1);
  EXPECT_TRUE(g.Tile(1)->isCorrect);
  g.Seconds(0.48f);
  EXPECT_NEAR(g.Tile(1)->Object()->LocalScale().x, 1.1f, 0.01f);  // grown, and shrinking back next
  g.Seconds(0.55f);
  EXPECT_EQ(g.Tile(1)->Object()->LocalScale().x, 1);
  EXPECT_EQ(g.Tile(1)->name, asked);  // a solved tile keeps its picture
  // Again on the solved tile: nothing at all, not even No.
  hush();
  g.Press(1);
  EXPECT_FALSE(yes());
  EXPECT_FALSE(no());
  EXPECT_EQ(g.game->index, 1);

  g.game->ResumeGame();
  // With the pool emptied, SelectAudio finds nothing left to ask and declares the win, which saves
  // playing the game through.
  g.game->PooledObjects.clear();
  g.game->SelectAudio();
  ASSERT_TRUE(g.game->won);
  hush();
  g.Press(2, asked);
  g.Press(3, "Hop");
  EXPECT_FALSE(yes());
  EXPECT_FALSE(no());
}

TEST(MultiTapTest, ThePromptThatStandsLastIsAlwaysAskedLast) {
  std::set<std::string> firsts;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    TapGame g({"Run", "Dance", "Kick"}, kScene, seed);
    std::vector<std::string> order{g.game->currentaudio};
    firsts.insert(order[0]);
    // After the first draw one of Run and Dance is left in front of Kick and must come next. If
    // Dance is drawn first, the order is Dance, Run, Kick.
    const std::string firstLeft = g.app.Find("Prompts/" + std::string(order[0] == "Run" ? "Dance" : "Run"))->Name();
    g.game->SelectAudio();
    EXPECT_EQ(g.game->currentaudio, firstLeft);
    g.game->SelectAudio();
    EXPECT_EQ(g.game->currentaudio, "Kick");
    EXPECT_EQ(g.game->selectedOne->Object()->Name(), "Kick");
  }
  // Both names must turn up over the ten seeds, which shows that the first prompt really is drawn;
  // Kick must not be among them.
  EXPECT_EQ(firsts, (std::set<std::string>{"Run", "Dance"}));
}

TEST(MultiTapTest, NoPromptsWinsAtOnceAndHidesTheRowAtTheLevelUp) {
  struct Case {
    const char* scene;
    bool recorded;
  };
  for (const Case c : {Case{kScene, true}, Case{"SomeOtherScene", false}}) {
    SCOPED_TRACE(c.scene);
    LogCapture log;
    TapGame g({}, c.scene);
    EXPECT_TRUE(g.game->won);
    EXPECT_FALSE(g.game->tweening);
    EXPECT_TRUE(Playing(g.app.Find("Frame/Applause")));
    // The first case leaves the flag true, so the second passes only if a new app starts with it
    // false.
    EXPECT_EQ(DataManager::DM->isLion2Completed, c.recorded);
    g.Seconds(1.6f);
    EXPECT_TRUE(g.app.Find("Frame/LevelUp")->ActiveSelf());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(g.Tile(i)->Object()->ActiveSelf());
  }
}

TEST(MultiTapTest, PicturesComeFromTheUnitsFolderAndChangeToADifferentOne) {
  TapGame g;
  MultiTapObject* t = g.Tile(3);
  EXPECT_EQ(t->sprites.size(), 4u);
  for (int k = 0; k < 20; ++k) {
    // previousone identifies the picture shown last, so a changed value after every call means
    // that no picture follows itself.
    const int before = t->previousone;
    t->ChangeSprite();
    EXPECT_NE(t->previousone, before);
    EXPECT_EQ(t->Object()->Get<SpriteRenderer>()->sprite->Name(), "Games/Unit2Game3LionMultipleTap/" + t->name);
  }
  EXPECT_EQ(MultiTapObject::PictureFolder(7, false), "Games/Unit7Game3LionMultipleTap");
  // Unit 6 gives an empty path unless the flag is set, and then it borrows the folder of unit 5.
  EXPECT_EQ(MultiTapObject::PictureFolder(6, false), "");
  EXPECT_EQ(MultiTapObject::PictureFolder(6, true), "Games/Unit5Game1ZebraMultipleTap");
}

TEST(MultiTapTest, OnePictureOnlyKeepsItAndSaysSoOnce) {
  LogCapture log;
  TapGame g({"Run"}, kScene, 1, {"Run"});
  g.Seconds(5);  // more than one change pass
  size_t lines = 0;
  // Adds one for each matching line. Only T0 is counted, because the other tiles are in the same
  // position and may log lines of their own.
  for (const std::string& l : log.Lines()) lines += l.find("T0 has fewer than two pictures") != std::string::npos;
  EXPECT_EQ(lines, 1u);
  // The tile keeps the sprite the scene gave it; the single picture in the folder is not put on.
  EXPECT_EQ(g.Tile(0)->Object()->Get<SpriteRenderer>()->sprite->Name(), "Sprites/Square");
}

}  // namespace
}  // namespace tovik
