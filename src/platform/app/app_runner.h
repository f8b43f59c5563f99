#pragma once

#include "platform/runtime/app_options.h"

namespace tovik {

// The scene the app opens on.
inline constexpr const char* kFirstScene = "Splash";

// Runs the app with these options; returns the process exit code.
int RunApp(const AppOptions& options);

}  // namespace tovik
