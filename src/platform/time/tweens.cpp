#include "platform/time/tweens.h"
#include <vector>

#include <algorithm>
#include <limits>

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

float Tweens::Ease(float t) {
  // Clamping makes an overshooting last step land on exactly 1. For example, 0.25 gives 0.125, and
  // 0.75 gives u = 0.5 and so 0.875.
  t = std::clamp(t, 0.f, 1.f);
  if (t < 0.5f) return 2 * t * t;
  const float u = -2 * t + 2;
  return 1 - u * u / 2;
}

int Tweens::Add(Tween t) {
  t.id = nextId_++;
  t.key = t.object.Get();
  tweens_.push_back(std::move(t));
  return tweens_.back().id;
}

void Tweens::ReplaceOlder(const Tween& t) {
  if (t.kind == Kind::Value) return;
  for (auto& o : tweens_) {
    if (o.alive && o.id < t.id && o.key == t.key && o.kind != Kind::Value && IsScale(o.kind) == IsScale(t.kind))
      o.alive = false;
  }
}

namespace {
// A template because Tween is private: member functions can pass the type in, but this free
// function could not name it.
template <class T>
T Make(typename T::Kind kind, SceneObject* object, float duration, TweenOptions options) {
  T t{};
  t.kind = kind;
  t.object = object;
  t.duration = duration;
  t.options = std::move(options);
  return t;
}
}  // namespace

int Tweens::ScaleTo(SceneObject* object, Vec3 to, float duration, TweenOptions options) {
  // Ids start at 1, so the 0 returned here matches no tween in Stop.
  if (!object) return 0;
  Tween t = Make<Tween>(Kind::Scale, object, duration, std::move(options));
  t.to = to;
  return Add(std::move(t));
}

int Tweens::ScaleTo(SceneObject* object, Vec2 to, float duration, TweenOptions options) {
  if (!object) return 0;
  Tween t = Make<Tween>(Kind::ScaleXY, object, duration, std::move(options));
  t.to = {to.x, to.y, 0};
  return Add(std::move(t));
}

int Tweens::MoveTo(SceneObject* object, Vec3 localTo, float duration, TweenOptions options) {
  if (!object) return 0;
  Tween t = Make<Tween>(Kind::Move, object, duration, std::move(options));
  t.to = localTo;
  return Add(std::move(t));
}

int Tweens::ValueTo(SceneObject* owner, float from, float to, float duration, TweenOptions options) {
  if (!owner) return 0;
  Tween t = Make<Tween>(Kind::Value, owner, duration, std::move(options));
  t.fromValue = from;
  t.toValue = to;
  return Add(std::move(t));
}

void Tweens::Stop(int id) {
  for (auto& t : tweens_)
    if (t.id == id) t.alive = false;
}

void Tweens::StopAll(const SceneObject* object) {
  for (auto& t : tweens_)
    if (t.key == object) t.alive = false;
}

size_t Tweens::Count() const {
  return std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.alive && t.object; });
}

size_t Tweens::CountOn(const SceneObject* object) const {
  return std::count_if(tweens_.begin(), tweens_.end(),
                       [&](const Tween& t) { return t.alive && t.object && t.key == object; });
}

std::optional<Vec3> Tweens::ScaleAtEnd(const SceneObject* object) const {
  std::optional<Vec3> end;
  float last = -std::numeric_limits<float>::infinity();
  for (const Tween& t : tweens_) {
    if (!t.alive || t.key != object || !IsScale(t.kind)) continue;
    // Later in the list is newer, and a newer tween ending at the same time replaces an older one.
    const float ends = t.options.delay + t.duration - t.elapsed;
    if (ends < last) continue;
    last = ends;
    end = t.kind == Kind::Scale ? t.to : Vec3{t.to.x, t.to.y, object->LocalScale().z};
  }
  return end;
}

void Tweens::Rescale(const SceneObject* object, Vec2 by) {
  for (Tween& t : tweens_) {
    if (!t.alive || t.key != object || !IsScale(t.kind)) continue;
    t.to = {t.to.x * by.x, t.to.y * by.y, t.to.z};
    t.from = {t.from.x * by.x, t.from.y * by.y, t.from.z};
  }
}

void Tweens::Update(float dt) {
  std::vector<CallBinding> completions;
  const size_t count = tweens_.size();  // tweens started by a step begin next frame
  for (size_t i = 0; i < count; ++i) {
    Tween& t = tweens_[i];
    SceneObject* o = t.object.Get();
    if (!t.alive || !o || o->IsDestroyed()) {
      t.alive = false;
      continue;
    }
    t.elapsed += dt;
    if (t.elapsed < t.options.delay) continue;
    if (!t.begun) {
      t.begun = true;
      ReplaceOlder(t);
      if (t.kind == Kind::Move) t.from = o->LocalPosition();
      else if (t.kind != Kind::Value)
        t.from = o->LocalScale();
    }
    const float raw = t.duration > 0 ? (t.elapsed - t.options.delay) / t.duration : 1.f;
    const float e = Ease(raw);
    switch (t.kind) {
      case Kind::Scale:
        o->SetLocalScale({Lerp(t.from.x, t.to.x, e), Lerp(t.from.y, t.to.y, e), Lerp(t.from.z, t.to.z, e)});
        break;
      case Kind::ScaleXY: {
        Vec3 s = o->LocalScale();
        o->SetLocalScale({Lerp(t.from.x, t.to.x, e), Lerp(t.from.y, t.to.y, e), s.z});
        break;
      }
      case Kind::Move:
        o->SetLocalPosition({Lerp(t.from.x, t.to.x, e), Lerp(t.from.y, t.to.y, e), Lerp(t.from.z, t.to.z, e)});
        break;
      case Kind::Value: {
        const float v = raw >= 1 ? t.toValue : Lerp(t.fromValue, t.toValue, e);
        if (!t.options.onUpdate.Empty()) {
          if (SceneObject* target = t.options.onUpdate.target.Get(); target && !target->IsDestroyed())
            SendToObject(target, t.options.onUpdate.op, {Value(v)});
        }
        break;
      }
    }
    if (raw >= 1) {
      t.alive = false;
      if (!t.options.onComplete.Empty()) completions.push_back(t.options.onComplete);
    }
  }
  std::erase_if(tweens_, [](const Tween& t) { return !t.alive; });
  for (auto& c : completions) c.Run();
}

}  // namespace tovik
