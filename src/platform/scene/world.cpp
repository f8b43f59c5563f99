#include "platform/scene/world.h"

#include <algorithm>
#include <unordered_set>

#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/timers.h"

namespace tovik {

World::World(Resources& resources, const Services& services) : resources_(resources), services_(services) {}

// Uses the normal freeing path, so awoken components get OnDestroy while the world's members still
// exist.
World::~World() {
  for (auto& r : roots_) r->MarkDestroyed();
  FreeDestroyed();
}

void SceneObject::MarkDestroyed() {
  destroyed_ = true;
  for (auto& c : children_) c->MarkDestroyed();
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* obj = owned.get();
  if (parent) parent->AddChild(std::move(owned));
  else
    roots_.push_back(std::move(owned));
  if (parent && parent->Placement()) obj->AddByTypeName("RectTransform");
  return obj;
}

namespace {
SceneObject* Place(World& world, BuildResult&& r, SceneObject* parent, const std::string& what) {
  if (!r.ok) {
    // Named once a run: a bad file of the content fails the same way at every use.
    LogOnce(what + r.error, what + " failed: " + r.error);
    return nullptr;
  }
  SceneObject* root = r.roots.front().get();
  for (auto& o : r.roots) {
    if (parent) parent->AddChild(std::move(o));
    else
      world.AdoptRoot(std::move(o));
  }
  for (Component* c : r.created) world.QueueAwake(c);
  world.AwakePending();
  return root;
}
}  // namespace

SceneObject* World::Instantiate(std::string_view templateName, SceneObject* parent) {
  return Place(*this, BuildTemplate(*this, resources_, std::string(templateName), parent), parent,
               "Instantiating " + std::string(templateName));
}

SceneObject* World::Clone(const SceneObject* original, SceneObject* parent) {
  if (!original || !original->Source()) {
    Log("Cannot copy " + (original ? original->Path() : std::string("a missing object")) + ": it has no source");
    return nullptr;
  }
  return Place(*this, BuildFromSource(*this, resources_, original->Source(), parent, original->Path()),
               parent, "Copying " + original->Path());
}

// The object stays in memory until FreeDestroyed, so pointers to it still work for the rest of the
// frame. Marking comes before the notification, which then sees the subtree as hidden and calls
// OnDisable. A second call returns at once.
void World::Destroy(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  const bool wasShown = object->ActiveInHierarchy();
  object->MarkDestroyed();
  if (wasShown) object->NotifyActivation(true);
  anyDestroyed_ = true;
}

// Visits parents before children, in list order. Pushing in reverse makes the first child come off
// the stack first: roots A (with B and C) and D are visited as A, B, C, D. A skipped object takes
// its whole subtree with it, so testing ActiveSelf is enough.
void World::ForEach(const std::function<void(SceneObject&)>& fn, bool includeHidden) const {
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->IsDestroyed() || (!includeHidden && !o->ActiveSelf())) continue;
    fn(*o);
    // Read after the callback, so children that it adds are visited as well.
    const auto& ch = o->Children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
  }
}

SceneObject* World::FindByName(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEach([&](SceneObject& o) {
    if (!found && o.Name() == name) found = &o;
  },
          false);
  return found;
}

SceneObject* World::FindByPath(std::string_view path) const {
  if (path.starts_with("/")) path.remove_prefix(1);
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  // Roots may share a name. If the first "UI" has no "Menu", the path "/UI/Menu" is still looked
  // for under the next "UI".
  for (auto& r : roots_) {
    if (r->IsDestroyed() || r->Name() != first) continue;
    SceneObject* o = rest.empty() ? r.get() : r->Find(rest);
    if (o) return o;
  }
  return nullptr;
}

std::vector<SceneObject*> World::FindByTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEach([&](SceneObject& o) {
    if (o.Tag() == tag) out.push_back(&o);
  },
          false);
  return out;
}

std::vector<Component*> World::FindAllOfType(std::string_view typeName, bool includeHidden) const {
  std::vector<Component*> out;
  const TypeInfo* t = Registry::Instance().Find(typeName);
  if (!t) return out;
  ForEach([&](SceneObject& o) {
    for (auto& c : o.Components())
      if (c->Type() && c->Type()->IsA(t->cppType)) out.push_back(c.get());
  },
          includeHidden);
  return out;
}

void World::AdoptRoot(std::unique_ptr<SceneObject> root) { roots_.push_back(std::move(root)); }

std::unique_ptr<SceneObject> World::TakeRoot(SceneObject* object) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == object) {
      auto owned = std::move(*it);
      roots_.erase(it);
      return owned;
    }
  return nullptr;
}

void World::MoveToRoot(SceneObject* object) {
  if (object && object->Parent()) object->SetParent(nullptr);
}

void World::AwakePending() {
  // Awake may create more components (templates, Add): keep going until none are left.
  while (!awakeQueue_.empty()) {
    std::vector<Component*> batch;
    // Awake may queue more components, so the batch is walked apart from the queue that grows.
    batch.swap(awakeQueue_);
    for (Component* c : batch) {
      SceneObject* o = c->Object();
      if (!o || o->IsDestroyed() || c->awoken_) continue;
      // Set before the call, so a component queued twice wakes once. Hidden objects wake too;
      // their OnEnable waits for NotifyActivation.
      c->awoken_ = true;
      c->Awake();
      // Asked after Awake, which may have destroyed the object or switched it off.
      if (!o->IsDestroyed() && c->IsActiveAndEnabled()) {
        c->wasActive_ = true;
        c->OnEnable();
      }
    }
  }
}

void World::TickControllers() {
  std::vector<Ref<Component>> all;
  ForEach([&](SceneObject& o) {
    for (auto& c : o.Components()) all.emplace_back(c.get());
  },
          false);
  for (auto& r : all) {
    Component* c = r.Get();
    if (c && !c->started_ && c->awoken_ && c->IsActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
  ticksCountTime_ = false;
  for (auto& r : all) {
    Component* c = r.Get();
    if (c && c->started_ && c->IsActiveAndEnabled()) {
      ticksCountTime_ |= c->CountsTimeInTicks();
      c->Update();
    }
  }
}

void World::DestroyNow(SceneObject& object) {
  for (auto& child : object.Children()) DestroyNow(*child);
  for (auto& c : object.Components()) {
    if (!c->awoken_) continue;
    services_.Get<Timers>().StopRoutines(*c);
    c->OnDestroy();
  }
}

namespace {
// Moves the doomed entries of one list out in a single pass: a search per object would cost the
// square of their count.
void TakeOut(std::vector<std::unique_ptr<SceneObject>>& list, const std::unordered_set<SceneObject*>& doomed,
             std::vector<std::unique_ptr<SceneObject>>& out) {
  size_t keep = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (doomed.contains(list[i].get())) out.push_back(std::move(list[i]));
    else if (keep++ != i)
      list[keep - 1] = std::move(list[i]);
  }
  list.resize(keep);
}
}  // namespace

void World::FreeDestroyed() {
  // OnDestroy may destroy more objects; repeat until nothing is left to free.
  while (anyDestroyed_ || std::any_of(roots_.begin(), roots_.end(), [](auto& r) { return r->IsDestroyed(); })) {
    anyDestroyed_ = false;
    std::vector<SceneObject*> doomed;
    std::vector<SceneObject*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // The search stops here because the subtree goes with its top object; listing a child as
      // well would call its OnDestroy twice.
      if (o->IsDestroyed()) {
        doomed.push_back(o);
        continue;
      }
      for (auto& c : o->Children()) stack.push_back(c.get());
    }
    // Reached when the flag was set but the tree holds nothing marked, as when DestroyNonSurvivors
    // finds only survivors.
    if (doomed.empty()) break;
    // All OnDestroy calls of this pass run before anything is freed, so the doomed objects can
    // still reach each other.
    for (SceneObject* o : doomed) DestroyNow(*o);
    const std::unordered_set<SceneObject*> set(doomed.begin(), doomed.end());
    std::unordered_set<SceneObject*> parents;
    for (SceneObject* o : doomed)
      if (o->Parent()) parents.insert(o->Parent());
    std::vector<std::unique_ptr<SceneObject>> freed;
    TakeOut(roots_, set, freed);
    for (SceneObject* p : parents) TakeOut(p->children_, set, freed);
    for (auto& o : freed) o->parent_ = nullptr;
    freed.clear();
  }
}

void World::DestroyNonSurvivors() {
  for (auto& r : roots_)
    if (!r->SurvivesSceneChanges()) r->MarkDestroyed();
  anyDestroyed_ = true;
  FreeDestroyed();
}

bool World::LoadNow(std::string_view name) {
  // Held until the new scene's objects hold them.
  const Resources::Held prefetched = resources_.PrefetchScene(name);
  BuildResult r = BuildSceneFile(*this, resources_, std::string(name));
  if (!r.ok) {
    const std::string line = "Scene " + std::string(name) + " not loaded: " + r.error;
    LogOnce(line, line);
    return false;
  }
  DestroyNonSurvivors();
  activeScene_ = std::string(name);
  ++sceneLoads_;
  for (auto& o : r.roots) roots_.push_back(std::move(o));
  for (Component* c : r.created) QueueAwake(c);
  AwakePending();
  return true;
}

void World::EndOfFrame(bool loadAllowed) {
  FreeDestroyed();
  if (!pendingLoad_.empty() && loadAllowed) {
    std::string name;
    name.swap(pendingLoad_);
    LoadNow(name);
  }
}

}  // namespace tovik
