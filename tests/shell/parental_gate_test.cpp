#include "shell/parental_gate.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/input/keyboard_focus.h"
#include "platform/log/log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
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
    Open();
  }
  void Open() {
    app.Tap(At("Panel/AboutButton"));
    ASSERT_TRUE(Shown());
  }
  SceneObject* At(const std::string& path) { return app.Find("Canvas/Settings/" + path); }
  SceneObject* Key(int n) { return At("AboutGate/Panel/Key" + std::to_string(n)); }
  bool Shown() { return At("AboutGate")->ActiveInHierarchy(); }
  const std::string& Opened() { return app.rt->GetDevice().LastOpenedURL(); }
  ParentalGate* gate() { return At("AboutGate")->Get<ParentalGate>(); }
  std::vector<int> Asked() {
    std::vector<int> out;
    std::istringstream in(gate()->Asked());
    for (int n; in >> n;) out.push_back(n);
    return out;
  }
  std::string Question() { return At("AboutGate/Panel/Question")->Get<Text>()->text; }
  AppRuntime app;
};

TEST_F(Gate, TheWrittenNumbersTappedInOrderOpenTheAboutPage) {
  EXPECT_EQ(Opened(), "") << "the about button alone opens nothing";
  const std::vector<int> asked = Asked();
  ASSERT_EQ(asked.size(), ParentalGate::kNumbers);
  const char* words[] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  EXPECT_EQ(Question(), std::string("Tap ") + words[asked[0]] + ", " + words[asked[1]] + ", then " + words[asked[2]] + ".");
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(Opened(), "");
    int lit = 0;
    for (const auto& d : gate()->Dots) lit += d.Get()->Get<Image>()->sprite == gate()->DotOn;
    EXPECT_EQ(lit, static_cast<int>(i)) << "a dot for each number entered";
    app.Tap(Key(asked[i]));
  }
  EXPECT_EQ(Opened(), kAbout);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy()) << "the settings panel stays";
  EXPECT_FALSE(At("AboutMessage")->ActiveInHierarchy());
}

TEST_F(Gate, AWrongKeyAsksAgainAndThreeInARowCloseTheGate) {
  for (int wrong = 1; wrong <= 3; ++wrong) {
    SCOPED_TRACE(wrong);
    const std::vector<int> asked = Asked();
    app.Tap(Key(asked[0]));
    EXPECT_EQ(gate()->Entered(), 1);
    app.Tap(Key(asked[0]));  // never the next one: each number differs from the one before
    EXPECT_EQ(gate()->Entered(), 0) << "the numbers start over";
    EXPECT_EQ(Shown(), wrong < 3);
  }
  EXPECT_EQ(Opened(), "");
  Open();
  const std::vector<int> asked = Asked();
  for (int n : asked) app.Tap(Key(n));
  EXPECT_EQ(Opened(), kAbout) << "a fresh gate has forgotten the wrong keys";
}

// Asked anew each time the gate opens: every key comes up in every place, never twice in a row.
TEST_F(Gate, EveryKeyIsAskedInEveryPlace) {
  std::set<int> seen[ParentalGate::kNumbers];
  for (int i = 0; i < 300; ++i) {
    gate()->Object()->SetActive(false);
    gate()->Object()->SetActive(true);
    const std::vector<int> asked = Asked();
    ASSERT_EQ(asked.size(), ParentalGate::kNumbers);
    for (size_t k = 0; k < asked.size(); ++k) {
      seen[k].insert(asked[k]);
      if (k > 0) {
        EXPECT_NE(asked[k], asked[k - 1]);
      }
    }
  }
  for (const std::set<int>& keys : seen) EXPECT_EQ(keys, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// What a child who cannot read does: hold keys down, sweep along them, tap at random, and open
// the gate again each time it closes.
TEST_F(Gate, HoldsSweepsAndRandomTapsDoNotPass) {
  app.Press(Key(Asked()[0]));
  app.Frames(240);
  app.Release(Key(Asked()[0]));
  app.Frames(1);
  EXPECT_LE(gate()->Entered(), 1) << "a held key counts once";
  for (int key = 1; key <= 9; ++key) {
    if (!Shown()) Open();
    app.Tap(Key(key));
  }
  EXPECT_EQ(Opened(), "") << "a sweep along the keys";
  // Random keys pass about once in 819 taps (9 + 81 + 729 to get three right in a row): a
  // gate that asked fewer numbers, or forgot the wrong ones, would pass far more often.
  std::mt19937 random(7);
  int passes = 0;
  constexpr int kTaps = 20000;
  for (int tap = 0; tap < kTaps; ++tap) {
    if (!Shown()) gate()->Object()->SetActive(true);
    const int key = static_cast<int>(random() % 9) + 1;
    const bool last = gate()->Entered() + 1 == static_cast<int>(ParentalGate::kNumbers);
    const bool right = key == Asked()[static_cast<size_t>(gate()->Entered())];
    gate()->Choose(key);
    passes += last && right;
  }
  EXPECT_GT(passes, 0);
  EXPECT_LT(passes, 2 * kTaps / 819) << passes << " passes in " << kTaps << " random taps";
}

TEST_F(Gate, CancelCloseBackAndClosingThePanelCloseItWithoutOpening) {
  for (const char* button : {"AboutGate/Panel/GateCancelButton", "AboutGate/Panel/GateCloseButton"}) {
    SCOPED_TRACE(button);
    app.Tap(At(button));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());
    Open();
  }
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Frames(1);
  EXPECT_FALSE(Shown());

  // Left open when the panel is closed, it is not there the next time the panel opens.
  Open();
  app.Find("Canvas/Settings")->SetActive(false);
  app.Frames(1);
  app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
  EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Opened(), "");
}

// The gate covers the settings panel's own close button: no two crosses side by side.
TEST_F(Gate, ItsCloseButtonsAreTheOnlyOnesShown) {
  const Rect gatePanel = At("AboutGate/Panel")->Rect()->ScreenRect();
  const Rect panelClose = At("Panel/SettingsCloseButton")->Rect()->ScreenRect();
  EXPECT_GE(panelClose.x, gatePanel.x);
  EXPECT_LE(panelClose.x + panelClose.w, gatePanel.x + gatePanel.w);
  EXPECT_GE(panelClose.y, gatePanel.y);
  EXPECT_LE(panelClose.y + panelClose.h, gatePanel.y + gatePanel.h);
}

TEST_F(Gate, TheKeysCanBeEnteredFromTheKeyboard) {
  KeyboardFocus& focus = app.rt->Focus();
  for (int n : Asked()) {
    for (int i = 0; i < 20 && (!focus.Focused() || focus.Focused() != Key(n)); ++i) {
      focus.PushKey(Key::Tab, true);
      app.Frames(1);
      focus.PushKey(Key::Tab, false);
      app.Frames(1);
    }
    ASSERT_EQ(focus.Focused(), Key(n)) << "the gate holds the focus";
    focus.PushKey(Key::Return, true);
    app.Frames(1);
    focus.PushKey(Key::Return, false);
    app.Frames(2);
  }
  EXPECT_EQ(Opened(), kAbout);
}

// The grown-up who passed the gate is told when no browser shows the page, with its address.
TEST_F(Gate, APageThatCannotBeOpenedIsSaidWithItsAddress) {
  using Browser = HeadlessBackend::Browser;
  for (Browser browser : {Browser::Missing, Browser::GivesUp}) {
    SCOPED_TRACE(static_cast<int>(browser));
    app.backend->browser = browser;
    if (!Shown()) Open();
    for (int n : Asked()) app.Tap(Key(n));
    app.Frames(2);
    SceneObject* message = At("AboutMessage");
    ASSERT_TRUE(message->ActiveInHierarchy());
    EXPECT_EQ(At("AboutMessage/Panel/Title")->Get<Text>()->text, "The page could not be opened.");
    EXPECT_EQ(At("AboutMessage/Panel/Address")->Get<Text>()->text, kAbout);
    app.Tap(At("AboutMessage/Panel/MessageOkButton"));
    EXPECT_FALSE(message->ActiveInHierarchy());
    EXPECT_TRUE(app.Find("Canvas/Settings")->ActiveInHierarchy());
  }
  app.backend->browser = Browser::Opens;
  Open();
  for (int n : Asked()) app.Tap(Key(n));
  app.Frames(2);
  EXPECT_FALSE(At("AboutMessage")->ActiveInHierarchy()) << "an opened page needs no word";
}

}  // namespace
}  // namespace tovik
