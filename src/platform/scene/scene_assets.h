#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tovik {

class Resources;

// The resource paths a scene file and the templates it places name, that look like assets, and
// those their components make up from their fields; with `shownOnly`, none under an object the
// file makes inactive (a panel shown later). What Resources prepares and prefetches for a scene.
std::set<std::string> SceneAssetPaths(const Resources& resources, std::string_view sceneName, bool shownOnly);
// Those and what its components may load later on: every file the scene can need.
std::set<std::string> SceneFilePaths(const Resources& resources, std::string_view sceneName);

}  // namespace tovik
