#include "platform/input/keyboard_focus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/ui/graphic.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

// The home menu of the app's own scene files.
struct HomeKeys : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(2);
  }
  KeyboardFocus& focus() { return app.rt->Focus(); }
  // A key goes down for a frame and comes up in the next, as the script step `key` does it.
  void Hit(Key k) {
    // The two edges go into separate frames, so both the press and the release have been handled
    // when this returns.
    focus().PushKey(k, true);
    app.Frames(1);
    focus().PushKey(k, false);
    app.Frames(1);
  }
  std::string Focused() {
    // With no focus this gives "none", so a comparison fails with a readable name instead of
    // dereferencing null.
    const SceneObject* f = focus().Focused();
    return f ? f->Name() : "none";
  }
  AppRuntime app;
};

TEST_F(HomeKeys, TabAndArrowsFollowReadingOrderFromTheFirstSectionButton) {
  EXPECT_EQ(Focused(), "none");
  EXPECT_FALSE(focus().RingShown());
  const struct {
    Key key;
    const char* focus;
  } steps[] = {
      {Key::Tab, "ActionSongs"},  // the first key shows the ring where the focus starts
      {Key::Tab, "StorySongs"},
      {Key::Tab, "FlashCards"},
      {Key::Tab, "Games"},
      {Key::Tab, "SettingsButton"},
      {Key::Tab, "ActionSongs"},  // round again
      {Key::BackTab, "SettingsButton"},
      {Key::Down, "StorySongs"},
      {Key::Left, "ActionSongs"},
      {Key::Down, "FlashCards"},
      {Key::Right, "Games"},
      {Key::Up, "StorySongs"},
      {Key::Right, "SettingsButton"},  // nothing further right: on in reading order
  };
  for (const auto& s : steps) {
    Hit(s.key);
    EXPECT_EQ(Focused(), s.focus);
  }
  EXPECT_TRUE(focus().RingShown());
}

// The ring is for keyboard users: a finger or the mouse puts it away until the next key, and it is
// never drawn round a control that has faded out.
TEST_F(HomeKeys, TheRingShowsOnlyWhileTheKeyboardIsUsedAndNeverRoundSomethingGone) {
  SceneObject* games = app.Find("Canvas/Buttons/Games");
  const Rect r = games->Rect()->ScreenRect();
  // A pixel of the ring's dark outer frame, left of the button, halfway up (window pixels, y down).
  const float s = 540.f / 1080;
  const int x = static_cast<int>(r.x - 14 * s), y = 540 - static_cast<int>(r.y + r.h / 2);
  const uint32_t without = app.backend->PixelAt(x, y);
  for (int i = 0; i < 4; ++i) Hit(Key::Tab);
  ASSERT_EQ(Focused(), "Games");
  ASSERT_TRUE(focus().RingShown());
  EXPECT_NE(app.backend->PixelAt(x, y), without) << "the ring is drawn";

  app.Press(app.Find("Canvas/Buttons/SettingsButton"), 3);
  app.Frames(1);
  app.Release(app.Find("Canvas/Buttons/SettingsButton"), 3);
  app.Frames(1);
  EXPECT_FALSE(focus().RingShown()) << "a tap puts the ring away";
  app.Find("Canvas/Settings")->SetActive(false);
  app.Frames(1);
  Hit(Key::Tab);
  EXPECT_TRUE(focus().RingShown()) << "the next key brings it back";
  EXPECT_EQ(Focused(), "Games") << "where it was";

  games->Get<Graphic>()->color.a = 0;
  app.Frames(1);
  EXPECT_EQ(app.backend->PixelAt(x, y), without) << "no empty ring where the control faded out";
}

// Escape then Return, as a child mashing keys does it, stays in the app.
TEST_F(HomeKeys, EscapeThenReturnStays) {
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Frames(1);
  ASSERT_TRUE(app.Find("Canvas/ExitPrompt")->ActiveInHierarchy());
  Hit(Key::Return);
  EXPECT_FALSE(app.rt->QuitRequested());
  EXPECT_FALSE(app.Find("Canvas/ExitPrompt")->ActiveInHierarchy());
}

TEST(HubKeys, TheFocusStartsOnTheFirstUnitNotTheHomeButton) {
  AppRuntime app;
  ASSERT_TRUE(app.Load("Games"));
  app.Frames(2);
  KeyboardFocus& f = app.rt->Focus();
  // The down edge alone moves the focus, so no release is needed before the check.
  f.PushKey(Key::Tab, true);
  app.Frames(1);
  ASSERT_NE(f.Focused(), nullptr);
  EXPECT_EQ(f.Focused()->Name(), "Unit1");
}

// What a press leaves behind: the debug lines, the scene it led to.
struct Outcome {
  std::vector<std::string> lines;
  std::string scene;
};

TEST_F(HomeKeys, EnterAndSpacePressExactlyAsATapDoes) {
  auto byTap = [](const char* button) {
    AppRuntime app;
    app.Load("GameScene");
    app.Frames(2);
    // The capture starts after the scene has loaded, so it holds only what the press causes.
    LogCapture log;
    SceneObject* b = app.Find(std::string("Canvas/Buttons/") + button);
    app.Press(b);
    app.Frames(1);
    app.Release(b);
    app.Frames(60);
    return Outcome{log.Lines(), app.Scene()};
  };
  auto byKey = [](const char* button, Key press) {
    AppRuntime app;
    app.Load("GameScene");
    app.Frames(2);
    KeyboardFocus& f = app.rt->Focus();
    // Tabs until the wanted button has the focus. The menu has five stops, so eight tries are
    // enough from no focus: FlashCards takes three and Games four.
    for (int i = 0; i < 8 && (!f.Focused() || f.Focused()->Name() != button); ++i) {
      f.PushKey(Key::Tab, true);
      app.Frames(1);
    }
    // Starting the capture only now keeps lines from the Tab presses out of the comparison with
    // the tap.
    LogCapture log;
    f.PushKey(press, true);
    app.Frames(1);
    f.PushKey(press, false);
    app.Frames(61);
    return Outcome{log.Lines(), app.Scene()};
  };
  for (const char* button : {"Games", "FlashCards"}) {
    SCOPED_TRACE(button);
    const Outcome tap = byTap(button);
    // Without this, a tap and a key that both did nothing would agree and the test would pass.
    ASSERT_EQ(tap.scene, button);
    for (Key k : {Key::Return, Key::Space}) {
      const Outcome key = byKey(button, k);
      EXPECT_EQ(key.scene, tap.scene);
      EXPECT_EQ(key.lines, tap.lines);
    }
  }
}

TEST_F(HomeKeys, APressShorterThanAFrameStillLastsOne) {
  Hit(Key::Tab);
  Hit(Key::BackTab);
  ASSERT_EQ(Focused(), "SettingsButton");
  // Both edges arrive before one frame. The press takes that frame and the release the next, so
  // the panel opens only after the second.
  focus().PushKey(Key::Return, true);
  focus().PushKey(Key::Return, false);
  app.Frames(1);
  EXPECT_FALSE(app.Find("Canvas/Settings")->ActiveSelf()) << "released before the next frame";
  app.Frames(1);
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveSelf());
}

TEST_F(HomeKeys, PanelAndPromptHoldTheFocusAndGiveItBack) {
  Hit(Key::Tab);
  Hit(Key::BackTab);
  ASSERT_EQ(Focused(), "SettingsButton");
  Hit(Key::Return);
  ASSERT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());
  std::set<std::string> inPanel;
  for (int i = 0; i < 12; ++i) {
    inPanel.insert(Focused());
    Hit(Key::Tab);
  }
  EXPECT_EQ(inPanel, (std::set<std::string>{"SettingsCloseButton", "BGMusicToggle", "SubTitleToggle", "AboutButton",
                                            "SettingsHomeButton"}));
  while (Focused() != "SettingsCloseButton") Hit(Key::Tab);
  Hit(Key::Space);
  EXPECT_FALSE(app.Find("Canvas/Settings")->ActiveInHierarchy());
  EXPECT_EQ(Focused(), "SettingsButton");

  // The exit prompt hides the buttons; closing it gives the focus back to the one that had it.
  Hit(Key::Down);
  ASSERT_EQ(Focused(), "StorySongs");
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Frames(1);
  ASSERT_TRUE(app.Find("Canvas/ExitPrompt")->ActiveInHierarchy());
  EXPECT_EQ(Focused(), "ExitCancelButton") << "the prompt's focus starts on staying";
  std::set<std::string> inPrompt;
  for (int i = 0; i < 4; ++i) {
    Hit(Key::Tab);
    inPrompt.insert(Focused());
  }
  EXPECT_EQ(inPrompt, (std::set<std::string>{"ExitConfirmButton", "ExitCancelButton"}));
  while (Focused() != "ExitCancelButton") Hit(Key::Tab);
  Hit(Key::Return);
  EXPECT_FALSE(app.Find("Canvas/ExitPrompt")->ActiveInHierarchy());
  EXPECT_FALSE(app.rt->QuitRequested());
  EXPECT_EQ(Focused(), "StorySongs");
}

}  // namespace
}  // namespace tovik
