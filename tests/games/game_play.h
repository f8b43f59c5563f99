#pragma once

#include "games/game_content.h"
#include "platform/input/input.h"
#include "support/app_runtime.h"

namespace tovik::testing {

// A finger pressed at a world point and lifted there on the next frame (two frames in all).
inline void TapWorld(AppRuntime& app, Vec3 world, int id = 0) {
  const Vec2 at = WindowPointOfWorld(world);
  app.rt->GetInput().PushPointer(id, PointerPhase::Down, at);
  app.Frames(1);
  app.rt->GetInput().PushPointer(id, PointerPhase::Up, at);
  app.Frames(1);
}

// Whole frames for about `seconds` of the headless clock.
inline void RunSeconds(AppRuntime& app, float seconds) { app.Frames(static_cast<int>(seconds * 60 + 0.5f)); }

// Stops the answer and applause sounds, so that a check that nothing sounds can fail.
inline void Hush(AppRuntime& app) {
  for (const char* s : {"Frame/Yes", "Frame/No", "Frame/Applause"})
    if (SceneObject* o = app.Find(s)) o->Get<AudioSource>()->Stop();
}

}  // namespace tovik::testing
