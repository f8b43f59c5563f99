#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/input/focus_ring.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Backend;
class Input;
class World;
class SceneObject;
struct DrawContext;
template <class T>
class TypeBuilder;

enum class Key { Tab,
                 BackTab,
                 Left,
                 Right,
                 Up,
                 Down,
                 Return,
                 Space };

// "Tab", "Left", "Right", "Up", "Down", "Return", "space" (and "BackTab"), as scripts name them.
std::optional<Key> KeyFromName(std::string_view name);

// Marks the controls that take the focus first when their screen opens (the home menu's first
// section button, a game's pictures), the first of them in reading order; without one, the first
// control in reading order does.
class FocusStart : public Component {
 public:
  static void Describe(TypeBuilder<FocusStart>&) {}
};

// Keyboard and switch access. Tab and the arrow keys move a focus ring between what a tap can
// reach; Enter or Space presses the focused one through the pointer path, so it does exactly what
// a tap there does. Only what a tap at a control's centre would reach can take the focus, so a
// panel or prompt shown over a screen holds the focus while shown; when it closes, the focus goes
// back to where it was before. A control whose object a finger drags (see KeyboardCarry) is
// carried instead: Enter picks it up, the arrows move it, Enter puts it down.
class KeyboardFocus {
 public:
  // The pointer id of presses made with Enter or Space.
  static constexpr int kPointer = -2;

  KeyboardFocus(Backend& backend, World& world, Input& input) : backend_(backend), world_(world), input_(input) {}
  ~KeyboardFocus();
  KeyboardFocus(const KeyboardFocus&) = delete;
  KeyboardFocus& operator=(const KeyboardFocus&) = delete;

  void PushKey(Key key, bool down) { queue_.push_back({key, down}); }

  // Input step of a frame, before the pointer step: moves the focus, and turns Enter and Space
  // into a press and a release on the focused control.
  void Process();
  // After the frame's logic, before drawing: what the frame showed or hid moves the focus, so the
  // ring drawn and the focus a script checks are this frame's.
  void AfterFrame();

  SceneObject* Focused() const { return focused_.Get(); }
  // What Enter has picked up and the arrows now carry, or null.
  SceneObject* Carried() const { return carried_.Get(); }
  // The ring shows once a key has been used, so mouse and touch users never see it.
  bool RingShown() const { return ringShown_; }

  // A control that can take the focus: where a press aims, and its outline on screen (pixels,
  // y up).
  struct Stop {
    SceneObject* object = nullptr;
    Vec2 point;
    Rect bounds;
  };
  // Everything a tap can reach now, in reading order: rows from the top, each from the left.
  std::vector<Stop> Stops() const;

  // Draws the ring over everything else; the renderer calls it last.
  void Draw(DrawContext& ctx) const;

 private:
  struct KeyEvent {
    Key key;
    bool down;
  };
  // Keeps the focus on something a tap can reach, giving it back to the last control that lost
  // it to a panel when that control can be reached again.
  // Patient, it leaves the focus where it is while the control only takes no presses for a
  // moment (its hit area off during a release lock), and waits when the control has gone and
  // nothing new came up; a key is not patient. True when it moved the focus off a control.
  bool Settle(const std::vector<Stop>& stops, bool patient);
  void Move(Key key, const std::vector<Stop>& stops);
  void Carry(Key key);
  void EndLostCarry();
  void Press(const std::vector<Stop>& stops);
  void Release();

  Backend& backend_;
  World& world_;
  Input& input_;
  std::vector<KeyEvent> queue_;
  Ref<SceneObject> focused_;
  Ref<SceneObject> carried_;
  std::vector<Ref<SceneObject>> lastStops_;  // what could take the focus when it last settled
  bool waiting_ = false;                     // the focused control went away; nothing new yet
  std::vector<Ref<SceneObject>> before_;     // controls that lost the focus while still in the scene
  bool ringShown_ = false;
  bool pressing_ = false;        // a press made with Enter or Space is held
  bool releaseWaiting_ = false;  // the key went up in the frame of its press
  bool carrying_ = false;        // the held press carries `carried_`, even once that is gone
  Vec2 pressPixels_;             // window pixels, y down, where the held press is now

  // The ring's picture, made again only when its size, corners or colour change.
  struct RingKey {
    int w = 0, h = 0, radius = 0, scale = 0;
    bool carried = false;
    friend bool operator==(const RingKey&, const RingKey&) = default;
  };
  mutable SDL_Texture* ring_ = nullptr;
  mutable RingKey ringKey_;
  mutable std::map<uintptr_t, RingShape> shapes_;  // by picture serial
};

}  // namespace tovik
