#pragma once

#include <memory>

#include "games/singletap/tap_event.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class AudioClip;
template <class T>
class TypeBuilder;

// The spoken word of one picture.
class TapRevealObjectData : public Component {
 public:
  static void Describe(TypeBuilder<TapRevealObjectData>& t);
  std::shared_ptr<const AudioClip> audio;
};

// A picture of the single-tap game; a press on it raises onTappedOnObject with itself.
class TapRevealObject : public Component {
 public:
  static void Describe(TypeBuilder<TapRevealObject>& t);

  TapEvent onTappedOnObject;
  Ref<TapRevealObjectData> data;

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override;
  void OnDestroy() override { onTappedOnObject.RemoveAllListeners(); }
};

}  // namespace tovik
