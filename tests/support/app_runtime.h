#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "support/test_runtime.h"

namespace tovik::testing {

// The app's own scenes and templates, as the content build makes them, with a few tiny pictures,
// sounds and an intro clip (fixtures/shell_content).
inline std::filesystem::path ShellContent() { return TOVIK_SHELL_CONTENT; }

// A headless runtime that can be restarted over the same preference file, as a relaunch would.
struct AppRuntime {
  // Small by default: the canvas scales with the height, and a small screen draws fast.
  explicit AppRuntime(std::filesystem::path content = ShellContent(), int width = 960, int height = 540,
                      std::string aboutHost = {})
      : content_(std::move(content)), width_(width), height_(height), aboutHost_(std::move(aboutHost)) {
    Start();
  }
  ~AppRuntime() { Stop(); }

  void Start() {
    backend = std::make_unique<HeadlessBackend>(width_, height_);
    RuntimeOptions o;
    o.contentRoot = content_;
    o.prefsFile = dir.Path() / "prefs.db";
    o.seed = 1;
    o.seeded = true;
    o.aboutHost = aboutHost_;
    rt = std::make_unique<Runtime>(*backend, o);
  }
  void Stop() {
    rt.reset();
    backend.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->RunFrame();
  }
  // Runs frames until `done` holds; false if it never did within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      rt->RunFrame();
    }
    return done();
  }
  bool Load(const std::string& scene) { return rt->LoadSceneNow(scene); }
  const std::string& Scene() const { return rt->ActiveSceneName(); }
  SceneObject* Find(const std::string& path) const { return rt->GetWorld().FindByPath(path); }

  // The centre of an object's rectangle in window pixels (y down), where a finger would press it.
  Vec2 WindowPoint(const SceneObject* o) const {
    const Rect r = o->Rect()->ScreenRect();
    return {r.x + r.w / 2, static_cast<float>(height_) - (r.y + r.h / 2)};
  }
  void Press(const SceneObject* o, int id = 0) { rt->GetInput().PushPointer(id, PointerPhase::Down, WindowPoint(o)); }
  void Release(const SceneObject* o, int id = 0) { rt->GetInput().PushPointer(id, PointerPhase::Up, WindowPoint(o)); }
  void Tap(const SceneObject* o) {
    Press(o);
    Frames(1);
    Release(o);
    Frames(1);
  }

  TempDir dir;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<Runtime> rt;

 private:
  std::filesystem::path content_;
  int width_, height_;
  std::string aboutHost_;
};

inline bool Logged(const LogCapture& log, const std::string& text) {
  for (const auto& l : log.Lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace tovik::testing
