#pragma once

#include "platform/scene/lifetime.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace tovik {

// The single-instance rule of the run-wide services, applied when a service is created:
//   1. no instance yet: this object survives scene changes and becomes the instance;
//   2. another object is the instance: this copy destroys its own object, nothing else;
//   3. this object already is the instance: nothing.
// Returns whether `self` is the live instance. The slot reads null again once the instance's
// object is gone (a test's runtime ending), so a later run starts afresh.
template <class T>
bool ClaimSingleInstance(Ref<T>& slot, T* self) {
  T* current = slot.Get();
  SceneObject* own = self->Object();
  if (!current) {
    if (own->Parent()) own->SetParent(nullptr);  // only whole root objects outlive a scene
    own->MarkSurvivor();
    slot = self;
    return true;
  }
  if (current->Object() != own) {
    own->GetWorld().Destroy(own);
    return false;
  }
  return true;
}

}  // namespace tovik
