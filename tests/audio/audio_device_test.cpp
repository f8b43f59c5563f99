#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_test_util.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wav_dump.h"
#include "platform/log/log.h"
#include "support/media_files.h"

namespace tovik {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous) setenv(name, previous->c_str(), 1);
    else unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

bool WaitFor(const auto& condition) {
  for (int i = 0; i < 400 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

TEST(AudioDeviceTest, DevicePullsTheMixerAndFeedsTheDump) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  test::TempDir dir;
  auto dump = WavDump::Create(dir / "device.wav");
  ASSERT_TRUE(dump);
  Mixer mixer;
  VoiceId voice = mixer.Play(test::ConstantClip(2400, 0.5f, 0.5f));
  {
    auto device = AudioDevice::Open(mixer, dump.get());
    ASSERT_TRUE(device);
    EXPECT_GT(device->BufferFrames(), 0);
    // The callback thread plays the 50 ms clip to its end.
    EXPECT_TRUE(WaitFor([&] { return !mixer.IsPlaying(voice); }));
    EXPECT_GE(mixer.Clock(), 2400);
  }
  EXPECT_GE(dump->Frames(), 2400);
}

// SDL's dummy driver, like many, takes one device at a time: that one device keeps a short buffer
// for taps and takes a long one only while the screen rests with the music playing alone.
TEST(AudioDeviceTest, OneSharedDeviceWakesRarelyOnlyWhileTheMusicPlaysAlone) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  LogCapture log;
  Mixer mixer;
  auto device = AudioDevice::Open(mixer);
  ASSERT_TRUE(device);
  const int quick = device->LaneFrames(Lane::Quick);
  EXPECT_GT(quick, 0);
  std::uint64_t now = SDL_GetTicks64();
  const VoiceId music = mixer.Play(test::ConstantClip(48000, 0.1f, 0.1f), {.loop = true});
  device->Update(true, now);
  EXPECT_FALSE(device->Split());
  EXPECT_EQ(device->LaneFrames(Lane::Steady), quick) << "the music shares the one device";

  struct Step {
    const char* what;
    std::function<void()> act;
    bool resting;
    int seconds;
    int frames;  // 0: no device; -1: longer than the quick buffer
  };
  const std::vector<Step> steps = {
      {"moving screen, music alone", [] {}, false, 5, quick},
      {"resting, a press a second ago", [&] { device->Wake(now); }, true, 1, quick},
      {"resting with the music alone", [] {}, true, 2, -1},
      {"a press", [&] { device->Wake(now); }, true, 0, quick},
      {"resting again", [] {}, true, 3, -1},
      {"a word is said", [&] { mixer.Play(test::ConstantClip(4800, 0.1f, 0.1f)); }, true, 0, quick},
      {"the music stops, nothing plays, resting",
       [&] { mixer.Stop(music), WaitFor([&] { return mixer.ActiveVoices() == 0; }); }, true, 3, 0},
      {"a word again", [&] { mixer.Play(test::ConstantClip(4800, 0.1f, 0.1f)); }, true, 0, quick},
  };
  for (const Step& step : steps) {
    step.act();
    now += step.seconds * 1000;
    device->Update(step.resting, now);
    device->Update(step.resting, now);  // the state it settles in
    const int frames = device->LaneFrames(Lane::Quick);
    if (step.frames < 0) EXPECT_GT(frames, quick) << step.what;
    else EXPECT_EQ(frames, step.frames) << step.what;
  }
  // The word plays on the device opened for it.
  EXPECT_TRUE(WaitFor([&] { return mixer.ActiveVoices() == 0; }));
  EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
}

TEST(AudioDeviceTest, NoDeviceMeansNullAndOneLine) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  Mixer mixer;
  EXPECT_FALSE(AudioDevice::Open(mixer));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("Audio device unavailable: ", 0), 0u) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("running silent"), std::string::npos);
}

}  // namespace
}  // namespace tovik
