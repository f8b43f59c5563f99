#include "platform/runtime/frame_pacing.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/audio/mixer.h"
#include "platform/input/input.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/tweens.h"

namespace tovik {

double RestBeforeNextFrame(Runtime& rt, int stillFrames) {
  if (stillFrames < kStillFramesBeforeRest) return 0;
  Input& in = rt.GetInput();
  if (in.AnyPointerDown() || in.BackHeld() || rt.GetTweens().Count() > 0) return 0;
  if (rt.GetAudio().GetMixer().EndingVoices() > 0) return 0;
  const double due = std::min(rt.Routines().NextDue(), rt.Delayed().NextDue()) - rt.Time();
  // A sound device that has just opened gets the mixer at the next frame: soon, so the sound starts.
  const bool shortRest = rt.GetWorld().TicksCountTime() || rt.GetAudio().DeviceComing();
  const double longest = shortRest ? kLongestRestSeconds : kLongestIdleRestSeconds;
  return std::clamp(due, 0.0, longest);
}

}  // namespace tovik
