#include "platform/playback/audio_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/audio_test_util.h"
#include "platform/audio/audio_system.h"
#include "platform/log/log.h"
#include "platform/scene/world.h"
#include "support/media_files.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

constexpr int kStep = audio::kFramesPerStep;

// A content tree with a 0.25 s tone (12000 frames, 15 steps) and a scene of three sources.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto root = content.Path();
    std::filesystem::create_directories(root / "Sounds");
    std::filesystem::create_directories(root / "scenes");
    ASSERT_TRUE(test::WriteTone(root / "Sounds/tone.wav", 12000, 0.5f));
    std::ofstream(root / "scenes/Sounds.json") << R"({ "objects": [
      { "name": "Prompt", "components": [ { "type": "AudioSource", "clip": "Sounds/tone" } ] },
      { "name": "Music", "components": [ { "type": "AudioSource", "clip": "Sounds/tone", "loop": true, "playOnAwake": true, "volume": 0.5 } ] },
      { "name": "Idle", "components": [ { "type": "AudioSource", "clip": "Sounds/tone", "playOnAwake": true, "enabled": false } ] }
    ] })";
  }

  struct Run {
    explicit Run(const std::filesystem::path& content, const std::filesystem::path& dump = {}) : backend(64, 36) {
      RuntimeOptions o;
      o.contentRoot = content;
      o.prefsFile = prefs.Path() / "prefs.db";
      o.audioDump = dump;
      rt = std::make_unique<Runtime>(backend, o);
      // The scene is loaded at once, so Source can find its objects before the first frame runs.
      EXPECT_TRUE(rt->LoadSceneNow("Sounds"));
    }
    AudioSource* Source(const char* name) { return rt->GetWorld().FindByName(name)->Get<AudioSource>(); }
    void Frames(int n) {
      for (int i = 0; i < n; ++i) rt->RunFrame();
    }
    // The runtime is declared last and so destroyed first, while the backend and the preferences
    // folder it was given still exist.
    testing::TempDir prefs;
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
  };

  test::TempDir content;
};

TEST_F(AudioSourceTest, IsPlayingFollowsTheClipOverFixedSteps) {
  Run run(content.Path());
  AudioSource* prompt = run.Source("Prompt");
  ASSERT_TRUE(prompt->clip);
  EXPECT_EQ(prompt->clip->Frames(), 12000);
  EXPECT_FALSE(prompt->IsPlaying());
  prompt->Play();
  for (int frame = 1; frame <= 15; ++frame) {
    EXPECT_TRUE(prompt->IsPlaying()) << "before frame " << frame;
    run.Frames(1);
  }
  EXPECT_FALSE(prompt->IsPlaying());

  // Played again mid-way, it starts over: 15 more steps.
  prompt->Play();
  run.Frames(5);
  prompt->Play();
  // With the 5 steps before it this makes 19, more than the tone's 15, so it can only be playing
  // if the second Play began again from the top.
  run.Frames(14);
  EXPECT_TRUE(prompt->IsPlaying());
  run.Frames(1);
  EXPECT_FALSE(prompt->IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeLoopDisableAndDelay) {
  Run run(content.Path());
  AudioSource* music = run.Source("Music");
  AudioSource* idle = run.Source("Idle");
  EXPECT_TRUE(music->IsPlaying());  // started with the scene
  EXPECT_FALSE(idle->IsPlaying());  // authored switched off
  // 60 steps are 48000 frames, four full passes of the tone.
  run.Frames(60);
  EXPECT_TRUE(music->IsPlaying());  // looping
  music->SetEnabled(false);
  EXPECT_FALSE(music->IsPlaying());
  idle->SetEnabled(true);
  EXPECT_TRUE(idle->IsPlaying());

  AudioSource* prompt = run.Source("Prompt");
  prompt->PlayDelayed(0.5f);
  // Half a second is 30 steps and the tone 15 more: playing after step 44, over after step 45. The
  // wait counts as playing too.
  run.Frames(30 + 14);
  EXPECT_TRUE(prompt->IsPlaying());
  run.Frames(1);
  EXPECT_FALSE(prompt->IsPlaying());
  // A destroyed source falls silent.
  music->SetEnabled(true);
  EXPECT_TRUE(music->IsPlaying());
  run.rt->GetWorld().Destroy(music->Object());
  run.Frames(1);
  // Prompt has ended, and Idle ran out during the 45 steps above, so a count of zero shows that
  // Music is silent. The frame mixed before it leaves room for a stopped voice to fade.
  EXPECT_EQ(run.rt->GetAudio().GetMixer().ActiveVoices(), 0);
}

// The run's dump: every frame's 800 samples, the prompt where and as loud as it played.
TEST_F(AudioSourceTest, AudioDumpHoldsTheRunWithTheClipsLengthAndLevel) {
  test::TempDir out;
  {
    Run run(content.Path(), out / "run.wav");
    // Stopped before any frame is mixed, Music must leave no sample in the dump, or `first` would
    // be found too early.
    run.Source("Music")->Stop();
    run.Source("Prompt")->PlayDelayed(0.1f);
    run.Frames(60);
  }
  std::ifstream in(out / "run.wav", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A 44-byte header, then 60 steps of 800 frames at 4 bytes each, two 16-bit channels: 192044
  // bytes.
  ASSERT_EQ(bytes.size(), 44u + 60u * kStep * 4);
  std::vector<std::int16_t> pcm((bytes.size() - 44) / 2);
  std::memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
  int loud = 0, first = -1;
  for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
    if (pcm[2 * i] == 0) continue;
    if (first < 0) first = int(i);
    ++loud;
    // Half of full scale, 0.5 * 32768, give or take the rounding to 16 bits.
    ASSERT_NEAR(pcm[2 * i], 16384, 2) << i;
  }
  // 0.1 s at 48000 frames a second is 4800 frames, or 6 steps.
  EXPECT_EQ(first, 6 * kStep);
  EXPECT_EQ(loud, 12000);
}

}  // namespace
}  // namespace tovik
