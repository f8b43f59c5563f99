#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/device/device.h"
#include "platform/pictures/sprite.h"
#include "platform/store/preference_store.h"
#include "platform/ui/image.h"
#include "progress/data_manager.h"
#include "music/audio_manager.h"
#include "shell/parental_gate.h"
#include "shell/settings_script.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

// Opens the home menu directly: its own service copies become the instances.
void OpenHome(AppRuntime& app) {
  // A failed ASSERT in this helper returns from the helper alone; the calling test then goes on to
  // its next line.
  ASSERT_TRUE(app.Load("GameScene"));
  app.Frames(2);
  ASSERT_TRUE(AudioManager::AM);
}

TEST(MusicPreferencesTest, SwitchesAreOnlyOnForExactlyOnAcrossRestarts) {
  struct Case {
    std::optional<std::string> audio, subtitles;
    bool music, subs;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, true},
      {"Off", "On", false, true},
      {"On", "Off", true, false},
      {"on", "1", false, false},
      {"ON", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio.value_or("(none)") + " / " + c.subtitles.value_or("(none)"));
    AppRuntime app;
    if (c.audio) app.rt->Prefs().SetString("Audio", *c.audio);
    if (c.subtitles) app.rt->Prefs().SetString("SubTitles", *c.subtitles);
    app.Restart();
    OpenHome(app);
    AudioManager* am = AudioManager::AM.Get();
    EXPECT_EQ(am->BGMusicEnabled, c.music);
    EXPECT_EQ(am->SubtitleEnabled, c.subs);
    // The home screen starts the music only when it is switched on.
    EXPECT_EQ(am->IsMusicPlaying(), c.music);
    // Reading never writes: a fresh store stays empty of switches.
    EXPECT_EQ(app.rt->Prefs().HasKey("Audio"), c.audio.has_value());
  }
}

TEST(MusicPreferencesTest, SettingsSwitchesWriteThroughAndShowTheirState) {
  AppRuntime app;
  OpenHome(app);
  SceneObject* panel = app.Find("Canvas/Settings");
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->ActiveInHierarchy());
  app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
  ASSERT_TRUE(panel->ActiveInHierarchy());

  auto* settings = panel->Get<SettingsScript>();
  // Without both pictures the sprite comparisons below could pass by comparing null with null.
  ASSERT_TRUE(settings->On && settings->Off);
  Image* music = app.Find("Canvas/Settings/Panel/BGMusicToggle")->Get<Image>();
  Image* subs = app.Find("Canvas/Settings/Panel/SubTitleToggle")->Get<Image>();
  EXPECT_EQ(music->sprite, settings->On);
  EXPECT_EQ(subs->sprite, settings->On);

  AudioManager* am = AudioManager::AM.Get();
  app.Tap(music->Object());
  EXPECT_FALSE(am->IsMusicPlaying());
  EXPECT_FALSE(am->BGMusicEnabled);
  EXPECT_EQ(app.rt->Prefs().GetString("Audio", ""), "Off");
  // The flag and the stored text are checked right after the tap, the picture one frame later.
  app.Frames(1);
  EXPECT_EQ(music->sprite, settings->Off);

  app.Tap(subs->Object());
  EXPECT_EQ(app.rt->Prefs().GetString("SubTitles", ""), "Off");
  app.Frames(1);
  EXPECT_EQ(subs->sprite, settings->Off);

  app.Tap(music->Object());
  EXPECT_TRUE(am->IsMusicPlaying());
  EXPECT_EQ(app.rt->Prefs().GetString("Audio", ""), "On");

  // A change made elsewhere shows on the panel's first frame.
  app.Tap(app.Find("Canvas/Settings/Panel/SettingsCloseButton"));
  EXPECT_FALSE(panel->ActiveInHierarchy());
  am->EnableSubtitle();
  app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
  // No Frames call stands between the tap and this check, unlike after the switches above.
  EXPECT_EQ(subs->sprite, settings->On);

  // The choices survive a relaunch.
  app.Restart();
  OpenHome(app);
  // Looked up again through AM, because am was taken before the restart. Music is on after its
  // second tap, subtitles through EnableSubtitle.
  EXPECT_TRUE(AudioManager::AM->BGMusicEnabled);
  EXPECT_TRUE(AudioManager::AM->SubtitleEnabled);
}

TEST(MusicPreferencesTest, SettingsHomeClearsTheNavigationFlag) {
  AppRuntime app;
  ASSERT_TRUE(app.Load("Games"));
  app.Frames(1);
  // Placeholder sections carry no services of their own; give the run one, as the splash would.
  app.rt->GetWorld().CreateObject("DataManager")->Add<DataManager>();
  // The run's instance, whichever it is: a second copy destroys itself.
  Ref<DataManager> dm = DataManager::DM;
  ASSERT_TRUE(dm);
  dm->isSubGameBGLastShown = true;
  app.Tap(app.Find("Canvas/SettingsButton"));
  app.Tap(app.Find("Canvas/Settings/Panel/SettingsHomeButton"));
  EXPECT_EQ(app.Scene(), "GameScene");
  ASSERT_TRUE(dm) << "gone with the scene";
  EXPECT_FALSE(dm->isSubGameBGLastShown);
}

TEST(MusicPreferencesTest, AboutAddressComesFromAPlainHostOnly) {
  struct Case {
    const char* flag;
    std::filesystem::path content;
    const char* address;  // empty: refused
  };
  testing::TempDir badContent;
  std::ofstream(badContent.Path() / "app.json") << R"({"aboutHost": "evil.example/x?y=1"})";
  const Case cases[] = {
      {"", testing::ShellContent(), "https://tovik.app/tovik/about-tovik-0"},
      {"example.org", testing::ShellContent(), "https://example.org/tovik/about-tovik-0"},
      {"example.org/../x", testing::ShellContent(), ""},
      {"user@example.org", testing::ShellContent(), ""},
      {"", badContent.Path(), ""},
      {"", testing::FixtureContent(), ""},  // no app.json at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " in " + c.content.string());
    AppRuntime app(c.content, 960, 540, c.flag);
    std::string error;
    EXPECT_EQ(SettingsScript::AboutPageAddress(*app.rt, error), c.address);
    EXPECT_EQ(error.empty(), *c.address != 0) << error;
  }

  // Past the grown-ups' gate, the about button hands the address to the browser; the app stays
  // where it is.
  AppRuntime app;
  OpenHome(app);
  app.Tap(app.Find("Canvas/Buttons/SettingsButton"));
  app.Tap(app.Find("Canvas/Settings/Panel/AboutButton"));
  EXPECT_EQ(app.rt->GetDevice().LastOpenedURL(), "");
  auto* gate = app.Find("Canvas/Settings/AboutGate")->Get<ParentalGate>();
  for (char n : gate->Asked())
    if (n != ' ') gate->Choose(n - '0');
  app.Frames(1);
  EXPECT_EQ(app.rt->GetDevice().LastOpenedURL(), "https://tovik.app/tovik/about-tovik-0");
  EXPECT_EQ(app.Scene(), "GameScene");
}

}  // namespace
}  // namespace tovik
