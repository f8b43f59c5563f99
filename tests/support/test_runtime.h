#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/headless/headless_backend.h"
#include "platform/runtime/runtime.h"

namespace tovik::testing {

// A temporary folder removed at the end of a test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::filesystem::path FixtureContent() { return std::filesystem::path(TOVIK_TEST_FIXTURES) / "content"; }

// A headless runtime over a content tree, with a fresh store in a temporary folder.
struct TestRuntime {
  explicit TestRuntime(std::filesystem::path content = FixtureContent(), int width = 1920, int height = 1080,
                       uint64_t seed = 1)
      : backend(width, height) {
    RuntimeOptions o;
    o.contentRoot = std::move(content);
    o.prefsFile = dir.Path() / "prefs.db";
    o.seed = seed;
    o.seeded = true;
    rt = std::make_unique<Runtime>(backend, o);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->RunFrame();
  }

  TempDir dir;
  HeadlessBackend backend;
  std::unique_ptr<Runtime> rt;
};

}  // namespace tovik::testing
