#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/value.h"

namespace tovik {

class Resources;
using Json = nlohmann::ordered_json;

struct FieldInfo {
  std::string name;
  // Sets the field from its scene-file form; false with `error` filled when the value is wrong.
  std::function<bool(Component&, const Json&, FieldContext&, std::string& error)> fromJson;
  std::function<Value(const Component&)> get;
};

enum class ArgKind { Int,
                     Float,
                     Bool,
                     String,
                     Object };

struct OperationInfo {
  std::string name;
  std::vector<ArgKind> args;
  std::function<void(Component&, const ValueList&)> invoke;
};

// What the runtime knows of one component type: how to make it, its fields and its operations.
struct TypeInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  std::optional<std::type_index> base;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // The resource paths a component loads that no field of its scene-file form names (it makes
  // them up from its fields), so that they are decoded ahead with the rest of its scene.
  std::function<std::vector<std::string>(const Json&, const Resources&)> loads;
  // Those it may load later, on the child's choice (a unit's cards): not decoded ahead, but a
  // build that brings its files over the network has them before the scene starts.
  std::function<std::vector<std::string>(const Json&, const Resources&)> loadsLater;

  const FieldInfo* FindField(std::string_view field) const;
  // Operations are matched by name and argument count.
  const OperationInfo* FindOperation(std::string_view op, size_t argc) const;
  bool HasOperation(std::string_view op) const;
  bool IsA(std::type_index type) const;
};

class Registry {
 public:
  static Registry& Instance();
  void Add(TypeInfo info);
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, TypeInfo, std::less<>> types_;
  std::map<std::type_index, std::string> byCpp_;
};

// Converts call arguments to an operation's parameter kinds; false with an explanation when they
// do not fit.
bool ConvertArguments(const OperationInfo& op, const ValueList& in, ValueList& out, std::string& why);

// Calls `op` on this component by name. A missing name or unfit arguments write one log line and
// do nothing; returns whether it ran.
bool CallOperation(Component& target, std::string_view op, const ValueList& args = {});
// Calls `op` on every component of `target` that has it (tween steps and completions, buttons).
// No receiver at all writes one log line.
bool SendToObject(SceneObject* target, std::string_view op, const ValueList& args = {});

namespace detail {
template <class A>
struct ArgOf;
template <>
struct ArgOf<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int Get(const Value& v) { return *v.As<int>(); }
};
template <>
struct ArgOf<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float Get(const Value& v) { return *v.As<float>(); }
};
template <>
struct ArgOf<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool Get(const Value& v) { return *v.As<bool>(); }
};
template <>
struct ArgOf<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string Get(const Value& v) { return *v.As<std::string>(); }
};
template <>
struct ArgOf<SceneObject*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static SceneObject* Get(const Value& v) { return v.Object(); }
};
template <class A>
using Plain = std::remove_cvref_t<A>;
}  // namespace detail

// Describes a component type's fields and operations; each type has a static
// `void Describe(TypeBuilder<T>&)` and one TOVIK_COMPONENT(T) line in its source file.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class B>
  TypeBuilder& Base() {
    info_.base = std::type_index(typeid(B));
    return *this;
  }

  template <class F>
  TypeBuilder& Field(const char* name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.fromJson = [member](Component& c, const Json& j, FieldContext& ctx, std::string& err) {
      return FieldTraits<F>::FromJson(static_cast<T&>(c).*member, j, ctx, err);
    };
    f.get = [member](const Component& c) { return FieldTraits<F>::ToValue(static_cast<const T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A read-only value worked out by a const member, readable by name like a field.
  template <class F>
  TypeBuilder& Property(const char* name, F (T::*getter)() const) {
    FieldInfo f;
    f.name = name;
    f.fromJson = [name = std::string(name)](Component&, const Json&, FieldContext&, std::string& err) {
      err = name + " is read-only";
      return false;
    };
    f.get = [getter](const Component& c) {
      return FieldTraits<std::remove_cvref_t<F>>::ToValue((static_cast<const T&>(c).*getter)());
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& Loads(std::vector<std::string> (*paths)(const Json& component, const Resources& resources)) {
    info_.loads = paths;
    return *this;
  }
  TypeBuilder& LoadsLater(std::vector<std::string> (*paths)(const Json& component, const Resources& resources)) {
    info_.loadsLater = paths;
    return *this;
  }
  template <class... A>
  TypeBuilder& Op(const char* name, void (T::*fn)(A...)) {
    OperationInfo op;
    op.name = name;
    op.args = {detail::ArgOf<detail::Plain<A>>::kind...};
    op.invoke = [fn](Component& c, const ValueList& args) {
      Invoke(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    info_.operations.push_back(std::move(op));
    return *this;
  }

 private:
  template <class... A, size_t... I>
  static void Invoke(T& self, void (T::*fn)(A...), const ValueList& args, std::index_sequence<I...>) {
    (self.*fn)(detail::ArgOf<detail::Plain<A>>::Get(args[I])...);
  }
  TypeInfo& info_;
};

template <class T>
bool RegisterComponent(const char* name) {
  TypeInfo info;
  info.name = name;
  info.cppType = typeid(T);
  if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
  TypeBuilder<T> builder(info);
  T::Describe(builder);
  Registry::Instance().Add(std::move(info));
  return true;
}

}  // namespace tovik

// Registers a component type under its C++ name; use once, at namespace scope, in its .cpp.
#define TOVIK_COMPONENT(T) \
  [[maybe_unused]] static const bool tovikRegistered_##T = ::tovik::RegisterComponent<T>(#T)
