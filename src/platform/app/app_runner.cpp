#include "platform/app/app_runner.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/system/instance_lock.h"
#include "platform/app/monkey.h"
#include "platform/core/threads.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/sdl/window_backend.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene_assets.h"
#include "platform/scene/scene_loader.h"
#include "platform/store/preference_store.h"
#include "platform/runtime/runtime.h"
#include "platform/script/script_driver.h"
#include "platform/system/system.h"
#include "platform/ui/translation.h"

namespace tovik {

StartingPoint ChooseStart(Runtime& rt, const std::string& requested) {
  const std::filesystem::path root = rt.GetResources().Root();
  const std::string build =
      "build the content with scripts/run.sh (or /usr/bin/python3 tools/content/build.py --out DIR), or name a "
      "built content tree with --content DIR";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return {{}, "no content at " + root.string() + ": " + build};
  auto sceneFile = [&](const std::string& name) { return root / "scenes" / (name + ".json"); };
  auto present = [&](const std::string& name) { return std::filesystem::exists(sceneFile(name), ec); };
  auto check = [&](const std::string& name) {
    return present(name) ? CheckSceneFile(rt.GetWorld(), rt.GetResources(), name)
                         : "scenes/" + name + ".json: file not found under " + root.string();
  };
  const bool intro = requested.empty();
  const std::string first = intro ? kFirstScene : requested;
  if (!intro && !present(first))
    return {{}, "the content at " + root.string() + " has no first scene " + sceneFile(first).string() + ": " + build};
  // The home screen every screen leads back to: a named first scene of a content without one
  // (a test scene, say) still starts. Each scene file is read once.
  if (first != kHomeScene && (intro || present(kHomeScene)))
    if (const std::string error = check(kHomeScene); !error.empty())
      return {{}, std::string("the home screen ") + kHomeScene + " cannot be loaded: " + error + "; " + build};
  const std::string error = check(first);
  if (error.empty()) return {first, {}};
  // Nothing needs the intro: the child starts on the home menu instead.
  if (intro) {
    Log(std::string("The intro ") + kFirstScene + " cannot be loaded, so the app starts on the home menu: " + error);
    return {kHomeScene, {}};
  }
  return {{}, (first == kHomeScene ? "the home screen " : "the first scene ") + first + " cannot be loaded: " + error + "; " + build};
}

namespace {

// The scene to start on; a start the content cannot carry says why on stderr and gives nothing.
std::optional<std::string> StartingScene(Runtime& rt, const AppOptions& o) {
  const StartingPoint start = ChooseStart(rt, o.scene);
  if (start.problem.empty()) return start.scene;
  std::fprintf(stderr, "tovik: %s\n", start.problem.c_str());
  return std::nullopt;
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

// A thread beside the main loop that watches it until dropped. `watch` calls the given wait,
// which gives true once the watcher is being dropped.
class Watcher {
 public:
  using Wait = std::function<bool(std::chrono::duration<double>)>;
  explicit Watcher(std::function<void(const Wait&)> watch)
      : thread_([this, watch = std::move(watch)] {
          watch([this](std::chrono::duration<double> d) {
            std::unique_lock lock(mutex_);
            return wake_.wait_for(lock, d, [this] { return done_; });
          });
        }) {}
  ~Watcher() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// The script's own limit fails the step under way when the script gets a turn; a frame that never
// ends gives it none, so past the limit and a grace this ends the run from beside it.
std::function<void(const Watcher::Wait&)> ScriptDeadline(double seconds) {
  return [seconds](const Watcher::Wait& wait) {
    constexpr double kGraceSeconds = 10;
    if (wait(std::chrono::duration<double>(seconds + kGraceSeconds))) return;
    std::fprintf(stderr,
                 "tovik: the scripted run did not end within its time limit of %.0f s (--time-limit SECONDS "
                 "sets it): a frame has not ended\n",
                 seconds);
    std::fflush(stderr);
    std::_Exit(1);
  };
}

int RunHeadless(const AppOptions& o) {
  std::unique_ptr<ScriptDriver> driver;
  std::optional<Watcher> deadline;
  if (!o.script.empty()) {
    std::string error;
    driver = ScriptDriver::Load(o.script, error);
    if (!driver) {
      std::fprintf(stderr, "tovik: %s\n", error.c_str());
      return 2;
    }
    driver->SetTimeLimit(o.timeLimit);
    // A page has no second thread to watch from: what drives it there keeps its own time limit.
    if (kThreads) deadline.emplace(ScriptDeadline(o.timeLimit));
  }
  HeadlessBackend backend(o.width, o.height);
  if (!backend.Renderer()) return 1;
  Runtime rt(backend, MakeRuntimeOptions(o));
  const auto start = StartingScene(rt, o);
  if (!start || !rt.LoadSceneNow(*start)) return 1;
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

// The last line logged while `step` ran, or `otherwise`.
template <typename Step>
std::string LastLineOf(Step step, const std::string& otherwise) {
  LogCapture log;
  if (step()) return {};
  const auto lines = log.LinesFrom(0);
  return lines.empty() ? otherwise : lines.back();
}

// Lines of at most about `width` characters, broken at spaces, for a message window that does not
// wrap its text.
std::string Wrapped(const std::string& text, size_t width = 72) {
  std::string out;
  size_t column = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const size_t word = end - at;
    if (column > 0 && column + 1 + word > width) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out.append(text, at, word);
    column += word;
    at = end + 1;
  }
  return out;
}

// Says why on stderr, and keeps it for the message window.
int Refuse(std::string& refusal, const std::string& why) {
  std::fprintf(stderr, "tovik: %s\n", why.c_str());
  refusal = why;
  return 1;
}

// A windowed run; what stops it from starting (already on stderr) is left in `refusal`.
int RunWindow(const AppOptions& o, const std::string& firstScene, std::string& refusal) {
  const std::filesystem::path store = o.prefs.empty() ? PreferenceStore::DefaultPath() : o.prefs;
  InstanceLock instance(store);
  if (!instance.Owned()) {
    if (instance.AskOwnerToShow()) {
      std::fprintf(stderr, "tovik: Tovik is already open on %s: its window was brought forward\n", store.c_str());
      return 0;
    }
    return Refuse(refusal, "another copy of Tovik is using " + store.string() + "; close it first");
  }
  // The first scene's pictures decode on workers while SDL opens the window, which is most of the
  // wait before the first frame and needs none of them.
  RuntimeOptions options = MakeRuntimeOptions(o);
  if (options.contentRoot.empty()) options.contentRoot = Resources::DefaultRoot();
  options.resources = std::make_shared<Resources>(options.contentRoot, &SceneAssetPaths);
  options.resources->PrepareFirstScene(firstScene);
  std::unique_ptr<Backend> backend;
  if (const std::string why = LastLineOf([&] { return (backend = MakeWindowBackend(o)) != nullptr; },
                                         "no window can be opened");
      !why.empty())
    return refusal = why, 1;
  // Any event ends a rest between frames, so the request is taken on the next frame.
  instance.WakeOnRequest([] {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  Runtime rt(*backend, std::move(options));
  const StartingPoint start = ChooseStart(rt, o.scene);
  if (!start.problem.empty()) return Refuse(refusal, start.problem);
  if (const std::string why = LastLineOf([&] { return rt.LoadSceneNow(start.scene); },
                                         "the scene " + start.scene + " could not be loaded");
      !why.empty())
    return refusal = why, 1;
  while (!rt.QuitRequested()) {
    if (instance.TakeShowRequest()) backend->BringToFront();
    rt.RunFrame();
  }
  return 0;
}

// A parent who started the app from a menu reads no terminal: what stops a windowed start is also
// shown in a window of its own, once the app's window is gone.
int RunWindowed(const AppOptions& o, const std::string& firstScene) {
  std::string refusal;
  const int code = RunWindow(o, firstScene, refusal);
  if (!refusal.empty()) ShowMessageWindow("Tovik cannot start", Wrapped(refusal));
  return code;
}

// A frame that never ends is a hang: say so and end with an error, so a long run cannot sit
// silently forever.
std::function<void(const Watcher::Wait&)> HangWatch(std::atomic<uint64_t>& frames) {
  return [&frames](const Watcher::Wait& wait) {
    constexpr auto kLongest = std::chrono::seconds(60);
    uint64_t last = frames.load();
    while (!wait(kLongest)) {
      if (frames.load() == last) {
        std::fprintf(stderr, "monkey: frame %llu has not ended after 60 s: the app hangs\n",
                     static_cast<unsigned long long>(last + 1));
        std::abort();
      }
      last = frames.load();
    }
  };
}

int RunMonkey(const AppOptions& o, const std::string& firstScene) {
  const uint64_t seed = o.seed ? *o.seed : static_cast<uint64_t>(std::time(nullptr));
  std::printf("monkey: %.0f s of app time, seed %llu\n", o.monkey, static_cast<unsigned long long>(seed));
  std::unique_ptr<Backend> backend;
  if (o.headless) backend = std::make_unique<HeadlessBackend>(o.width, o.height);
  else
    backend = MakeWindowBackend(o);
  if (!backend || !backend->Renderer()) return 1;
  Monkey monkey(seed, o.progressByUnit);
  std::atomic<uint64_t> frames{0};
  Watcher watchdog(HangWatch(frames));
  double elapsed = 0, nextReport = 0;
  int restarts = 0, relaunches = 0;
  const long startKb = system::ResidentKilobytes();
  while (true) {
    RuntimeOptions options = MakeRuntimeOptions(o);
    options.seed = seed + static_cast<uint64_t>(restarts + relaunches);
    options.seeded = true;
    Runtime rt(*backend, options);
    const auto start = StartingScene(rt, o);
    if (!start) return 1;
    monkey.Prepare(rt);
    if (!rt.LoadSceneNow(*start)) return 1;
    monkey.Restarted(rt);
    while (!rt.QuitRequested() && !monkey.RelaunchDue(rt) && elapsed + rt.Time() < o.monkey && monkey.BeforeFrame(rt)) {
      rt.RunFrame();
      ++frames;
      if (elapsed + rt.Time() >= nextReport) {
        std::printf("monkey: %.0f s, %llu frames, resident %ld kB\n", elapsed + rt.Time(),
                    static_cast<unsigned long long>(frames.load()), system::ResidentKilobytes());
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
      static_cast<unsigned long long>(monkey.Actions()), restarts, relaunches, startKb, system::ResidentKilobytes(),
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
  StartTranslations(DefaultLocaleDir());
#ifdef __EMSCRIPTEN__
  // The page keeps the app running after this returns, so nothing may be shut down here.
  if (!o.headless && o.monkey <= 0) return RunInBrowser(o);
#endif
  if (TTF_Init() != 0) Log(std::string("Text rendering unavailable: ") + TTF_GetError());
  const int code = o.monkey > 0 ? RunMonkey(o, firstScene)
                   : o.headless ? RunHeadless(o)
                                : RunWindowed(o, firstScene);
  TTF_Quit();
  SDL_Quit();
  return code;
}

}  // namespace tovik
