#include <emscripten.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/backend/sdl/window_backend.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/scene_assets.h"
#include "platform/web/browser.h"

// The page's script (web/app.js) answers these.
EM_JS(int, tovik_page_need, (const char* paths), { return Module.tovikPage.need(UTF8ToString(paths)) ? 1 : 0; });
EM_JS(int, tovik_page_open, (const char* url), { return Module.tovikPage.open(UTF8ToString(url)) ? 1 : 0; });
EM_JS(void, tovik_page_screen_saver, (int allowed), { Module.tovikPage.keepAwake(!allowed); });

namespace tovik {

namespace {

class BrowserBackend : public Backend {
 public:
  explicit BrowserBackend(std::unique_ptr<Backend> window) : window_(std::move(window)) {}

  bool IsHeadless() const override { return false; }
  void BeginFrame(Runtime& rt) override { window_->BeginFrame(rt); }
  double Now() const override { return window_->Now(); }
  SDL_Renderer* Renderer() override { return window_->Renderer(); }
  int Width() const override { return window_->Width(); }
  int Height() const override { return window_->Height(); }
  void Present(const SDL_Rect* changed) override { window_->Present(changed); }
  SDL_Surface* OutputSurface() override { return window_->OutputSurface(); }
  bool TakeRedrawRequest() override { return window_->TakeRedrawRequest(); }
  bool SaveScreenshot(const std::filesystem::path& file) override { return window_->SaveScreenshot(file); }
  // A new tab, so the app stays where the child left it.
  bool OpenURL(const std::string& url) override {
    if (tovik_page_open(url.c_str())) return true;
    Log("The page could not open " + url + ": the browser blocked the new tab");
    return false;
  }
  void SetScreenSaver(bool allowed) override { tovik_page_screen_saver(allowed ? 1 : 0); }

  // What a scene names can depend on what it names: a song list counts the clips in a folder to
  // name their pictures. The list is made again once all of it has come, until it stays the same.
  bool SceneReady(Runtime& rt, std::string_view scene) override {
    auto it = needs_.find(scene);
    if (it == needs_.end()) it = needs_.emplace(std::string(scene), NeedsOf(rt, scene)).first;
    while (tovik_page_need(it->second.c_str()) != 0) {
      std::string again = NeedsOf(rt, scene);
      if (again == it->second) return true;
      it->second = std::move(again);
    }
    return false;
  }

 private:
  static std::string NeedsOf(Runtime& rt, std::string_view scene) {
    std::string list;
    // A dense screen takes the dense set where it has the picture, the ordinary one elsewhere.
    const bool dense = rt.GetResources().PictureDensity() > 1;
    for (const std::string& path : SceneFilePaths(rt.GetResources(), scene)) {
      list += path + '\n';
      if (dense) list += std::string(Resources::kDenseFolder) + "/" + path + '\n';
    }
    return list;
  }

  std::unique_ptr<Backend> window_;
  std::map<std::string, std::string, std::less<>> needs_;
};

}  // namespace

std::unique_ptr<Backend> MakeBrowserBackend(const AppOptions& options) {
  auto window = MakeWindowBackend(options);
  if (!window) return nullptr;
  return std::make_unique<BrowserBackend>(std::move(window));
}

}  // namespace tovik
