#pragma once

#include <filesystem>

#include "platform/video/media_plugin.h"

namespace tovik::media {

// Starts loading the media plugin on a worker, so that the first video rarely waits for it;
// returns at once. Called when a scene names a video.
void Preload();
// The plugin, loaded on the first call (or waited for while a Preload loads it). Null when it
// cannot be loaded, which one log line reports; videos then end as soon as they play.
const Plugin* Get();

// The build tree's plugin for a binary that lies in the build tree, else the one installed with
// the binary.
std::filesystem::path DefaultPluginPath();
// Tests point this at a missing file to run without the plugin; empty restores the default.
void SetPluginPath(std::filesystem::path path);

}  // namespace tovik::media
