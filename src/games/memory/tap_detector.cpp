#include "games/memory/tap_detector.h"

#include "games/memory/pelmanism_script.h"
#include "platform/playback/audio_source.h"
#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/time/tweens.h"

namespace tovik {

void TapDetector::Describe(TypeBuilder<TapDetector>& t) {
  t.Field("itemname", &TapDetector::itemname)
      .Field("ismatchfound", &TapDetector::ismatchfound)
      .Field("isopened", &TapDetector::isopened)
      .Field("GS", &TapDetector::GS)
      .Field("Child1", &TapDetector::Child1)
      .Field("Child2", &TapDetector::Child2)
      .Field("timeforTween1", &TapDetector::timeforTween1)
      .Op("ScaleChild2", &TapDetector::ScaleChild2)
      .Op("ScaleChild2Complete", &TapDetector::ScaleChild2Complete)
      .Op("CheckResult", &TapDetector::CheckResult)
      .Op("ResultNotFound", &TapDetector::ResultNotFound)
      .Op("ResultNotFoundTweenComplete", &TapDetector::ResultNotFoundTweenComplete);
}
TOVIK_COMPONENT(TapDetector);

void TapDetector::Start() {
  restScale_ = Object()->LocalScale();
  Bind();
}

void TapDetector::Bind() {
  Child1 = Object()->Child(0);
  Child2 = Object()->Child(1);
  for (PelmanismScript* gs : rt().GetWorld().FindAll<PelmanismScript>())
    if (gs->Object()->Tag() == "MainCamera" || !GS) GS = gs;
  if (PelmanismScript* gs = GS.Get()) timeforTween1 = gs->timeforTween1;
  else
    Log("Memory card " + Object()->Path() + " finds no PelmanismScript");
}

TapDetector* TapDetector::CardOf(SceneObject* picture) {
  SceneObject* card = picture ? picture->Parent() : nullptr;
  return card ? card->Get<TapDetector>() : nullptr;
}

// Scales x alone, 0 for closed and 1 for open. The step named in then is called on this card even
// when part belongs to another one.
void TapDetector::Turn(SceneObject* part, float x, float delay, const char* then) {
  TweenOptions options;
  options.delay = delay;
  if (then) options.onComplete = {Object(), then};
  rt().GetTweens().ScaleTo(part, Vec3{x, 1, 1}, timeforTween1, options);
}

void TapDetector::OnPointerDown(const PointerEvent&) {
  if (!GS) Bind();  // a tap in the frame the card was made, before its start
  PelmanismScript* gs = GS.Get();
  if (ismatchfound || !gs) return;
  if (gs->won) return;
  // A press the game does not take now still gets a small answer: the card gives a little.
  if (gs->isTweening) return Nudge();
  if (isopened) {
    Nudge();
    return Log("Already opened");
  }
  const bool second = gs->isFirstSelected;
  gs->isTweening = true;
  if (AudioSource* word = Object()->Get<AudioSource>()) word->Play();
  Turn(Child1.Get(), 0, 0, second ? "CheckResult" : "ScaleChild2");
}

void TapDetector::Nudge() {
  // From and back to the card's own size, however often it is pressed meanwhile.
  rt().GetTweens().ScaleTo(Object(), Vec2{restScale_.x * 0.94f, restScale_.y * 0.94f}, 0.08f);
  rt().GetTweens().ScaleTo(Object(), Vec2{restScale_.x, restScale_.y}, 0.12f, {.delay = 0.08f});
}

void TapDetector::ScaleChild2() {
  isopened = true;
  Turn(Child2.Get(), 1, 0, "ScaleChild2Complete");
}

void TapDetector::ScaleChild2Complete() {
  PelmanismScript* gs = GS.Get();
  if (!gs) return;
  gs->isFirstSelected = true;
  gs->firstselectedGO = Child2;
  gs->isTweening = false;
}

// Judges as soon as the cover has closed, while this picture is still opening.
void TapDetector::CheckResult() {
  PelmanismScript* gs = GS.Get();
  if (!gs) return;
  Turn(Child2.Get(), 1, 0, nullptr);
  gs->secondselectedGO = Child2;
  isopened = true;
  SceneObject* first = gs->firstselectedGO.Get();
  const SpriteRenderer* firstImage = first ? first->Get<SpriteRenderer>() : nullptr;
  TapDetector* firstCard = CardOf(first);
  if (!firstImage || !firstCard) {
    Log("No first card to compare with: the turn starts again");
    gs->isFirstSelected = false;
    gs->isTweening = false;
    return;
  }
  if (firstImage->sprite && PelmanismScript::SpriteName(*firstImage->sprite) == itemname) {
    Log("Match found " + itemname);
    gs->PlayCorrectSound();
    gs->isFirstSelected = false;
    gs->isTweening = false;
    ++gs->foundObjects;
    ismatchfound = true;
    firstCard->ismatchfound = true;
    return;
  }
  gs->PlayInCorrectSound();
  // The delay of 1 leaves both pictures in view: with a tween time of 0.5 the second opens by 0.5
  // and closes from 1 to 1.5. Only one of the two tweens names a step, so ResultNotFound runs
  // once.
  Turn(first, 0, 1, "ResultNotFound");
  Turn(Child2.Get(), 0, 1, nullptr);
}

void TapDetector::ResultNotFound() {
  PelmanismScript* gs = GS.Get();
  TapDetector* firstCard = CardOf(gs ? gs->firstselectedGO.Get() : nullptr);
  if (firstCard) Turn(firstCard->Child1.Get(), 1, 0, "ResultNotFoundTweenComplete");
  else
    Log("The first card of the turn is gone");
  Turn(Child1.Get(), 1, 0, firstCard ? nullptr : "ResultNotFoundTweenComplete");
}

void TapDetector::ResultNotFoundTweenComplete() {
  PelmanismScript* gs = GS.Get();
  if (!gs) return;
  // Looked up before firstselectedGO is cleared below, as the first card is reached only through
  // it.
  if (TapDetector* firstCard = CardOf(gs->firstselectedGO.Get())) firstCard->isopened = false;
  isopened = false;
  gs->isFirstSelected = false;
  gs->firstselectedGO = nullptr;
  gs->secondselectedGO = nullptr;
  gs->isTweening = false;
}

}  // namespace tovik
