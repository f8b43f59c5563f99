#include <gtest/gtest.h>

#include "platform/scene/world.h"
#include "shell/fade_transition.h"
#include "shell/game_scene.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;

struct Home : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(2);
  }
  SceneObject* Button(const char* name) { return app.Find(std::string("Canvas/Buttons/") + name); }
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

TEST_F(Home, AReleaseThatFindsAnotherSelectedObjectOpensNothing) {
  SceneObject* games = Button("Games");
  SceneObject* settingsButton = Button("SettingsButton");
  app.Press(games, 1);
  app.Frames(3);
  app.Press(settingsButton, 2);  // a second finger moves the selection
  app.Frames(1);
  app.Release(games, 1);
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
    app.rt->GetWorld().FindFirst<GameScene>()->CloseExitPopup();
    ASSERT_FALSE(Shown("Canvas/ExitPrompt"));
    app.rt->GetInput().PushBack(true);
    if (heldFrames == 0) app.rt->GetInput().PushBack(false);
    app.Frames(1);
    EXPECT_TRUE(Shown("Canvas/ExitPrompt"));
    app.Frames(heldFrames);
    app.rt->GetInput().PushBack(false);
    app.Frames(1);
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
