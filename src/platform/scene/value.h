#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/types.h"

namespace tovik {

class SceneObject;
struct Value;
using ValueList = std::vector<Value>;

// A field value or an operation argument, as the registry, buttons, tweens and scripts pass them.
// Objects are plain pointers here: a Value lives only for one call or one print.
struct Value {
  using Storage = std::variant<std::monostate, bool, int, float, std::string, SceneObject*, Vec2,
                               Vec3, Color, std::shared_ptr<ValueList>>;
  Storage v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(i) {}
  Value(float f) : v(f) {}
  Value(double d) : v(static_cast<float>(d)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(SceneObject* o) : v(o) {}
  Value(Vec2 p) : v(p) {}
  Value(Vec3 p) : v(p) {}
  Value(Color c) : v(c) {}
  Value(ValueList list) : v(std::make_shared<ValueList>(std::move(list))) {}

  bool IsNone() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  bool Is() const {
    return std::holds_alternative<T>(v);
  }
  template <class T>
  const T* As() const {
    return std::get_if<T>(&v);
  }
  const ValueList* List() const {
    auto p = std::get_if<std::shared_ptr<ValueList>>(&v);
    return p ? p->get() : nullptr;
  }
  SceneObject* Object() const {
    auto p = std::get_if<SceneObject*>(&v);
    return p ? *p : nullptr;
  }
  // Numeric reads that accept either number kind.
  bool ToFloat(float& out) const;
  bool ToInt(int& out) const;
};

// The one plain form scripts print and compare: true/false, integers, floats with up to 4
// decimals, strings, object names, list sizes.
std::string FormatValue(const Value& value);
std::string FormatFloat(float f);

}  // namespace tovik
