#include "platform/audio/wav_dump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/audio_test_util.h"
#include "platform/audio/mixer_pump.h"
#include "platform/log/log.h"
#include "support/media_files.h"

namespace tovik {
namespace {

std::uint32_t Read32(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// A headless second: a 0.5 s tone starts after 0.1 s; the dump holds the whole second, the tone
// exactly where and as loud as it played.
TEST(WavDumpTest, HoldsEverythingMixedWithTheClipsLengthAndEnergy) {
  test::TempDir dir;
  const auto path = dir / "run.wav";
  std::vector<float> tone;
  double clipEnergy = 0;
  for (int i = 0; i < 24000; ++i) {
    float s = 0.25f * std::sin(2.0f * 3.14159265f * 440.0f * i / 48000.0f);
    tone.insert(tone.end(), {s, -s});
    clipEnergy += 2.0 * s * s;
  }
  auto clip = std::make_shared<const AudioClip>("tone", std::move(tone));
  {
    auto dump = WavDump::Create(path);
    ASSERT_TRUE(dump);
    Mixer mixer;
    MixerPump pump(mixer, dump.get());
    mixer.Play(clip, {.delayFrames = 4800});
    for (int step = 0; step < 60; ++step) pump.Advance(1.0 / 60.0);
    EXPECT_EQ(dump->Frames(), 48000);
    EXPECT_TRUE(dump->Close());
  }

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 48000u * 4);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(Read32(bytes, 4), 36u + 48000u * 4);
  EXPECT_EQ(Read32(bytes, 24), 48000u);
  EXPECT_EQ(Read32(bytes, 40), 48000u * 4);

  std::vector<std::int16_t> pcm(48000 * 2);
  std::memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
  int first = -1, last = -1;
  double energy = 0;
  for (int i = 0; i < 48000; ++i) {
    if (pcm[2 * i] == 0 && pcm[2 * i + 1] == 0) continue;
    if (first < 0) first = i;
    last = i;
    for (int c = 0; c < 2; ++c) energy += std::pow(pcm[2 * i + c] / 32767.0, 2);
  }
  // The tone's first sample is 0; its second is the first one heard.
  EXPECT_EQ(first, 4801);
  EXPECT_EQ(last, 4800 + 23999);
  EXPECT_NEAR(energy, clipEnergy, clipEnergy * 1e-3);

  // Our own loader reads the dump back: the same length.
  auto reread = AudioClip::Load(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->Frames(), 48000);
}

TEST(WavDumpTest, UnwritablePathGivesNullAndOneLine) {
  LogCapture log;
  EXPECT_FALSE(WavDump::Create("/no/such/folder/run.wav"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("/no/such/folder/run.wav"), std::string::npos);
}

}  // namespace
}  // namespace tovik
