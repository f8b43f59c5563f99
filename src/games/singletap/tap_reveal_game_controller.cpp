#include "games/singletap/tap_reveal_game_controller.h"

#include <algorithm>
#include <cstdio>

#include "platform/playback/audio_source.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/time/tweens.h"

namespace tovik {

// The fade refers to FadeOut1 and FadeOutComplete by these names, so both places must change
// together.
void TapRevealGameController::Describe(TypeBuilder<TapRevealGameController>& t) {
  DescribeGameFrame(t);
  t.Field("tapRevealObjects", &TapRevealGameController::pooledObjects)
      .Field("pooledObjects", &TapRevealGameController::pooledObjects)
      .Field("tweendelay", &TapRevealGameController::tweendelay)
      .Field("currentObject", &TapRevealGameController::currentObject)
      .Op("SelectObject", &TapRevealGameController::SelectObject)
      .Op("Randomise", &TapRevealGameController::Randomise)
      .Op("FadeOut1", &TapRevealGameController::FadeOut1)
      .Op("FadeOutComplete", &TapRevealGameController::FadeOutComplete)
      .Op("PlaySound", &TapRevealGameController::PlaySound);
}
TOVIK_COMPONENT(TapRevealGameController);

void TapRevealGameController::StartGame() {
  // Whatever list the scene supplied is dropped; the pictures found in the world are the ones
  // played.
  pooledObjects.clear();
  for (TapRevealObject* o : rt().GetWorld().FindAll<TapRevealObject>()) pooledObjects.emplace_back(o);
  Random& random = rt().GetRandom();
  const int count = static_cast<int>(pooledObjects.size());
  // Swaps each place with itself or a later one. With three pictures, place 0 draws from 0 to 2,
  // place 1 from 1 to 2, and place 2 keeps what is left.
  for (int i = 0; i < count; ++i) std::swap(pooledObjects[i], pooledObjects[random.Range(i, count)]);
  for (const Ref<TapRevealObject>& picture : pooledObjects) {
    AudioSource* source = picture->Object()->Get<AudioSource>();
    TapRevealObjectData* data = picture->data.Get();
    if (!source || !data) {
      Log("Picture " + picture->Object()->Path() + " needs an audio source and its data: it stays silent");
      // The picture stays in the pool, so it can still be asked for and found, only without its
      // word.
      continue;
    }
    source->clip = data->audio;
  }
  Randomise();
}

// Picks without removing: the picture leaves the pool only in FadeOutComplete, once it has been
// found and faded.
void TapRevealGameController::Randomise() {
  if (!pooledObjects.empty()) {
    // The upper bound leaves the last entry out, so it is always the last picture asked for.
    currentObject = pooledObjects[rt().GetRandom().Range(0, static_cast<int>(pooledObjects.size()) - 1)];
  } else {
    char line[64];
    // Formatted once, so the lines before and after Win carry the same time.
    std::snprintf(line, sizeof line, "Time: %.3f", rt().Time());
    Log(line);
    Win();
    Log(line);
  }
  tweening = false;
}

GameFrame::HintMove TapRevealGameController::HintNow() const {
  TapRevealObject* current = currentObject.Get();
  if (!current) return {};
  return {current->Object(), nullptr, false, current->Object()->Get<AudioSource>()};
}

void TapRevealGameController::PlaySound() {
  if (tweening) return Log("DOing tween animation. please wait");
  TapRevealObject* current = currentObject.Get();
  SayPrompt(current ? current->Object()->Get<AudioSource>() : nullptr);
}

void TapRevealGameController::SelectObject(SceneObject* picture) {
  if (won || isPaused || tweening || !picture) return;
  TapRevealObject* current = currentObject.Get();
  if (!current) return Log("No picture is asked for");
  // The match is by object name, so pictures sharing a name are all accepted.
  if (current->Object()->Name() != picture->Name()) return PlayNo();
  // Set before the fade starts, so further taps are ignored without a No until FadeOutComplete
  // clears it.
  tweening = true;
  PlayYes();
  TweenOptions fade;
  fade.onUpdate = {Object(), "FadeOut1"};
  fade.onComplete = {Object(), "FadeOutComplete"};
  // The value runs from 1 to 0 over tweendelay seconds, and FadeOut1 uses it directly as the
  // alpha.
  rt().GetTweens().ValueTo(picture, 1, 0, tweendelay, fade);
}

// Always the current picture, also when another of the same name was tapped.
void TapRevealGameController::FadeOut1(float value) {
  TapRevealObject* current = currentObject.Get();
  if (SpriteRenderer* sprite = current ? current->Object()->Get<SpriteRenderer>() : nullptr) sprite->color.a = value;
}

void TapRevealGameController::FadeOutComplete() {
  tweening = false;
  // Must come before Randomise, or the picture just found could be asked for again.
  std::erase(pooledObjects, currentObject);
  promptTimer = 0;  // the next word is heard on the next tick
  Randomise();
}

std::optional<PlayMove> TapRevealGameController::AskedMove() {
  if (tweening || !currentObject) return PlayMove::Waiting();
  return PlayMove::TapAt(currentObject->Object()->WorldPosition());
}

}  // namespace tovik
