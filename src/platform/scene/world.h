#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/scene/services.h"

namespace tovik {

class Resources;

// Every scene object of the running app: the active scene's and the survivors. Scenes are built
// from the files `resources` finds; their parts take what else they use from `services`.
class World {
 public:
  World(Resources& resources, const Services& services);
  ~World();

  const Services& GetServices() const { return services_; }

  // A new empty object at run time, under `parent` or at the root.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Instantiates a template from templates/NAME.json under `parent`; null (one log line) on failure.
  SceneObject* Instantiate(std::string_view templateName, SceneObject* parent);
  // Makes a fresh copy of an object that came from a scene file or template, from its source.
  SceneObject* Clone(const SceneObject* original, SceneObject* parent);

  // Destroyed at the end of the frame; hidden from ticks and lookups from now on.
  void Destroy(SceneObject* object);

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // Depth first, in scene order; skips destroyed objects.
  void ForEach(const std::function<void(SceneObject&)>& fn, bool includeHidden = true) const;
  // The first shown object with this name, in scene order.
  SceneObject* FindByName(std::string_view name) const;
  // A path of names from the root, "Canvas/Panel/Button".
  SceneObject* FindByPath(std::string_view path) const;
  std::vector<SceneObject*> FindByTag(std::string_view tag) const;
  template <class T>
  std::vector<T*> FindAll(bool includeHidden = false) const {
    std::vector<T*> out;
    ForEach([&](SceneObject& o) {
      for (T* t : o.GetAll<T>()) out.push_back(t);
    },
            includeHidden);
    return out;
  }
  template <class T>
  T* FindFirst(bool includeHidden = false) const {
    auto all = FindAll<T>(includeHidden);
    return all.empty() ? nullptr : all.front();
  }
  std::vector<Component*> FindAllOfType(std::string_view typeName, bool includeHidden = false) const;

  const std::string& ActiveSceneName() const { return activeScene_; }
  // How many scenes have been loaded so far; a reload of the same scene counts too.
  uint64_t SceneLoads() const { return sceneLoads_; }
  void RequestLoad(std::string_view name) { pendingLoad_ = std::string(name); }
  bool HasPendingLoad() const { return !pendingLoad_.empty(); }
  const std::string& PendingLoad() const { return pendingLoad_; }
  // Replaces every object except the survivors by the named scene's. False (one log line and the
  // current scene kept) when the scene file is missing or invalid.
  bool LoadNow(std::string_view name);

  // End-of-frame work: free destroyed objects, then perform a requested load unless it must wait.
  void EndOfFrame(bool loadAllowed = true);

  // Runs Awake on components created since the last call (loader, Add at run time).
  void AwakePending();
  void QueueAwake(Component* c) { awakeQueue_.push_back(c); }
  // Start for components that have not started, then Update, in scene order.
  void TickControllers();
  // The last ticks included one that counts the time passing (CountsTimeInTicks).
  bool TicksCountTime() const { return ticksCountTime_; }

  // Used by the loader to place built objects.
  void AdoptRoot(std::unique_ptr<SceneObject> root);
  void MoveToRoot(SceneObject* object);
  std::unique_ptr<SceneObject> TakeRoot(SceneObject* object);

 private:
  void FreeDestroyed();
  void DestroyNow(SceneObject& object);
  void DestroyNonSurvivors();

  Resources& resources_;
  const Services& services_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Component*> awakeQueue_;
  std::string activeScene_;
  std::string pendingLoad_;
  bool anyDestroyed_ = false;
  uint64_t sceneLoads_ = 0;
  bool ticksCountTime_ = false;
};

}  // namespace tovik
