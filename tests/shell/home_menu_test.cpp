#include <gtest/gtest.h>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "shell/fade_transition.h"
#include "shell/game_scene.h"
#include "support/app_runtime.h"

namespace tovik {

// Counts the presses its object receives.
class SectionPressProbe : public Component {
 public:
  static void Describe(TypeBuilder<SectionPressProbe>&) {}
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  int downs = 0;
};
TOVIK_COMPONENT(SectionPressProbe);

namespace {

using testing::AppRuntime;
using testing::Logged;

struct Home : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(2);
  }
  SceneObject* Button(const char* name) { return app.Find(std::string("Canvas/Buttons/") + name); }
  // Looks at the whole parent chain, so a panel under a hidden parent counts as not shown. The
  // path must exist, as the result of Find is used unchecked.
  bool Shown(const char* path) { return app.Find(path)->ActiveInHierarchy(); }
  AppRuntime app;
  LogCapture log;
};

TEST_F(Home, EachSectionButtonGrowsWhilePressedAndOpensItsSceneWithAFade) {
  for (const char* section : {"ActionSongs", "StorySongs", "FlashCards", "Games"}) {
    SCOPED_TRACE(section);
    if (app.Scene() != "GameScene") {
      ASSERT_TRUE(app.Load("GameScene"));
      app.Frames(2);
    }
    SceneObject* button = Button(section);
    app.Press(button);
    app.Frames(20);
    EXPECT_NEAR(button->LocalScale().x, 1.1f, 1e-4);
    EXPECT_EQ(button->LocalScale().z, 1.f);
    app.Release(button);
    log.Clear();
    ASSERT_TRUE(app.RunUntil([&] { return app.Scene() == section; }, 60));
    EXPECT_TRUE(Logged(log, std::string("Pointer Up: ") + section));
    EXPECT_TRUE(Logged(log, "Pointer down and Up objects are same"));

    // The overlay follows the load: it covers the new scene, fades out and goes; the scene stays
    // the one that was loaded.
    Ref<FadeTransition> fade(app.rt->GetWorld().FindFirst<FadeTransition>());
    ASSERT_TRUE(fade);
    Ref<SceneObject> screen(app.Find("Canvas"));
    ASSERT_TRUE(screen);
    // The screen that has just appeared is never darkened: the overlay only gets lighter.
    float alpha = fade->Alpha();
    ASSERT_TRUE(app.RunUntil([&] {
      if (!fade) return true;
      EXPECT_LE(fade->Alpha(), alpha);
      alpha = fade->Alpha();
      return false;
    },
                             120));
    EXPECT_TRUE(screen) << "the section was loaded a second time";
    EXPECT_EQ(app.Scene(), section);
    EXPECT_FALSE(Logged(log, "Fade transition loads"));
  }
}

// Many young children press twice in quick succession: the second tap never presses the section
// that the first opened. The fade is seen: the home screen darkens, then the section comes up.
TEST_F(Home, ADoubleTapOpensTheSectionOnceAndPressesNothingInIt) {
  for (const char* section : {"ActionSongs", "StorySongs", "FlashCards", "Games"})
    for (int gapFrames : {6, 12, 18}) {
      SCOPED_TRACE(std::string(section) + " " + std::to_string(gapFrames));
      ASSERT_TRUE(app.Load("GameScene"));
      app.Frames(30);  // the last tap of the row before is long past
      SceneObject* button = Button(section);
      const Vec2 at = app.WindowPoint(button);
      auto tap = [&] {
        app.rt->GetInput().PushPointer(0, PointerPhase::Down, at);
        app.Frames(2);
        app.rt->GetInput().PushPointer(0, PointerPhase::Up, at);
        app.Frames(1);
      };
      tap();
      std::vector<SectionPressProbe*> probes;
      int frames = 0, covered = 0;
      float darkest = 0;
      Ref<SceneObject> screen;
      bool tappedAgain = false;
      ASSERT_TRUE(app.RunUntil([&] {
        if (app.Scene() == section && !screen) {
          screen = app.Find("Canvas");
          app.rt->GetWorld().ForEach([&](SceneObject& o) {
            const SceneObject* root = &o;
            while (root->Parent()) root = root->Parent();
            if (!root->SurvivesSceneChanges()) probes.push_back(o.Add<SectionPressProbe>());
          });
        }
        if (++frames == gapFrames) tappedAgain = true, tap();
        const FadeTransition* fade = app.rt->GetWorld().FindFirst<FadeTransition>();
        if (fade) ++covered, darkest = std::max(darkest, fade->Alpha());
        return screen && !fade && tappedAgain;
      },
                               180));
      EXPECT_TRUE(screen) << "loaded once";
      EXPECT_EQ(app.Scene(), section);
      int downs = 0;
      for (SectionPressProbe* p : probes) downs += p->downs;
      EXPECT_EQ(downs, 0);
      EXPECT_FLOAT_EQ(darkest, 1);
      EXPECT_GE(covered, 30) << "about 0.3 s each way";
      // Once the fade has cleared, a tap is taken.
      app.Frames(30);
      app.rt->GetInput().PushPointer(0, PointerPhase::Down, at);
      app.Frames(1);
      app.rt->GetInput().PushPointer(0, PointerPhase::Up, at);
      app.Frames(1);
      for (SectionPressProbe* p : probes) downs += p->downs;
      EXPECT_GE(downs, 1);
    }
}

// A release opens a section only if the selected object is still the one that was pressed. Finger
// 2 selects SettingsButton, so lifting finger 1 from Games is logged as an up on SettingsButton
// and does not match.
TEST_F(Home, AReleaseThatFindsAnotherSelectedObjectOpensNothing) {
  SceneObject* games = Button("Games");
  SceneObject* settingsButton = Button("SettingsButton");
  app.Press(games, 1);
  app.Frames(3);
  app.Press(settingsButton, 2);  // a second finger moves the selection
  app.Frames(1);
  app.Release(games, 1);
  // Gives a wrongly started fade and load time to show themselves before the scene is checked.
  app.Frames(60);
  EXPECT_EQ(app.Scene(), "GameScene");
  EXPECT_TRUE(Logged(log, "Pointer Up: SettingsButton"));
  EXPECT_TRUE(Logged(log, "Pointer down and Up objects are not the same"));
  EXPECT_FLOAT_EQ(games->LocalScale().x, 1.f);
  EXPECT_FALSE(app.rt->GetWorld().FindFirst<FadeTransition>());
}

TEST_F(Home, BackKeyShowsTheExitPromptOnlyWithoutTheSettingsPanel) {
  app.Tap(Button("SettingsButton"));
  ASSERT_TRUE(Shown("Canvas/Settings"));
  app.rt->GetInput().PushBack(true);
  app.Frames(5);
  EXPECT_FALSE(Shown("Canvas/ExitPrompt"));
  EXPECT_TRUE(Shown("Canvas/Buttons"));
  // The key has to come up here, or the next PushBack(true) would not be a new press.
  app.rt->GetInput().PushBack(false);
  app.Tap(app.Find("Canvas/Settings/Panel/SettingsCloseButton"));
  ASSERT_FALSE(Shown("Canvas/Settings"));

  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  EXPECT_TRUE(Shown("Canvas/ExitPrompt"));
  EXPECT_FALSE(Shown("Canvas/Buttons"));
  app.Frames(30);  // held: it stays
  app.rt->GetInput().PushBack(false);
  app.Frames(2);
  EXPECT_TRUE(Shown("Canvas/ExitPrompt"));

  // Cancel has to bring the buttons back without asking to quit. The prompt is then opened a
  // second time to check the confirm button.
  app.Tap(app.Find("Canvas/ExitPrompt/Panel/ExitCancelButton"));
  EXPECT_FALSE(Shown("Canvas/ExitPrompt"));
  EXPECT_TRUE(Shown("Canvas/Buttons"));
  EXPECT_FALSE(app.rt->QuitRequested());

  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Tap(app.Find("Canvas/ExitPrompt/Panel/ExitConfirmButton"));
  EXPECT_TRUE(app.rt->QuitRequested());
}

// However short the press, the frame that handles it sees the key pressed and held.
TEST_F(Home, ABackPressOfAnyLengthShowsTheExitPrompt) {
  for (int heldFrames : {0, 1, 30}) {
    SCOPED_TRACE(heldFrames);
    // The prompt from the previous pass would still be open, so it is closed first and each press
    // has to open it anew.
    app.rt->GetWorld().FindFirst<GameScene>()->CloseExitPopup();
    ASSERT_FALSE(Shown("Canvas/ExitPrompt"));
    app.rt->GetInput().PushBack(true);
    // With 0 held frames the key goes down and up before any frame runs, so the press must be
    // remembered until the next one.
    if (heldFrames == 0) app.rt->GetInput().PushBack(false);
    app.Frames(1);
    EXPECT_TRUE(Shown("Canvas/ExitPrompt"));
    app.Frames(heldFrames);
    app.rt->GetInput().PushBack(false);
    app.Frames(1);
    // Letting go of the key must not close the prompt again.
    EXPECT_TRUE(Shown("Canvas/ExitPrompt"));
  }
}

TEST_F(Home, SectionsLeadHomeByButtonAndBackKey) {
  ASSERT_TRUE(app.Load("FlashCards"));
  app.Frames(1);
  app.Tap(app.Find("Canvas/SettingsButton"));
  ASSERT_TRUE(Shown("Canvas/Settings"));
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  // A frame with the key up separates the two presses, so the second counts as a new one and leads
  // home.
  app.Frames(1);
  EXPECT_FALSE(Shown("Canvas/Settings"));  // the first press only closes the panel
  EXPECT_EQ(app.Scene(), "FlashCards");
  app.rt->GetInput().PushBack(true);
  app.Frames(1);
  app.rt->GetInput().PushBack(false);
  app.Frames(1);
  EXPECT_EQ(app.Scene(), "GameScene");

  ASSERT_TRUE(app.Load("StorySongs"));
  app.Frames(1);
  app.Tap(app.Find("Canvas/HomeButton"));
  EXPECT_EQ(app.Scene(), "GameScene");
}

}  // namespace
}  // namespace tovik
