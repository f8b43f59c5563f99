#pragma once

#include <cstdint>
#include <optional>

namespace tovik {

class Runtime;

// A window showing the same picture for this many frames in a row may rest between frames.
constexpr int kStillFramesBeforeRest = 30;
// The longest rest while a component's tick counts time: within the runtime's longest step, so
// logic that counts frame steps loses no time, and short enough that it stays on time.
constexpr double kLongestRestSeconds = 0.09;
// The longest rest otherwise: nothing then changes but by an event (which ends the rest), a timed
// step (which it never passes) or a sound ending (which it never rests through); every frame wakes
// the whole process, which costs more on a still screen than anything the frame does.
constexpr double kLongestIdleRestSeconds = 1.0;

// How long the wait before the next frame may stretch past the frame period: zero unless the
// screen has been still for a while and nothing runs that a frame must move on (a tween, a held
// pointer or back key, a sound someone may wait to hear end); never past the next timed routine or
// delayed call, and short while a tick counts time. Events end a rest at once, so a tap is taken
// as fast as ever.
double RestBeforeNextFrame(Runtime& rt, int stillFrames);

// When a frame may start, in clock ticks: one period after the previous one, at once for the
// first (there is nothing on screen yet to keep pace with, and the window stays empty until it
// comes), and from now after a stall, so frames do not rush to catch up.
inline uint64_t NextFrameStart(std::optional<uint64_t> previous, uint64_t now, uint64_t period) {
  if (!previous) return now;
  const uint64_t next = *previous + period;
  return next + period < now ? now : next;
}

}  // namespace tovik
