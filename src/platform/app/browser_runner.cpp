#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "platform/app/app_runner.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/web/browser.h"

// `unused` is a folder of content the app does not read at this screen's density ("" for none).
EM_JS(void, tovik_page_started, (const char* unused), { Module.tovikPage.started(UTF8ToString(unused)); });
EM_JS(void, tovik_page_failed, (const char* why), { Module.tovikPage.failed(UTF8ToString(why)); });
// How long a frame's work took, and the scene when a frame showing a new one was drawn.
EM_JS(void, tovik_page_frame, (double ms, const char* drawnScene), {
  Module.tovikPage.frame(ms, drawnScene ? UTF8ToString(drawnScene) : null);
});

namespace tovik {

namespace {

// Lives for the page: the browser calls its frames after main has returned.
struct BrowserApp {
  AppOptions options;
  std::string requestedScene;  // --scene, or empty for the intro
  std::string firstScene;      // chosen on the first frame
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Runtime> rt;
  bool loaded = false;
  std::string drawnScene;  // the scene the last drawn frame showed
};

RuntimeOptions MakeOptions(const AppOptions& o) {
  RuntimeOptions r;
  r.contentRoot = o.content;
  r.prefsFile = o.prefs;
  r.aboutHost = o.aboutHost;
  if (o.seed) {
    r.seed = *o.seed;
    r.seeded = true;
  }
  r.storeAhead = true;
  return r;
}

// What stops the start is said in the log and on the page, and no frame follows.
void Fail(const std::string& problem) {
  std::fprintf(stderr, "tovik: %s\n", problem.c_str());
  tovik_page_failed(problem.c_str());
  emscripten_cancel_main_loop();
}

void Frame(void* arg) {
  auto& app = *static_cast<BrowserApp*>(arg);
  if (!app.loaded) {
    // The scene files came with the page: which scene starts is known at once.
    if (app.firstScene.empty()) {
      const StartingPoint start = ChooseStart(*app.rt, app.requestedScene);
      if (!start.problem.empty()) return Fail(start.problem);
      app.firstScene = start.scene;
    }
    // Its pictures and sounds may still be coming: the page shows its wait meanwhile.
    if (!app.backend->SceneReady(*app.rt, app.firstScene)) return;
    if (!app.rt->LoadSceneNow(app.firstScene)) return Fail("the scene " + app.firstScene + " could not be loaded");
    app.loaded = true;
    SetProbedRuntime(app.rt.get());
    tovik_page_started(app.rt->GetResources().PictureDensity() > 1 ? "" : Resources::kDenseFolder);
  }
  const double start = emscripten_get_now();
  app.rt->BeginFrame();
  app.rt->RunLogic();
  const bool drawn = app.rt->DrawFrame();
  const bool newScene = drawn && app.drawnScene != app.rt->ActiveSceneName();
  if (newScene) app.drawnScene = app.rt->ActiveSceneName();
  tovik_page_frame(emscripten_get_now() - start, newScene ? app.drawnScene.c_str() : nullptr);
  if (app.rt->QuitRequested()) {
    // A page cannot close itself: the app starts again on its home screen, as a relaunch would.
    SetProbedRuntime(nullptr);
    app.rt.reset();
    app.rt = std::make_unique<Runtime>(*app.backend, MakeOptions(app.options));
    app.requestedScene = kHomeScene;
    app.firstScene.clear();
    app.loaded = false;
    app.drawnScene.clear();
  }
}

}  // namespace

int RunInBrowser(const AppOptions& options) {
  auto* app = new BrowserApp{options, options.scene, {}, nullptr, nullptr, false, {}};
  app->backend = MakeBrowserBackend(options);
  if (!app->backend) return 1;
  app->rt = std::make_unique<Runtime>(*app->backend, MakeOptions(options));
  // 0: on the browser's animation frame; main returns and the page keeps the app.
  emscripten_set_main_loop_arg(Frame, app, 0, 0);
  return 0;
}

}  // namespace tovik
