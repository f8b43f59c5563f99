#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The command line of `tovik`.
struct AppOptions {
  bool headless = false;
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  std::filesystem::path script;
  std::filesystem::path content;
  std::filesystem::path prefs;
  std::filesystem::path screenshot;
  std::filesystem::path audioDump;
  std::optional<uint64_t> seed;
  std::string scene;
  std::string aboutHost;
  int width = 1920;
  int height = 1080;
  bool sizeGiven = false;
  double monkey = -1;  // seconds of app time driven by the monkey (-1: no monkey)
  int frames = -1;     // headless without a script: frames to run (-1: until the first scene has drawn)
  // Wall-clock seconds a scripted run may take: a script that waits on something that never comes
  // fails instead of holding a test run.
  double timeLimit = 600;
  // Unit by unit, the store keys its won games set, for the monkey's head starts: filled by the
  // app, which knows its units.
  std::vector<std::vector<std::string>> progressByUnit;
};

// Parses argv; false with `error` set on a bad flag or value.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
std::string AppUsage();
// "tovik VERSION", as --version prints it.
std::string AppVersion();

}  // namespace tovik
