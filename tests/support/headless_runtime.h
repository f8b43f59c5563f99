/*
 * Puts a Runtime on a HeadlessBackend with a preference file of its own, for tests that step it by
 * hand. Each pointer helper queues an event on the runtime's input and then runs a frame so that
 * it is handled. An optional scene is loaded once the runtime stands, and destruction removes the
 * store's files.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"

namespace tovik::testing {

// A runtime over the headless backend with the fixture content and a throw-away store.
struct HeadlessRuntime {
  // The process id keeps parallel test processes apart and the counter separates instances within
  // one: the first two in process 40 get names ending in -40-1.db and -40-2.db.
  explicit HeadlessRuntime(int width = 1920, int height = 1080, const std::string& scene = "")
      : prefs(std::filesystem::temp_directory_path() /
              ("tovik-test-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()) + ".db")),
        backend(width, height),
        rt(backend, Options(prefs)) {
    if (!scene.empty()) {
      EXPECT_TRUE(rt.LoadSceneNow(scene)) << scene;
    }
  }
  ~HeadlessRuntime() {
    std::error_code ec;
    // The empty suffix is the store itself. A missing file is no error here, and other failures
    // land in ec instead of being thrown.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs.string() + suffix, ec);
  }

  static RuntimeOptions Options(const std::filesystem::path& prefs) {
    RuntimeOptions o;
    o.contentRoot = TOVIK_TEST_FIXTURES "/content";
    o.prefsFile = prefs;
    o.seeded = true;
    return o;
  }
  static int& Counter() {
    static int n = 0;
    return n;
  }

  World& world() { return rt.GetWorld(); }
  Input& input() { return rt.GetInput(); }
  SceneObject* Find(const std::string& path) { return rt.GetWorld().FindByPath(path); }

  // Pointer events in screen pixels with y down (as a backend delivers them), each in its own frame.
  void Press(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Down, p), rt.RunFrame(); }
  void MoveTo(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Move, p), rt.RunFrame(); }
  void Release(Vec2 p, int id = Input::kMouse) { input().PushPointer(id, PointerPhase::Up, p), rt.RunFrame(); }
  void Tap(Vec2 p, int id = Input::kMouse) { Press(p, id), Release(p, id); }

  // Order matters: rt is built from the two members above it and is destroyed before them.
  std::filesystem::path prefs;
  HeadlessBackend backend;
  Runtime rt;
};

}  // namespace tovik::testing
