// Scene changes, per-frame cost and durable progress writes over the real content, headless.
//   TOVIK_CONTENT=build/content build/bench/scene_bench
// One benchmark per scene of the content, so the table shows every scene and its worst case:
//   SceneChange/NAME   from the load request to the new scene's first drawn frame, reached the
//                      way a child reaches it, after the shortest wait that way always has
//   DrawnFrame/NAME    a frame whose whole screen is redrawn (software, 1280x720), in steady play
//   PlayedFrame/NAME   a frame as steady play runs it: the renderer draws only when the picture
//                      changed, so on a still screen most frames draw nothing (counter "drawn":
//                      the share of frames that drew; "per_drawn_ms": the CPU time per frame drawn)
//   Logic/NAME         the app's own logic of a frame: input, ticks, routines, tweens, delayed calls
//   SetGameData        a first win's completion code written through to the store
// TOVIK_BENCH_SIZE=WxH draws at another size (3840x2160 for a dense screen).
// Frame figures count the CPU time of every thread of the process (decoders and loaders too).
// The scenes' debug lines go to stderr; run with 2>/dev/null to read the table alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/store/preference_store.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/main_game_script.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int width = 1280, height = 720;
};

Size OutputSize() {
  Size size;
  if (const char* asked = std::getenv("TOVIK_BENCH_SIZE")) {
    int w = 0, h = 0;
    if (std::sscanf(asked, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) size = {w, h};
  }
  return size;
}
// Enough frames for a scene's start animations and first prompts to be under way.
constexpr int kSettleFrames = 90;
// The least time between what tells the app where the child is going and the load: a home
// button loads after its release and two tweens of 0.12 s; the hub's character screen fades in
// for 0.5 s before a character can be pressed; the intro plays for seconds.
constexpr auto kLeadTime = std::chrono::milliseconds(240);

fs::path ContentRoot() {
  const char* dir = std::getenv("TOVIK_CONTENT");
  return dir ? fs::path(dir) : fs::path(TOVIK_BUILD_CONTENT_DIR);
}

std::vector<std::string> SceneNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ContentRoot() / "scenes", ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A headless app over a private store, with the services of the home menu in place, as they are
// when a child reaches any screen.
struct App {
  App() : backend(OutputSize().width, OutputSize().height) {
    std::string pattern = (fs::temp_directory_path() / "tovik-scene-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir = pattern;
    tovik::RuntimeOptions o;
    o.contentRoot = ContentRoot();
    o.prefsFile = dir / "prefs.db";
    o.seed = 7;
    o.seeded = true;
    rt = std::make_unique<tovik::Runtime>(backend, o);
    rt->LoadSceneNow("GameScene");
    rt->RunFrame();
  }
  ~App() {
    rt.reset();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->RunFrame();
  }
  fs::path dir;
  tovik::HeadlessBackend backend;
  std::unique_ptr<tovik::Runtime> rt;
};

// The unit of a game scene ("Unit3Game2...": 3), or 0.
int GameUnit(const std::string& scene) {
  if (scene.rfind("Unit", 0) != 0 || scene.size() < 5 || scene[4] < '1' || scene[4] > '9') return 0;
  return scene[4] - '0';
}

// Where the child is before the load, doing what comes before it: the intro before the home menu;
// on the home menu, a press on the section's button; in the hub, the game's unit opened.
void ComeTowards(App& app, const std::string& scene) {
  const int unit = GameUnit(scene);
  app.rt->LoadScene(scene == "GameScene" ? "Splash" : unit ? "Games"
                                                           : "GameScene");
  app.Frames(3);
  tovik::World& world = app.rt->GetWorld();
  if (unit) {
    if (auto* data = tovik::DataManager::DM.Get()) data->nextallowedUnit = tovik::DataManager::kUnits;
    const auto cameras = world.FindByTag("MainCamera");
    if (auto* hub = cameras.empty() ? nullptr : cameras.front()->Get<tovik::MainGameScript>()) hub->SelectGameUnit(unit);
  } else if (tovik::SceneObject* button = world.FindByPath("Canvas/Buttons/" + scene); button && button->Rect()) {
    const tovik::Rect r = button->Rect()->ScreenRect();
    const tovik::Vec2 centre{r.x + r.w / 2, static_cast<float>(app.backend.Height()) - (r.y + r.h / 2)};
    app.rt->GetInput().PushPointer(0, tovik::PointerPhase::Down, centre);
    app.Frames(1);
    app.rt->GetInput().PushPointer(0, tovik::PointerPhase::Up, centre);
  }
  app.Frames(1);
  std::this_thread::sleep_for(kLeadTime);
}

void SceneChange(benchmark::State& state, const std::string& scene) {
  App app;
  size_t preparing = 0, prepared = 0;
  double mainCpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ComeTowards(app, scene);
    preparing += app.rt->GetResources().PreparingCount();
    prepared += app.rt->GetResources().PreparedCount();
    const double cpu = ThreadCpuSeconds();
    state.ResumeTiming();
    app.rt->LoadScene(scene);
    app.rt->RunFrame();
    while (app.rt->ActiveSceneName() != scene) app.rt->RunFrame();
    mainCpu += ThreadCpuSeconds() - cpu;
  }
  if (app.rt->ActiveSceneName() != scene) state.SkipWithError("the scene did not load");
  // Pictures decoded ahead and ready at the load, per change; and the main thread's own CPU
  // time of the change, which the machine's other work does not stretch.
  state.counters["ahead"] = benchmark::Counter(static_cast<double>(preparing), benchmark::Counter::kAvgIterations);
  state.counters["ready"] = benchmark::Counter(static_cast<double>(prepared), benchmark::Counter::kAvgIterations);
  state.counters["main_cpu_ms"] = benchmark::Counter(mainCpu * 1e3, benchmark::Counter::kAvgIterations);
}

void Frame(benchmark::State& state, const std::string& scene, bool wholeRedraw) {
  App app;
  app.rt->LoadSceneNow(scene);
  app.Frames(kSettleFrames);
  const std::uint64_t drawnBefore = app.rt->GetRenderer().FramesDrawn();
  double cpu = 0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    if (wholeRedraw) app.rt->GetRenderer().MarkDirty();
    app.rt->RunFrame();
    const double spent = ProcessCpuSeconds() - start;
    cpu += spent;
    state.SetIterationTime(spent);
  }
  const double drawn = static_cast<double>(app.rt->GetRenderer().FramesDrawn() - drawnBefore);
  state.counters["drawn"] = drawn / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["per_drawn_ms"] = drawn > 0 ? cpu * 1e3 / drawn : 0;
}

void Logic(benchmark::State& state, const std::string& scene) {
  App app;
  app.rt->LoadSceneNow(scene);
  app.Frames(kSettleFrames);
  for (auto _ : state) {
    app.rt->BeginFrame();
    const double start = ThreadCpuSeconds();
    app.rt->RunLogic();
    state.SetIterationTime(ThreadCpuSeconds() - start);
    app.rt->DrawFrame();
  }
}

// A first win each time: the game's mark goes from "false" to "true" and the unit last played
// changes, so both keys are written and synced. A value the store already holds changes no page,
// and SQLite commits it without touching the disk: timing that would time nothing.
void SetGameData(benchmark::State& state) {
  App app;
  auto* data = tovik::DataManager::DM.Get();
  if (!data) {
    state.SkipWithError("the home menu holds no DataManager");
    return;
  }
  tovik::PreferenceStore& prefs = app.rt->Prefs();
  if (!prefs.IsPersistent()) {
    state.SkipWithError("the store is not on disk");
    return;
  }
  for (auto _ : state) {
    prefs.SetString("isZebra1Completed", "false");
    data->currentGameUnit = data->currentGameUnit == 1 ? 2 : 1;
    const double start = WallSeconds();
    data->SetGameData("U1Z1");
    state.SetIterationTime(WallSeconds() - start);
  }
  if (prefs.GetString("isZebra1Completed", "false") != "true") state.SkipWithError("the win was not stored");
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& scene : SceneNames()) {
    benchmark::RegisterBenchmark(("SceneChange/" + scene).c_str(), SceneChange, scene)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8)
        ->UseRealTime();
    for (const bool whole : {true, false}) {
      benchmark::RegisterBenchmark(((whole ? "DrawnFrame/" : "PlayedFrame/") + scene).c_str(), Frame, scene, whole)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(120)
          ->UseManualTime();
    }
    benchmark::RegisterBenchmark(("Logic/" + scene).c_str(), Logic, scene)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(240)
        ->UseManualTime();
  }
  benchmark::RegisterBenchmark("SetGameData", SetGameData)->Unit(benchmark::kMicrosecond)->UseManualTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
