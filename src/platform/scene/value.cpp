/*
 * Reads numbers out of a Value and turns a Value into text. FormatValue picks the form by the held
 * type and sends each float, also those inside vectors and colors, through FormatFloat, so they
 * all follow one rounding rule.
 */
#include "platform/scene/value.h"

#include <cmath>
#include <cstdio>

#include "platform/scene/scene_object.h"

namespace tovik {

bool Value::ToFloat(float& out) const {
  // The comma assigns first and then returns true; when the read fails, `out` keeps its old value.
  if (auto f = As<float>()) return out = *f, true;
  if (auto i = As<int>()) return out = static_cast<float>(*i), true;
  return false;
}

bool Value::ToInt(int& out) const {
  if (auto i = As<int>()) return out = *i, true;
  if (auto f = As<float>()) {
    // Only a whole float converts: 3.0 gives 3, while 3.5 gives false.
    if (std::floor(*f) == *f) return out = static_cast<int>(*f), true;
  }
  return false;
}

std::string FormatFloat(float f) {
  if (f == 0) f = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(f));
  // 1.5 prints as "1.5000" and trims to "1.5". 100 prints as "100.0000" and trimming stops at the
  // point, so its own zeros stay.
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.00001 rounds to "-0.0000" and trims to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string FormatValue(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "none"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return FormatFloat(f); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(SceneObject* o) const { return o ? o->Name() : "none"; }
    std::string operator()(Vec2 p) const { return "(" + FormatFloat(p.x) + ", " + FormatFloat(p.y) + ")"; }
    std::string operator()(Vec3 p) const {
      return "(" + FormatFloat(p.x) + ", " + FormatFloat(p.y) + ", " + FormatFloat(p.z) + ")";
    }
    std::string operator()(Color c) const {
      return "(" + FormatFloat(c.r) + ", " + FormatFloat(c.g) + ", " + FormatFloat(c.b) + ", " +
             FormatFloat(c.a) + ")";
    }
    std::string operator()(const std::shared_ptr<ValueList>& l) const {
      return std::to_string(l ? l->size() : 0);
    }
  };
  return std::visit(Visitor{}, value.v);
}

}  // namespace tovik
