#include "games/frame/game_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "platform/playback/audio_source.h"
#include "platform/pictures/material.h"
#include "platform/scene/registry.h"
#include "platform/store/preference_store.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "music/audio_manager.h"
#include "games/game_content.h"
#include "support/app_runtime.h"

namespace tovik {

// A controller with nothing but the frame, one per kind of game, so each row is tried alone.
template <const GameKind& K>
class FrameProbe : public GameFrame {
 public:
  // The kind is a template argument, so each kind yields a distinct type that can be registered
  // under its own name.
  static const GameKind& Kind() { return K; }
  // The frame's own fields come from DescribeGameFrame, and without them the scene's references to
  // LevelUp, Yes and the rest would have nothing to bind to. The two counters are described so
  // that Count can read them by name.
  static void Describe(TypeBuilder<FrameProbe>& t) {
    DescribeGameFrame(t);
    t.Op("WinNow", &FrameProbe::WinNow).Field("prompts", &FrameProbe::prompts).Field("gameSteps", &FrameProbe::gameSteps);
  }
  FrameProbe() : GameFrame(K) {}
  void WinNow() { Win(); }
  int prompts = 0, gameSteps = 0;

 protected:
  void PlayPrompt() override { ++prompts; }
  void WaitForAWhileGame() override { ++gameSteps; }
};

namespace {

// Initialising this constant performs the registrations before any test loads a scene. The chain
// stops at the first one that returns false, leaving the later names unknown.
[[maybe_unused]] const bool kProbes = RegisterComponent<FrameProbe<kMemoryGame>>("ProbeMemory") &&
                                      RegisterComponent<FrameProbe<kDragAndDropGame>>("ProbeDragAndDrop") &&
                                      RegisterComponent<FrameProbe<kMultiTapGame>>("ProbeMultiTap") &&
                                      RegisterComponent<FrameProbe<kSingleTapGame>>("ProbeSingleTap") &&
                                      RegisterComponent<FrameProbe<kHideAndSeekGame>>("ProbeHideAndSeek");

using testing::AppRuntime;
using testing::Logged;
using testing::TempDir;

struct Probe {
  const char* type;
  const GameKind& kind;
  const char* scene;  // one of its kind's scenes
};
// Some tests take row 3, the single-tap game, by its index, so the order of the rows must stay.
const Probe kProbeTable[] = {
    {"ProbeMemory", kMemoryGame, "Unit4Game2FlamingoPelmanism"},
    {"ProbeDragAndDrop", kDragAndDropGame, "Unit6Game4ElephantDragAndDrop"},
    {"ProbeMultiTap", kMultiTapGame, "Unit3Game2FlamingoMultipleTap"},
    {"ProbeSingleTap", kSingleTapGame, "Unit1Game3LionSingleTap"},
    {"ProbeHideAndSeek", kHideAndSeekGame, "Unit3Game3LionHideAndSeek"},
};

struct FrameContent : testing::GameContent {
  FrameContent(const std::string& scene, const std::string& probe) { AddScene(scene, probe); }
};

// One game scene running with its probe; `dm` and `frame` are valid after construction.
struct FrameRun {
  // An empty sceneName means the probe's own scene; another name puts the controller into a scene
  // that is not of its kind. The log capture is a member and so exists before this body runs,
  // which means that it also holds whatever the load writes.
  explicit FrameRun(const Probe& p, const std::string& sceneName = "") : content(sceneName.empty() ? p.scene : sceneName, p.type), app(content.dir.Path()) {
    EXPECT_TRUE(app.Load(sceneName.empty() ? p.scene : sceneName));
    app.Frames(1);
    frame = app.rt->GetWorld().FindFirst<GameFrame>();
    dm = DataManager::DM.Get();
    EXPECT_TRUE(frame && dm);
  }
  SceneObject* Obj(const char* name) { return app.Find(std::string("Frame/") + name); }
  // Reads the object's own switch, not that of its parents. The object must exist, since the
  // result of Obj is not tested.
  bool Shown(const char* name) { return Obj(name)->ActiveSelf(); }
  // Runs whole frames for about `seconds` of the headless clock.
  void Seconds(float seconds) { app.Frames(static_cast<int>(seconds * 60 + 0.5f)); }

  // Declared before app so that the scene file is written before the runtime opens the folder, and
  // is removed only after the runtime has gone.
  FrameContent content;
  AppRuntime app;
  LogCapture log;
  GameFrame* frame = nullptr;
  DataManager* dm = nullptr;
};

enum class State { Playing,
                   Tweening,
                   WonWaiting,
                   LevelUpShown };
enum class Action { Pause,
                    Home,
                    Back,
                    BackKey };

void Enter(FrameRun& r, State s) {
  if (s == State::Tweening) r.frame->tweening = true;
  if (s == State::WonWaiting || s == State::LevelUpShown) r.frame->Win();
  if (s == State::LevelUpShown) r.Seconds(1.6f);
  else
    r.app.Frames(1);
}

void Do(FrameRun& r, Action a) {
  switch (a) {
    case Action::Pause: r.frame->PauseGame(); break;
    // The home operation is called by name because each kind names its own in homeOp.
    case Action::Home: CallOperation(*r.frame, r.frame->Kind().homeOp); break;
    case Action::Back: r.frame->Back(); break;
    case Action::BackKey: r.app.rt->GetInput().PushBack(true); break;
  }
  r.app.Frames(1);
  // The back key is down for exactly one frame, and one more frame runs before the caller looks at
  // the outcome.
  r.app.rt->GetInput().PushBack(false);
  r.app.Frames(1);
}

TEST(GameFrameTest, NavigationGuardPerKindOfGame) {
  // refused[state] for pause, then for home and back (and the back key)
  struct Row {
    const char* type;
    bool pauseRefused[4];
    bool leaveRefused[4];
  };
  // The columns follow the order of State. Every kind refuses between the win and the level-up
  // screen, only the two tapping games refuse while tweening, and only the memory game still
  // refuses a pause once the level-up screen is up.
  const Row rows[] = {
      {"ProbeMemory", {false, false, true, true}, {false, false, true, false}},
      {"ProbeDragAndDrop", {false, false, true, false}, {false, false, true, false}},
      {"ProbeMultiTap", {false, true, true, false}, {false, true, true, false}},
      {"ProbeSingleTap", {false, true, true, false}, {false, true, true, false}},
      {"ProbeHideAndSeek", {false, false, true, false}, {false, false, true, false}},
  };
  for (const Row& row : rows) {
    // The search result is dereferenced at once, so each type in rows must also stand in
    // kProbeTable.
    const Probe& p = *std::find_if(std::begin(kProbeTable), std::end(kProbeTable),
                                   [&](const Probe& q) { return std::string(q.type) == row.type; });
    for (int s = 0; s < 4; ++s)
      for (Action a : {Action::Pause, Action::Home, Action::Back, Action::BackKey}) {
        SCOPED_TRACE(std::string(row.type) + " state " + std::to_string(s) + " action " + std::to_string(int(a)));
        // A new run for each combination, 5 kinds by 4 states by 4 actions, because an action may
        // leave the scene or set flags that would colour the next one.
        FrameRun r(p);
        Enter(r, State(s));
        // Drops the lines written on the way into the state, so that a refusal found below belongs
        // to the action.
        r.log.Clear();
        Do(r, a);
        const bool refused = a == Action::Pause ? row.pauseRefused[s] : row.leaveRefused[s];
        EXPECT_EQ(Logged(r.log, "Tweening now"), refused);
        if (a == Action::Pause) {
          EXPECT_EQ(r.frame->isPaused, !refused);
          EXPECT_EQ(r.Shown("PauseScreen"), !refused);
        } else {
          const char* away = a == Action::Home ? "GameScene" : "Games";
          EXPECT_EQ(r.app.Scene(), refused ? p.scene : away);
        }
      }
  }
}

TEST(GameFrameTest, BackKeyIsRefusedUntilTheLevelUpScreenThenLeavesForTheHub) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    FrameRun r(p);
    r.dm->isSubGameBGLastShown = true;
    r.frame->Win();
    r.Seconds(1.3f);
    EXPECT_FALSE(r.Shown("LevelUp"));
    r.app.rt->GetInput().PushBack(true);
    r.app.Frames(1);
    r.app.rt->GetInput().PushBack(false);
    r.app.Frames(1);
    EXPECT_TRUE(Logged(r.log, "Tweening now"));
    EXPECT_EQ(r.app.Scene(), p.scene);
    // Together with the 1.3 s and the two frames above this makes about 1.63 s since the win, just
    // past the delay of the level-up screen.
    r.Seconds(0.3f);
    ASSERT_TRUE(r.Shown("LevelUp"));
    EXPECT_TRUE(Logged(r.log, "You won the game"));
    r.app.rt->GetInput().PushBack(true);
    r.app.Frames(2);
    EXPECT_EQ(r.app.Scene(), "Games");
    // Leaving by the back key keeps this flag, whereas going home clears it.
    EXPECT_TRUE(r.dm->isSubGameBGLastShown);
  }
}

TEST(GameFrameTest, HomeClearsTheNavigationFlagAndOnlyTheMemoryGameForgetsTheChoice) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    FrameRun r(p);
    r.dm->isSubGameBGLastShown = true;
    r.dm->currentGameUnit = 4;
    r.dm->currentCharacter = "Flamingo";
    Do(r, Action::Home);
    EXPECT_EQ(r.app.Scene(), "GameScene");
    EXPECT_FALSE(r.dm->isSubGameBGLastShown);
    // Kinds are told apart by address, which works because a probe holds a reference to the one
    // object and not a copy.
    const bool forgets = &p.kind == &kMemoryGame;
    EXPECT_EQ(r.dm->currentGameUnit, forgets ? 0 : 4);
    EXPECT_EQ(r.dm->currentCharacter, forgets ? "" : "Flamingo");
  }
}

TEST(GameFrameTest, PauseAndResumeSwitchTheButtonsExceptInTheMultiTapGame) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    FrameRun r(p);
    r.frame->PauseGame();
    EXPECT_TRUE(r.Shown("PauseScreen"));
    EXPECT_EQ(r.Shown("Buttons"), !p.kind.pauseSwitchesButtons);
    EXPECT_EQ(&p.kind == &kMultiTapGame, !p.kind.pauseSwitchesButtons);
    r.frame->ResumeGame();
    EXPECT_FALSE(r.Shown("PauseScreen"));
    EXPECT_TRUE(r.Shown("Buttons"));
    EXPECT_FALSE(r.frame->isPaused);
  }
}

TEST(GameFrameTest, ReloadGoesThroughTheRouterFromEveryState) {
  for (const Probe& p : kProbeTable)
    for (int s = 0; s < 5; ++s) {
      SCOPED_TRACE(std::string(p.type) + " state " + std::to_string(s));
      FrameRun r(p);
      AudioManager::AM->PlayAudio();
      r.dm->isSubGameBGLastShown = false;
      if (s == 4) r.frame->PauseGame();
      else
        Enter(r, State(s));
      GameFrame* before = r.frame;
      r.frame->Reload();
      r.app.Frames(1);
      EXPECT_EQ(r.app.Scene(), p.scene);
      GameFrame* after = r.app.rt->GetWorld().FindFirst<GameFrame>();
      ASSERT_TRUE(after);
      EXPECT_NE(after, before);
      EXPECT_FALSE(after->won);
      EXPECT_TRUE(r.dm->isSubGameBGLastShown);
      EXPECT_FALSE(AudioManager::AM->IsMusicPlaying());
    }
}

TEST(GameFrameTest, ReloadInASceneOfAnotherNameDoesNothing) {
  FrameRun r(kProbeTable[3], "Unit1Game1ZebraPelmanism");  // a single-tap controller in a memory scene
  r.frame->Reload();
  r.app.Frames(2);
  EXPECT_EQ(r.app.Scene(), "Unit1Game1ZebraPelmanism");
  // The same pointer shows that the world was not rebuilt, which the unchanged scene name alone
  // would not tell.
  EXPECT_EQ(r.app.rt->GetWorld().FindFirst<GameFrame>(), r.frame);
}

// Reads a counter through the type description, since a GameFrame pointer does not reveal which
// probe it points to. The field must be described and be an int, because neither lookup is tested
// for null.
int Count(const GameFrame* f, const char* field) { return *f->Type()->FindField(field)->get(*f).As<int>(); }

TEST(GameFrameTest, PromptComesOnTheFirstTickRepeatsAndStandsStillWhilePaused) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    FrameRun r(p);  // one tick has run
    // An empty timer name marks a kind without spoken prompts, and ten seconds must then pass
    // without one.
    if (!*p.kind.promptTimer) {
      r.Seconds(10);
      EXPECT_EQ(Count(r.frame, "prompts"), 0);
      continue;
    }
    const float d = p.kind.promptDelayDefault;
    EXPECT_EQ(Count(r.frame, "prompts"), 1);
    r.Seconds(d - 0.1f);
    EXPECT_EQ(Count(r.frame, "prompts"), 1);
    r.Seconds(0.2f);
    EXPECT_EQ(Count(r.frame, "prompts"), 2);
    r.Seconds(d / 2);
    r.frame->PauseGame();
    // Three whole delays go by in the pause, so a countdown that kept running would have raised
    // the count.
    r.Seconds(3 * d);
    EXPECT_EQ(Count(r.frame, "prompts"), 2);
    r.frame->ResumeGame();
    r.Seconds(d / 2 - 0.1f);  // the countdown goes on where it stood
    EXPECT_EQ(Count(r.frame, "prompts"), 2);
    r.Seconds(0.2f);
    EXPECT_EQ(Count(r.frame, "prompts"), 3);
    r.frame->Win();
    r.Seconds(3 * d);
    EXPECT_EQ(Count(r.frame, "prompts"), 3);
  }
}

TEST(GameFrameTest, WinRecordsTheSceneCodePlaysApplauseAndShowsTheLevelUpScreenInTheKindsOrder) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    FrameRun r(p);
    r.dm->currentGameUnit = 4;  // the memory game's code goes by the unit played
    // Winning from a pause shows which kinds take the pause screen down, and that a pause does not
    // hold up the level-up screen.
    r.frame->PauseGame();
    r.frame->Win();
    r.app.Frames(1);
    GameSceneRow row;
    ASSERT_TRUE(FindSceneOfKind(p.kind, p.scene, row));
    // The key is built from the character and unit of the row and the value is text: a win in
    // Unit1Game3LionSingleTap stores "true" under isLion1Completed.
    EXPECT_EQ(r.app.rt->Prefs().GetString("is" + row.character + std::to_string(row.unit) + "Completed", ""), "true");
    EXPECT_TRUE(r.frame->Applause->IsPlaying());
    EXPECT_FALSE(r.Shown("LevelUp"));
    r.Seconds(1.55f);
    EXPECT_TRUE(r.Shown("LevelUp"));
    EXPECT_TRUE(Logged(r.log, "You won the game"));
    EXPECT_FALSE(r.Shown("Buttons"));
    // The memory and multi-tap games leave a pause screen up; the others take it down.
    const bool hidesPause = &p.kind != &kMemoryGame && &p.kind != &kMultiTapGame;
    EXPECT_EQ(r.Shown("PauseScreen"), !hidesPause);
    EXPECT_EQ(Count(r.frame, "gameSteps"), &p.kind == &kMemoryGame || &p.kind == &kMultiTapGame ? 1 : 0);
    EXPECT_TRUE(r.Shown("CharacterAnim"));
  }
}

TEST(GameFrameTest, SettingsHideTheCharacterAnimationWhileOpen) {
  FrameRun r(kProbeTable[3]);  // single tap: only the tick shows the animation
  r.frame->Win();
  r.Seconds(1.4f);
  EXPECT_FALSE(r.Shown("CharacterAnim"));
  r.Seconds(0.2f);
  EXPECT_TRUE(r.Shown("CharacterAnim"));
  r.frame->OpenSettings();
  // The tick decides whether the animation shows by looking at the settings object, so a frame has
  // to run after each change to it.
  r.app.Frames(1);
  EXPECT_FALSE(r.Shown("CharacterAnim"));
  r.Obj("Settings")->SetActive(false);
  r.app.Frames(1);
  EXPECT_TRUE(r.Shown("CharacterAnim"));
}

TEST(GameFrameTest, AWinInASceneWithoutACodeRecordsNothingButStillLevelsUp) {
  FrameRun r(kProbeTable[3], "Unit1Game1ZebraPelmanism");
  r.frame->Win();
  r.Seconds(1.6f);
  EXPECT_TRUE(r.Shown("LevelUp"));
  // The scene is not one of the single-tap kind, so it has no code. Every unit and character is
  // tried, and the default "unset" tells a key that was never written from one that holds false.
  for (int u = 1; u <= 8; ++u)
    for (const char* c : DataManager::kCharacters)
      EXPECT_EQ(r.app.rt->Prefs().GetString(std::string("is") + c + std::to_string(u) + "Completed", "unset"), "unset");
}

TEST(GameFrameTest, StartResetsThePlayedCharactersMaterialExceptInHideAndSeek) {
  for (const Probe& p : kProbeTable) {
    SCOPED_TRACE(p.type);
    // FrameRun is not used here because its constructor already runs the first tick. The material
    // has to be in place between the load and that tick, when the reset takes place.
    FrameContent content(p.scene, p.type);
    AppRuntime app(content.dir.Path());
    ASSERT_TRUE(app.Load(p.scene));
    auto mat = std::make_shared<Material>("Lion");
    mat->SetColor(GameFrame::kMultiplierProperty, {0.3f, 0.3f, 0.3f, 0.5f});
    DataManager::DM->currentMat = mat;
    app.Frames(1);
    const Color c = mat->GetColor(GameFrame::kMultiplierProperty);
    EXPECT_EQ(c.a == 1 && c.r == 1 && c.g == 1 && c.b == 1, p.kind.resetsMaterial);
    EXPECT_EQ(&p.kind == &kHideAndSeekGame, !p.kind.resetsMaterial);
  }
}

TEST(GameKindTest, EveryGameSceneBelongsToOneKindWithItsRouterPairAndCode) {
  const GameKind* kinds[] = {&kMemoryGame, &kDragAndDropGame, &kMultiTapGame, &kSingleTapGame, &kHideAndSeekGame};
  // These add up to 32, the size expected of both sets below. A scene or code listed twice would
  // make its set smaller.
  const size_t counts[] = {7, 6, 6, 8, 5};
  std::set<std::string> scenes, codes;
  for (size_t k = 0; k < 5; ++k) {
    const auto rows = ScenesOfKind(*kinds[k]);
    EXPECT_EQ(rows.size(), counts[k]) << kinds[k]->controller;
    for (const GameSceneRow& row : rows) {
      EXPECT_EQ(GameManager::GameSceneName(row.unit, row.character), row.scene);
      scenes.insert(row.scene);
      codes.insert(row.code);
    }
  }
  EXPECT_EQ(scenes.size(), 32u);
  EXPECT_EQ(codes.size(), 32u);
  struct Case {
    const GameKind& kind;
    const char* scene;
    int unit;
    const char* code;
  };
  // A code joins the unit, the character's initial and the game's number, so Unit3Game3Lion gives
  // U3L3. The unit argument matters to the memory game alone; the other kinds look the scene up in
  // their own table and give an empty code when it is not there.
  const Case cases[] = {
      {kHideAndSeekGame, "Unit3Game3LionHideAndSeek", 0, "U3L3"},
      {kSingleTapGame, "Unit6Game2FlamingoSingleTap", 0, "U6F2"},
      {kDragAndDropGame, "Unit8Game3LionDragAndDrop", 0, "U8L3"},
      {kSingleTapGame, "Unit3Game3LionHideAndSeek", 3, ""},  // another kind's scene
      {kSingleTapGame, "Elsewhere", 0, ""},
      {kMemoryGame, "Elsewhere", 8, "U8E4"},  // the memory game goes by the unit, not the scene
      {kMemoryGame, "Unit1Game1ZebraPelmanism", 6, "U6L3"},
      {kMemoryGame, "Unit1Game1ZebraPelmanism", 3, ""},
      {kMemoryGame, "Unit1Game1ZebraPelmanism", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CompletionCode(c.kind, c.scene, c.unit), c.code) << c.scene << " " << c.unit;
}

}  // namespace
}  // namespace tovik
