#include "progress/hub_guide.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/playback/audio_source.h"
#include "progress/data_manager.h"
#include "support/app_runtime.h"
#include "support/app_script.h"

namespace tovik {
namespace {

using testing::AppRuntime;

struct HubVoice {
  explicit HubVoice(const std::string& content) : app(content, 960, 540) {
    HubGuide::seenOpen = 0;
    EXPECT_TRUE(app.Load("GameScene"));
    app.Frames(1);
  }
  void EnterHub() {
    EXPECT_TRUE(app.Load("Games"));
    app.Frames(2);
  }
  std::string Said() {
    const HubGuide* g = app.rt->GetWorld().FindFirst<HubGuide>();
    const AudioSource* voice = g ? g->Object()->Get<AudioSource>() : nullptr;
    return voice && voice->clip && voice->IsPlaying() ? voice->clip->Name() : "nothing";
  }
  float Scale(const char* unit) { return app.Find(std::string("Canvas/BG/Units/") + unit)->LocalScale().x; }
  AppRuntime app;
};

// A child who cannot read hears what the list is for, why a unit is shut and where to go, that a
// new unit has opened, and which character to tap next.
TEST(HubGuideTest, TheHubTellsAndShowsWhereToGo) {
  const auto content = testing::BuiltContent();
  if (!content || !std::filesystem::exists(*content / "Voice/Opened/2.ogg")) GTEST_SKIP() << "needs the built content";
  HubVoice h(content->string());
  h.EnterHub();
  EXPECT_EQ(h.Said(), "Voice/Screens/Units");

  h.app.Tap(h.app.Find("Canvas/BG/Units/Unit2"));
  EXPECT_EQ(h.Said(), "Voice/Finish/1");
  h.app.Frames(12);
  EXPECT_GT(h.Scale("Unit1"), 1.05f) << "the open unit bounces";
  EXPECT_LT(h.Scale("Unit2"), 0.97f) << "the shut one gives a little";
  // Tapped again and again mid-bounce, both come back to their own size.
  for (int tap = 0; tap < 4; ++tap) {
    h.app.Frames(5);
    h.app.Tap(h.app.Find("Canvas/BG/Units/Unit2"));
  }
  h.app.Frames(120);
  EXPECT_FLOAT_EQ(h.Scale("Unit1"), 1);
  EXPECT_FLOAT_EQ(h.Scale("Unit2"), 1);

  for (const char* code : {"U1Z1", "U1F2", "U1L3", "U1E4"}) DataManager::DM->SetGameData(code);
  h.EnterHub();
  EXPECT_EQ(h.Said(), "Voice/Opened/2");
  EXPECT_TRUE(h.app.Find("HubGuide/Fanfare")->Get<AudioSource>()->IsPlaying());
  h.app.Frames(12);
  EXPECT_GT(h.Scale("Unit2"), 1.1f);
  h.EnterHub();
  EXPECT_EQ(h.Said(), "Voice/Screens/Units") << "celebrated once";

  h.app.Frames(60);
  h.app.Tap(h.app.Find("Canvas/BG/Units/Unit2"));
  h.app.Frames(60);
  EXPECT_EQ(h.Said(), "Voice/Next/Zebra");
}

}  // namespace
}  // namespace tovik
