#pragma once

#include <filesystem>
#include <memory>

#include "platform/video/media_plugin.h"

namespace tovik::media {

// FFmpeg and the hundred-odd libraries it brings cost tens of megabytes once mapped, so the plugin
// is loaded only while something holds it, and unloaded on a worker once the last hold goes.
using PluginHold = std::shared_ptr<const void>;

// Starts loading the plugin on a worker and returns at once; it stays loaded while the hold lives.
// Taken by whatever may soon play a video (a scene's clips), so the first video rarely waits.
PluginHold Hold();
// The plugin, loaded on the first call (or waited for while the worker loads it), kept loaded
// while the pointer lives. Null when it cannot be loaded, which one log line reports; videos then
// end as soon as they play.
std::shared_ptr<const Plugin> Use();
// Starts loading the plugin without holding it: it stays until the last hold after it goes.
void Preload();

// Whether the plugin is mapped now, once the worker has done what it was asked. For tests.
bool Loaded();

// The build tree's plugin for a binary that lies in the build tree, else the one installed with
// the binary.
std::filesystem::path DefaultPluginPath();
// Tests point this at a missing file to run without the plugin; empty restores the default.
void SetPluginPath(std::filesystem::path path);

}  // namespace tovik::media
