#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_test_util.h"
#include "platform/audio/audio_stream.h"
#include "platform/log/log.h"
#include "platform/playback/audio_source.h"
#include "platform/scene/world.h"
#include "support/media_files.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

constexpr int kStep = audio::kFramesPerStep;
constexpr int kBlock = 512;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous) setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

// Asks `condition` (which may take a step) until it holds, however long a loaded machine takes:
// one that never does is a hang, which the test's time limit reports.
void WaitFor(const auto& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Plays only when the test pulls it, as a device thread would.
class FakeDevice final : public SoundDevice {
 public:
  FakeDevice(SoundFeed& feed, std::atomic<bool>& closed) : feed(feed), closed(closed) {}
  ~FakeDevice() override { closed = true; }
  int BufferFrames() const override { return kBlock; }
  std::vector<float> Pull() {
    std::vector<float> out(kBlock * audio::kChannels, -1.0f);
    feed.Fill(out.data(), kBlock);
    return out;
  }

 private:
  SoundFeed& feed;
  std::atomic<bool>& closed;
};

// An opening that takes as long as the test wants (a sound server, a search for a card). It gives
// up waiting after a while, so a system that waited for it fails its checks instead of hanging.
struct SlowOpening {
  SoundDeviceOpener Opener(bool found = true) {
    return [this, found](SoundFeed& feed, int) -> std::unique_ptr<SoundDevice> {
      allowed.wait_for(std::chrono::seconds(10));
      std::unique_ptr<FakeDevice> made;
      if (found) made = std::make_unique<FakeDevice>(feed, closed);
      else
        Log("Audio device unavailable: none here, running silent");
      device = made.get();
      returned = true;
      return made;
    };
  }
  void Finish() {
    let.set_value();
    WaitFor([&] { return returned.load(); });
  }
  std::promise<void> let;
  std::shared_future<void> allowed = let.get_future().share();
  std::atomic<FakeDevice*> device{nullptr};
  std::atomic<bool> returned{false};
  std::atomic<bool> closed{false};
};

bool Silent(const std::vector<float>& block) {
  return std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; });
}

TEST(AudioSystemTest, TheClockPullsTheMixerUntilTheDeviceAsksThenTheDeviceDoes) {
  SlowOpening opening;
  AudioSystem audio(true, {}, opening.Opener());
  Mixer& mixer = audio.GetMixer();
  VoiceId tone = mixer.Play(test::ConstantClip(48000, 0.25f, 0.25f));
  // A video's sound: its clock is what the mixer has read of it.
  auto videoSound = std::make_shared<AudioStream>(48000);
  std::vector<float> samples(48000 * audio::kChannels, 0.125f);
  ASSERT_EQ(videoSound->Write(samples.data(), 48000), 48000);
  mixer.PlayStream(videoSound, 1.0f);

  int step = 0;
  for (; step < 10; ++step) audio.AdvanceTo((step + 1) / 60.0);
  EXPECT_FALSE(opening.returned);
  EXPECT_TRUE(audio.DeviceComing());
  EXPECT_FALSE(audio.HasDevice());
  EXPECT_EQ(mixer.Clock(), 10 * kStep);
  EXPECT_EQ(videoSound->FramesRead(), 10 * kStep);
  EXPECT_EQ(audio.LeadFrames(kStep), kStep);

  opening.Finish();
  FakeDevice* device = opening.device;
  ASSERT_NE(device, nullptr);
  // Until the mixer is handed over, what the device asks for is silence and the clock goes on; a
  // device that asks once and then waits (a sound server starting) is not handed it yet.
  EXPECT_TRUE(Silent(device->Pull()));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  for (int i = 0; i < 5; ++i) audio.AdvanceTo(++step / 60.0);
  EXPECT_FALSE(audio.HasDevice());
  EXPECT_EQ(mixer.Clock(), step * kStep);
  // Asking at the pace it plays, it is.
  EXPECT_TRUE(Silent(device->Pull()));
  EXPECT_TRUE(Silent(device->Pull()));
  WaitFor([&] {
    audio.AdvanceTo(++step / 60.0);
    return audio.HasDevice();
  });
  ASSERT_TRUE(audio.HasDevice());
  EXPECT_FALSE(audio.DeviceComing());
  const std::int64_t handedOver = mixer.Clock();
  EXPECT_EQ(handedOver, step * kStep);
  EXPECT_EQ(videoSound->FramesRead(), handedOver);

  // From here on the device pulls the mixer, from where the clock left it, and is heard.
  std::vector<float> heard = device->Pull();
  EXPECT_NEAR(heard[0], 0.375f, 1e-4);
  EXPECT_NEAR(heard.back(), 0.375f, 1e-4);
  EXPECT_EQ(mixer.Clock(), handedOver + kBlock);
  audio.AdvanceTo((step + 30) / 60.0);
  EXPECT_EQ(mixer.Clock(), handedOver + kBlock);
  EXPECT_EQ(videoSound->FramesRead(), handedOver + kBlock);
  EXPECT_EQ(audio.FramesDue((step + 30) / 60.0), 0);
  EXPECT_EQ(audio.LeadFrames(0), kBlock);
  EXPECT_TRUE(mixer.IsPlaying(tone));
}

TEST(AudioSystemTest, WithNoDeviceTheClockPullsOnAndTheReasonIsLoggedOnce) {
  LogCapture log;
  SlowOpening opening;
  AudioSystem audio(true, {}, opening.Opener(false));
  audio.AdvanceTo(1 / 60.0);
  EXPECT_TRUE(log.Lines().empty());
  opening.Finish();
  int step = 1;
  WaitFor([&] {
    audio.AdvanceTo(++step / 60.0);
    return !audio.DeviceComing();
  });
  EXPECT_FALSE(audio.HasDevice());
  audio.AdvanceTo((step + 5) / 60.0);
  EXPECT_EQ(audio.GetMixer().Clock(), (step + 5) * kStep);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "Audio device unavailable: none here, running silent");
}

TEST(AudioSystemTest, ADeviceStillOpeningAtTheEndIsWaitedForAndClosed) {
  SlowOpening opening;
  std::thread finishing;
  {
    AudioSystem audio(true, {}, opening.Opener());
    audio.AdvanceTo(1 / 60.0);
    finishing = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      opening.let.set_value();
    });
  }
  EXPECT_TRUE(opening.returned);
  finishing.join();
  EXPECT_TRUE(opening.closed);
}

// A window's frames go on while its device opens, a sound started meanwhile keeps its time, and
// it is heard once the device pulls.
TEST(AudioSystemTest, FramesGoOnWhileTheDeviceOpensAndItsSoundIsHeardAfter) {
  testing::TempDir content;
  std::filesystem::create_directories(content / "Sounds");
  std::filesystem::create_directories(content / "scenes");
  ASSERT_TRUE(test::WriteTone(content / "Sounds/tone.wav", 96000, 0.5f));
  std::ofstream(content / "scenes/Sounds.json") << R"({ "objects": [
    { "name": "Tap", "components": [ { "type": "AudioSource", "clip": "Sounds/tone" } ] }
  ] })";
  SlowOpening opening;
  testing::TempDir prefs;
  HeadlessBackend backend(64, 36);
  RuntimeOptions options = testing::TestRuntime::Options(content.Path(), prefs / "prefs.db");
  options.soundDevice = opening.Opener();
  Runtime rt(backend, options);
  ASSERT_TRUE(rt.LoadSceneNow("Sounds"));
  AudioSource* tap = rt.GetWorld().FindByName("Tap")->Get<AudioSource>();
  for (int i = 0; i < 5; ++i) rt.RunFrame();
  tap->Play();
  for (int i = 0; i < 25; ++i) rt.RunFrame();
  EXPECT_EQ(rt.FrameCount(), 30u);
  EXPECT_FALSE(opening.returned);
  EXPECT_TRUE(tap->IsPlaying());

  opening.Finish();
  opening.device.load()->Pull();
  opening.device.load()->Pull();
  WaitFor([&] {
    rt.RunFrame();
    return rt.GetAudio().HasDevice();
  });
  EXPECT_NEAR(opening.device.load()->Pull()[0], 0.5f, 1e-3);
  EXPECT_TRUE(tap->IsPlaying());
}

TEST(AudioSystemTest, TheSdlDeviceOpensBesideTheFramesAndFeedsTheDump) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  test::TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::int64_t handedOver = 0;
  {
    AudioSystem audio(false, dir / "device.wav");
    WaitFor([&] {
      audio.AdvanceTo(seconds());
      return audio.HasDevice();
    });
    handedOver = audio.GetMixer().Clock();
    // A dump keeps the short buffer, so it records taps on time.
    EXPECT_EQ(audio.LeadFrames(0), kBlock);
    VoiceId voice = audio.GetMixer().Play(test::ConstantClip(2400, 0.5f, 0.5f));
    WaitFor([&] {
      audio.AdvanceTo(seconds());
      return !audio.GetMixer().IsPlaying(voice);
    });
  }
  // What the clock mixed, then what the device played, 16-bit stereo after a 44-byte header.
  EXPECT_GE(static_cast<std::int64_t>(std::filesystem::file_size(dir / "device.wav")), 44 + (handedOver + 2400) * 4);
}

TEST(AudioSystemTest, NoSdlDeviceMeansTheClockAndOneLine) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  AudioSystem audio(false, {});
  WaitFor([&] {
    audio.AdvanceTo(0.5);
    return !audio.DeviceComing();
  });
  EXPECT_FALSE(audio.HasDevice());
  EXPECT_EQ(audio.GetMixer().Clock(), 24000);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("Audio device unavailable: ", 0), 0u) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("running silent"), std::string::npos);
}

}  // namespace
}  // namespace tovik
