// The sound device: how long a tap waits to be mixed, and what one device buffer of mixing costs.
//   SDL_AUDIODRIVER=dummy build-release/bench/audio_bench
// TapLatency: from the moment a tap's sound is asked for to the callback that mixes its first
// frame, at a random moment of the device's period, with the music playing (a real device adds its
// own queue, about one buffer). worst_ms is the worst of the runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mixer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const tovik::AudioClip> Tone(int frames, bool loop) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = 0.2f * static_cast<float>(std::sin(i * 0.05));
  return std::make_shared<const tovik::AudioClip>(loop ? "music" : "tap", std::move(samples));
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_TapLatency(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  tovik::AudioSystem audio(false, {});
  const auto opened = Clock::now();
  while (audio.DeviceComing()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    audio.AdvanceTo(Ms(Clock::now() - opened) / 1000);
  }
  if (!audio.HasDevice()) return state.SkipWithError("no sound device");
  tovik::Mixer& mixer = audio.GetMixer();
  mixer.Play(Tone(48000, true), {.volume = 0.5f, .loop = true});
  auto tap = Tone(480, false);
  std::mt19937 random(7);
  double worst = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 90000));
    const auto pressed = Clock::now();
    mixer.Play(tap);
    const std::int64_t start = mixer.Clock();
    while (mixer.Clock() <= start) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double ms = Ms(Clock::now() - pressed);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["worst_ms"] = worst;
  state.counters["buffer_frames"] = audio.LeadFrames(0);
}
BENCHMARK(BM_TapLatency)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// One long buffer of the music alone, and one short buffer with a tap ramping in over it.
void BM_MixBuffer(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  tovik::Mixer mixer;
  mixer.Play(Tone(48000 * 4, true), {.volume = 0.55f, .loop = true});
  if (state.range(1) == 1) mixer.Play(Tone(48000 * 600, false), {.volume = 0.9f});
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixBuffer)->ArgNames({"frames", "voices2"})->Args({2048, 0})->Args({512, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
