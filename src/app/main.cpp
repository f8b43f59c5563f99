// Starts Tovik: parses the command line, makes the backend and the runtime, loads the first
// scene and runs frames until the app quits (or, headless, until the script ends).
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/app/app_runner.h"
#include "platform/runtime/app_options.h"
#include "progress/data_manager.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Decoded pictures are large and come and go with the scenes. By default the allocator, after
  // the first of them is freed, serves such sizes from its heaps, which keep the freed pages; a
  // fixed threshold keeps every buffer of a quarter megabyte and more in a mapping of its own,
  // given back whole when freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  tovik::AppOptions options;
  std::string error;
  if (!tovik::ParseAppOptions(args, options, error)) {
    std::fprintf(stderr, "tovik: %s\n\n%s", error.c_str(), tovik::AppUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(tovik::AppUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(tovik::AppVersion().c_str(), stdout);
    return 0;
  }
  options.progressByUnit = tovik::DataManager::ProgressKeysByUnit();
  return tovik::RunApp(options);
}
