#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class World;
class RectTransform;

// A component that places its object on the screen itself (the UI layer's layout rectangle): the
// object's world position and transform then go through it.
class ScreenPlacement : public Component {
 public:
  // Own units to screen pixels.
  virtual Affine ToScreen() const = 0;
  // Moves the object so that its pivot sits at this screen point.
  virtual void SetScreenPosition(Vec2 screen) = 0;
};

// An entity of a scene: name, tag, active flag, parent and ordered children, local position and
// scale, and its components. Objects under a canvas carry a RectTransform.
class SceneObject {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  bool ActiveSelf() const { return active_; }
  // Shown: active together with all its parents.
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  SceneObject* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  // Null (and one log line) for an index outside the children.
  SceneObject* Child(size_t index) const;
  int SiblingIndex() const;
  // Moves this object (and its subtree) under `parent`, or to the scene root for null.
  void SetParent(SceneObject* parent);
  // Finds a descendant by a path of names separated by '/'.
  SceneObject* Find(std::string_view path) const;
  // "Canvas/Panel/Button": the names from the root down.
  std::string Path() const;

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  // For world objects: world units. For objects under a canvas: screen pixels of the pivot.
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 p);
  // Local space to world space (world objects) or to screen pixels (objects under a canvas).
  Affine WorldTransform() const;
  // A point given as a local position would be (in the parent's space), in world units.
  Vec2 ParentToWorld(Vec2 p) const;

  // The layout rectangle of an object under a canvas, or null. A template only so that this
  // layer need not know the UI type: it is complete wherever a caller uses it.
  template <class R = RectTransform>
  R* Rect() const {
    return static_cast<R*>(placement_);
  }
  ScreenPlacement* Placement() const { return placement_; }

  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (auto t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // The first T on this object or below it, in scene order.
  template <class T>
  T* GetInChildren(bool includeHidden = false) const {
    if (!includeHidden && !ActiveInHierarchy()) return nullptr;
    if (auto t = Get<T>()) return t;
    for (auto& c : children_)
      if (auto t = c->GetInChildren<T>(includeHidden)) return t;
    return nullptr;
  }
  Component* GetByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Adds a registered component type at run time; it is created at once and starts before its
  // first tick.
  template <class T>
  T* Add() {
    return static_cast<T*>(AddByType(typeid(T)));
  }
  Component* AddByTypeName(std::string_view typeName);

  bool SurvivesSceneChanges() const { return survives_; }
  void MarkSurvivor() { survives_ = true; }
  bool IsDestroyed() const { return destroyed_; }

  World& GetWorld() const { return world_; }
  Lifetime& LifetimeToken() { return lifetime_; }
  const Lifetime& LifetimeToken() const { return lifetime_; }

  // Used by the loader: adds a component without creating it yet.
  Component* AttachUncreated(const std::string& typeName);
  void AddChild(std::unique_ptr<SceneObject> child);
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  // The scene-file form this object was built from, for copies made at run time.
  const std::shared_ptr<const nlohmann::ordered_json>& Source() const { return source_; }
  void SetSource(std::shared_ptr<const nlohmann::ordered_json> source) { source_ = std::move(source); }
  void MarkDestroyed();

 private:
  friend class World;
  Component* AddByType(const std::type_info& type);
  Component* Attach(std::unique_ptr<Component> c, const struct TypeInfo* type);
  void NotifyActivation(bool wasShown);
  std::unique_ptr<SceneObject> DetachChild(SceneObject* child);

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool survives_ = false;
  bool destroyed_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  ScreenPlacement* placement_ = nullptr;
  Vec3 localPosition_;
  Vec3 localScale_{1, 1, 1};
  std::shared_ptr<const nlohmann::ordered_json> source_;
  Lifetime lifetime_;
};

}  // namespace tovik
