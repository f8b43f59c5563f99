#include "platform/app/app_runner.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "platform/app/instance_lock.h"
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
  for (const std::string& name : {firstScene, std::string(kHomeScene)}) {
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
  if (!CanStart(rt, o, firstScene) || !rt.LoadSceneNow(firstScene)) return 1;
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
  auto backend = MakeWindowBackend(o);
  if (!backend) return 1;
  Runtime rt(*backend, MakeRuntimeOptions(o));
  if (!CanStart(rt, o, firstScene) || !rt.LoadSceneNow(firstScene)) return 1;
  while (!rt.QuitRequested()) {
    if (instance.TakeShowRequest()) backend->BringToFront();
    rt.RunFrame();
  }
  return 0;
}

}  // namespace

int RunApp(const AppOptions& o) {
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (TTF_Init() != 0) Log(std::string("Text rendering unavailable: ") + TTF_GetError());
  const std::string firstScene = o.scene.empty() ? kFirstScene : o.scene;
  const int code = o.headless ? RunHeadless(o, firstScene) : RunWindowed(o, firstScene);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return code;
}

}  // namespace tovik
