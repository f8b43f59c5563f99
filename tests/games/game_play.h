#pragma once

#include <gtest/gtest.h>

#include <string>

#include "games/dragdrop/drag_and_drop_controller.h"
#include "games/dragdrop/drag_script.h"
#include "games/game_content.h"
#include "games/hideseek/object_collector.h"
#include "games/hideseek/vertical_drag_manager.h"
#include "games/memory/pelmanism_script.h"
#include "games/memory/tap_detector.h"
#include "games/multitap/multi_tap_game_controller.h"
#include "games/multitap/multi_tap_object.h"
#include "games/singletap/tap_reveal_game_controller.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "support/app_runtime.h"

// Playing the five games as a child does: every answer is a press or a drag on the object the
// game asks for, fed through the input queue, so each step goes through the colliders, the
// game's own handlers and its tweens. Both the per-game tests and the real-content runs use it.
namespace tovik::testing {

// Window pixels (y down) where the main camera shows a world point.
inline Vec2 WindowPointOf(AppRuntime& app, Vec3 world) {
  const Camera* camera = Camera::Main(app.rt->GetWorld());
  if (!camera) return WindowPointOfWorld(world, app.backend->Width(), app.backend->Height());
  const Vec2 s = camera->WorldToScreen(world);
  return {s.x, static_cast<float>(app.backend->Height()) - s.y};
}

// A finger pressed at a world point and lifted there on the next frame (two frames in all).
inline void TapWorld(AppRuntime& app, Vec3 world, int id = 0) {
  const Vec2 at = WindowPointOf(app, world);
  app.rt->GetInput().PushPointer(id, PointerPhase::Down, at);
  app.Frames(1);
  app.rt->GetInput().PushPointer(id, PointerPhase::Up, at);
  app.Frames(1);
}

// A finger goes down at `from`, moves to `to` in `steps` frames and is lifted there.
inline void DragWorld(AppRuntime& app, Vec3 from, Vec3 to, int id = 1, int steps = 20) {
  const Vec2 a = WindowPointOf(app, from), b = WindowPointOf(app, to);
  Input& input = app.rt->GetInput();
  input.PushPointer(id, PointerPhase::Down, a);
  app.Frames(1);
  for (int k = 1; k <= steps; ++k) {
    input.PushPointer(id, PointerPhase::Move, a + (b - a) * (static_cast<float>(k) / steps));
    app.Frames(1);
  }
  input.PushPointer(id, PointerPhase::Up, b);
  app.Frames(1);
}

// Whole frames for about `seconds` of the headless clock.
inline void RunSeconds(AppRuntime& app, float seconds) { app.Frames(static_cast<int>(seconds * 60 + 0.5f)); }

// Stops the answer and applause sounds, so that a check that nothing sounds can fail.
inline void Hush(AppRuntime& app) {
  for (const char* s : {"Frame/Yes", "Frame/No", "Frame/Applause"})
    if (SceneObject* o = app.Find(s)) o->Get<AudioSource>()->Stop();
}

// Memory: opens cards i and j, each as soon as the game takes taps again.
inline ::testing::AssertionResult OpenPair(AppRuntime& app, PelmanismScript& game, size_t i, size_t j) {
  TapWorld(app, game.ImageListOriginal[i]->WorldPosition());
  if (!app.RunUntil([&] { return game.isFirstSelected && !game.isTweening; }, 120))
    return ::testing::AssertionFailure() << "card " << i << " did not stay open";
  TapWorld(app, game.ImageListOriginal[j]->WorldPosition());
  if (!app.RunUntil([&] { return !game.isTweening; }, 120)) return ::testing::AssertionFailure() << "card " << j << " kept turning";
  return ::testing::AssertionSuccess();
}
// The card holding the other picture of card i's pair; i itself when there is none.
inline size_t PartnerCard(const PelmanismScript& game, size_t i) {
  auto name = [&](size_t k) { return game.ImageListOriginal[k]->Get<TapDetector>()->itemname; };
  for (size_t j = 0; j < game.ImageListOriginal.size(); ++j)
    if (j != i && name(j) == name(i)) return j;
  return i;
}
inline ::testing::AssertionResult WinMemory(AppRuntime& app, PelmanismScript& game) {
  for (size_t i = 0; i < game.ImageListOriginal.size(); ++i)
    if (const size_t j = PartnerCard(game, i); j > i)
      if (auto r = OpenPair(app, game, i, j); !r) return r;
  app.Frames(1);  // the win comes on the tick after the last match
  return ::testing::AssertionSuccess();
}

// Single tap: taps the picture asked for and waits out its fade.
inline ::testing::AssertionResult TapAskedPicture(AppRuntime& app, TapRevealGameController& game) {
  if (!game.currentObject) return ::testing::AssertionFailure() << "no picture is asked for";
  TapWorld(app, game.currentObject->Object()->WorldPosition());
  if (!app.RunUntil([&] { return !game.tweening; }, 120)) return ::testing::AssertionFailure() << "the fade did not end";
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult WinSingleTap(AppRuntime& app, TapRevealGameController& game) {
  for (int guard = 0; guard < 20 && !game.won; ++guard)
    if (auto r = TapAskedPicture(app, game); !r) return r;
  return ::testing::AssertionSuccess();
}

// Drag and drop: drags the picture asked for onto its place and waits out the release lock.
inline void PlaceAskedPicture(AppRuntime& app, DragAndDropController& game, int steps = 20) {
  SceneObject* picture = game.randomselected->Object();
  DragWorld(app, picture->WorldPosition(), picture->Get<DragScript>()->Duplicate->WorldPosition(), 1, steps);
  if (!game.won) RunSeconds(app, 1.1f);
}
inline ::testing::AssertionResult WinDragAndDrop(AppRuntime& app, DragAndDropController& game) {
  for (int guard = 0; guard < 12 && !game.won; ++guard) {
    if (!game.randomselected) return ::testing::AssertionFailure() << "no picture is asked for";
    PlaceAskedPicture(app, game);
  }
  return ::testing::AssertionSuccess();
}

// Multiple tap: taps each tile that shows the word asked for, as the pictures keep changing.
inline ::testing::AssertionResult WinMultiTap(AppRuntime& app, MultiTapGameController& game) {
  for (int guard = 0; guard < 3000 && !game.won; ++guard) {
    bool tapped = false;
    for (const Ref<MultiTapObject>& tile : game.Objects)
      if (tile && !tile->isCorrect && tile->name == game.currentaudio && !game.tweening) {
        TapWorld(app, tile->Object()->WorldPosition());
        tapped = true;
        break;
      }
    if (!tapped) RunSeconds(app, 0.1f);
  }
  return ::testing::AssertionSuccess();
}

// Hide and seek: lifts the cover of the item asked for with a finger, then taps the item.
inline ::testing::AssertionResult FindAskedItem(AppRuntime& app, VerticalDragManager& game) {
  SceneObject* item = game.needtoCollect.Get();
  if (!item) return ::testing::AssertionFailure() << "no item is asked for";
  SceneObject* cover = item->Get<ObjectCollector>()->concealer.Get();
  if (!cover) return ::testing::AssertionFailure() << item->Name() << " has no cover";
  const Vec3 at = cover->WorldPosition();
  DragWorld(app, at, at + Vec3{0, 3.2f, 0});
  app.Frames(1);
  const Collider2D* box = item->Get<Collider2D>();
  if (!box || !box->Enabled()) return ::testing::AssertionFailure() << item->Name() << " is still covered";
  // A point on the picture itself: an outline leaves out gaps such as the air beside a palm.
  const Vec2 middle = item->WorldTransform().Apply(box->offset);
  Vec2 on = middle;
  for (float r = 0; r < 1.2f && !box->OverlapPoint(on); r += 0.1f)
    for (Vec2 d : {Vec2{0, -r}, Vec2{r, 0}, Vec2{-r, 0}, Vec2{0, r}})
      if (box->OverlapPoint(middle + d)) on = middle + d;
  TapWorld(app, {on.x, on.y, 0}, 5);
  if (!game.won) RunSeconds(app, 0.5f);
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult WinHideAndSeek(AppRuntime& app, VerticalDragManager& game) {
  for (int guard = 0; guard < 12 && !game.won; ++guard)
    if (auto r = FindAskedItem(app, game); !r) return r;
  return ::testing::AssertionSuccess();
}

// Whichever of the five games `frame` is, played until it is won.
inline ::testing::AssertionResult WinGame(AppRuntime& app, GameFrame& frame) {
  ::testing::AssertionResult r = ::testing::AssertionFailure() << "not one of the five games";
  if (auto* g = dynamic_cast<PelmanismScript*>(&frame)) r = WinMemory(app, *g);
  if (auto* g = dynamic_cast<TapRevealGameController*>(&frame)) r = WinSingleTap(app, *g);
  if (auto* g = dynamic_cast<DragAndDropController*>(&frame)) r = WinDragAndDrop(app, *g);
  if (auto* g = dynamic_cast<MultiTapGameController*>(&frame)) r = WinMultiTap(app, *g);
  if (auto* g = dynamic_cast<VerticalDragManager*>(&frame)) r = WinHideAndSeek(app, *g);
  if (r && !frame.won) return ::testing::AssertionFailure() << "played to the end but not won";
  return r;
}

}  // namespace tovik::testing
