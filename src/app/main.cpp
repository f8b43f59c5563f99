// Starts Tovik: parses the command line, makes the backend and the runtime, loads the first
// scene and runs frames until the app quits (or, headless, until the script ends).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>

#include "platform/app/app_runner.h"
#include "platform/runtime/app_options.h"

int main(int argc, char** argv) {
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
  return tovik::RunApp(options);
}
