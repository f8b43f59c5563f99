#include "platform/video/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "audio/audio_test_util.h"
#include "platform/audio/mixer_pump.h"
#include "platform/log/log.h"
#include "platform/video/decode_session.h"
#include "platform/video/webm_reader.h"
#include "support/media_files.h"
#include "support/webm_bytes.h"

namespace tovik {
namespace {

constexpr int kStep = audio::kFramesPerStep;
constexpr double kDt = 1.0 / 60.0;

class VideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    const std::string av1 = "-c:v libaom-av1 -usage realtime -cpu-used 8 -threads 1 ";
    ready = test::MakeVideo(*dir / "clip.webm", 160, 90, 1.0) && test::MakeVideo(*dir / "silent.webm", 160, 90, 1.0, false) &&
            test::MakeVideo(*dir / "odd.webm", 98, 54, 1.0, true, 25) &&
            test::MakeVideo(*dir / "yuv444.webm", 64, 36, 0.5, false, 30, av1 + "-pix_fmt yuv444p") &&
            test::MakeVideo(*dir / "vp9.webm", 64, 36, 0.5, false, 30, "-c:v libvpx-vp9 -deadline realtime") &&
            test::MakeVideo(*dir / "vorbis.webm", 64, 36, 0.5, true, 30, av1 + "-pix_fmt yuv420p -c:a libvorbis");
    if (ready) test::MakeBrokenClips(dir->Path());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "ffmpeg could not make the test clips"; }

  static std::shared_ptr<const VideoClip> Clip(const char* name) { return VideoClip::Load(*dir / name); }

  // One headless step: the sound for the step is decoded, mixed, then the picture follows.
  void Step(VideoDecoder& decoder) {
    decoder.BeforeMix(kStep);
    std::vector<float> block(kStep * 2);
    mixer.Mix(block.data(), kStep);
    mixed.insert(mixed.end(), block.begin(), block.end());
    decoder.Update(kDt, kStep);
  }
  // As the runtime does it: Play during a frame's logic; that frame mixes the first step of
  // sound and shows the first picture.
  void PlayNow(VideoDecoder& decoder) {
    decoder.Play();
    Step(decoder);
  }
  double LastStepRms() const { return test::Rms(mixed.data() + mixed.size() - kStep * 2, kStep * 2); }

  static inline test::TempDir* dir = nullptr;
  static inline bool ready = false;
  Mixer mixer;
  std::vector<float> mixed;
};

// The same times whether the clock is the sound's or the given one.
TEST_F(VideoDecoderTest, PreparePlayPauseResumeStopOnAFixedClock) {
  for (bool withSound : {true, false}) {
    SCOPED_TRACE(withSound ? "with sound" : "without sound");
    VideoDecoder decoder({.mixer = withSound ? &mixer : nullptr, .deterministic = true});
    decoder.SetClip(Clip("clip.webm"));
    EXPECT_FALSE(decoder.IsPrepared());
    decoder.Prepare();
    ASSERT_TRUE(decoder.IsPrepared());
    ASSERT_TRUE(decoder.Frame());
    EXPECT_EQ(decoder.Frame().Time(), 0.0);
    EXPECT_EQ(decoder.Frame().Width(), 160);
    EXPECT_EQ(decoder.Frame().Height(), 90);
    for (int plane = 0; plane < 3; ++plane) {
      EXPECT_NE(decoder.Frame().Plane(plane), nullptr);
      EXPECT_GE(decoder.Frame().Pitch(plane), plane == 0 ? 160 : 80);
    }
    EXPECT_FALSE(decoder.IsPlaying());

    PlayNow(decoder);
    EXPECT_TRUE(decoder.IsPlaying());
    EXPECT_EQ(decoder.Time(), 0.0);
    std::uint64_t serial = decoder.FrameSerial();
    int changes = 0;
    for (int step = 1; step <= 15; ++step) {
      Step(decoder);
      EXPECT_DOUBLE_EQ(decoder.Time(), step * kDt);
      // 30 pictures a second on a 60 Hz clock: the newest due one shows.
      EXPECT_NEAR(decoder.Frame().Time(), (step / 2) / 30.0, 1e-6) << "step " << step;
      changes += decoder.FrameSerial() != serial;
      serial = decoder.FrameSerial();
    }
    EXPECT_EQ(changes, 7);
    if (withSound) {
      EXPECT_GT(LastStepRms(), 0.05);  // the clip's tone is playing
    }

    // Paused during a frame's logic: that frame shows where it was paused, then nothing moves.
    decoder.Pause();
    EXPECT_FALSE(decoder.IsPlaying());
    EXPECT_TRUE(decoder.IsPaused());
    Step(decoder);
    EXPECT_DOUBLE_EQ(decoder.Time(), 16 * kDt);
    serial = decoder.FrameSerial();
    for (int step = 0; step < 10; ++step) {
      Step(decoder);
      EXPECT_DOUBLE_EQ(decoder.Time(), 16 * kDt);
      EXPECT_EQ(decoder.FrameSerial(), serial);
    }
    EXPECT_LT(LastStepRms(), 1e-6);  // and nothing is heard while paused

    PlayNow(decoder);
    EXPECT_DOUBLE_EQ(decoder.Time(), 16 * kDt);
    Step(decoder);
    EXPECT_DOUBLE_EQ(decoder.Time(), 17 * kDt);
    EXPECT_NEAR(decoder.Frame().Time(), 8 / 30.0, 1e-6);

    decoder.Stop();
    EXPECT_FALSE(decoder.IsPlaying());
    EXPECT_FALSE(decoder.IsPrepared());
    EXPECT_FALSE(decoder.Frame());
    EXPECT_EQ(decoder.Time(), 0.0);
    PlayNow(decoder);  // from the start again
    EXPECT_TRUE(decoder.IsPlaying());
    EXPECT_EQ(decoder.Frame().Time(), 0.0);
    EXPECT_EQ(decoder.Time(), 0.0);
    Step(decoder);
    EXPECT_DOUBLE_EQ(decoder.Time(), kDt);
  }
}

// With sound the clock is the mixer's; without, the given one. Either way the end comes once,
// at the clip's length.
TEST_F(VideoDecoderTest, EndIsReportedOnceAtTheClipsLength) {
  struct Case {
    const char* name;
    bool withMixer;
  };
  for (const Case& c :
       {Case{"clip.webm", true}, Case{"clip.webm", false}, Case{"silent.webm", true}, Case{"odd.webm", true}}) {
    SCOPED_TRACE(std::string(c.name) + (c.withMixer ? " with sound" : " without sound"));
    VideoDecoder decoder({.mixer = c.withMixer ? &mixer : nullptr, .deterministic = true});
    auto clip = Clip(c.name);
    decoder.SetClip(clip);
    for (int play = 0; play < 2; ++play) {
      PlayNow(decoder);
      int endedAt = -1;
      for (int step = 1; step <= 120; ++step) {
        Step(decoder);
        if (decoder.TakeEnded()) {
          EXPECT_EQ(endedAt, -1) << "ended twice";
          endedAt = step;
        }
      }
      // The step at the clip's second: the container's length also counts the sound encoder's
      // padding, which is not played.
      EXPECT_NEAR(clip->Duration(), 1.0, 0.01);
      EXPECT_EQ(endedAt, 60);
      EXPECT_FALSE(decoder.IsPlaying());
      EXPECT_NEAR(decoder.Time(), 1.0, 1e-9);
    }
  }
}

// Whatever the worker's pace, a fixed-clock run mixes the same sound and shows the same picture
// at every step.
TEST_F(VideoDecoderTest, FixedClockRunsAreIdentical) {
  auto run = [&] {
    mixed.clear();
    std::vector<double> shown;
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip("clip.webm"));
    PlayNow(decoder);
    for (int step = 0; step < 70; ++step) {
      Step(decoder);
      shown.push_back(decoder.Frame() ? decoder.Frame().Time() : -1.0);
      // A slow main thread lets the worker run ahead; a fast one makes the session wait.
      if (step % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return std::make_pair(mixed, shown);
  };
  auto first = run();
  auto second = run();
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
  EXPECT_GT(test::Rms(first.first.data(), first.first.size()), 0.05);
}

TEST_F(VideoDecoderTest, BrokenClipsLogOnceAndEndAsSoonAsTheyPlay) {
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"headless.webm", "cut short"}, Case{"missing.webm", "no such file"},
                        Case{"text.webm", "not a WebM file"}, Case{"yuv444.webm", "not 8-bit 4:2:0"},
                        Case{"vp9.webm", "V_VP9, not AV1"}}) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip(c.name));
    decoder.Prepare();
    EXPECT_TRUE(decoder.IsPrepared());
    EXPECT_FALSE(decoder.Frame());
    PlayNow(decoder);
    EXPECT_TRUE(decoder.TakeEnded());
    EXPECT_FALSE(decoder.IsPlaying());
    Step(decoder);
    EXPECT_FALSE(decoder.TakeEnded());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find((*dir / c.name).string()), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.reason), std::string::npos) << log.Lines()[0];
  }
}

// A clip cut short plays what it has, ends there, and says so once; one whose sound the app
// cannot play plays without it.
TEST_F(VideoDecoderTest, ACutClipPlaysWhatItHasAndAnUnknownSoundIsLeftOut) {
  struct Case {
    const char* name;
    const char* line;
    double longest;
  };
  for (const Case& c : {Case{"truncated.webm", "ends early: cut short", 0.9}, Case{"vorbis.webm", "plays without sound: its sound is A_VORBIS, not Opus", 0.55}}) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip(c.name));
    PlayNow(decoder);
    ASSERT_TRUE(decoder.Frame());
    int endedAt = -1;
    for (int step = 1; step <= 90 && endedAt < 0; ++step) {
      Step(decoder);
      if (decoder.TakeEnded()) endedAt = step;
    }
    EXPECT_GT(endedAt, 6);
    EXPECT_LT(endedAt, c.longest * 60);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(c.line), std::string::npos) << log.Lines()[0];
  }
}

// What one session makes of a whole file: where its sound starts, when its first picture is due
// and all its sound.
struct Decoded {
  DecodeSession::Status status = DecodeSession::Status::Failed;
  double soundStart = -1.0;
  double firstPicture = -1.0;
  std::vector<float> sound;
};

Decoded DecodeAll(const std::filesystem::path& path) {
  Decoded out;
  auto sound = std::make_shared<AudioStream>(audio::kSampleRate * 2);
  DecodeSession session(path, sound);
  session.WaitUntilOpened();
  out.status = session.GetStatus();
  if (out.status != DecodeSession::Status::Ready) return out;
  if (VideoFrame first = session.TakeDue(1e-4, true)) out.firstPicture = first.Time();
  std::vector<float> block(2048);
  while (!sound->Drained()) {
    session.TakeDue(1e9, false);  // the worker goes on only while its pictures are taken
    const int n = sound->Read(block.data(), 1024);
    out.sound.insert(out.sound.end(), block.begin(), block.begin() + 2 * n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Known once the first sound is decoded, which may come after the first picture.
  out.soundStart = session.SoundStart();
  return out;
}

// The clip's sound reaches the mixer as libopus decodes it for ffmpeg: the encoder's lead-in
// skipped and its padding at the end cut, so exactly the clip's second of sound, its one channel
// in both ears at full level.
TEST_F(VideoDecoderTest, TheSoundIsWhatLibopusDecodesWithoutLeadInOrPadding) {
  const auto reference = *dir / "clip.f32";
  ASSERT_TRUE(test::Ffmpeg("-c:a libopus -i " + test::Quoted(*dir / "clip.webm") + " -map 0:a -af 'pan=stereo|c0=c0|c1=c0' -f f32le " +
                           test::Quoted(reference)));
  std::vector<float> expected(std::filesystem::file_size(reference) / sizeof(float));
  std::ifstream(reference, std::ios::binary).read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * sizeof(float)));
  EXPECT_EQ(expected.size(), 2u * audio::kSampleRate);

  const Decoded got = DecodeAll(*dir / "clip.webm");
  ASSERT_EQ(got.status, DecodeSession::Status::Ready);
  EXPECT_EQ(got.soundStart, 0.0) << "the sound starts with the first picture";
  ASSERT_EQ(got.sound.size(), expected.size());
  float worst = 0;
  for (std::size_t i = 0; i < got.sound.size(); ++i) worst = std::max(worst, std::abs(got.sound[i] - expected[i]));
  EXPECT_LT(worst, 1e-4f);
}

// Muxers write the sound's lead-in (the Opus pre-skip) in more than one way. Rewritten from the
// same packets: CodecDelay with the times as the format means them (ffmpeg 7); no CodecDelay, the
// pictures a pre-skip after the sound's first block; and ffmpeg 5's every track moved later by
// the pre-skip with CodecDelay as well (which it took from the source's sample rate). Each
// starts its sound with its first picture and gives the same sound; a sound written a quarter
// second later starts there.
TEST_F(VideoDecoderTest, TheSoundsLeadInCountsOnceHoweverTheFileWritesIt) {
  std::vector<std::uint8_t> source;
  {
    std::ifstream in(*dir / "clip.webm", std::ios::binary);
    source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  WebmReader reader(WebmReader::MemorySource(source));
  ASSERT_TRUE(reader.ReadHeader()) << reader.Error();
  const WebmReader::Track video = *reader.Find(WebmReader::Track::Kind::Video);
  const WebmReader::Track audio = *reader.Find(WebmReader::Track::Kind::Audio);
  ASSERT_GE(audio.codecPrivate.size(), 19u);
  const std::int64_t ms = 1000000;
  const std::int64_t leadIn = (audio.codecPrivate[10] | (audio.codecPrivate[11] << 8)) * 1000000000ll / audio::kSampleRate;
  ASSERT_EQ(leadIn, 6500000) << "libopus's usual pre-skip, 312 samples";
  std::vector<WebmReader::Frame> pictures, sounds;
  for (WebmReader::Frame f; reader.Next(f);) (f.track == video.number ? pictures : sounds).push_back(f);
  ASSERT_EQ(pictures.size(), 30u);
  ASSERT_EQ(sounds.size(), 51u) << "20 ms packets, the lead-in and the padding included";

  struct Case {
    const char* form;
    std::int64_t codecDelay;
    std::int64_t pictureShift;
    std::int64_t soundShift;
    std::int64_t tick;
    double soundStart;
  };
  std::vector<float> firstSound;
  for (const Case& c : {Case{"CodecDelay as meant", leadIn, 0, 0, ms, 0.0}, Case{"no CodecDelay", 0, leadIn, 0, ms / 2, 0.0},
                        Case{"libavformat 59's double lead-in", leadIn, 7 * ms, 0, ms, 0.0},
                        Case{"the same from an 8 kHz source", leadIn / 6, 7 * ms, 0, ms, 0.0},
                        Case{"sound a quarter second late", leadIn, 0, 250 * ms, ms, 0.25}}) {
    SCOPED_TRACE(c.form);
    std::vector<test::webm::Placed> placed;
    for (std::size_t i = 0; i < pictures.size(); ++i)
      placed.push_back({1, static_cast<std::int64_t>(i) * video.defaultDuration + c.pictureShift, pictures[i]});
    for (std::size_t i = 0; i < sounds.size(); ++i) placed.push_back({2, static_cast<std::int64_t>(i) * 20 * ms + c.soundShift, sounds[i]});
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    const auto path = *dir / "lead-in.webm";
    std::ofstream(path, std::ios::binary) << test::webm::Clip(video, audio, c.codecDelay, placed, c.tick, 1.0);

    const Decoded got = DecodeAll(path);
    ASSERT_EQ(got.status, DecodeSession::Status::Ready);
    EXPECT_EQ(got.firstPicture, 0.0);
    EXPECT_NEAR(got.soundStart, c.soundStart, 1e-9);
    EXPECT_EQ(got.sound.size(), 2u * audio::kSampleRate) << "the pre-skip and the end's padding are cut";
    if (firstSound.empty()) firstSound = got.sound;
    EXPECT_TRUE(got.sound == firstSound);
  }
}

// Free-running, as in a window: the worker's pace decides, and tearing down mid-play, while
// preparing, or while nothing drains the sound must neither hang nor leak.
TEST_F(VideoDecoderTest, FreeRunningPlaybackAndTeardownAtAnyPoint) {
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.webm"));
    decoder.Prepare();
    // Waited for however long a loaded machine takes: a worker that never gets there is a hang,
    // which the test's time limit reports.
    while (!decoder.IsPrepared()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    decoder.Play();
    MixerPump pump(mixer);
    // However slow the worker is here, the clip gets going and then plays on.
    while (decoder.Time() < 0.1) {
      ASSERT_TRUE(decoder.IsPlaying()) << "stopped at " << decoder.Time() << " s";
      pump.Advance(kDt);
      decoder.Update(kDt, kStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(decoder.IsPlaying());
    EXPECT_TRUE(decoder.Frame());
  }
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.webm"));
    decoder.Play();  // destroyed while the worker is still opening
  }
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.webm"));
    decoder.Play();
    // Nobody pulls the mixer: the worker fills the ring and waits on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    decoder.Update(kDt);
  }
  // Their sound voices fade out and are gone.
  MixerPump(mixer).MixFrames(kStep);
  mixer.ReleaseFinished();
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

}  // namespace
}  // namespace tovik
