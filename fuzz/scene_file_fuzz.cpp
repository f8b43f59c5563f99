// Any bytes as a scene file, with the app's own templates and components: the load fails with a
// message or the scene runs a few frames, with no crash and no undefined behaviour.
#include <filesystem>
#include <memory>

#include "fuzz_support.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace {
namespace fs = std::filesystem;

fs::path Content() {
  const fs::path root = tovik::fuzz::Scratch() / "content";
  std::error_code ec;
  fs::create_directories(root / "scenes", ec);
  fs::create_directory_symlink(fs::path(TOVIK_SOURCE_DIR) / "content" / "templates", root / "templates", ec);
  return root;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tovik::SetLogEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path content = Content();
  tovik::fuzz::WriteFile(content / "scenes" / "Fuzz.json", data, size);
  std::error_code ec;
  fs::remove(tovik::fuzz::Scratch() / "prefs.db", ec);
  tovik::HeadlessBackend backend(160, 90);
  tovik::RuntimeOptions options;
  options.contentRoot = content;
  options.prefsFile = tovik::fuzz::Scratch() / "prefs.db";
  options.seeded = true;
  // A new runtime each time: services a file brings survive scene changes, and must not pile up.
  auto rt = std::make_unique<tovik::Runtime>(backend, options);
  if (rt->LoadSceneNow("Fuzz"))
    for (int i = 0; i < 3; ++i) rt->RunFrame();
  return 0;
}
