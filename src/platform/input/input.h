#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/types.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Backend;
class SceneObject;
class World;
class Component;
class FingerSelectable;
struct UiItem;
struct FrameClock;

enum class PointerPhase { Down,
                          Move,
                          Up };

// What lies under a screen point: the object that takes the press (null when the element hit has
// no handler), the element hit, and whether the hit was on the user interface.
struct Hit {
  SceneObject* target = nullptr;
  SceneObject* element = nullptr;
  bool ui = false;
};

// Topmost first: canvas elements that take presses (a video surface made a touch target among
// them) before world colliders; hidden objects and switched-off colliders take none.
Hit HitTest(World& world, Vec2 screen);
// The same over canvas elements already collected, for many points of one frame.
Hit HitTest(World& world, const std::vector<UiItem>& ui, Vec2 screen);
// Whether a canvas element that takes presses lies under the point.
bool IsOverUi(World& world, Vec2 screen);

// Which fingers a query wants.
struct FingerFilter {
  bool ignoreStartedOverGui = true;                      // fingers whose press began on the user interface
  bool ignoreIsOverGui = false;                          // fingers now over the user interface
  int requiredFingerCount = 0;                           // 0: any number; otherwise exactly this many, or none at all
  const FingerSelectable* requiredSelectable = nullptr;  // only the fingers that select it
};

// Pointers (mouse and fingers), the back key and the selected element.
// Positions given to Push are output pixels with y down, as the backends deliver them.
class Input {
 public:
  // The mouse's pointer id; fingers have ids from 0 up.
  static constexpr int kMouse = -1;
  // Movement, in canvas reference units, after which a press turns into a drag.
  static constexpr float kDragThreshold = 10;
  // A press this soon after the last press or release on the screen before a scene change, and
  // this near it (canvas units), is the second tap of a quick double tap (many young children
  // press so): it does not press the new screen.
  static constexpr double kDoubleTapSeconds = 0.35;
  static constexpr float kDoubleTapDistance = 80;

  Input(Backend& backend, World& world, const FrameClock& clock) : backend_(backend), world_(world), clock_(clock) {}

  void PushPointer(int id, PointerPhase phase, Vec2 outputPixels);
  void PushBack(bool down);

  // Input step of a frame: dispatches the queued events to the objects' handlers, then the
  // held-and-moved call to every object still pressed.
  void Process();

  // A press shorter than a frame still counts as pressed, and as held, in the frame that handles
  // it. A key still down from before a scene change counts for nothing in the new scene until it
  // has been released and pressed again.
  bool BackPressedThisFrame() const { return backPressed_; }
  bool BackHeld() const { return (backHeld_ || backPressed_) && !backStale_; }
  bool PointerReleasedThisFrame() const { return releasedThisFrame_; }
  bool PointerPressedThisFrame() const { return pressedThisFrame_; }
  bool AnyPointerDown() const { return !pointers_.empty(); }
  // The pointers that went down in this frame's input step, by id.
  const std::vector<int>& PressedThisFrame() const { return pressedIds_; }
  // Screen pixels, y up, of the last pointer event.
  Vec2 PointerPosition() const { return lastPosition_; }

  SceneObject* Selected() const { return selected_.Get(); }
  void SetSelected(SceneObject* object);

  // A pointer that is down: screen position (y up), movement this frame, where it went down, the
  // object that took the press, the selectable it selects, and whether it began over the UI.
  struct Finger {
    int id = 0;
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Ref<SceneObject> pressed;
    Ref<SceneObject> element;
    Ref<FingerSelectable> selectable;
    Ref<Component> dragHandler;
    bool dragging = false;
    bool beganOverUi = false;
    bool fresh = true;  // went down this frame
  };
  const std::map<int, Finger>& Fingers() const { return pointers_; }

  // The fingers down now that pass the filter, by id.
  std::vector<const Finger*> GetFingers(const FingerFilter& filter = {}) const;
  // Average movement this frame, in screen pixels, of these fingers; zero for none.
  static Vec2 ScreenDelta(const std::vector<const Finger*>& fingers);

 private:
  struct Event {
    int id;
    PointerPhase phase;
    Vec2 pos;
  };
  void Down(const Event& ev, Vec2 pos);
  void Move(Finger& f, Vec2 pos);
  void Up(int id, Vec2 pos);

  Backend& backend_;
  World& world_;
  const FrameClock& clock_;
  std::vector<Event> queue_;
  std::vector<bool> backQueue_;
  std::map<int, Finger> pointers_;
  bool backHeld_ = false;
  bool backPressed_ = false;
  bool backStale_ = false;
  uint64_t sceneLoadsSeen_ = 0;
  std::vector<int> pressedIds_;
  double lastPointerTime_ = -1;  // the last press or release, runtime seconds
  Vec2 lastPointerAt_;           // and where, screen pixels
  bool screenChanged_ = false;   // a scene loaded since then
  bool releasedThisFrame_ = false;
  bool pressedThisFrame_ = false;
  Vec2 lastPosition_;
  Ref<SceneObject> selected_;
};

}  // namespace tovik
