#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/value.h"
#include "platform/scene/routine.h"
#include "platform/scene/services.h"

namespace tovik {

class Runtime;
class SceneObject;
struct TypeInfo;

// A pointer event as a scene object's components receive it. Positions are screen pixels with
// y growing upwards. `delta`: for held-and-moved, the movement since the previous frame; for drag
// events, since the previous drag event; for a release, since the last movement seen.
struct PointerEvent {
  int pointerId = 0;
  Vec2 position;
  Vec2 delta;
  Vec2 pressPosition;
  // The object that would take a press here now (for a release: is it still over the button?).
  SceneObject* over = nullptr;
};

// Base of every part attached to a scene object: built-in parts and the app's controllers.
// Lifecycle: created (Awake, after its fields are set; single-instance services check here),
// Start (once, before its first tick), Update (every frame while shown and enabled), pointer
// handlers on its object, OnDestroy.
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject* Object() const { return object_; }
  // The whole runtime, for the app's controllers above it (defined with it). The runtime's own
  // parts take only the service they use.
  Runtime& rt() const;
  // A service of the world this component's object lives in.
  template <class T>
  T& Service() const {
    return WorldServices().Get<T>();
  }
  const TypeInfo* Type() const { return type_; }
  const std::string& TypeName() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on a shown object.
  bool IsActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  // True for a component whose tick counts the time passing (a timer of its own): while one ticks,
  // a still window keeps its frames coming often enough for the timer to run out on time.
  virtual bool CountsTimeInTicks() const { return false; }
  virtual void OnDestroy() {}
  // Called when the component starts or stops being active and enabled.
  virtual void OnEnable() {}
  virtual void OnDisable() {}

  // Components that react to presses on their object say so; a press on a child with no such
  // component goes to the nearest ancestor that has one.
  virtual bool HandlesPointer() const { return false; }
  virtual void OnPointerDown(const PointerEvent&) {}
  // Held-and-moved: every frame after the press while the pointer that pressed the object is held.
  virtual void OnPointerDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}

  // Drag events. The nearest component that handles drags, on the pressed element or above it,
  // receives them once the pointer has moved past a small threshold. When that is not on the
  // pressed object itself (a card inside a scroll view), the pressed object gets its release at
  // once, without a click.
  virtual bool HandlesDrag() const { return false; }
  // Every press that could turn into its drag, before the pressed object's own handlers.
  virtual void OnPressInside(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}

  // Timed routines run on the runtime's main loop and stop with this component.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

  // Calls the operation of this component named `op` after `delay` seconds (a delayed call).
  void Invoke(std::string_view op, float delay);
  void CancelInvoke(std::string_view op);
  bool IsInvoking(std::string_view op) const;

  Lifetime& LifetimeToken() { return lifetime_; }
  const Lifetime& LifetimeToken() const { return lifetime_; }

 private:
  const Services& WorldServices() const;
  friend class SceneObject;
  friend class World;
  friend class FrameLoop;
  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool awoken_ = false;
  bool wasActive_ = false;
  Lifetime lifetime_;
};

}  // namespace tovik
