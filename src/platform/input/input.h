#pragma once

#include <map>
#include <vector>

#include "platform/core/types.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Runtime;
class SceneObject;
class World;

enum class PointerPhase { Down, Move, Up };

// What lies under a screen point: the object that takes the press (null when the element hit has
// no handler), and whether the hit was on the user interface.
struct Hit {
  SceneObject* target = nullptr;
  SceneObject* element = nullptr;
  bool ui = false;
};

// Topmost first: canvas elements that take presses (a video surface made a touch target among
// them) before world colliders; hidden objects and switched-off colliders take none.
Hit HitTest(World& world, Vec2 screen);

// Pointers (mouse and fingers), the back key and the selected element.
// Positions given to Push are window pixels with y down, as the backends deliver them.
class Input {
 public:
  void PushPointer(int id, PointerPhase phase, Vec2 windowPixels);
  void PushBack(bool down);

  // Input step of a frame: dispatches the queued events to the objects' handlers.
  void Process(Runtime& rt);

  bool BackPressedThisFrame() const { return backPressed_; }
  bool BackHeld() const { return backHeld_; }
  bool PointerReleasedThisFrame() const { return releasedThisFrame_; }
  bool PointerPressedThisFrame() const { return pressedThisFrame_; }
  bool AnyPointerDown() const { return !pointers_.empty(); }
  // Screen pixels, y up, of the last pointer event.
  Vec2 PointerPosition() const { return lastPosition_; }

  SceneObject* Selected() const { return selected_.Get(); }
  void SetSelected(SceneObject* object);

  // Fingers currently down: id, screen position (y up), movement this frame, pressed object,
  // and whether the finger began over the user interface.
  struct Finger {
    int id;
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Ref<SceneObject> pressed;
    bool beganOverUi;
  };
  const std::map<int, Finger>& Fingers() const { return pointers_; }

 private:
  struct Event {
    int id;
    PointerPhase phase;
    Vec2 pos;
  };
  std::vector<Event> queue_;
  std::vector<bool> backQueue_;
  std::map<int, Finger> pointers_;
  bool backHeld_ = false;
  bool backPressed_ = false;
  bool releasedThisFrame_ = false;
  bool pressedThisFrame_ = false;
  Vec2 lastPosition_;
  Ref<SceneObject> selected_;
};

}  // namespace tovik
