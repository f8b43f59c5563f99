#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class VerticalDragManager;
template <class T>
class TypeBuilder;

// An item of the hide-and-seek game: tappable only while its concealer is lifted far enough.
class ObjectCollector : public Component {
 public:
  static void Describe(TypeBuilder<ObjectCollector>& t);

  Ref<VerticalDragManager> script;
  Ref<SceneObject> concealer;
  float Distance = 0;
  std::string scene;

  void Start() override;
  void Update() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override;

  void CloseConcealer();
  void DisableConcealer();

 private:
  float uncoverDistance_ = 2;
};

}  // namespace tovik
