#include "platform/scene/registry.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

namespace tovik {

// Built on first use, so the registrations that run during static initialization find it ready
// whatever order the source files initialize in.
Registry& Registry::Instance() {
  static Registry registry;
  return registry;
}

void Registry::Add(TypeInfo info) {
  byCpp_[info.cppType] = info.name;
  // The key is a separate copy because info itself is moved from in the next statement.
  std::string name = info.name;
  // A repeated name overwrites the entry in place. Map nodes do not move, so pointers returned by
  // Find stay valid while more types are added.
  types_.insert_or_assign(std::move(name), std::move(info));
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = byCpp_.find(type);
  return it == byCpp_.end() ? nullptr : Find(it->second);
}

std::vector<std::string> Registry::Names() const {
  std::vector<std::string> out;
  for (auto& [name, _] : types_) out.push_back(name);
  return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const TypeInfo* t = this; t;) {
    for (auto& f : t->fields)
      if (f.name == field) return &f;
    t = t->base ? Registry::Instance().Find(*t->base) : nullptr;
  }
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view op, size_t argc) const {
  // An operation with the right name but another argument count is passed over, so a derived
  // one-argument version does not hide a base's version without arguments.
  for (const TypeInfo* t = this; t;) {
    for (auto& o : t->operations)
      if (o.name == op && o.args.size() == argc) return &o;
    t = t->base ? Registry::Instance().Find(*t->base) : nullptr;
  }
  return nullptr;
}

bool TypeInfo::HasOperation(std::string_view op) const {
  for (const TypeInfo* t = this; t;) {
    for (auto& o : t->operations)
      if (o.name == op) return true;
    t = t->base ? Registry::Instance().Find(*t->base) : nullptr;
  }
  return false;
}

bool TypeInfo::IsA(std::type_index type) const {
  // A base is compared only after the registry has found it, so an unregistered base ends the walk
  // with false.
  for (const TypeInfo* t = this; t;) {
    if (t->cppType == type) return true;
    t = t->base ? Registry::Instance().Find(*t->base) : nullptr;
  }
  return false;
}

bool ConvertArguments(const OperationInfo& op, const ValueList& in, ValueList& out, std::string& why) {
  out.clear();
  if (in.size() != op.args.size()) {
    why = "takes " + std::to_string(op.args.size()) + " arguments, given " + std::to_string(in.size());
    return false;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    const Value& v = in[i];
    switch (op.args[i]) {
      case ArgKind::Int: {
        int n;
        if (!v.ToInt(n)) return why = "argument " + std::to_string(i + 1) + " must be an integer", false;
        out.emplace_back(n);
        break;
      }
      case ArgKind::Float: {
        float f;
        if (!v.ToFloat(f)) return why = "argument " + std::to_string(i + 1) + " must be a number", false;
        out.emplace_back(f);
        break;
      }
      case ArgKind::Bool:
        if (!v.Is<bool>()) return why = "argument " + std::to_string(i + 1) + " must be true or false", false;
        out.push_back(v);
        break;
      case ArgKind::String:
        if (auto s = v.As<std::string>()) out.emplace_back(*s);
        else if (!v.Is<SceneObject*>() && !v.IsNone() && !v.List())
          out.emplace_back(FormatValue(v));
        else
          return why = "argument " + std::to_string(i + 1) + " must be text", false;
        break;
      case ArgKind::Object:
        if (!v.Is<SceneObject*>() && !v.IsNone())
          return why = "argument " + std::to_string(i + 1) + " must be a scene object", false;
        out.emplace_back(v.Object());
        break;
    }
  }
  return true;
}

bool CallOperation(Component& target, std::string_view op, const ValueList& args) {
  const TypeInfo* type = target.Type();
  const OperationInfo* info = type ? type->FindOperation(op, args.size()) : nullptr;
  const std::string where = target.TypeName() + (target.Object() ? " on " + target.Object()->Path() : "");
  if (!info) {
    Log("No operation " + std::string(op) + " with " + std::to_string(args.size()) + " arguments on " + where);
    return false;
  }
  ValueList converted;
  std::string why;
  if (!ConvertArguments(*info, args, converted, why)) {
    Log("Cannot call " + std::string(op) + " on " + where + ": " + why);
    return false;
  }
  info->invoke(target, converted);
  return true;
}

bool SendToObject(SceneObject* target, std::string_view op, const ValueList& args) {
  if (!target || target->IsDestroyed()) {
    Log("No object to call " + std::string(op) + " on");
    return false;
  }
  // Collect first: a receiver may add or remove components.
  std::vector<Ref<Component>> receivers;
  for (auto& c : target->Components())
    if (c->Type() && c->Type()->FindOperation(op, args.size())) receivers.emplace_back(c.get());
  if (receivers.empty()) {
    Log("No operation " + std::string(op) + " with " + std::to_string(args.size()) + " arguments on " +
        target->Path());
    return false;
  }
  bool any = false;
  // A receiver destroyed by an earlier one reads as null and is skipped. The call stands left of
  // the || so that it still runs after another receiver has succeeded.
  for (auto& r : receivers)
    if (Component* c = r.Get()) any = CallOperation(*c, op, args) || any;
  return any;
}

void CallBinding::Run() const {
  if (op.empty()) return;
  SceneObject* t = target.Get();
  if (!t || t->IsDestroyed()) {
    Log("The target of " + op + " is gone");
    return;
  }
  if (type.empty()) {
    SendToObject(t, op, Args());
    return;
  }
  if (Component* c = t->GetByTypeName(type)) CallOperation(*c, op, Args());
  else
    Log(t->Path() + " has no " + type + " for " + op);
}

bool ReadFloats(const FieldJson& j, float* out, size_t n, std::string& err) {
  if (!j.is_array() || j.size() != n) return err = "expected a list of " + std::to_string(n) + " numbers", false;
  // Numbers are stored as they are checked: [1, 2, "x"] with n = 3 fails after out[0] and out[1]
  // have changed.
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return err = "expected a list of " + std::to_string(n) + " numbers", false;
    out[i] = j[i].get<float>();
  }
  return true;
}

bool FieldTraits<CallBinding>::FromJson(CallBinding& f, const FieldJson& j, FieldContext& ctx, std::string& err) {
  if (!j.is_object()) return err = "expected a call {\"target\": \"@Path\", \"op\": NAME}", false;
  for (auto& [key, _] : j.items())
    if (key != "target" && key != "op" && key != "arg" && key != "type")
      return err = "unknown key \"" + key + "\" in a call", false;
  if (!j.contains("op") || !j["op"].is_string()) return err = "a call needs \"op\"", false;
  f.op = j["op"].get<std::string>();
  if (!j.contains("target") || !j["target"].is_string()) return err = "a call needs \"target\"", false;
  SceneObject* t = ctx.ResolveObject(j["target"].get<std::string>(), err);
  if (!t) return false;
  f.target = t;
  if (j.contains("type")) {
    if (!j["type"].is_string()) return err = "a call's \"type\" must be a component type name", false;
    f.type = j["type"].get<std::string>();
    const TypeInfo* info = Registry::Instance().Find(f.type);
    if (!info) return err = "a call names the unknown type \"" + f.type + "\"", false;
    // Just the name is checked here; the argument count is matched when the call runs.
    if (!info->HasOperation(f.op)) return err = f.type + " has no operation " + f.op, false;
  }
  if (j.contains("arg")) {
    const auto& a = j["arg"];
    // A leading @ makes the text an object reference: "@Menu/Title" is resolved now, while "Title"
    // is passed as plain text.
    if (a.is_string() && !a.get<std::string>().empty() && a.get<std::string>()[0] == '@') {
      SceneObject* o = ctx.ResolveObject(a.get<std::string>(), err);
      if (!o) return false;
      f.objectArg = o;
      f.hasObjectArg = true;
    } else if (a.is_boolean()) {
      f.arg = a.get<bool>();
    } else if (a.is_number_integer()) {
      // Tested ahead of the general number case, which also matches integers and would turn 3 into
      // a float.
      f.arg = a.get<int>();
    } else if (a.is_number()) {
      f.arg = a.get<float>();
    } else if (a.is_string()) {
      f.arg = a.get<std::string>();
    } else {
      return err = "a call's \"arg\" must be a number, text, true/false or \"@Path\"", false;
    }
  }
  return true;
}

}  // namespace tovik
