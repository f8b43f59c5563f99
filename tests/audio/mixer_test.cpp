/*
 * Tests the mixer by asking it for blocks of sound and checking single samples. Output is
 * interleaved, so frame i is at out[2 * i] on the left and out[2 * i + 1] on the right. Time moves
 * only when a test mixes or advances a pump, which lets each test place an event on an exact
 * frame. Constant clips show the level, ramp clips show which frame was played. The later tests
 * cover streams fed from outside, independence of block size, and the two lanes with their own
 * clocks.
 */
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "audio/audio_test_util.h"
#include "platform/audio/mixer_pump.h"
#include "platform/log/log.h"

namespace tovik {
namespace {

using test::ConstantClip;
using test::RampClip;

constexpr int kStep = audio::kFramesPerStep;
// Clips keep 16-bit samples: what a clip plays is its value to within one step of them.
constexpr float k16Bits = audio::kSampleScale;

std::vector<float> MixBlock(Mixer& mixer, int frames) {
  // The filler lies outside the mixer's range, so a sample that Mix fails to write cannot pass for
  // silence.
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, -7.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

TEST(MixerTest, SumsVoicesScaledByTheirVolume) {
  struct Case {
    float a, volumeA, b, volumeB, left;
  };
  // The first case is 0.25 * 1 + 0.1 * 0.5 = 0.30; the second has a voice at volume zero, and in
  // the third the voices cancel out.
  const Case cases[] = {
      {0.25f, 1.0f, 0.1f, 0.5f, 0.30f},
      {0.4f, 0.0f, 0.2f, 1.0f, 0.20f},
      {0.5f, 0.5f, -0.5f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    Mixer mixer;
    // The right channel is the left one negated, so swapped or merged channels would fail.
    mixer.Play(ConstantClip(4000, c.a, -c.a), {.volume = c.volumeA});
    mixer.Play(ConstantClip(4000, c.b, -c.b), {.volume = c.volumeB});
    std::vector<float> out = MixBlock(mixer, kStep);
    for (int i = 0; i < kStep; ++i) {
      ASSERT_NEAR(out[2 * i], c.left, k16Bits) << "frame " << i;
      ASSERT_NEAR(out[2 * i + 1], -c.left, k16Bits) << "frame " << i;
    }
  }
}

TEST(MixerTest, SilenceWithNoVoicesAndTheClockCountsFrames) {
  Mixer mixer;
  // 300 is not a whole step: the clock must count the frames asked for, not blocks or steps.
  std::vector<float> out = MixBlock(mixer, 300);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  MixBlock(mixer, kStep);
  EXPECT_EQ(mixer.Clock(), 300 + kStep);
}

TEST(MixerTest, LoudOverlapsSaturateWithinFullScale) {
  Mixer mixer;
  // Eight voices at 0.9 sum to 7.2, far beyond full scale.
  for (int i = 0; i < 8; ++i) mixer.Play(ConstantClip(kStep, 0.9f, -0.9f));
  std::vector<float> out = MixBlock(mixer, kStep);
  EXPECT_GT(out[0], 0.99f);
  EXPECT_LT(out[0], 1.0f + 1e-7f);
  EXPECT_LT(out[1], -0.99f);
  EXPECT_GT(out[1], -1.0f - 1e-7f);

  // The curve itself: untouched below the knee, continuous and rising above it, bounded.
  EXPECT_EQ(SoftClip(0.5f), 0.5f);
  EXPECT_EQ(SoftClip(-0.8f), -0.8f);
  // 0.8 itself came through unchanged, so a jump at the knee would show just above it.
  EXPECT_NEAR(SoftClip(0.8001f), 0.8001f, 1e-5);
  float previous = 0.0f;
  for (float x = 0.0f; x < 20.0f; x += 0.01f) {
    float y = SoftClip(x);
    ASSERT_GE(y, previous) << x;
    ASSERT_LE(y, 1.0f) << x;
    ASSERT_EQ(SoftClip(-x), -y) << x;
    previous = y;
  }
}

// Is-playing over fixed 800-frame steps: true after k steps exactly while k * 800 < length.
TEST(MixerTest, IsPlayingFollowsTheClipLengthInSteps) {
  // The lengths need 1, 1, 30 and 31 steps: a clip shorter than a step, one of exactly a step, a
  // whole number of steps, and one that ends partway through its last step.
  for (std::int64_t length : {std::int64_t{1}, std::int64_t{kStep}, std::int64_t{24000}, std::int64_t{24401}}) {
    Mixer mixer;
    MixerPump pump(mixer);
    VoiceId voice = mixer.Play(ConstantClip(length, 0.1f, 0.1f));
    ASSERT_TRUE(mixer.IsPlaying(voice));
    std::int64_t steps = 0;
    // The cap keeps a voice that never ends from hanging the test.
    while (mixer.IsPlaying(voice) && steps < 100) {
      // A sixtieth of a second is 800 frames at 48000 a second; the clock check below fails if
      // rounding loses or adds any.
      pump.Advance(1.0 / 60.0);
      ++steps;
    }
    EXPECT_EQ(steps, (length + kStep - 1) / kStep) << "length " << length;
    EXPECT_EQ(mixer.Clock(), steps * kStep);
  }
}

TEST(MixerTest, DelayedVoiceStartsOnItsFrameAndCountsAsPlaying) {
  Mixer mixer;
  MixBlock(mixer, 123);  // the delay counts from the clock at the call, not from zero
  // 1617 frames, so the voice starts inside the third block, not at its edge. It ends at frame
  // 2617, inside the fourth, and must count as playing before each of the four.
  const std::int64_t delay = 2 * kStep + 17;
  VoiceId voice = mixer.Play(RampClip(1000), {.delayFrames = delay});
  std::vector<float> out;
  for (int step = 0; step < 4; ++step) {
    EXPECT_TRUE(mixer.IsPlaying(voice)) << "step " << step;
    std::vector<float> block = MixBlock(mixer, kStep);
    out.insert(out.end(), block.begin(), block.end());
  }
  for (std::int64_t i = 0; i < delay; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  // The ramp's first and last frames, at 0.5 / 1000 and 0.5, pin the start and the end; the next
  // frame is already silent.
  EXPECT_NEAR(out[2 * delay], 0.5f / 1000, k16Bits);
  EXPECT_NEAR(out[2 * (delay + 999)], 0.5f, k16Bits);
  EXPECT_EQ(out[2 * (delay + 1000)], 0.0f);
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

TEST(MixerTest, LoopRepeatsSeamlesslyUntilLoopIsTurnedOff) {
  Mixer mixer;
  VoiceId voice = mixer.Play(RampClip(500), {.loop = true});
  // 8100 frames are 16 passes of 500 and 100 frames of the next.
  const int played = 10 * kStep + 100;
  std::vector<float> out = MixBlock(mixer, played);
  for (int i = 0; i < played; ++i) ASSERT_NEAR(out[2 * i], (i % 500 + 1) * 0.5f / 500, k16Bits) << i;
  EXPECT_TRUE(mixer.IsPlaying(voice));

  // 100 frames into a pass: that pass finishes, then the voice ends.
  mixer.SetLoop(voice, false);
  out = MixBlock(mixer, kStep);
  // The pass has 400 frames left, so index 399 holds the top of the ramp and 400 is silent.
  EXPECT_FLOAT_EQ(out[2 * 399], 0.5f);
  EXPECT_EQ(out[2 * 400], 0.0f);
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

TEST(MixerTest, StopEndsAtOnceAndFadesOutWithoutAClick) {
  Mixer mixer;
  VoiceId voice = mixer.Play(ConstantClip(48000, 0.5f, 0.5f));
  MixBlock(mixer, kStep);
  mixer.Stop(voice);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  std::vector<float> out = MixBlock(mixer, kStep);
  // No frame may be louder than the one before it: the fade starts near the old level and falls
  // steadily to zero within kRampFrames.
  for (int i = 1; i < Mixer::kRampFrames; ++i) ASSERT_LE(out[2 * i], out[2 * (i - 1)]);
  EXPECT_GT(out[0], 0.49f);
  EXPECT_EQ(out[2 * Mixer::kRampFrames], 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0);

  // Volume changes ramp the same way.
  VoiceId other = mixer.Play(ConstantClip(48000, 0.5f, 0.5f));
  mixer.SetVolume(other, 0.0f);
  out = MixBlock(mixer, kStep);
  EXPECT_GT(out[0], 0.49f);
  EXPECT_EQ(out[2 * Mixer::kRampFrames], 0.0f);
  // A voice at volume zero is still playing, unlike a stopped one.
  EXPECT_TRUE(mixer.IsPlaying(other));
}

TEST(MixerTest, PausedVoiceHoldsItsPlace) {
  Mixer mixer;
  VoiceId voice = mixer.Play(RampClip(1000));
  MixBlock(mixer, 100);
  mixer.SetPaused(voice, true);
  // A paused voice is not playing, so IsPaused is what tells it from one that has ended.
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_TRUE(mixer.IsPaused(voice));
  std::vector<float> out = MixBlock(mixer, kStep);
  EXPECT_EQ(out[0], 0.0f);
  mixer.SetPaused(voice, false);
  out = MixBlock(mixer, 1);
  // 100 frames were heard before the pause, so the next one is the 101st of the ramp; the paused
  // block used up none.
  EXPECT_NEAR(out[0], 101 * 0.5f / 1000, k16Bits);
}

TEST(MixerTest, FullTableRefusesWithOneLineAndStaleIdsAreIgnored) {
  Mixer mixer;
  LogCapture log;
  std::vector<VoiceId> voices;
  // Silent voices take up places in the table like any others.
  for (int i = 0; i < Mixer::kMaxVoices; ++i) voices.push_back(mixer.Play(ConstantClip(10, 0.0f, 0.0f)));
  EXPECT_EQ(mixer.Play(ConstantClip(10, 0.0f, 0.0f)), kNoVoice);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("voices busy"), std::string::npos);
  EXPECT_EQ(mixer.Play(nullptr), kNoVoice);

  // Once they end, slots are reused, and the old ids no longer reach the new voices.
  MixBlock(mixer, kStep);
  VoiceId fresh = mixer.Play(ConstantClip(48000, 0.25f, 0.25f));
  ASSERT_NE(fresh, kNoVoice);
  for (VoiceId old : voices) {
    EXPECT_FALSE(mixer.IsPlaying(old));
    // Stopping through an old id must do nothing, even where the new voice now has that id's slot.
    mixer.Stop(old);
  }
  EXPECT_TRUE(mixer.IsPlaying(fresh));
  mixer.ReleaseFinished();
  EXPECT_TRUE(mixer.IsPlaying(fresh));
}

TEST(MixerTest, StreamVoicePlaysWhatIsFedAndEndsWhenDrained) {
  Mixer mixer;
  auto stream = std::make_shared<AudioStream>(4096);
  std::vector<float> feed;
  // Frame i holds i / 1000 on the left and its negative on the right, so a sample tells which fed
  // frame it came from.
  for (int i = 0; i < 1000; ++i) feed.insert(feed.end(), {0.001f * i, -0.001f * i});
  ASSERT_EQ(stream->Write(feed.data(), 1000), 1000);
  VoiceId voice = mixer.PlayStream(stream, 0.5f);

  std::vector<float> out = MixBlock(mixer, kStep);
  EXPECT_FLOAT_EQ(out[2 * 10], 0.005f);
  EXPECT_FLOAT_EQ(out[2 * 10 + 1], -0.005f);
  out = MixBlock(mixer, kStep);  // 200 frames left, then an underrun
  // Index 199 of the second block is fed frame 999, the last one, at half volume.
  EXPECT_FLOAT_EQ(out[2 * 199], 0.0005f * 999);
  EXPECT_EQ(out[2 * 200], 0.0f);
  EXPECT_EQ(stream->FramesRead(), 1000);
  EXPECT_TRUE(mixer.IsPlaying(voice));  // starved, not over: more may come

  // Only End tells the mixer that no more will come; the empty stream then lets its voice go at
  // the next mix.
  stream->End();
  MixBlock(mixer, kStep);
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

// Whatever the device's buffer, the same sound: runs of steady gain, ramps, loop wraps, delays,
// pauses and the clip's end all land on the same frames however the blocks fall.
TEST(MixerTest, TheMixDoesNotDependOnTheBlockSize) {
  struct Event {
    int frame;
    std::function<void(Mixer&, std::vector<VoiceId>&)> apply;
  };
  // The list must stay in frame order, as the loop below looks only at the next event. The indices
  // into v follow the order of the pushes: v[3] is the clip started at 2000, and the two from 2500
  // are not kept.
  const std::vector<Event> events = {
      {0, [](Mixer& m, auto& v) { v.push_back(m.Play(RampClip(700), {.volume = 0.5f, .loop = true})); }},
      {0, [](Mixer& m, auto& v) { v.push_back(m.Play(RampClip(900))); }},
      {0, [](Mixer& m, auto& v) { v.push_back(m.Play(ConstantClip(300, 0.6f, -0.6f), {.delayFrames = 1234})); }},
      {1500, [](Mixer& m, auto& v) { m.SetVolume(v[0], 0.1f); }},
      {2000, [](Mixer& m, auto& v) { v.push_back(m.Play(ConstantClip(4000, 0.3f, 0.2f))); }},
      {2500, [](Mixer& m, auto&) { for (int i = 0; i < 2; ++i) m.Play(ConstantClip(500, 0.45f, 0.45f)); }},
      {3333, [](Mixer& m, auto& v) { m.Stop(v[3]); }},
      {3500, [](Mixer& m, auto& v) { m.SetPaused(v[0], true); }},
      {3777, [](Mixer& m, auto& v) { m.SetPaused(v[0], false); }},
      {4000, [](Mixer& m, auto& v) { m.SetLoop(v[0], false); }},
  };
  constexpr int kFrames = 6000;
  auto run = [&](int block) {
    Mixer mixer;
    std::vector<VoiceId> voices;
    std::vector<float> out(2 * kFrames);
    std::size_t next = 0;
    for (int at = 0; at < kFrames;) {
      while (next < events.size() && events[next].frame == at) events[next++].apply(mixer, voices);
      const int until = next < events.size() ? events[next].frame : kFrames;
      // A block is cut short at the next event, so that every block size applies it on the same
      // frame.
      const int frames = std::min(block, until - at);
      mixer.Mix(out.data() + 2 * at, frames);
      at += frames;
    }
    // The looped clip has played 3723 frames when its loop is turned off at 4000, as the pause
    // held it for 277. That is 223 into a pass of 700, so it ends 477 frames later, well before
    // 6000.
    EXPECT_FALSE(mixer.IsPlaying(voices[0])) << "the music ends after its last pass";
    return out;
  };
  // Blocks of a single frame serve as the reference; the larger ones must match it exactly,
  // without a tolerance.
  const std::vector<float> frameByFrame = run(1);
  // At 2500 the levels 0.3, 0.45 and 0.45 overlap and sum to at least 1.2. This makes sure the
  // comparison reaches the bent part of the curve.
  EXPECT_GT(*std::max_element(frameByFrame.begin(), frameByFrame.end()), 0.8f) << "the loud part is clipped";
  for (int block : {3, 64, 480, 512, 2048, kFrames}) {
    const std::vector<float> out = run(block);
    for (int i = 0; i < 2 * kFrames; ++i) ASSERT_EQ(out[i], frameByFrame[i]) << "block " << block << ", sample " << i;
  }
}

TEST(MixerTest, LanesMixApartOnTheirOwnClocksAndJoinKeepingWhatIsLeftOfADelay) {
  Mixer mixer;
  const VoiceId music = mixer.Play(ConstantClip(48000, 0.25f, 0.25f), {.loop = true});
  const VoiceId tap = mixer.Play(ConstantClip(100, 0.5f, 0.5f));
  // A looping voice goes to the steady lane, a one-shot to the quick one.
  EXPECT_EQ(mixer.LaneVoices(Lane::Steady), 1);
  EXPECT_EQ(mixer.LaneVoices(Lane::Quick), 1);

  std::vector<float> out(2 * 200);
  mixer.MixLane(Lane::Quick, out.data(), 200);
  EXPECT_EQ(out[2 * 99], 0.5f);
  EXPECT_EQ(out[2 * 100], 0.0f) << "no music on the quick lane";
  EXPECT_FALSE(mixer.IsPlaying(tap));
  EXPECT_EQ(mixer.Clock(Lane::Quick), 200);
  EXPECT_EQ(mixer.Clock(Lane::Steady), 0);
  mixer.MixLane(Lane::Steady, out.data(), 50);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(mixer.Clock(Lane::Steady), 50);

  // 100 frames of its lane still to wait: still 100 once the lanes are mixed together.
  mixer.Play(ConstantClip(10, 0.5f, 0.5f), {.loop = true, .delayFrames = 100});
  // The new voice was due at 150 on the steady clock, which stands at 50. Joining moves that clock
  // to 200, so its start has to move along to 300, or it would sound at once.
  mixer.JoinLanes();
  EXPECT_EQ(mixer.Clock(Lane::Steady), 200);
  out = MixBlock(mixer, 120);
  EXPECT_EQ(out[2 * 99], 0.25f);
  // The music at 0.25 plus the delayed voice at 0.5, heard from exactly the 100th frame after the
  // join.
  EXPECT_EQ(out[2 * 100], 0.75f);
  EXPECT_EQ(mixer.Clock(Lane::Steady), mixer.Clock(Lane::Quick));

  mixer.EndLane(Lane::Steady);
  EXPECT_FALSE(mixer.IsPlaying(music));
  EXPECT_EQ(mixer.LaneVoices(Lane::Steady), 0);
}

TEST(AudioStreamTest, WrapsAroundAndRefusesWhatDoesNotFit) {
  AudioStream stream(8);
  float in[2 * 6], out[2 * 8];
  for (int round = 0; round < 5; ++round) {
    // The values differ from round to round, so samples left over from an earlier round cannot
    // pass.
    for (int i = 0; i < 12; ++i) in[i] = float(round * 100 + i);
    ASSERT_EQ(stream.Write(in, 6), 6);
    ASSERT_EQ(stream.Write(in, 6), 2);  // only 2 frames of room left
    ASSERT_EQ(stream.Read(out, 8), 8);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(out[i], in[i]);
    // The 2 frames taken by the second write come right after the first 6, from the start of its
    // input.
    ASSERT_EQ(out[12], in[0]);
    ASSERT_EQ(stream.Available(), 0);
  }
  EXPECT_EQ(stream.FramesRead(), 40);
  EXPECT_EQ(stream.Read(out, 1), 0);
  // An empty stream is not yet drained: it must also have been ended.
  EXPECT_FALSE(stream.Drained());
  stream.End();
  EXPECT_TRUE(stream.Drained());
}

}  // namespace
}  // namespace tovik
