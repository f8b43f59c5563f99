#include "platform/script/script_lookup.h"

#include <cmath>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/core/numbers.h"
#include "platform/input/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

// Hidden components count too, so a script can read or call something that is not on show.
Component* FirstOfType(const World& world, const TypeInfo& type) {
  const auto all = world.FindAllOfType(type.name, true);
  return all.empty() ? nullptr : all.front();
}

// The first link is looked up in the whole world, each later one on the object that the previous
// value refers to. `sofar` grows along with it for the messages: for A.target.B.items[2] it reads
// "A.target", then "A.target.B.items", then "A.target.B.items[2]".
bool Evaluate(const World& world, const FieldPath& path, Value& out, Mismatch& why) {
  Value v;
  std::string sofar;
  for (size_t i = 0; i < path.links.size(); ++i) {
    const FieldPath::Link& link = path.links[i];
    Component* c = nullptr;
    if (i == 0) {
      c = FirstOfType(world, *link.type);
      if (!c) {
        why = {"a " + link.type->name + " in scene " + world.ActiveSceneName(), "none"};
        return false;
      }
    } else {
      SceneObject* o = v.Object();
      if (!o) {
        why = {sofar + " to be an object", FormatValue(v)};
        return false;
      }
      c = o->GetByTypeName(link.type->name);
      if (!c) {
        why = {"a " + link.type->name + " on " + o->Path(), "none"};
        return false;
      }
      sofar += ".";
    }
    sofar += link.type->name + "." + link.field->name;
    v = link.field->get(*c);
    for (size_t index : link.indices) {
      const ValueList* list = v.List();
      if (!list) {
        why = {sofar + " to be a list", FormatValue(v)};
        return false;
      }
      // Indices count from 0: a list of 3 accepts 0 to 2, and an empty list accepts none.
      if (index >= list->size()) {
        why = {"an index below " + std::to_string(list->size()) + " in " + sofar, std::to_string(index)};
        return false;
      }
      // Copied out first, because `list` can point into v itself, which the next line overwrites.
      const Value element = (*list)[index];
      v = element;
      sofar += "[" + std::to_string(index) + "]";
    }
  }
  out = v;
  return true;
}

namespace {

SceneObject* FirstNamed(const World& world, const std::string& name) {
  if (SceneObject* shown = world.FindByName(name)) return shown;
  SceneObject* hidden = nullptr;
  world.ForEach([&](SceneObject& o) {
    if (!hidden && o.Name() == name) hidden = &o;
  },
                true);
  return hidden;
}

// Screen pixels, y up, of the middle of what a press on this object aims at.
bool ObjectCentre(Runtime& rt, SceneObject& o, Vec2& screen, Mismatch& why) {
  if (RectTransform* r = o.Rect()) {
    const Rect s = r->ScreenRect();
    screen = {s.x + s.w / 2, s.y + s.h / 2};
    return true;
  }
  Camera* camera = Camera::Main(rt.GetWorld());
  if (!camera) {
    why = {"a camera showing " + o.Path(), "none"};
    return false;
  }
  Vec2 world;
  // A collider takes precedence over the sprite. Its offset is local to the object, so the world
  // transform has to be applied; without collider or sprite the object's position is used.
  if (const Collider2D* c = o.Get<Collider2D>()) {
    world = o.WorldTransform().Apply(c->offset);
  } else if (const SpriteRenderer* s = o.Get<SpriteRenderer>(); s && s->sprite) {
    const Rect b = s->WorldBounds();
    world = {b.x + b.w / 2, b.y + b.h / 2};
  } else {
    const Vec3 p = o.WorldPosition();
    world = {p.x, p.y};
  }
  screen = camera->WorldToScreen({world.x, world.y, 0});
  return true;
}

// Removes spaces only; tabs stay.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

bool SameScalar(const std::string& found, const std::string& expected) {
  double a, b;
  // Numbers may differ by 0.0001, and the extra 1e-9 absorbs rounding right at that limit: 0.5
  // matches 0.5001 but not 0.5002. Anything else must match to the letter.
  if (ParseNumber(found, a) && ParseNumber(expected, b)) return std::fabs(a - b) <= 1e-4 + 1e-9;
  return found == expected;
}

// "(1, 2.5)" gives "1" and "2.5", and "()" gives one empty part. Parts are appended, so the caller
// passes an empty vector.
bool SplitTuple(const std::string& s, std::vector<std::string>& parts) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  const std::string inner = s.substr(1, s.size() - 2);
  size_t start = 0;
  while (true) {
    const size_t comma = inner.find(',', start);
    parts.push_back(Trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

// Names and references can yield a hidden object; a caller that needs a shown one checks for
// itself, as TargetPoint does.
SceneObject* FindTargetObject(const World& world, const Target& target, Mismatch& why) {
  SceneObject* o = nullptr;
  switch (target.kind) {
    case Target::Kind::Path:
      o = world.FindByPath(target.key);
      if (!o) why = {"an object at " + target.key, "none"};
      return o;
    case Target::Kind::Name:
      o = FirstNamed(world, target.key);
      if (!o) why = {"an object named " + target.key, "none"};
      return o;
    case Target::Kind::Tag: {
      const auto tagged = world.FindByTag(target.key);
      if (tagged.empty()) why = {"a shown object tagged " + target.key, "none"};
      return tagged.empty() ? nullptr : tagged.front();
    }
    case Target::Kind::Reference: {
      Value v;
      if (!Evaluate(world, target.reference, v, why)) return nullptr;
      o = v.Object();
      if (!o) why = {target.reference.text + " to be an object", FormatValue(v)};
      return o;
    }
    case Target::Kind::Point:
      why = {"an object", "the point " + target.text};
      return nullptr;
  }
  return nullptr;
}

bool TargetPoint(Runtime& rt, const Target& target, Vec2& windowPixels, Mismatch& why) {
  const int height = rt.GetBackend().Height();
  if (target.kind == Target::Kind::Point) {
    // The canvas matches the screen's height, so one scale serves both axes.
    const float scale = static_cast<float>(height) / Canvas::kReferenceHeight;
    windowPixels = target.point * scale;
    return true;
  }
  SceneObject* o = FindTargetObject(rt.GetWorld(), target, why);
  if (!o) return false;
  if (!o->ActiveInHierarchy()) {
    why = {o->Path() + " shown, to press it", o->Path() + " hidden"};
    return false;
  }
  Vec2 screen;
  if (!ObjectCentre(rt, *o, screen, why)) return false;
  // Flips y from counting up to counting down: at a height of 1080, a screen y of 1000 becomes 80.
  windowPixels = {screen.x, static_cast<float>(height) - screen.y};
  return true;
}

bool SameValue(const std::string& found, const std::string& expected) {
  std::vector<std::string> a, b;
  // Tuples are compared part by part, so spacing after commas does not matter and each number gets
  // its own tolerance. If only one side is a tuple, the plain comparison below decides.
  if (SplitTuple(found, a) && SplitTuple(Trim(expected), b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameScalar(a[i], b[i])) return false;
    return true;
  }
  return SameScalar(found, expected);
}

}  // namespace tovik
