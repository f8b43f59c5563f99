#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace tovik {

class Runtime;
class LogCapture;
class Input;

// A child at the screen: presses, taps, drags, several fingers at once and the back key, chosen
// at random but mostly on what can be reached (shown buttons, colliders), so that it travels
// through the app. Part of the time it plays instead: it follows the screen's guide (the prompt a
// game gives, the hub's next unit), so that runs also win games, open units and reach the reward
// video. It checks, every frame, what must always hold; the first thing that does not is kept as
// the failure.
class Monkey {
 public:
  // `progressByUnit` holds, unit by unit, the store keys its won games set: the head starts' (the
  // runtime knows no units; the app tells it).
  Monkey(uint64_t seed, std::vector<std::vector<std::string>> progressByUnit);
  ~Monkey();

  // Before a frame: checks the last frame and feeds this one's input. False once a check failed.
  bool BeforeFrame(Runtime& rt);
  // Before a run's first scene. Sometimes the store already holds the first few units won, and
  // part of the next, as a child who got that far would leave it: so runs also start deep in the
  // hub rather than always at unit 1's games. Keys only go from absent to "true".
  void Prepare(Runtime& rt);
  // A new run of the app starts (the first, or after the app quit): the store is checked again.
  void Restarted(Runtime& rt);
  // This run has lasted long enough: the app is closed and started again on its store.
  bool RelaunchDue(const Runtime& rt) const;
  const std::string& Failure() const { return failure_; }
  // Which scenes were entered how often, how many frames were spent in each, and what the play
  // reached: games won, units opened, level-up screens and reward videos seen.
  std::string Report() const;
  uint64_t Actions() const { return actions_; }
  uint64_t Wins() const { return wins_; }
  uint64_t UnitsOpened() const { return unitsOpened_; }
  // How often a guide's screen worth counting ("level-up", "reward video") came up.
  uint64_t Seen(const std::string& screen) const;

 private:
  struct Pointer {
    int id;
    Vec2 from, to;  // output pixels, y down
    int frames, at = 0;
  };
  bool Check(Runtime& rt);
  void Act(Runtime& rt);
  struct Targets {
    std::vector<Vec2> buttons, objects;  // shown buttons; colliders, where the camera shows them
  };
  Targets Reachable(Runtime& rt) const;
  Vec2 Pick(Runtime& rt, const Targets& targets);
  // Plays one move of the screen's guide; false when no guide has one.
  bool Play(Runtime& rt);
  // Whether a guide has a task under way (a game not yet won).
  bool Engaged(Runtime& rt) const;
  // Output pixels (y down) where the camera or the canvas shows a world point or an object.
  Vec2 ScreenPoint(Runtime& rt, Vec3 world) const;
  // Counts the units completed and the guides' screens that came up since the last frame.
  void Tally(Runtime& rt);
  void Press(Input& input, Vec2 from, Vec2 to, int frames);
  void Fail(Runtime& rt, const std::string& what);

  std::mt19937_64 random_;
  std::vector<std::vector<std::string>> progressByUnit_;
  std::unique_ptr<LogCapture> log_;
  std::vector<Pointer> pointers_;
  int backFrames_ = 0;  // the back key is held for this many more frames
  int idle_ = 0;
  int nextId_ = 0;
  uint64_t actions_ = 0;
  std::string scene_;
  std::map<std::string, std::pair<uint64_t, uint64_t>> scenes_;  // entries, frames
  std::set<std::string> completed_;                              // progress keys seen "true"
  std::map<int, int> headStarts_;                                // units complete at a run's start: runs
  double runLength_ = std::numeric_limits<double>::infinity();   // seconds of app time, set by Prepare
  std::string failure_;
  // Spells of play and of pressing at random take turns, each for a while of app time.
  bool playing_ = false;
  double spellEnds_ = 0;
  uint64_t wins_ = 0, unitsOpened_ = 0;
  size_t unitsComplete_ = 0;
  std::set<std::string> showing_;                      // the guides' screens up in the last frame
  std::map<std::string, uint64_t, std::less<>> seen_;  // how often each came up
};

}  // namespace tovik
