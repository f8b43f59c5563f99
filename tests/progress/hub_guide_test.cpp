#include "progress/hub_guide.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/playback/audio_source.h"
#include "platform/time/tweens.h"
#include "progress/data_manager.h"
#include "progress/character_animation.h"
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

// A window resized while a character bounces (narrower, so the row shrinks, then back): the
// bounce goes on at the new size and ends where the row's fit puts its neighbours.
TEST(HubGuideTest, ABounceAcrossAResizeEndsAtTheNewSize) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content";
  HubVoice h(content->string());
  h.EnterHub();
  h.app.Tap(h.app.Find("Canvas/BG/Units/Unit1"));
  // Beneath the squash each character's own motion gives it all the time.
  const auto scale = [&](const char* c) { return h.app.Find(c)->Get<CharacterAnimation>()->RestScale().x; };
  for (const int width : {400, 960, 700}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(h.app.RunUntil([&] { return h.app.rt->GetTweens().CountOn(h.app.Find("Zebra")) > 0; }, 300))
        << "the next character bounces";
    h.app.Frames(10);
    h.app.backend->Resize(width, 540);
    h.app.Frames(120);
    EXPECT_NEAR(scale("Zebra"), scale("Flamingo"), 1e-5);
    EXPECT_NEAR(scale("Zebra"), scale("Lion"), 1e-5);
    // Shown again, the character screen bounces the next character once more.
    h.app.Tap(h.app.Find("Canvas/SubGameBG/BackButton"));
    h.app.Frames(60);
    h.app.Tap(h.app.Find("Canvas/BG/Units/Unit1"));
  }
}

}  // namespace
}  // namespace tovik
