// The sound device: how long a tap waits to be mixed, and what one device buffer of mixing costs.
//   SDL_AUDIODRIVER=dummy build-release/bench/audio_bench
// TapLatency/rested: a press on a still screen where only the music played (the one device had its
// long buffer); TapLatency/busy: a tap while the device already has its short buffer. Time is from
// the press to the callback that mixes the tap's first frame (a real device adds its own queue,
// about one buffer), at a random moment of the device's period. The counters give the worst case
// and the time the press held the main thread.
#include <SDL.h>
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
#include "platform/audio/audio_device.h"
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
  const bool rested = state.range(0) == 1;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  tovik::Mixer mixer;
  auto device = tovik::AudioDevice::Open(mixer);
  if (!device) return state.SkipWithError("no sound device");
  mixer.Play(Tone(48000, true), {.volume = 0.5f, .loop = true});
  auto tap = Tone(480, false);
  std::mt19937 random(7);
  std::uint64_t now = SDL_GetTicks64();
  double worst = 0, held = 0;
  for (auto _ : state) {
    // Settle: the music alone on a still screen, or the short buffer kept by a recent press.
    while (mixer.LaneVoices(tovik::Lane::Quick) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    now += rested ? 3000 : 100;
    if (!rested) device->Wake(now);
    device->Update(true, now);
    device->Update(true, now);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 90000));
    const auto pressed = Clock::now();
    device->Wake(now);
    held = std::max(held, Ms(Clock::now() - pressed));
    mixer.Play(tap);
    const std::int64_t start = mixer.Clock(tovik::Lane::Quick);
    device->Update(false, now);
    while (mixer.Clock(tovik::Lane::Quick) <= start) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double ms = Ms(Clock::now() - pressed);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["worst_ms"] = worst;
  state.counters["press_held_ms"] = held;
  state.counters["buffer_frames"] = device->LaneFrames(tovik::Lane::Quick);
}
BENCHMARK(BM_TapLatency)->ArgName("rested")->Arg(0)->Arg(1)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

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
