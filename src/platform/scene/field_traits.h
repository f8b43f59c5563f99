#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/types.h"
#include "platform/resources/asset_loaders.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/value.h"

namespace tovik {

class Resources;

// What a field needs while a scene file or template is instantiated.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Resolves "@Path" (from the scene root) or "@./Path" (from the instance root).
  virtual SceneObject* ResolveObject(const std::string& ref, std::string& error) = 0;
  virtual Resources& GetResources() = 0;
  // False while a file is only being checked: resource fields are left empty, nothing is loaded.
  virtual bool LoadsResources() const { return true; }
};

// A stored call: an operation by name on every component of a target that has it, with an
// optional argument. Buttons, tween callbacks and scene-authored events use it.
struct CallBinding {
  Ref<SceneObject> target{};
  std::string op{};
  Value arg{};  // scalar argument, if any
  Ref<SceneObject> objectArg{};
  bool hasObjectArg = false;
  // When set, only the target's component of this type is called: two controllers on one
  // object may share an operation's name.
  std::string type{};

  ValueList Args() const {
    if (hasObjectArg) return {Value(objectArg.Get())};
    if (!arg.IsNone()) return {arg};
    return {};
  }
  bool Empty() const { return op.empty(); }
  // Runs it; a missing target or name writes one log line.
  void Run() const;
};

template <class F, class Enable = void>
struct FieldTraits {
  static_assert(sizeof(F) == 0, "no scene-file form for this field type");
};

using FieldJson = nlohmann::ordered_json;

template <>
struct FieldTraits<bool> {
  static bool FromJson(bool& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (!j.is_boolean()) return err = "expected true or false", false;
    f = j.get<bool>();
    return true;
  }
  static Value ToValue(bool f) { return f; }
};

template <>
struct FieldTraits<int> {
  static bool FromJson(int& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (!j.is_number_integer()) return err = "expected an integer", false;
    f = j.get<int>();
    return true;
  }
  static Value ToValue(int f) { return f; }
};

template <>
struct FieldTraits<float> {
  static bool FromJson(float& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (!j.is_number()) return err = "expected a number", false;
    f = j.get<float>();
    return true;
  }
  static Value ToValue(float f) { return f; }
};

template <>
struct FieldTraits<std::string> {
  static bool FromJson(std::string& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (!j.is_string()) return err = "expected a string", false;
    f = j.get<std::string>();
    return true;
  }
  static Value ToValue(const std::string& f) { return f; }
};

bool ReadFloats(const FieldJson& j, float* out, size_t n, std::string& err);

template <>
struct FieldTraits<Vec2> {
  static bool FromJson(Vec2& f, const FieldJson& j, FieldContext&, std::string& err) {
    return ReadFloats(j, &f.x, 2, err);
  }
  static Value ToValue(Vec2 f) { return f; }
};

template <>
struct FieldTraits<Vec3> {
  static bool FromJson(Vec3& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (j.is_array() && j.size() == 2) return f.z = 0, ReadFloats(j, &f.x, 2, err);
    return ReadFloats(j, &f.x, 3, err);
  }
  static Value ToValue(Vec3 f) { return f; }
};

template <>
struct FieldTraits<Color> {
  static bool FromJson(Color& f, const FieldJson& j, FieldContext&, std::string& err) {
    if (j.is_array() && j.size() == 3) return f.a = 1, ReadFloats(j, &f.r, 3, err);
    return ReadFloats(j, &f.r, 4, err);
  }
  static Value ToValue(Color f) { return f; }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static bool FromJson(Ref<SceneObject>& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
    if (j.is_null()) return f = nullptr, true;
    if (!j.is_string()) return err = "expected an object reference \"@Path\"", false;
    SceneObject* o = ctx.ResolveObject(j.get<std::string>(), err);
    if (!o) return false;
    f = o;
    return true;
  }
  static Value ToValue(const Ref<SceneObject>& f) { return f.Get(); }
};

// A reference to a component: the scene names its object; the field takes that object's
// component of the field's type.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static bool FromJson(Ref<T>& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
    if (j.is_null()) return f = nullptr, true;
    if (!j.is_string()) return err = "expected an object reference \"@Path\"", false;
    SceneObject* o = ctx.ResolveObject(j.get<std::string>(), err);
    if (!o) return false;
    T* c = o->template Get<T>();
    if (!c) return err = "object " + o->Path() + " has no component of the field's type", false;
    f = c;
    return true;
  }
  static Value ToValue(const Ref<T>& f) { return f ? f->Object() : static_cast<SceneObject*>(nullptr); }
};

// Resources held by shared pointer, loaded by resource path; they print as their path.
template <class R>
struct FieldTraits<std::shared_ptr<R>, std::void_t<decltype(ResourceLoader<std::remove_const_t<R>>::Load)>> {
  static bool FromJson(std::shared_ptr<R>& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
    if (j.is_null()) return f = nullptr, true;
    if (!j.is_string()) return err = "expected a resource path", false;
    const auto path = j.get<std::string>();
    if (path.empty() || !ctx.LoadsResources()) return f = nullptr, true;
    f = ResourceLoader<std::remove_const_t<R>>::Load(ctx.GetResources(), path);
    return true;  // a missing resource is logged by the loader and leaves the field empty
  }
  static Value ToValue(const std::shared_ptr<R>& f) { return f ? Value(f->Name()) : Value(); }
};

template <>
struct FieldTraits<CallBinding> {
  static bool FromJson(CallBinding& f, const FieldJson& j, FieldContext& ctx, std::string& err);
  static Value ToValue(const CallBinding& f) { return f.op; }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static bool FromJson(std::vector<E>& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
    if (!j.is_array()) return err = "expected a list", false;
    f.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      E e{};
      if (!FieldTraits<E>::FromJson(e, j[i], ctx, err)) {
        err = "element " + std::to_string(i) + ": " + err;
        return false;
      }
      f.push_back(std::move(e));
    }
    return true;
  }
  static Value ToValue(const std::vector<E>& f) {
    ValueList out;
    out.reserve(f.size());
    for (const auto& e : f) out.push_back(FieldTraits<E>::ToValue(e));
    return Value(std::move(out));
  }
};

}  // namespace tovik
