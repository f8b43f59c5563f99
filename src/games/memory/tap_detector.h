#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class PelmanismScript;
template <class T>
class TypeBuilder;

// One memory card: a tap turns it (cover closes, picture opens); the second card of a turn checks
// the match and, on a mismatch, turns both back. Steps are tween completions called by name.
class TapDetector : public Component {
 public:
  static void Describe(TypeBuilder<TapDetector>& t);

  std::string itemname;
  bool ismatchfound = false;
  bool isopened = false;
  Ref<PelmanismScript> GS;
  Ref<SceneObject> Child1;  // the cover
  Ref<SceneObject> Child2;  // the picture
  float timeforTween1 = 0.5f;

  void Start() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override;

  void ScaleChild2();
  void ScaleChild2Complete();
  void CheckResult();
  void ResultNotFound();
  void ResultNotFoundTweenComplete();

 private:
  void Nudge();
  Vec3 restScale_{1, 1, 1};
  void Bind();
  void Turn(SceneObject* part, float x, float delay, const char* then);
  static TapDetector* CardOf(SceneObject* picture);
};

}  // namespace tovik
