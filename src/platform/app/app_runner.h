#pragma once

#include <string>

#include "platform/runtime/app_options.h"

namespace tovik {

// The scene the app opens on.
inline constexpr const char* kFirstScene = "Splash";
// The home screen every other screen leads back to: without it the intro would end on nothing.
inline constexpr const char* kHomeScene = "GameScene";

class Runtime;

// Whether the content can start: the content root, the first scene and the home scene load.
// Empty when it can, else what is missing or broken and how to build it.
std::string CheckStartingContent(Runtime& rt, const std::string& firstScene, bool homeRequired);

// Runs the app with these options; returns the process exit code.
int RunApp(const AppOptions& options);

// In a page (browser_runner.cpp, the browser build's only): runs the app on the browser's
// animation frames and returns at once, leaving it running.
int RunInBrowser(const AppOptions& options, const std::string& firstScene);

}  // namespace tovik
