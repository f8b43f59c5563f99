#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace tovik {
namespace {

using Json = nlohmann::ordered_json;

// Deeper files are refused: the loader and every walk over the objects recurse by level.
constexpr int kMaxObjectDepth = 64;
// Field values nest a few levels inside an object's two (the object and its children list).
constexpr int kMaxJsonDepth = 4 * kMaxObjectDepth;

// The deepest nesting of a parsed document, found without recursion.
int JsonDepth(const Json& root) {
  int deepest = 0;
  std::vector<std::pair<const Json*, int>> stack{{&root, 1}};
  while (!stack.empty()) {
    // Copied out rather than referenced, because pop_back destroys the entry while both parts are
    // still needed.
    auto [j, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    // One value past the limit settles the answer: with the limit at 256 the result is 257, enough
    // for LoadJson to refuse the file.
    if (depth > kMaxJsonDepth) break;
    if (j->is_structured())
      for (const auto& child : *j) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

const std::set<std::string, std::less<>> kObjectKeys = {"name", "tag", "active", "survive", "position",
                                                        "scale", "rect", "components", "children"};

// Field values waiting for the second pass. The JSON is held by value because rectangle and "set"
// entries are made up during the build and exist in no document.
struct Pending {
  Component* component;
  Json fields;
  std::string file;
  SceneObject* instanceRoot;
};

class Builder : public FieldContext {
 public:
  Builder(World& world, Resources& resources, SceneObject* attachParent)
      : world_(world), resources_(resources), attachParent_(attachParent) {}

  Resources& GetResources() override { return resources_; }
  bool LoadsResources() const override { return loadsResources_; }
  void CheckOnly() { loadsResources_ = false; }

  // Staged roots are searched before the world's live ones, so a new tree's references prefer its
  // own objects but can still reach the scene it will join. The "." forms depend on instanceRoot_,
  // which ApplyFields sets for each component.
  SceneObject* ResolveObject(const std::string& ref, std::string& error) override {
    if (ref.empty() || ref[0] != '@') return error = "expected an object reference \"@Path\", got \"" + ref + "\"", nullptr;
    std::string_view path(ref);
    path.remove_prefix(1);
    SceneObject* found = nullptr;
    if (path == ".") {
      found = instanceRoot_;
    } else if (path.starts_with("./")) {
      found = instanceRoot_ ? instanceRoot_->Find(path.substr(2)) : nullptr;
    } else {
      if (path.starts_with("/")) path.remove_prefix(1);
      // "@Menu/Panel/Title" splits into "Menu" and "Panel/Title". Roots may share a name, so the
      // search goes on until one of them also contains the rest of the path.
      const size_t slash = path.find('/');
      const std::string_view first = path.substr(0, slash);
      const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      for (auto& r : roots_)
        if (r->Name() == first) {
          found = rest.empty() ? r.get() : r->Find(rest);
          if (found) break;
        }
      if (!found)
        for (auto& r : world_.Roots())
          if (!r->IsDestroyed() && r->Name() == first) {
            found = rest.empty() ? r.get() : r->Find(rest);
            if (found) break;
          }
    }
    if (!found) error = "no object at " + ref;
    return found;
  }

  // The first message is kept, as it is the one closest to the cause. Returning false lets callers
  // fail in one statement.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

  // Builds one object (and its subtree) under `parent`, or as a staged root.
  SceneObject* Build(const Json& j, SceneObject* parent, const std::string& file, SceneObject* instanceRoot,
                     const std::string& parentPath) {
    if (!j.is_object()) return Fail(file + ": " + parentPath + ": an object must be a JSON object"), nullptr;
    if (j.contains("template")) return BuildInstance(j, parent, file, instanceRoot, parentPath);

    std::string name;
    if (!j.contains("name") || !j["name"].is_string())
      return Fail(file + ": " + (parentPath.empty() ? "(root)" : parentPath) + ": an object needs a \"name\""), nullptr;
    name = j["name"].get<std::string>();
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    auto where = [&](const std::string& field) { return file + ": " + path + ": " + field + ": "; };

    for (auto& [key, _] : j.items())
      if (!kObjectKeys.contains(key)) return Fail(where(key) + "unknown key"), nullptr;

    auto owned = std::make_unique<SceneObject>(world_, name);
    SceneObject* obj = owned.get();
    if (parent) parent->AddChild(std::move(owned));
    else
      roots_.push_back(std::move(owned));
    // Each object points into the one document it came from: a copy per object would cost the
    // square of the depth.
    obj->SetSource(std::shared_ptr<const Json>(doc_, &j));
    SceneObject* root = instanceRoot ? instanceRoot : obj;

    std::string err;
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) return Fail(where("tag") + "expected a string"), nullptr;
      obj->SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return Fail(where("active") + "expected true or false"), nullptr;
      obj->SetActive(j["active"].get<bool>());
    }
    if (j.contains("survive")) {
      if (!j["survive"].is_boolean()) return Fail(where("survive") + "expected true or false"), nullptr;
      if (j["survive"].get<bool>()) obj->MarkSurvivor();
    }
    if (j.contains("position")) {
      Vec3 p;
      if (!FieldTraits<Vec3>::FromJson(p, j["position"], *this, err)) return Fail(where("position") + err), nullptr;
      obj->SetLocalPosition(p);
    }
    if (j.contains("scale")) {
      Vec3 s{1, 1, 1};
      if (!FieldTraits<Vec3>::FromJson(s, j["scale"], *this, err)) return Fail(where("scale") + err), nullptr;
      if (j["scale"].size() == 2) s.z = 1;
      obj->SetLocalScale(s);
    }

    bool isCanvas = false;
    if (j.contains("components")) {
      if (!j["components"].is_array()) return Fail(where("components") + "expected a list"), nullptr;
      for (auto& c : j["components"])
        if (c.is_object() && c.contains("type") && c["type"] == "Canvas") isCanvas = true;
    }
    const bool underCanvas = parent ? parent->Placement() != nullptr : (attachParent_ && attachParent_->Placement());
    if (j.contains("rect") || isCanvas || underCanvas) {
      Json fields = Json::object();
      if (j.contains("rect")) {
        if (!j["rect"].is_object()) return Fail(where("rect") + "expected an object"), nullptr;
        for (auto& [key, value] : j["rect"].items()) {
          if (key == "pos") fields["anchoredPosition"] = value;
          else if (key == "size")
            fields["sizeDelta"] = value;
          else if (key == "anchorMin" || key == "anchorMax" || key == "pivot")
            fields[key] = value;
          else
            return Fail(where("rect." + key) + "unknown key"), nullptr;
        }
      } else if (!isCanvas) {
        // A plain group under a canvas covers its parent.
        fields = {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
      }
      Component* rect = obj->AttachUncreated("RectTransform");
      created_.push_back(rect);
      pending_.push_back({rect, std::move(fields), file, root});
    }

    if (j.contains("components")) {
      for (auto& c : j["components"]) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return Fail(where("components") + "each component needs a \"type\""), nullptr;
        const std::string type = c["type"].get<std::string>();
        if (type == "RectTransform") return Fail(where("RectTransform") + "give the rectangle as \"rect\""), nullptr;
        Component* comp = obj->AttachUncreated(type);
        if (!comp) return Fail(where(type) + "unknown component type"), nullptr;
        Json fields = c;
        fields.erase("type");
        created_.push_back(comp);
        pending_.push_back({comp, std::move(fields), file, root});
      }
    }

    if (j.contains("children")) {
      if (!j["children"].is_array()) return Fail(where("children") + "expected a list"), nullptr;
      if (++level_ > kMaxObjectDepth)
        return Fail(where("children") + "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels"), nullptr;
      for (auto& child : j["children"])
        if (!Build(child, obj, file, root, path)) return nullptr;
      --level_;
    }
    return obj;
  }

  SceneObject* BuildInstance(const Json& j, SceneObject* parent, const std::string& file, SceneObject*,
                             const std::string& parentPath) {
    const std::string at = file + ": " + (parentPath.empty() ? "(root)" : parentPath) + ": template: ";
    if (!j["template"].is_string()) return Fail(at + "expected a template name"), nullptr;
    const std::string name = j["template"].get<std::string>();
    const std::string templateFile = "templates/" + name + ".json";
    Json doc;
    // Assigned directly because LoadJson has already recorded a message, and Fail would keep that
    // one without naming the place that asked for the template.
    if (!LoadJson(templateFile, doc)) return error_ = at + error_, nullptr;
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object())
      return Fail(templateFile + ": a template needs one \"object\""), nullptr;
    auto owned = std::make_shared<Json>(doc["object"]);
    Json& merged = *owned;
    // Lists are appended and other keys replaced whole. With template children A and B, an
    // instance listing C gets A, B, C; an instance "rect" holding just "pos" drops the template's
    // "size".
    for (auto& [key, value] : j.items()) {
      if (key == "template" || key == "set") continue;
      if (key == "components" || key == "children") {
        if (!value.is_array()) return Fail(at + key + ": expected a list"), nullptr;
        if (!merged.contains(key)) merged[key] = Json::array();
        for (auto& v : value) merged[key].push_back(v);
      } else if (kObjectKeys.contains(key)) {
        merged[key] = value;
      } else {
        return Fail(at + key + ": unknown key"), nullptr;
      }
    }
    // Ends the recursion when a template contains itself, directly or through others.
    if (++depth_ > 16) return Fail(at + "templates nest too deeply"), nullptr;
    const size_t firstPending = pending_.size();
    // Objects built from the merged form must share ownership of that document, not the outer one.
    // The outer document is put back afterwards for the siblings that follow.
    std::shared_ptr<const Json> outer = std::exchange(doc_, owned);
    // A null instance root makes the new object its own root, so "@./" inside the template stays
    // within this instance.
    SceneObject* obj = Build(merged, parent, templateFile, nullptr, parentPath);
    doc_ = std::move(outer);
    --depth_;
    if (!obj) return nullptr;
    (void)firstPending;
    // These entries are queued after the template's own fields. ApplyFields works in queue order,
    // so the instance's values win.
    if (j.contains("set")) {
      if (!j["set"].is_object()) return Fail(at + "set: expected an object"), nullptr;
      for (auto& [key, value] : j["set"].items()) {
        // "Child/Path:Type.field", with an empty path for the instance root.
        const size_t colon = key.find(':');
        // In "Panel/Title:Label.text" the first colon is at 11 and the last dot at 17, giving path
        // "Panel/Title", type "Label" and field "text".
        const size_t dot = key.rfind('.');
        if (colon == std::string::npos || dot == std::string::npos || dot < colon)
          return Fail(at + "set: \"" + key + "\" must read Path:Type.field"), nullptr;
        const std::string path = key.substr(0, colon);
        const std::string type = key.substr(colon + 1, dot - colon - 1);
        const std::string field = key.substr(dot + 1);
        SceneObject* target = path.empty() ? obj : obj->Find(path);
        if (!target) return Fail(at + "set: no object " + path + " in the template"), nullptr;
        Component* comp = target->GetByTypeName(type);
        if (!comp) return Fail(at + "set: " + target->Path() + " has no " + type), nullptr;
        pending_.push_back({comp, Json{{field, value}}, file, obj});
      }
    }
    // Copies of this instance are made from the merged form.
    obj->SetSource(std::move(owned));
    return obj;
  }

  bool LoadJson(const std::string& file, Json& out) {
    std::string problem;
    auto text = resources_.ReadFile(file, kMaxSceneFileBytes, &problem);
    if (!text && !problem.empty()) return Fail(file + ": " + problem + ", so it is not read");
    if (!text) return Fail(file + ": file not found under " + resources_.Root().string());
    try {
      out = Json::parse(*text);
    } catch (const std::exception& e) {
      return Fail(file + ": not valid JSON: " + e.what());
    }
    if (JsonDepth(out) > kMaxJsonDepth)
      return Fail(file + ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return true;
  }

  // The document the objects being built point into.
  void SetDocument(std::shared_ptr<const Json> doc) { doc_ = std::move(doc); }

  bool ApplyFields() {
    for (auto& p : pending_) {
      instanceRoot_ = p.instanceRoot;
      const TypeInfo* type = p.component->Type();
      for (auto& [key, value] : p.fields.items()) {
        const std::string where = p.file + ": " + p.component->Object()->Path() + ": " + type->name + "." + key + ": ";
        // Every component may be authored switched off (a player enabled later, say).
        if (key == "enabled") {
          if (!value.is_boolean()) return Fail(where + "expected true or false");
          // Changes just the flag while the component has not awoken; SetEnabled makes no callback
          // then.
          p.component->SetEnabled(value.get<bool>());
          continue;
        }
        const FieldInfo* f = type->FindField(key);
        if (!f) return Fail(where + "no such field");
        std::string err;
        if (!f->fromJson(*p.component, value, *this, err)) return Fail(where + err);
      }
    }
    return true;
  }

  BuildResult Finish(bool ok) {
    BuildResult r;
    // Fields are applied only to a tree that built without error. The message is copied afterwards
    // because ApplyFields can still set it.
    r.ok = ok && error_.empty() && ApplyFields();
    r.error = error_;
    if (r.ok) {
      r.roots = std::move(roots_);
      r.created = std::move(created_);
    }
    return r;
  }

  std::vector<std::unique_ptr<SceneObject>> roots_;

 private:
  World& world_;
  Resources& resources_;
  SceneObject* attachParent_;
  SceneObject* instanceRoot_ = nullptr;
  // Plain pointers into the staged tree, in attachment order with parents before children. They
  // stay valid when roots_ moves, as the objects themselves do not.
  std::vector<Component*> created_;
  std::vector<Pending> pending_;
  std::string error_;
  // Build makes each object's source pointer share ownership with this one while pointing at the
  // object's own node. The node must therefore lie inside this document, which lives as long as an
  // object refers to it.
  std::shared_ptr<const Json> doc_;
  int depth_ = 0;  // templates inside templates
  int level_ = 0;  // objects inside objects
  bool loadsResources_ = true;
};

}  // namespace

namespace {
// A file is content from outside: whatever shape it has, a load ends in a result, never an
// exception through a frame.
template <typename Steps>
BuildResult Guarded(Builder& b, const std::string& origin, Steps steps) {
  try {
    return steps();
  } catch (const nlohmann::json::exception& e) {
    b.Fail(origin + ": " + e.what());
    return b.Finish(false);
  }
}

BuildResult BuildScene(Builder& b, const std::string& sceneName) {
  const std::string file = "scenes/" + sceneName + ".json";
  auto owned = std::make_shared<Json>();
  Json& doc = *owned;
  if (!b.LoadJson(file, doc)) return b.Finish(false);
  b.SetDocument(owned);
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    b.Fail(file + ": a scene file needs an \"objects\" list");
    return b.Finish(false);
  }
  for (auto& [key, _] : doc.items())
    if (key != "objects") {
      b.Fail(file + ": unknown key \"" + key + "\"");
      return b.Finish(false);
    }
  for (auto& o : doc["objects"])
    if (!b.Build(o, nullptr, file, nullptr, "")) return b.Finish(false);
  return b.Finish(true);
}
}  // namespace

BuildResult BuildSceneFile(World& world, Resources& resources, const std::string& sceneName) {
  Builder b(world, resources, nullptr);
  return Guarded(b, "scenes/" + sceneName + ".json", [&] { return BuildScene(b, sceneName); });
}

std::string CheckSceneFile(World& world, Resources& resources, const std::string& sceneName) {
  Builder b(world, resources, nullptr);
  b.CheckOnly();
  BuildResult r = Guarded(b, "scenes/" + sceneName + ".json", [&] { return BuildScene(b, sceneName); });
  return r.ok ? std::string() : r.error;
}

BuildResult BuildTemplate(World& world, Resources& resources, const std::string& templateName, SceneObject* parent) {
  Builder b(world, resources, parent);
  const Json j = {{"template", templateName}};
  return Guarded(b, "templates/" + templateName + ".json",
                 [&] { return b.Finish(b.Build(j, nullptr, "instance of " + templateName, nullptr, "") != nullptr); });
}

BuildResult BuildFromSource(World& world, Resources& resources, std::shared_ptr<const nlohmann::ordered_json> source,
                            SceneObject* parent, const std::string& origin) {
  Builder b(world, resources, parent);
  b.SetDocument(source);
  return Guarded(b, origin, [&] { return b.Finish(source && b.Build(*source, nullptr, origin, nullptr, "")); });
}

}  // namespace tovik
