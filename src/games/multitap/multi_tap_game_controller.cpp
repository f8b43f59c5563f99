#include "games/multitap/multi_tap_game_controller.h"

#include "games/frame/pool_draw.h"
#include "games/multitap/multi_tap_object.h"
#include "platform/audio/audio_clip.h"
#include "platform/playback/audio_source.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"

namespace tovik {

// ScaleRow is given "SwapSprites" and "ResetTimer" as strings, so the names registered here must
// stay equal to those strings or the flip stops halfway.
void MultiTapGameController::Describe(TypeBuilder<MultiTapGameController>& t) {
  DescribeGameFrame(t);
  t.Field("isTesting", &MultiTapGameController::isTesting)
      .Field("selectedOne", &MultiTapGameController::selectedOne)
      .Field("timer", &MultiTapGameController::timer)
      .Field("currentaudio", &MultiTapGameController::currentaudio)
      .Field("Objects", &MultiTapGameController::Objects)
      .Field("PooledObjects", &MultiTapGameController::PooledObjects)
      .Field("index", &MultiTapGameController::index)
      .Field("delay", &MultiTapGameController::delay)
      .Field("tweendelay", &MultiTapGameController::tweendelay)
      .Op("SelectAudio", &MultiTapGameController::SelectAudio)
      .Op("RemoveObject", &MultiTapGameController::RemoveObject)
      .Op("RotateEachObject", &MultiTapGameController::RotateEachObject)
      .Op("SwapSprites", &MultiTapGameController::SwapSprites)
      .Op("ResetTimer", &MultiTapGameController::ResetTimer);
}
TOVIK_COMPONENT(MultiTapGameController);

void MultiTapGameController::StartGame() { SelectAudio(); }

void MultiTapGameController::TickGame() {
  if (won || isPaused) return;
  // The timer starts at 0, so the first tick begins a pass. A shortened delay counts only from the
  // next reload: after two right taps it is 2, but the countdown already running finishes first.
  if (timer <= 0) {
    timer = delay;
    // A pass still running goes on: passes may overlap once taps have shortened the delay.
    StartRoutine(SelectObjectsOneByOne());
  }
  timer -= rt().DeltaTime();
  // Exact comparison works although index is a float, because it only moves by whole steps from 0.
  if (index == kTapsPerPrompt) {
    Log("Time: " + std::to_string(rt().Time()));
    RotateEachObject();
  }
}

GameFrame::HintMove MultiTapGameController::HintNow() const {
  // A tile now showing the picture asked for, not yet tapped.
  for (const Ref<MultiTapObject>& tile : Objects)
    if (const MultiTapObject* t = tile.Get(); t && !t->isCorrect && t->name == currentaudio)
      return {t->Object(), nullptr, false, selectedOne.Get()};
  return {nullptr, nullptr, false, selectedOne.Get()};
}

void MultiTapGameController::PlayPrompt() {
  SayPrompt(selectedOne.Get());
}

Routine MultiTapGameController::SelectObjectsOneByOne() {
  // Tile i changes about i * 0.5 seconds into the pass, so a row of six takes 2.5 seconds to reach
  // its last tile. An empty reference still uses up its gap.
  for (size_t i = 0; i < Objects.size(); ++i) {
    if (MultiTapObject* o = Objects[i].Get()) o->ChangeSprite();
    co_await WaitSeconds{kChangeGap};
  }
}

void MultiTapGameController::SelectAudio() {
  if (!TakeFromPool(PooledObjects, rt().GetRandom(), selectedOne)) {
    Win();
    return;
  }
  const AudioSource* s = selectedOne.Get();
  // This name is the answer key: MultiTapObject::SelectObject compares it with the picture's asset
  // name, so a clip and its pictures must be named alike.
  currentaudio = s && s->clip ? std::string(AssetName(s->clip->Name())) : std::string();
  if (currentaudio.empty()) Log("MultiTapGameController: a prompt has no clip");
}

void MultiTapGameController::RemoveObject(SceneObject*) { delay -= 1; }

void MultiTapGameController::RotateEachObject() {
  if (won) return;
  tweening = true;
  // Without this reset TickGame would start another flip on every following tick.
  index = 0;
  delay = kStartDelay;
  timer = 0;
  StartRoutine(Waiting());
}

Routine MultiTapGameController::Waiting() {
  // During this wait the tapped tiles still have isCorrect set, so they keep their picture and
  // cannot be counted twice.
  co_await WaitSeconds{kFlipWait};
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) o->isCorrect = false;
  promptTimer = 0;  // the next prompt is heard on the next tick
  SelectAudio();
  if (won) co_return;
  // Scaling x to 0 turns the row edge-on, and SwapSprites then widens it again. With tweendelay at
  // 1, the flip ends about 2.5 seconds after the fourth tap is noticed.
  ScaleRow({0, 1, 1}, "SwapSprites");
}

void MultiTapGameController::ScaleRow(Vec3 to, const char* then) {
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) {
      // Each tile's completion names that tile.
      CallBinding done{Object(), then};
      done.objectArg = o->Object();
      done.hasObjectArg = true;
      rt().GetTweens().ScaleTo(o->Object(), to, tweendelay, {.onComplete = done});
    }
}

void MultiTapGameController::SwapSprites(SceneObject*) { ScaleRow({1, 1, 1}, "ResetTimer"); }

void MultiTapGameController::ResetTimer(SceneObject*) {
  // A timer of 0 makes the next tick start a fresh pass over the flipped row.
  timer = 0;
  tweening = false;
}

void MultiTapGameController::WaitForAWhileGame() {
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) o->Object()->SetActive(false);
}

// A tile that shows the word asked for and is not yet found.
std::optional<PlayMove> MultiTapGameController::AskedMove() {
  if (tweening) return PlayMove::Waiting();
  for (const Ref<MultiTapObject>& tile : Objects)
    if (tile && !tile->isCorrect && tile->name == currentaudio) return PlayMove::TapAt(tile->Object()->WorldPosition());
  return PlayMove::Waiting();
}

}  // namespace tovik
