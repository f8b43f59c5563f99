#pragma once

#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/runtime/app_options.h"

namespace tovik {

// A desktop (or touch-screen) window with a GPU renderer, or null with one log line when no
// window can be opened.
std::unique_ptr<Backend> MakeWindowBackend(const AppOptions& options);

// A window of its own with a message and an OK button, shown until it is closed; nothing where
// no window can be shown at all.
void ShowMessageWindow(const std::string& title, const std::string& message);

}  // namespace tovik
