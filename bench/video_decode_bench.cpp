// Decode speed of the clips the content uses (AV1 + Opus in WebM): seconds of clip decoded per
// second on the one decode worker, and the CPU a 720p clip costs while it plays at its own pace.
// The clips are made with the ffmpeg command line into a temporary folder.
//
//   build/bench/video_decode_bench             (taskset -c 0 pins everything to one core)
//   TOVIK_BENCH_VIDEO=clip.webm build/bench/video_decode_bench --benchmark_filter=File
//                                              (a content clip instead of the generated ones)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "platform/audio/audio_format.h"
#include "platform/audio/mixer.h"
#include "platform/audio/mixer_pump.h"
#include "platform/video/decode_session.h"
#include "platform/video/video_decoder.h"

namespace {

// The content's clips: 25 fps, SVT-AV1 preset 10 at CRF 38, Opus 64k (tools/content/video.py).
constexpr int kFps = 25;
constexpr int kSeconds = 4;

class ClipFolder {
 public:
  ClipFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-bench-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir = made;
  }
  ~ClipFolder() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  // Moving test bars and a tone, encoded as the content build encodes its videos.
  const std::filesystem::path& Clip(int width, int height) {
    auto key = std::to_string(width) + "x" + std::to_string(height);
    auto found = clips.find(key);
    if (found != clips.end()) return found->second;
    auto path = dir / (key + ".webm");
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" + key +
                          ":rate=" + std::to_string(kFps) + ":duration=" + std::to_string(kSeconds) +
                          " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kSeconds) +
                          " -c:v libsvtav1 -preset 10 -crf 38 -g 50 -pix_fmt yuv420p -svtav1-params lp=2"
                          " -c:a libopus -b:a 64k -ac 2 '" +
                          path.string() + "'";
    if (std::system(command.c_str()) != 0) path.clear();
    return clips.emplace(key, path).first->second;
  }

 private:
  std::filesystem::path dir;
  std::map<std::string, std::filesystem::path> clips;
};

ClipFolder& Folder() {
  static ClipFolder folder;
  return folder;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Every picture (and the sound, drained as the mixer would) as fast as the worker goes.
void DecodeAll(benchmark::State& state, const std::filesystem::path& path) {
  std::vector<float> drain(4096 * tovik::audio::kChannels);
  std::int64_t pictures = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    auto sound = std::make_shared<tovik::AudioStream>(tovik::audio::kSampleRate * 4);
    tovik::DecodeSession session(path, sound);
    session.WaitUntilOpened();
    // One picture at a time, as playback takes them, at whatever the clip's own frame rate is.
    double last = 0.0;
    for (double time = 0.0; !session.PicturesDone(); time += 1e-3) {
      if (tovik::VideoFrame frame = session.TakeDue(time, true)) {
        ++pictures;
        last = frame.Time() + frame.Duration();
      }
      while (sound->Read(drain.data(), 4096) > 0) {
      }
    }
    seconds += last;
  }
  state.counters["fps"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
  // Seconds of video decoded per second of wall time.
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state) {
  const auto& path = Folder().Clip(int(state.range(0)), int(state.range(1)));
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  DecodeAll(state, path);
}
BENCHMARK(BM_Decode)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_DecodeFile(benchmark::State& state) {
  const char* file = std::getenv("TOVIK_BENCH_VIDEO");
  if (file == nullptr || *file == 0) {
    state.SkipWithError("set TOVIK_BENCH_VIDEO to a clip");
    return;
  }
  auto clip = tovik::VideoClip::Load(file);
  if (!clip->Readable()) {
    state.SkipWithError("TOVIK_BENCH_VIDEO is not a readable clip");
    return;
  }
  DecodeAll(state, file);
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A 720p clip played at its own pace with its sound, the mixer pulled by the real clock: the
// share of one core the decoding costs while a song video plays (rendering not included).
void BM_Play720pCpu(benchmark::State& state) {
  const auto& path = Folder().Clip(1280, 720);
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  auto clip = tovik::VideoClip::Load(path);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    tovik::Mixer mixer;
    tovik::MixerPump pump(mixer);
    tovik::VideoDecoder decoder({.mixer = &mixer});
    decoder.SetClip(clip);
    decoder.Play();
    double cpuStart = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    auto last = start;
    bool ended = false;
    while (!ended) {
      std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
      auto now = std::chrono::steady_clock::now();
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      pump.Advance(dt);
      decoder.Update(dt);
      ended = decoder.TakeEnded();
    }
    cpu += CpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_Play720pCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
