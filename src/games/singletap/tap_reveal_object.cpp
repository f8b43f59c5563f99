#include "games/singletap/tap_reveal_object.h"

#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void TapRevealObjectData::Describe(TypeBuilder<TapRevealObjectData>& t) { t.Field("audio", &TapRevealObjectData::audio); }
TOVIK_COMPONENT(TapRevealObjectData);

void TapRevealObject::Describe(TypeBuilder<TapRevealObject>& t) {
  t.Field("onTappedOnObject", &TapRevealObject::onTappedOnObject).Field("data", &TapRevealObject::data);
}
TOVIK_COMPONENT(TapRevealObject);

void TapRevealObject::OnPointerDown(const PointerEvent&) { onTappedOnObject.Invoke(*this); }

void TapEvent::Invoke(TapRevealObject& picture) const {
  for (const CallBinding& call : calls)
    if (SceneObject* target = call.target.Get()) SendToObject(target, call.op, {Value(picture.Object())});
    else
      Log("onTappedOnObject of " + picture.Object()->Path() + " calls " + call.op + " on a missing object");
  // A listener may remove listeners (its picture destroyed): walk a copy.
  const auto listeners = listeners_;
  for (const Listener& l : listeners) l(picture);
}

}  // namespace tovik
