#pragma once

#include <optional>

#include "platform/core/types.h"

namespace tovik {

class SceneObject;

// A move as a child who follows the screen would make it: the button that leads on, the picture a
// game asks for, the card that matches the one open.
struct PlayMove {
  enum class Kind {
    Press,  // a tap on `target`: the middle of its rectangle, or of its collider as the camera shows it
    Tap,    // a tap at the world point `from`
    Drag,   // a finger from the world point `from` to `to`
    Wait,   // the screen is busy (a card turns, a fade runs): a player waits
  };
  Kind kind = Kind::Wait;
  const SceneObject* target = nullptr;
  Vec3 from{}, to{};

  static PlayMove Press(const SceneObject* o) { return {Kind::Press, o, {}, {}}; }
  static PlayMove TapAt(Vec3 at) { return {Kind::Tap, nullptr, at, at}; }
  static PlayMove DragFrom(Vec3 from, Vec3 to) { return {Kind::Drag, nullptr, from, to}; }
  static PlayMove Waiting() { return {}; }
};

// Implemented by the controllers of screens that ask something of the child (the games with their
// prompts, the hub, the home menu), for drivers that play rather than press at random: the monkey
// follows it part of the time, so that its runs win games and travel the road a child does.
class PlayGuide {
 public:
  virtual ~PlayGuide() = default;
  // The next move, or nothing when the screen asks for nothing a player could follow now. Where
  // several moves would do as well (which character to play next), `pick`, any number the
  // driver draws, chooses among them.
  virtual std::optional<PlayMove> NextMove(unsigned pick) = 0;
  // A screen worth counting that shows now ("level-up", "reward video"), or nothing.
  virtual const char* Showing() const { return nullptr; }
  // A task is under way that a player sees through before doing anything else (a game not yet won).
  virtual bool Engaged() const { return false; }
};

}  // namespace tovik
