#pragma once

#include <deque>
#include <optional>

#include "platform/core/types.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class SceneObject;

struct TweenOptions {
  float delay = 0;
  // Called on every step with the current value (value tweens only), by name on its target.
  CallBinding onUpdate{};
  // Called once, after the last step, by name on its target.
  CallBinding onComplete{};
};

// Scale, local-position and plain-value tweens.
//
// Default easing, used by every tween: ease-in-out quadratic (slow start, slow end):
//   e(t) = 2t^2 for t < 1/2, 1 - (-2t + 2)^2 / 2 otherwise.
// A scale or move tween starts from the object's value when its delay has passed; a scale (or
// move) tween that starts replaces the older ones of that kind on its object, whose completions
// then never come. A delayed tween replaces nothing while it waits, so "open now, close in a
// second" on one object does both. Tweens end with their object.
class Tweens {
 public:
  int ScaleTo(SceneObject* object, Vec3 to, float duration, TweenOptions options = {});
  // x and y only; z keeps its value.
  int ScaleTo(SceneObject* object, Vec2 to, float duration, TweenOptions options = {});
  int MoveTo(SceneObject* object, Vec3 localTo, float duration, TweenOptions options = {});
  int ValueTo(SceneObject* owner, float from, float to, float duration, TweenOptions options = {});

  void Stop(int id);
  void StopAll(const SceneObject* object);
  size_t Count() const;
  size_t CountOn(const SceneObject* object) const;
  // The scale the object's scale tweens, running or waiting, leave it at: the target of the one
  // that ends last; none when it has none.
  std::optional<Vec3> ScaleAtEnd(const SceneObject* object) const;
  // The object's size at rest changed by `by` (a screen fit): its scale tweens, running or
  // waiting, go on around the new size instead of bringing back the old one.
  void Rescale(const SceneObject* object, Vec2 by);

  // The tween step of a frame: every step call first, then the completions.
  void Update(float dt);

  static float Ease(float t);

 private:
  enum class Kind { Scale,
                    ScaleXY,
                    Move,
                    Value };
  struct Tween {
    using Kind = Tweens::Kind;
    int id = 0;
    Kind kind = Kind::Value;
    Ref<SceneObject> object;
    const SceneObject* key = nullptr;
    Vec3 from, to;
    float fromValue = 0, toValue = 0;
    float duration = 0;
    float elapsed = 0;
    bool begun = false;
    bool alive = true;
    TweenOptions options;
  };

 private:
  static bool IsScale(Kind kind) { return kind == Kind::Scale || kind == Kind::ScaleXY; }
  int Add(Tween t);
  void ReplaceOlder(const Tween& started);

  std::deque<Tween> tweens_;  // a step may start tweens: references must stay valid
  int nextId_ = 1;
};

}  // namespace tovik
