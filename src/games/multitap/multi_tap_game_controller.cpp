#include "games/multitap/multi_tap_game_controller.h"

#include "games/multitap/multi_tap_object.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"

namespace tovik {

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
  if (timer <= 0) {
    timer = delay;
    // A pass still running goes on: passes may overlap once taps have shortened the delay.
    StartRoutine(SelectObjectsOneByOne());
  }
  timer -= rt().DeltaTime();
  if (index == kTapsPerPrompt) {
    Log("Time: " + std::to_string(rt().Time()));
    RotateEachObject();
  }
}

void MultiTapGameController::PlayPrompt() {
  if (AudioSource* prompt = selectedOne.Get()) prompt->Play();
}

Routine MultiTapGameController::SelectObjectsOneByOne() {
  for (size_t i = 0; i < Objects.size(); ++i) {
    if (MultiTapObject* o = Objects[i].Get()) o->ChangeSprite();
    co_await WaitSeconds{kChangeGap};
  }
}

void MultiTapGameController::SelectAudio() {
  if (PooledObjects.empty()) {
    Win();
    return;
  }
  // The upper bound is excluded: the last prompt is only taken when it is the only one left.
  const int a = rt().GetRandom().Range(0, static_cast<int>(PooledObjects.size()) - 1);
  selectedOne = PooledObjects[a];
  const AudioSource* s = selectedOne.Get();
  currentaudio = s && s->clip ? std::string(AssetName(s->clip->Name())) : std::string();
  if (currentaudio.empty()) Log("MultiTapGameController: prompt " + std::to_string(a) + " has no clip");
  PooledObjects.erase(PooledObjects.begin() + a);
}

void MultiTapGameController::RemoveObject(SceneObject*) { delay -= 1; }

void MultiTapGameController::RotateEachObject() {
  if (won) return;
  tweening = true;
  index = 0;
  delay = kStartDelay;
  timer = 0;
  StartRoutine(Waiting());
}

Routine MultiTapGameController::Waiting() {
  co_await WaitSeconds{kFlipWait};
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) o->isCorrect = false;
  promptTimer = 0;  // the next prompt is heard on the next tick
  SelectAudio();
  if (won) co_return;
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) {
      CallBinding done{Object(), "SwapSprites"};
      done.objectArg = o->Object();
      done.hasObjectArg = true;
      rt().GetTweens().ScaleTo(o->Object(), Vec3{0, 1, 1}, tweendelay, {.onComplete = done});
    }
}

void MultiTapGameController::SwapSprites(SceneObject*) {
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) {
      CallBinding done{Object(), "ResetTimer"};
      done.objectArg = o->Object();
      done.hasObjectArg = true;
      rt().GetTweens().ScaleTo(o->Object(), Vec3{1, 1, 1}, tweendelay, {.onComplete = done});
    }
}

void MultiTapGameController::ResetTimer(SceneObject*) {
  timer = 0;
  tweening = false;
}

void MultiTapGameController::WaitForAWhileGame() {
  for (const Ref<MultiTapObject>& o : Objects)
    if (o) o->Object()->SetActive(false);
}

}  // namespace tovik
