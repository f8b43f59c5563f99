#pragma once

#include <string>

#include "platform/runtime/app_options.h"

namespace tovik {

// The scene the app opens on.
inline constexpr const char* kFirstScene = "Splash";
// The home screen every other screen leads back to: without it the intro would end on nothing.
inline constexpr const char* kHomeScene = "GameScene";

class Runtime;

struct StartingPoint {
  std::string scene;    // the scene to load first
  std::string problem;  // when the content cannot start: what is missing or broken, and how to build it
};
// Where the app starts: `requested` (the --scene, which must load), or with none the intro, or the
// home menu when the intro cannot load (logged in one line). The home menu must load either way.
StartingPoint ChooseStart(Runtime& rt, const std::string& requested);

// Runs the app with these options; returns the process exit code.
int RunApp(const AppOptions& options);

}  // namespace tovik
