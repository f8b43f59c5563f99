#include "progress/hub_guide.h"

#include <algorithm>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/playback/audio_source.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/time/tweens.h"
#include "progress/data_manager.h"
#include "progress/character_animation.h"

namespace tovik {

void HubGuide::Describe(TypeBuilder<HubGuide>& t) {
  t.Field("Units", &HubGuide::Units).Field("Fanfare", &HubGuide::Fanfare);
}
TOVIK_COMPONENT(HubGuide);

namespace {
constexpr float kBounceSeconds = 0.22f;
}

std::string HubGuide::OpenedVoice(int unit) { return "Voice/Opened/" + std::to_string(unit); }

std::string HubGuide::FinishVoice(int unit) { return "Voice/Finish/" + std::to_string(unit); }

std::string HubGuide::NextVoice(std::string_view character) { return "Voice/Next/" + std::string(character); }

SceneObject* HubGuide::UnitButton(int unit) const {
  SceneObject* units = Units.Get();
  return units ? units->Find("Unit" + std::to_string(unit)) : nullptr;
}

void HubGuide::Say(const std::string& clip) {
  AudioSource* voice = Object()->Get<AudioSource>();
  if (!voice) return;
  if (auto c = rt().GetResources().LoadAudioClip(clip)) {
    voice->clip = c;
    voice->Play();
  }
}

// Grows by `by` and back, `times` over, ending on the scale it rests at: a tap mid-bounce bounces
// from there, not from wherever the bounce has got to.
void HubGuide::Bounce(SceneObject* o, float by, int times) {
  if (!o) return;
  Tweens& tweens = rt().GetTweens();
  // A character's own motion squashes it a little all the time: the bounce keeps to the size under it.
  const CharacterAnimation* motion = o->Get<CharacterAnimation>();
  const Vec3 rest = tweens.ScaleAtEnd(o).value_or(motion ? motion->RestScale() : o->LocalScale());
  for (int i = 0; i < times; ++i) {
    const float at = 2 * kBounceSeconds * static_cast<float>(i);
    tweens.ScaleTo(o, Vec2{rest.x * by, rest.y * by}, kBounceSeconds, {.delay = at});
    tweens.ScaleTo(o, Vec2{rest.x, rest.y}, kBounceSeconds, {.delay = at + kBounceSeconds});
  }
}

void HubGuide::Start() {
  const DataManager* dm = DataManager::DM.Get();
  if (!dm) return;
  const int open = dm->nextallowedUnit;
  const bool returning = dm->isSubGameBGLastShown;
  if (seenOpen > 0 && open > seenOpen && open <= DataManager::kUnits) {
    Bounce(UnitButton(open), 1.3f, 3);
    if (AudioSource* fanfare = Fanfare.Get()) fanfare->Play();
    Say(OpenedVoice(open));
  } else if (!returning) {
    Say(kUnitsVoice);
  }
  seenOpen = std::max(seenOpen, open);
}

void HubGuide::Refused(int unit) {
  const DataManager* dm = DataManager::DM.Get();
  if (!dm) return;
  Bounce(UnitButton(unit), 0.88f, 2);
  Bounce(UnitButton(dm->nextallowedUnit), 1.2f, 3);
  Say(FinishVoice(dm->nextallowedUnit));
}

void HubGuide::CharactersShown(int unit) {
  const DataManager* dm = DataManager::DM.Get();
  if (!dm) return;
  for (const char* c : DataManager::kCharacters)
    if (!dm->IsCharacterCompleted(unit, c)) {
      Bounce(rt().GetWorld().FindByName(c), 1.12f, 2);
      return Say(NextVoice(c));
    }
}

}  // namespace tovik
