#pragma once

#include <memory>

#include "platform/backend/backend.h"
#include "platform/runtime/app_options.h"

namespace tovik {

// A desktop (or touch-screen) window with a GPU renderer, or null with one log line when no
// window can be opened.
std::unique_ptr<Backend> MakeWindowBackend(const AppOptions& options);

}  // namespace tovik
