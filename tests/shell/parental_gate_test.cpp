/*
 * Checks the gate that must be held before the about page opens. The fixture opens the gate over
 * the settings panel, and each test then holds, cancels or uses the keyboard. Two results matter
 * throughout: whether the gate is still shown, and which address the device was last asked to
 * open. Holds are measured in frames run by the test, not in real time.
 */
#include "shell/parental_gate.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/device/device.h"
#include "platform/input/keyboard_focus.h"
#include "platform/log/log.h"
#include "platform/ui/image.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

constexpr const char* kAbout = "https://tovik.app/tovik/about-tovik-0";

// The home menu's settings panel with the grown-ups' gate open over it.
struct Gate : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(2);
    app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
    app.Tap(At("Panel/AboutButton"));
    // A fatal failure in SetUp keeps the test body from running, so the tests can take an open
    // gate as given.
    ASSERT_TRUE(Shown());
  }
  SceneObject* At(const std::string& path) { return app.Find("Canvas/Settings/" + path); }
  bool Shown() { return At("AboutGate")->ActiveInHierarchy(); }
  const std::string& Opened() { return app.rt->GetDevice().LastOpenedURL(); }
  ParentalGate* gate() { return At("AboutGate")->Get<ParentalGate>(); }
  // Holds the hold button down for this many frames (60 a second), then lets go.
  void Hold(int frames) {
    SceneObject* hold = At("AboutGate/Panel/GateHoldButton");
    app.Press(hold);
    app.Frames(frames);
    app.Release(hold);
    app.Frames(1);
  }
  AppRuntime app;
};

TEST_F(Gate, OnlyAHoldOfThreeSecondsOpensTheAboutPage) {
  EXPECT_EQ(Opened(), "") << "the about button alone opens nothing";
  // Three seconds are 180 frames, so 179 is the longest hold that must fail. The holds share one
  // gate: if progress carried over, 1 + 60 + 179 frames would pass too early. The passing hold
  // comes last because it closes the gate.
  const struct {
    int frames;
    bool passes;
  } holds[] = {{1, false}, {60, false}, {179, false}, {180, true}};
  for (const auto& h : holds) {
    SCOPED_TRACE(h.frames);
    Hold(h.frames);
    EXPECT_EQ(Opened(), h.passes ? kAbout : "");
    EXPECT_EQ(Shown(), !h.passes);
    EXPECT_FLOAT_EQ(gate()->Progress(), 0) << "letting go empties the ring";
  }
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy()) << "the settings panel stays";
  EXPECT_EQ(app.Scene(), "GameScene");
}

TEST_F(Gate, TheRingFillsWhileHeld) {
  SceneObject* hold = At("AboutGate/Panel/GateHoldButton");
  app.Press(hold);
  app.Frames(90);
  // 90 of 180 frames give 0.5; one frame is about 0.0056, so the tolerance allows for one frame
  // more or less.
  EXPECT_NEAR(gate()->Progress(), 0.5f, 0.01f);
  int lit = 0;
  // The comparison adds 1 for a lit dot and 0 for an unlit one.
  for (const auto& d : gate()->Dots) lit += d.Get()->Get<Image>()->sprite == gate()->DotOn;
  EXPECT_EQ(lit, static_cast<int>(gate()->Dots.size()) / 2);
  app.Release(hold);
  app.Frames(1);
  for (const auto& d : gate()->Dots) EXPECT_EQ(d.Get()->Get<Image>()->sprite, gate()->DotOff);
}

TEST_F(Gate, CancelBackAndClosingThePanelCloseItWithoutOpening) {
  app.Tap(At("AboutGate/Panel/GateCancelButton"));
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());

  app.Tap(At("Panel/AboutButton"));
  ASSERT_TRUE(Shown());
  // The back key goes down and up with a frame after each, so the app can see both states.
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Frames(1);
  EXPECT_FALSE(Shown());

  // Left open when the panel is closed, it is not there the next time the panel opens.
  app.Tap(At("Panel/AboutButton"));
  ASSERT_TRUE(Shown());
  // Switched off directly, without the cancel or close button, so hiding the panel must be enough
  // to close the gate.
  app.Find("Canvas/Settings")->SetActive(false);
  app.Frames(1);
  app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Opened(), "");
}

TEST_F(Gate, HoldingEnterOnTheHoldButtonPassesItToo) {
  KeyboardFocus& focus = app.rt->Focus();
  focus.PushKey(Key::Tab, true);
  app.Frames(1);
  // The first Tab comes before the loop because the condition already reads the name of the
  // focused object. Up to four more presses follow, and the ASSERT below reports a button that was
  // not reached.
  for (int i = 0; i < 4 && focus.Focused()->Name() != "GateHoldButton"; ++i) {
    focus.PushKey(Key::Tab, true);
    app.Frames(1);
  }
  ASSERT_EQ(focus.Focused()->Name(), "GateHoldButton") << "the gate holds the focus";
  LogCapture log;
  focus.PushKey(Key::Return, true);
  // One frame more than the 180 that a pointer hold needs.
  app.Frames(181);
  focus.PushKey(Key::Return, false);
  app.Frames(2);
  EXPECT_EQ(Opened(), kAbout);
  EXPECT_TRUE(testing::Logged(log, std::string("Open address: ") + kAbout));
  EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace tovik
