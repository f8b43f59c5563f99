// Frame and scene-load costs of the runtime on the headless backend.
//   build/bench/runtime_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"

namespace {

namespace fs = std::filesystem;

// A scene like a busy game screen: a camera, a canvas with 120 images and buttons, 80 world sprites.
fs::path MakeContent() {
  std::string tmpl = (fs::temp_directory_path() / "tovik-bench-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  fs::create_directories(dir / "scenes");
  std::ofstream f(dir / "scenes/Busy.json");
  f << R"({"objects": [{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},)";
  f << R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
  for (int i = 0; i < 120; ++i) {
    f << (i ? "," : "") << R"({"name": "B)" << i << R"(", "rect": {"pos": [)" << (i % 12) * 150 - 800 << ", "
      << (i / 12) * 100 - 450 << R"(], "size": [120, 80]}, "components": [{"type": "Image", "color": [0.2, 0.5, 0.9, 1]}, {"type": "Button"}]})";
  }
  f << "]}";
  for (int i = 0; i < 80; ++i)
    f << R"(, {"name": "W)" << i << R"(", "position": [)" << (i % 10) - 5 << ", " << (i / 10) - 4
      << R"(, 0], "components": [{"type": "BoxCollider2D"}]})";
  f << "]}";
  return dir;
}

struct Fixture {
  Fixture() : content(MakeContent()), backend(1920, 1080) {
    tovik::RuntimeOptions o;
    o.contentRoot = content;
    o.prefsFile = content / "prefs.db";
    o.seeded = true;
    rt = std::make_unique<tovik::Runtime>(backend, o);
  }
  ~Fixture() {
    rt.reset();
    std::error_code ec;
    fs::remove_all(content, ec);
  }
  fs::path content;
  tovik::HeadlessBackend backend;
  std::unique_ptr<tovik::Runtime> rt;
};

void BM_SceneLoad(benchmark::State& state) {
  Fixture fx;
  for (auto _ : state) benchmark::DoNotOptimize(fx.rt->LoadSceneNow("Busy"));
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// Everything of a frame but drawing: input, ticks, routines, tweens, delayed calls, destruction.
void BM_FrameLogic(benchmark::State& state) {
  Fixture fx;
  fx.rt->LoadSceneNow("Busy");
  fx.rt->RunFrame();
  auto& w = fx.rt->GetWorld();
  for (auto _ : state) {
    w.TickControllers();
    w.EndOfFrame();
  }
}
BENCHMARK(BM_FrameLogic)->Unit(benchmark::kMicrosecond);

// A whole headless frame, software drawing included.
void BM_HeadlessFrame(benchmark::State& state) {
  Fixture fx;
  fx.rt->LoadSceneNow("Busy");
  for (auto _ : state) fx.rt->RunFrame();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
