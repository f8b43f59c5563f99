#include "platform/video/video_decoder.h"

#include <gtest/gtest.h>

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
#include "support/media_files.h"

namespace tovik {
namespace {

constexpr int kStep = audio::kFramesPerStep;
constexpr double kDt = 1.0 / 60.0;

class VideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    ready =
        test::MakeVideo(*dir / "clip.mp4", 160, 90, 1.0) && test::MakeVideo(*dir / "silent.mp4", 160, 90, 1.0, false) &&
        test::MakeVideo(*dir / "clip.webm", 96, 64, 1.0, true, 25, "-c:v libvpx -deadline realtime -c:a libopus") &&
        test::MakeVideo(*dir / "yuv444.mp4", 64, 36, 0.5, false, 30, "-c:v libx264 -preset ultrafast -pix_fmt yuv444p");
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
    decoder.SetClip(Clip("clip.mp4"));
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
       {Case{"clip.mp4", true}, Case{"clip.mp4", false}, Case{"silent.mp4", true}, Case{"clip.webm", true}}) {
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
      // The first step at or past the container's length (the WebM's sound runs 8 ms longer).
      EXPECT_EQ(endedAt, static_cast<int>(std::ceil(clip->Duration() * 60 - 1e-6)));
      EXPECT_FALSE(decoder.IsPlaying());
      EXPECT_NEAR(decoder.Time(), clip->Duration(), 1.0 / 60);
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
    decoder.SetClip(Clip("clip.mp4"));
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
  for (const char* name : {"truncated.mp4", "missing.mp4", "text.mp4"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip(name));
    decoder.Prepare();
    EXPECT_TRUE(decoder.IsPrepared());
    EXPECT_FALSE(decoder.Frame());
    PlayNow(decoder);
    EXPECT_TRUE(decoder.TakeEnded());
    EXPECT_FALSE(decoder.IsPlaying());
    Step(decoder);
    EXPECT_FALSE(decoder.TakeEnded());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find((*dir / name).string()), std::string::npos) << log.Lines()[0];
  }
}

// A machine without the plugin still runs: every clip ends as soon as it plays, and one line says
// why. An MP4's size is still known (its header is read without the plugin), a WebM's is not.
TEST_F(VideoDecoderTest, WithoutThePluginClipsEndAtOnceWithOneLine) {
  test::WithoutMediaPlugin none(dir->Path());
  LogCapture log;
  struct Case {
    const char* name;
    int width;
  };
  for (const Case& c : {Case{"clip.mp4", 160}, Case{"clip.webm", 0}, Case{"clip.mp4", 160}}) {
    SCOPED_TRACE(c.name);
    auto clip = Clip(c.name);
    EXPECT_EQ(clip->Width(), c.width);
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(clip);
    PlayNow(decoder);
    EXPECT_TRUE(decoder.TakeEnded());
    EXPECT_FALSE(decoder.IsPlaying());
    EXPECT_FALSE(decoder.Frame());
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find(none.path.string()), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("videos will not play"), std::string::npos) << log.Lines()[0];
}

// A 4:4:4 clip comes out as 4:2:0 matching what ffmpeg itself makes of it.
TEST_F(VideoDecoderTest, OtherPixelFormatsArriveAsYuv420) {
  const auto reference = *dir / "yuv444-first.yuv";
  ASSERT_TRUE(test::Ffmpeg("-i " + test::Quoted(*dir / "yuv444.mp4") + " -frames:v 1 -pix_fmt yuv420p -f rawvideo " +
                           test::Quoted(reference)));
  std::ifstream in(reference, std::ios::binary);
  std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(expected.size(), 64u * 36 * 3 / 2);

  VideoDecoder decoder({.deterministic = true});
  decoder.SetClip(Clip("yuv444.mp4"));
  decoder.Prepare();
  const VideoFrame& frame = decoder.Frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame.Width(), 64);
  ASSERT_EQ(frame.Height(), 36);
  std::size_t offset = 0;
  for (int plane = 0; plane < 3; ++plane) {
    int w = plane == 0 ? 64 : 32, h = plane == 0 ? 36 : 18;
    double difference = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        difference += std::abs(int(frame.Plane(plane)[y * frame.Pitch(plane) + x]) -
                               int(static_cast<std::uint8_t>(expected[offset + y * w + x])));
      }
    }
    offset += std::size_t(w) * h;
    // Scalers differ in their filters, not in what they show.
    EXPECT_LT(difference / (w * h), 4.0) << "plane " << plane;
  }
}

// Free-running, as in a window: the worker's pace decides, and tearing down mid-play, while
// preparing, or while nothing drains the sound must neither hang nor leak.
TEST_F(VideoDecoderTest, FreeRunningPlaybackAndTeardownAtAnyPoint) {
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.mp4"));
    decoder.Prepare();
    for (int i = 0; i < 2000 && !decoder.IsPrepared(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(decoder.IsPrepared());
    decoder.Play();
    MixerPump pump(mixer);
    // However slow the worker is here, the clip gets going and then plays on.
    for (int i = 0; i < 2000 && decoder.Time() < 0.1; ++i) {
      pump.Advance(kDt);
      decoder.Update(kDt, kStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(decoder.IsPlaying());
    EXPECT_GE(decoder.Time(), 0.1);
    EXPECT_TRUE(decoder.Frame());
  }
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.mp4"));
    decoder.Play();  // destroyed while the worker is still opening
  }
  {
    VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(Clip("clip.mp4"));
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

#ifdef __SANITIZE_ADDRESS__
// A sanitized build keeps its instrumented libraries mapped after their last dlclose.
constexpr bool kUnloadUnmaps = false;
#else
constexpr bool kUnloadUnmaps = true;
#endif

// FFmpeg's libraries are mapped only while a clip, a decode or a picture needs them, and come back
// for the next video. A picture outliving its session still frees through the plugin's code.
TEST_F(VideoDecoderTest, ThePluginIsMappedOnlyWhileAClipADecodeOrAPictureHoldsIt) {
  auto mapped = [] {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(media::DefaultPluginPath().string()) != std::string::npos;
  };
  media::Hold().reset();  // whatever an earlier preload left is let go
  ASSERT_FALSE(media::Loaded());
  if (kUnloadUnmaps) {
    EXPECT_FALSE(mapped());
  }

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto clip = Clip("clip.mp4");
    EXPECT_TRUE(media::Loaded());
    auto session = std::make_unique<DecodeSession>(clip->Path(), nullptr);
    session->WaitUntilOpened();
    ASSERT_EQ(session->GetStatus(), DecodeSession::Status::Ready);
    VideoFrame first = session->TakeDue(0.001, true);
    ASSERT_TRUE(first);
    session.reset();
    clip.reset();
    EXPECT_TRUE(media::Loaded()) << "the picture still needs the plugin to free it";
    EXPECT_TRUE(mapped());
    EXPECT_EQ(first.Width(), 160);
    first = VideoFrame();
    EXPECT_FALSE(media::Loaded());
    if (kUnloadUnmaps) {
      EXPECT_FALSE(mapped());
    }
  }

  // A player keeps its last picture after the end, so the plugin stays until it is stopped.
  VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
  decoder.SetClip(Clip("clip.mp4"));
  PlayNow(decoder);
  bool ended = false;
  for (int step = 0; step < 120 && !ended; ++step) {
    Step(decoder);
    ended = decoder.TakeEnded();
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(decoder.Frame());
  EXPECT_TRUE(media::Loaded());
  decoder.SetClip(nullptr);
  EXPECT_FALSE(media::Loaded());
  if (kUnloadUnmaps) {
    EXPECT_FALSE(mapped());
  }
}

}  // namespace
}  // namespace tovik
