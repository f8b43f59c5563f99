#include "games/frame/game_guide.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "games/frame/game_kind.h"
#include "games/game_play.h"
#include "games/singletap/tap_reveal_game_controller.h"
#include "games/singletap/tap_reveal_object.h"
#include "platform/audio/audio_clip.h"
#include "platform/playback/audio_source.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

// One game of each kind of the real content, opened as the hub opens it.
struct Guided {
  explicit Guided(const std::string& scene, int unit, const std::string& character) {
    app = std::make_unique<AppRuntime>(content, 960, 540);
    EXPECT_TRUE(app->Load("GameScene"));
    app->Frames(1);
    DataManager::DM->currentGameUnit = unit;
    DataManager::DM->currentCharacter = character;
    GameManager::GM->LoadGame(unit, character);
    app->Frames(2);
    EXPECT_EQ(app->Scene(), scene);
    frame = app->rt->GetWorld().FindFirst<GameFrame>();
    guide = app->rt->GetWorld().FindFirst<GameGuide>();
  }
  AudioSource* Voice() const { return guide->Object()->Get<AudioSource>(); }
  std::string content = std::getenv("TOVIK_CONTENT") ? std::getenv("TOVIK_CONTENT") : "";
  std::unique_ptr<AppRuntime> app;
  GameFrame* frame = nullptr;
  GameGuide* guide = nullptr;
};

struct Row {
  const char* scene;
  int unit;
  const char* character;
  const char* instruction;
};
const Row kRows[] = {
    {"Unit1Game1ZebraPelmanism", 1, "Zebra", "Voice/Games/Pelmanism"},
    {"Unit1Game2FlamingoHideAndSeek", 1, "Flamingo", "Voice/Games/HideAndSeek"},
    {"Unit1Game3LionSingleTap", 1, "Lion", "Voice/Games/SingleTap"},
    {"Unit2Game2FlamingoDragAndDrop", 2, "Flamingo", "Voice/Games/DragAndDrop"},
    {"Unit2Game3LionMultipleTap", 2, "Lion", "Voice/Games/MultipleTap"},
};

bool HaveContent() {
  const char* c = std::getenv("TOVIK_CONTENT");
  return c && std::filesystem::exists(std::filesystem::path(c) / "Voice/Games/Pelmanism.ogg");
}

// Said before the first prompt: the instruction plays from the start, and a prompt asked for
// meanwhile waits for its end.
TEST(GameGuideTest, EachKindSaysWhatToDoBeforeItsFirstPrompt) {
  if (!HaveContent()) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.scene);
    Guided g(r.scene, r.unit, r.character);
    ASSERT_TRUE(g.guide);
    ASSERT_TRUE(g.Voice()->clip);
    EXPECT_EQ(g.Voice()->clip->Name(), r.instruction);
    EXPECT_TRUE(g.Voice()->IsPlaying());
    const float left = g.guide->InstructionLeft();
    EXPECT_GT(left, 0.5f);
    EXPECT_NEAR(left + 2.f / 60, static_cast<float>(g.Voice()->clip->Duration()), 0.05f);
    testing::RunSeconds(*g.app, left + 0.1f);
    EXPECT_EQ(g.guide->InstructionLeft(), 0.f);
  }
}

// Stuck for the hint's time: a hand shows the gesture on what is asked for, and goes at a press.
TEST(GameGuideTest, AStuckChildIsShownTheGestureOnWhatIsAskedFor) {
  if (!HaveContent()) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.scene);
    Guided g(r.scene, r.unit, r.character);
    testing::RunSeconds(*g.app, g.guide->InstructionLeft() + g.guide->hintAfter - 0.5f);
    EXPECT_FALSE(g.guide->Hinting()) << "not before its time";
    testing::RunSeconds(*g.app, 0.6f);
    ASSERT_TRUE(g.guide->Hinting());
    const GameFrame::HintMove move = g.frame->HintNow();
    ASSERT_TRUE(move.at);
    const Camera* camera = Camera::Main(g.app->rt->GetWorld());
    const Vec2 at = camera->WorldToScreen(move.at->WorldPosition());
    RectTransform* hand = g.guide->Hand->Rect();
    const Rect start = hand->ScreenRect();
    // The fingertip (the top middle of the hand) is on the thing asked for.
    EXPECT_NEAR(start.x + start.w / 2, at.x, 2);
    EXPECT_NEAR(start.y + start.h, at.y, 2);
    testing::RunSeconds(*g.app, 1.2f);
    const Rect later = hand->ScreenRect();
    if (move.lift) {
      EXPECT_GT(later.y, start.y + 50) << "a cover is pushed up";
    } else if (move.to) {
      const Vec2 to = camera->WorldToScreen(move.to->WorldPosition());
      EXPECT_NEAR(later.x + later.w / 2, to.x, 2) << "a picture is taken to its place";
    }
    testing::TapWorld(*g.app, {0, 4.5f, 0});
    EXPECT_FALSE(g.guide->Hinting()) << "a press puts the hand away";
  }
}

// Every wrong answer is seen as well as heard: a soft cross where it was given, then gone.
TEST(GameGuideTest, AWrongAnswerShowsASoftCrossWhereItWasGiven) {
  if (!HaveContent()) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  Guided g("Unit1Game3LionSingleTap", 1, "Lion");
  auto* game = dynamic_cast<TapRevealGameController*>(g.frame);
  ASSERT_TRUE(game && game->currentObject);
  SceneObject* wrong = nullptr;
  for (const Ref<TapRevealObject>& o : game->pooledObjects)
    if (o && o.Get() != game->currentObject.Get()) wrong = o->Object();
  ASSERT_TRUE(wrong);
  const Camera* camera = Camera::Main(g.app->rt->GetWorld());
  testing::TapWorld(*g.app, wrong->WorldPosition());
  SceneObject* cross = g.guide->Cross.Get();
  ASSERT_TRUE(cross->ActiveInHierarchy());
  const Rect r = cross->Rect()->ScreenRect();
  const Vec2 at = camera->WorldToScreen(wrong->WorldPosition());
  EXPECT_NEAR(r.x + r.w / 2, at.x, 2);
  EXPECT_NEAR(r.y + r.h / 2, at.y, 2);
  testing::RunSeconds(*g.app, 1);
  EXPECT_FALSE(cross->ActiveInHierarchy());
}

// A win is praised aloud, and the level-up screen's next button opens the unit's next game.
TEST(GameGuideTest, AWinIsPraisedAndNextOpensTheNextUnfinishedGame) {
  if (!HaveContent()) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  Guided g("Unit1Game1ZebraPelmanism", 1, "Zebra");
  ASSERT_TRUE(testing::WinGame(*g.app, *g.frame));
  g.app->Frames(2);
  ASSERT_TRUE(g.Voice()->clip);
  EXPECT_EQ(g.Voice()->clip->Name().rfind("Voice/Praise/", 0), 0u) << g.Voice()->clip->Name();
  EXPECT_TRUE(g.Voice()->IsPlaying());
  testing::RunSeconds(*g.app, 1.6f);
  SceneObject* next = g.app->Find("FrameCanvas/LevelUp/NextButton");
  ASSERT_TRUE(next && next->ActiveInHierarchy());
  g.app->Tap(next);
  g.app->Frames(2);
  EXPECT_EQ(g.app->Scene(), "Unit1Game2FlamingoHideAndSeek");
  EXPECT_EQ(DataManager::DM->currentCharacter, "Flamingo");
  EXPECT_TRUE(DataManager::DM->isSubGameBGLastShown) << "Back from it leads to the unit's characters";
}

}  // namespace
}  // namespace tovik
