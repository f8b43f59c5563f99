#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "audio/audio_test_util.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/mixer.h"
#include "platform/log/log.h"
#include "support/media_files.h"

namespace tovik {
namespace {

// 0.5 s of a 440 Hz tone at amplitude 1/8 (lavfi's sine), in each format the content uses.
class AudioClipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    const std::string mono = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5 ";
    // Both channels at the tone's full level, as a mono file should play.
    const std::string tone = mono + "-af 'pan=stereo|c0=c0|c1=c0' ";
    ready = test::FfmpegCached(mono, *dir / "mono.wav") && test::FfmpegCached(tone + "-ar 48000", *dir / "stereo.wav") &&
            test::FfmpegCached(tone + "-c:a libvorbis", *dir / "tone.ogg") &&
            test::FfmpegCached(mono + "-c:a libvorbis", *dir / "mono.ogg") &&
            test::FfmpegCached(tone + "-c:a pcm_f32le", *dir / "float.wav") &&
            test::FfmpegCached(tone + "-c:a aac", *dir / "tone.mp4") &&
            test::FfmpegCached("-f lavfi -i sine=frequency=330:sample_rate=48000:duration=6 -c:a libvorbis",
                               *dir / "music.ogg");
    std::ofstream(*dir / "text.wav") << "not a sound at all\n";
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "ffmpeg could not make the test sounds"; }

  static inline test::TempDir* dir = nullptr;
  static inline bool ready = false;
};

TEST_F(AudioClipTest, DecodesEveryContentFormatToStereoAtTheMixerRate) {
  const double kToneRms = 0.125 / std::sqrt(2.0);
  for (const char* name : {"mono.wav", "stereo.wav", "float.wav", "tone.ogg", "mono.ogg"}) {
    SCOPED_TRACE(name);
    auto clip = AudioClip::Load(*dir / name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Path(), *dir / name);
    // Lossy codecs may pad a frame's worth at the end.
    EXPECT_NEAR(clip->Frames(), 24000, 1100);
    EXPECT_NEAR(clip->Duration(), double(clip->Frames()) / audio::kSampleRate, 1e-12);
    std::vector<float> left, right;
    for (std::int64_t i = 2000; i < 22000; ++i) {
      left.push_back(clip->Sample(2 * i));
      right.push_back(clip->Sample(2 * i + 1));
    }
    EXPECT_NEAR(test::Rms(left.data(), left.size()), kToneRms, kToneRms * 0.08);
    EXPECT_NEAR(test::Rms(right.data(), right.size()), kToneRms, kToneRms * 0.08);
  }
}

TEST_F(AudioClipTest, UnreadableFilesGiveNullAndOneLineNamingThem) {
  for (const char* name : {"missing.ogg", "text.wav"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_FALSE(AudioClip::Load(*dir / name));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find((*dir / name).string()), std::string::npos) << log.Lines()[0];
  }
}

// A sound longer than a moment decodes on a worker while it plays, to its end.
TEST_F(AudioClipTest, LongSoundsDecodeToTheirEndWithoutALogLine) {
  LogCapture log;
  auto clip = AudioClip::Load(*dir / "music.ogg");
  ASSERT_TRUE(clip);
  clip->WaitForFrames(INT64_MAX);
  EXPECT_NEAR(clip->Frames(), 6 * audio::kSampleRate, 1100);
  std::vector<float> end;
  for (std::int64_t i = clip->Frames() * 2 - 40000; i < clip->Frames() * 2 - 2000; ++i) end.push_back(clip->Sample(i));
  EXPECT_GT(test::Rms(end.data(), end.size()), 0.08);
  EXPECT_TRUE(log.Lines().empty());
}

// Only the formats the app reads itself: another one fails by name, saying what it reads.
TEST_F(AudioClipTest, OtherFormatsFailNamingTheFileAndTheFormatsRead) {
  LogCapture log;
  EXPECT_FALSE(AudioClip::Load(*dir / "tone.mp4"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find((*dir / "tone.mp4").string()), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("not Ogg Vorbis or WAV"), std::string::npos) << log.Lines()[0];
}

// An Ogg sound at the mixer's rate is what FFmpeg's own decoder makes of it (a mono one in both
// ears at its full level).
TEST_F(AudioClipTest, OggDecodesAsFfmpegDecodesIt) {
  auto ours = AudioClip::Load(*dir / "music.ogg");
  ASSERT_TRUE(ours);
  ours->WaitForFrames(INT64_MAX);
  ASSERT_TRUE(test::Ffmpeg("-i " + test::Quoted(*dir / "music.ogg") + " -af 'pan=stereo|c0=c0|c1=c0' -ar 48000 -f f32le " +
                           test::Quoted(*dir / "music.f32")));
  std::ifstream in(*dir / "music.f32", std::ios::binary);
  std::vector<float> reference((std::filesystem::file_size(*dir / "music.f32")) / sizeof(float));
  in.read(reinterpret_cast<char*>(reference.data()), static_cast<std::streamsize>(reference.size() * sizeof(float)));
  ASSERT_EQ(ours->Frames(), static_cast<std::int64_t>(reference.size() / 2));
  float worst = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) worst = std::max(worst, std::abs(ours->Sample(static_cast<std::int64_t>(i)) - reference[i]));
  EXPECT_LT(worst, 1e-4f);
}

// Music is decoded while it plays. Mixed by the clock, the mixer waits for the worker, so every
// frame is heard exactly as a whole decode gives it and the voice ends on the clip's last frame.
TEST_F(AudioClipTest, LongClipsDecodeWhilePlayingAndSoundLikeAWholeDecode) {
  auto clip = AudioClip::Load(*dir / "music.ogg");
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Duration(), 6.0, 0.05);
  Mixer mixer;
  mixer.SetWaitForDecoding(true);
  const VoiceId voice = mixer.Play(clip);
  std::vector<float> heard;
  std::vector<float> block(2 * 1000);
  while (mixer.IsPlaying(voice) && heard.size() < 2u * 8 * audio::kSampleRate) {
    mixer.Mix(block.data(), 1000);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  ASSERT_TRUE(clip->Complete());
  EXPECT_NEAR(clip->Frames(), 6 * audio::kSampleRate, 1100);
  EXPECT_NEAR(clip->Duration(), double(clip->Frames()) / audio::kSampleRate, 1e-12);
  ASSERT_GE(heard.size(), static_cast<size_t>(clip->Frames()) * 2);
  EXPECT_LT(heard.size(), static_cast<size_t>(clip->Frames()) * 2 + 2000) << "ends in the block of its last frame";
  size_t differ = 0;
  for (size_t i = 0; i < static_cast<size_t>(clip->Frames()) * 2; ++i) differ += heard[i] != clip->Sample(static_cast<std::int64_t>(i));
  EXPECT_EQ(differ, 0u);
  EXPECT_NEAR(test::Rms(heard.data() + 20000, 200000), 0.125 / std::sqrt(2.0), 0.01);

  // Clips dropped while their worker is busy go quietly.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(AudioClip::Load(*dir / "music.ogg"));
}

}  // namespace
}  // namespace tovik
