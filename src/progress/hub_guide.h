#pragma once

#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class AudioSource;
class SceneObject;
template <class T>
class TypeBuilder;

// The hub's voice and motion for a child who cannot read, beside the hub's rules: it says what the
// unit list is for; it celebrates a unit that opened since the child was last here (the button
// grows and shines, a fanfare and "Unit 2 is open!"); a tap on a unit that is still shut is
// answered (the button gives a little, "Finish unit 1 first!", the open unit bounces); and the
// character screen invites a tap on the next character to play, which bounces.
class HubGuide : public Component {
 public:
  static void Describe(TypeBuilder<HubGuide>& t);

  Ref<SceneObject> Units;  // the unit buttons' parent, Unit1 to Unit8 by name
  Ref<AudioSource> Fanfare;

  void Start() override;
  // From the hub: a unit that may not be opened yet was tapped.
  void Refused(int unit);
  // From the hub: the character screen of this unit is shown and takes taps.
  void CharactersShown(int unit);

  // What it says: what the unit list is for, that a unit has opened, which unit to finish first,
  // and which character to play next.
  static constexpr const char* kUnitsVoice = "Voice/Screens/Units";
  static std::string OpenedVoice(int unit);
  static std::string FinishVoice(int unit);
  static std::string NextVoice(std::string_view character);

  // The highest unit this run has seen open, so that only a new one is celebrated.
  static inline int seenOpen = 0;

 private:
  SceneObject* UnitButton(int unit) const;
  void Say(const std::string& clip);
  void Bounce(SceneObject* o, float by, int times);
};

}  // namespace tovik
