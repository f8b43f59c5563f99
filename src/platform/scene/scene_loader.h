#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/scene_object.h"

namespace tovik {

class World;
class Resources;

// Builds scene objects from scene files and templates. Nothing is placed in the world until the
// whole file has been checked, so a bad file leaves the running scene untouched.
struct BuildResult {
  std::vector<std::unique_ptr<SceneObject>> roots;
  std::vector<Component*> created;  // in creation order, for Awake
  std::string error;                // "FILE: OBJECT PATH: Type.field: problem"
  bool ok = false;
};

BuildResult BuildSceneFile(World& world, Resources& resources, const std::string& sceneName);
// Checks a scene file and its templates as a load would, without loading any picture or sound
// and without placing anything; empty when it would load, else the loader's message.
std::string CheckSceneFile(World& world, Resources& resources, const std::string& sceneName);
BuildResult BuildTemplate(World& world, Resources& resources, const std::string& templateName,
                          SceneObject* parent);
BuildResult BuildFromSource(World& world, Resources& resources,
                            std::shared_ptr<const nlohmann::ordered_json> source, SceneObject* parent,
                            const std::string& origin);

}  // namespace tovik
