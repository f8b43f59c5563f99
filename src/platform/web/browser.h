#pragma once

#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/runtime/app_options.h"

namespace tovik {

// The window backend inside a page: the canvas is the window, and the content comes over the
// network as the scenes need it (through the page's script, which keeps what came in the
// browser's cache and shows a wait while a scene's files are still coming).
std::unique_ptr<Backend> MakeBrowserBackend(const AppOptions& options);

class Runtime;
// The runtime a test in the page asks about (page_probe.cpp); null before the app has started.
void SetProbedRuntime(Runtime* rt);

}  // namespace tovik
