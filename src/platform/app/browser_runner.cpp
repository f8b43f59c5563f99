#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "platform/app/app_runner.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/web/browser.h"

EM_JS(void, tovik_page_started, (), { Module.tovikPage.started(); });

namespace tovik {

namespace {

// Lives for the page: the browser calls its frames after main has returned.
struct BrowserApp {
  AppOptions options;
  std::string firstScene;
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Runtime> rt;
  bool loaded = false;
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

void Frame(void* arg) {
  auto& app = *static_cast<BrowserApp*>(arg);
  if (!app.loaded) {
    // The first scene's files may still be coming: the page shows its wait meanwhile.
    if (!app.backend->SceneReady(*app.rt, app.firstScene)) return;
    if (!CheckStartingContent(*app.rt, app.firstScene, app.options.scene.empty()).empty() ||
        !app.rt->LoadSceneNow(app.firstScene)) {
      std::fprintf(stderr, "tovik: %s\n", CheckStartingContent(*app.rt, app.firstScene, true).c_str());
      emscripten_cancel_main_loop();
      return;
    }
    app.loaded = true;
    SetProbedRuntime(app.rt.get());
    tovik_page_started();
  }
  app.rt->RunFrame();
  if (app.rt->QuitRequested()) {
    // A page cannot close itself: the app starts again on its home screen, as a relaunch would.
    SetProbedRuntime(nullptr);
    app.rt.reset();
    app.rt = std::make_unique<Runtime>(*app.backend, MakeOptions(app.options));
    app.firstScene = kHomeScene;
    app.loaded = false;
  }
}

}  // namespace

int RunInBrowser(const AppOptions& options, const std::string& firstScene) {
  auto* app = new BrowserApp{options, firstScene, nullptr, nullptr, false};
  app->backend = MakeBrowserBackend(options);
  if (!app->backend) return 1;
  app->rt = std::make_unique<Runtime>(*app->backend, MakeOptions(options));
  // 0: on the browser's animation frame; main returns and the page keeps the app.
  emscripten_set_main_loop_arg(Frame, app, 0, 0);
  return 0;
}

}  // namespace tovik
