#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace tovik {

SceneObject::SceneObject(World& world, std::string name) : world_(world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Runs before any member is freed, so every component's token has ended before the first
  // component's destructor starts.
  lifetime_.End();
  for (auto& c : components_) c->LifetimeToken().End();
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::NotifyActivation(bool wasShown) {
  (void)wasShown;
  // Tell every awoken, enabled component below whose shown state changed.
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    const bool shown = o->ActiveInHierarchy();
    for (auto& c : o->components_) {
      if (!c->awoken_ || !c->enabled_) continue;
      const bool now = shown && !o->destroyed_;
      if (now == c->wasActive_) continue;
      c->wasActive_ = now;
      if (now) c->OnEnable();
      else
        c->OnDisable();
    }
    for (auto& ch : o->children_) stack.push_back(ch.get());
  }
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  const bool wasShown = ActiveInHierarchy();
  active_ = active;
  NotifyActivation(wasShown);
}

SceneObject* SceneObject::Child(size_t index) const {
  if (index >= children_.size()) {
    Log("Child index " + std::to_string(index) + " is outside the " + std::to_string(children_.size()) +
        " children of " + Path());
    return nullptr;
  }
  return children_[index].get();
}

int SceneObject::SiblingIndex() const {
  // Roots are siblings of each other. An object in neither list, such as one built but not yet
  // placed, gives -1.
  const auto& list = parent_ ? parent_->children_ : world_.Roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      auto owned = std::move(*it);
      children_.erase(it);
      owned->parent_ = nullptr;
      return owned;
    }
  }
  return nullptr;
}

void SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  std::unique_ptr<SceneObject> owned = parent_ ? parent_->DetachChild(this) : world_.TakeRoot(this);
  if (!owned) return;
  if (parent) parent->AddChild(std::move(owned));
  else
    world_.AdoptRoot(std::move(owned));
}

// An empty path gives this object itself. "Panel/Button" looks for Panel among the children, then
// for Button among Panel's. The first live child of a name wins, and a second Panel is not tried
// when the first has no Button. Hidden objects are found too.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : cur->children_)
      if (!c->destroyed_ && c->name_ == name) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name_ : name_;
}

Affine SceneObject::WorldTransform() const {
  if (placement_) return placement_->ToScreen();
  const Affine local{localScale_.x, localScale_.y, localPosition_.x, localPosition_.y};
  return parent_ ? parent_->WorldTransform().Then(local) : local;
}

Vec3 SceneObject::WorldPosition() const {
  if (placement_) {
    const Vec2 p = placement_->ToScreen().Apply({0, 0});
    return {p.x, p.y, localPosition_.z};
  }
  const Vec2 p = ParentToWorld({localPosition_.x, localPosition_.y});
  float z = localPosition_.z;
  for (const SceneObject* o = parent_; o; o = o->parent_) z += o->localPosition_.z;
  return {p.x, p.y, z};
}

Vec2 SceneObject::ParentToWorld(Vec2 p) const { return parent_ ? parent_->WorldTransform().Apply(p) : p; }

void SceneObject::SetWorldPosition(Vec3 p) {
  if (placement_) {
    placement_->SetScreenPosition({p.x, p.y});
    return;
  }
  float parentZ = 0;
  for (const SceneObject* o = parent_; o; o = o->parent_) parentZ += o->localPosition_.z;
  const Vec2 local = parent_ ? parent_->WorldTransform().Inverse({p.x, p.y}) : Vec2{p.x, p.y};
  localPosition_ = {local.x, local.y, p.z - parentZ};
}

// The exact name is tried on all components first, so it wins over a derived type attached
// earlier.
Component* SceneObject::GetByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->type_ && c->type_->name == typeName) return c.get();
  // A base type name finds derived components too.
  if (const TypeInfo* t = Registry::Instance().Find(typeName))
    for (auto& c : components_)
      if (c->type_ && c->type_->IsA(t->cppType)) return c.get();
  return nullptr;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
  c->object_ = this;
  c->type_ = type;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (auto p = dynamic_cast<ScreenPlacement*>(raw)) placement_ = p;
  return raw;
}

// Gives null without a log line for a type that is unknown or has no create function. Awake is not
// queued here, unlike in AddByTypeName.
Component* SceneObject::AttachUncreated(const std::string& typeName) {
  const TypeInfo* t = Registry::Instance().Find(typeName);
  if (!t || !t->create) return nullptr;
  return Attach(t->create(), t);
}

Component* SceneObject::AddByTypeName(std::string_view typeName) {
  const TypeInfo* t = Registry::Instance().Find(typeName);
  if (!t || !t->create) {
    Log("Unknown component type " + std::string(typeName));
    return nullptr;
  }
  Component* c = Attach(t->create(), t);
  world_.QueueAwake(c);
  // Runs the whole queue, so on a live object Awake has finished before the caller gets the
  // component.
  world_.AwakePending();
  return c;
}

Component* SceneObject::AddByType(const std::type_info& type) {
  const TypeInfo* t = Registry::Instance().Find(std::type_index(type));
  if (!t) {
    Log(std::string("Component type not registered: ") + type.name());
    return nullptr;
  }
  return AddByTypeName(t->name);
}

}  // namespace tovik
