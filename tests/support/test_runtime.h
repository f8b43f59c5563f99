#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"

namespace tovik::testing {

// A temporary folder removed at the end of a test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
    if (char* made = mkdtemp(tmpl.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::filesystem::path FixtureContent() { return std::filesystem::path(TOVIK_TEST_FIXTURES) / "content"; }

// A headless runtime over a content tree (the fixture content by default), seeded, with a fresh
// store in a temporary folder.
struct TestRuntime {
  TestRuntime(std::filesystem::path content, int width = 1920, int height = 1080, uint64_t seed = 1)
      : backend(width, height), rt(backend, Options(std::move(content), dir.Path() / "prefs.db", seed)) {}
  // The fixture content, optionally starting in one of its scenes.
  explicit TestRuntime(int width = 1920, int height = 1080, const std::string& scene = "")
      : TestRuntime(FixtureContent(), width, height) {
    if (!scene.empty()) {
      EXPECT_TRUE(rt.LoadSceneNow(scene)) << scene;
    }
  }

  static RuntimeOptions Options(std::filesystem::path content, std::filesystem::path prefs, uint64_t seed = 1) {
    RuntimeOptions o;
    o.contentRoot = std::move(content);
    o.prefsFile = std::move(prefs);
    o.seed = seed;
    o.seeded = true;
    return o;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
  }
  World& world() { return rt.GetWorld(); }
  Input& input() { return rt.GetInput(); }
  SceneObject* Find(const std::string& path) { return rt.GetWorld().FindByPath(path); }

  // Pointer events in screen pixels with y down (as a backend delivers them), each in its own frame.
  void Press(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Down, p), rt.RunFrame(); }
  void MoveTo(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Move, p), rt.RunFrame(); }
  void Release(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Up, p), rt.RunFrame(); }
  void Tap(Vec2 p, int id = Input::kMouse) { Press(p, id), Release(p, id); }

  TempDir dir;
  HeadlessBackend backend;
  Runtime rt;
};

}  // namespace tovik::testing
