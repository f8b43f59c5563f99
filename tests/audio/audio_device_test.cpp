#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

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
    else
      unsetenv(name);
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
    // A dump keeps the short buffer, so it records taps on time; playing takes the long one.
    EXPECT_EQ(device->BufferFrames(), 512);
    // The callback thread plays the 50 ms clip to its end.
    EXPECT_TRUE(WaitFor([&] { return !mixer.IsPlaying(voice); }));
    EXPECT_GE(mixer.Clock(), 2400);
  }
  EXPECT_GE(dump->Frames(), 2400);
  auto playing = AudioDevice::Open(mixer);
  ASSERT_TRUE(playing);
  EXPECT_GT(playing->BufferFrames(), 512);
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
