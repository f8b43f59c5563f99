#include "platform/app/app_runner.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/app/instance_lock.h"
#include "platform/app/monkey.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/sdl/window_backend.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/preference_store.h"
#include "platform/runtime/runtime.h"
#include "platform/script/script_driver.h"

namespace tovik {

std::string CheckStartingContent(Runtime& rt, const std::string& firstScene, bool homeRequired) {
  const std::filesystem::path root = rt.GetResources().Root();
  const std::string build =
      "build the content with scripts/run.sh (or /usr/bin/python3 tools/content/build.py --out DIR), or name a "
      "built content tree with --content DIR";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return "no content at " + root.string() + ": " + build;
  auto sceneFile = [&](const std::string& name) { return root / "scenes" / (name + ".json"); };
  if (!std::filesystem::is_regular_file(sceneFile(firstScene), ec))
    return "the content at " + root.string() + " has no first scene " + sceneFile(firstScene).string() + ": " + build;
  // Each scene file is read once: a start on the home screen does not check it twice.
  std::vector<std::string> names{firstScene};
  if (firstScene != kHomeScene) names.emplace_back(kHomeScene);
  for (const std::string& name : names) {
    if (name != firstScene && !homeRequired && !std::filesystem::exists(sceneFile(name), ec)) continue;
    const std::string error = CheckSceneFile(rt.GetWorld(), rt.GetResources(), name);
    if (!error.empty())
      return (name == kHomeScene ? "the home screen " : "the first scene ") + name + " cannot be loaded: " + error +
             "; " + build;
  }
  return {};
}

namespace {

// A start the content cannot carry says why on stderr and ends at once.
bool CanStart(Runtime& rt, const AppOptions& o, const std::string& firstScene) {
  const std::string problem = CheckStartingContent(rt, firstScene, o.scene.empty());
  if (problem.empty()) return true;
  std::fprintf(stderr, "tovik: %s\n", problem.c_str());
  return false;
}

RuntimeOptions MakeRuntimeOptions(const AppOptions& o) {
  RuntimeOptions r;
  r.contentRoot = o.content;
  r.prefsFile = o.prefs;
  if (o.seed) {
    r.seed = *o.seed;
    r.seeded = true;
  }
  r.aboutHost = o.aboutHost;
  r.audioDump = o.audioDump;
  r.storeAhead = true;  // the intro's services read it in the first frame
  return r;
}

int RunHeadless(const AppOptions& o, const std::string& firstScene) {
  std::unique_ptr<ScriptDriver> driver;
  if (!o.script.empty()) {
    std::string error;
    driver = ScriptDriver::Load(o.script, error);
    if (!driver) {
      std::fprintf(stderr, "tovik: %s\n", error.c_str());
      return 2;
    }
  }
  HeadlessBackend backend(o.width, o.height);
  if (!backend.Renderer()) return 1;
  Runtime rt(backend, MakeRuntimeOptions(o));
  if (!CanStart(rt, o, firstScene)) return 1;
  if (!rt.LoadSceneNow(firstScene)) return 1;
  int code = 0;
  if (driver) {
    while (driver->BeforeFrame(rt, backend)) {
      rt.RunFrame();
      if (rt.QuitRequested()) break;
    }
    code = driver->Failed() ? 1 : 0;
  } else {
    const int frames = o.frames < 0 ? 2 : o.frames;
    for (int i = 0; i < frames && !rt.QuitRequested(); ++i) rt.RunFrame();
  }
  if (!o.screenshot.empty() && !backend.SaveScreenshot(o.screenshot)) code = code ? code : 1;
  return code;
}

int RunWindowed(const AppOptions& o, const std::string& firstScene) {
  const std::filesystem::path store = o.prefs.empty() ? PreferenceStore::DefaultPath() : o.prefs;
  InstanceLock instance(store);
  if (!instance.Owned()) {
    if (instance.AskOwnerToShow()) {
      std::fprintf(stderr, "tovik: Tovik is already open on %s: its window was brought forward\n", store.c_str());
      return 0;
    }
    std::fprintf(stderr, "tovik: another copy of Tovik is using %s; close it first\n", store.c_str());
    return 1;
  }
  // The first scene's pictures decode on workers while SDL opens the window, which is most of the
  // wait before the first frame and needs none of them.
  RuntimeOptions options = MakeRuntimeOptions(o);
  if (options.contentRoot.empty()) options.contentRoot = Resources::DefaultRoot();
  options.resources = std::make_shared<Resources>(options.contentRoot);
  options.resources->PrepareFirstScene(firstScene);
  auto backend = MakeWindowBackend(o);
  if (!backend) return 1;
  // Any event ends a rest between frames, so the request is taken on the next frame.
  instance.WakeOnRequest([] {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  Runtime rt(*backend, std::move(options));
  if (!CanStart(rt, o, firstScene) || !rt.LoadSceneNow(firstScene)) return 1;
  while (!rt.QuitRequested()) {
    if (instance.TakeShowRequest()) backend->BringToFront();
    rt.RunFrame();
  }
  return 0;
}

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A frame that never ends is a hang: say so and end with an error, so a long run cannot sit
// silently forever.
class Watchdog {
 public:
  explicit Watchdog(std::atomic<uint64_t>& frames) : frames_(frames), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  static constexpr auto kLongest = std::chrono::seconds(60);
  void Watch() {
    std::unique_lock lock(mutex_);
    uint64_t last = frames_.load();
    while (!wake_.wait_for(lock, kLongest, [this] { return done_; })) {
      if (frames_.load() == last) {
        std::fprintf(stderr, "monkey: frame %llu has not ended after 60 s: the app hangs\n",
                     static_cast<unsigned long long>(last + 1));
        std::abort();
      }
      last = frames_.load();
    }
  }
  std::atomic<uint64_t>& frames_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

int RunMonkey(const AppOptions& o, const std::string& firstScene) {
  const uint64_t seed = o.seed ? *o.seed : static_cast<uint64_t>(std::time(nullptr));
  std::printf("monkey: %.0f s of app time, seed %llu\n", o.monkey, static_cast<unsigned long long>(seed));
  std::unique_ptr<Backend> backend;
  if (o.headless) backend = std::make_unique<HeadlessBackend>(o.width, o.height);
  else
    backend = MakeWindowBackend(o);
  if (!backend || !backend->Renderer()) return 1;
  Monkey monkey(seed);
  std::atomic<uint64_t> frames{0};
  Watchdog watchdog(frames);
  double elapsed = 0, nextReport = 0;
  int restarts = 0, relaunches = 0;
  const long startKb = ResidentKilobytes();
  while (true) {
    RuntimeOptions options = MakeRuntimeOptions(o);
    options.seed = seed + static_cast<uint64_t>(restarts + relaunches);
    options.seeded = true;
    Runtime rt(*backend, options);
    if (!CanStart(rt, o, firstScene)) return 1;
    monkey.Prepare(rt);
    if (!rt.LoadSceneNow(firstScene)) return 1;
    monkey.Restarted(rt);
    while (!rt.QuitRequested() && !monkey.RelaunchDue(rt) && elapsed + rt.Time() < o.monkey && monkey.BeforeFrame(rt)) {
      rt.RunFrame();
      ++frames;
      if (elapsed + rt.Time() >= nextReport) {
        std::printf("monkey: %.0f s, %llu frames, resident %ld kB\n", elapsed + rt.Time(),
                    static_cast<unsigned long long>(frames.load()), ResidentKilobytes());
        std::fflush(stdout);
        nextReport += 60;
      }
    }
    elapsed += rt.Time();
    if (!monkey.Failure().empty() || elapsed >= o.monkey) break;
    ++(rt.QuitRequested() ? restarts : relaunches);
  }
  std::printf(
      "monkey: %.0f s, %llu frames, %llu actions, %d restarts after the app quit, %d relaunches; resident "
      "%ld kB at the start, %ld kB at the end\n%s",
      elapsed, static_cast<unsigned long long>(frames.load()),
      static_cast<unsigned long long>(monkey.Actions()), restarts, relaunches, startKb, ResidentKilobytes(),
      monkey.Report().c_str());
  if (!monkey.Failure().empty()) {
    std::printf("monkey: FAILED (seed %llu) at %s\n", static_cast<unsigned long long>(seed), monkey.Failure().c_str());
    return 1;
  }
  std::printf("monkey: every check held\n");
  return 0;
}

}  // namespace

int RunApp(const AppOptions& o) {
  const std::string firstScene = o.scene.empty() ? kFirstScene : o.scene;
  if (TTF_Init() != 0) Log(std::string("Text rendering unavailable: ") + TTF_GetError());
  const int code = o.monkey > 0 ? RunMonkey(o, firstScene)
                   : o.headless ? RunHeadless(o, firstScene)
                                : RunWindowed(o, firstScene);
  TTF_Quit();
  SDL_Quit();
  return code;
}

}  // namespace tovik
