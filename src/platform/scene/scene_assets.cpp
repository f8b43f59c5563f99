#include "platform/scene/scene_assets.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/scene/registry.h"

namespace tovik {
namespace {

// Deep enough for any scene of the content; a deeper template chain is simply not looked into.
constexpr int kMaxTemplateDepth = 16;

// Resource paths name a folder ("UI/HomeButton"); texts shown to the child have spaces or no
// slash, so they are not looked up on disk.
bool LooksLikeResourcePath(const std::string& s) {
  return s.size() > 2 && s.size() < 256 && s.find('/') != std::string::npos &&
         s.find_first_of(" \t\n\"\\") == std::string::npos && s.front() != '@' && s.front() != '/';
}

bool LooksLikeTemplateName(const std::string& s) {
  return !s.empty() && s.size() <= 64 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::set<std::string> Walk(const Resources& resources, std::string_view sceneName, bool shownOnly, bool later) {
  std::set<std::string> paths;
  std::set<std::string> templatesSeen;
  // Walks one scene or template file for the strings it holds, and the templates it places.
  auto scan = [&](auto& self, const std::string& relative, int depth) -> void {
    if (depth > kMaxTemplateDepth) return;
    auto text = resources.ReadFile(relative, kMaxSceneFileBytes);
    if (!text) return;
    auto json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) return;  // the scene loader reports a bad file
    std::vector<const Json*> stack{&json};
    while (!stack.empty()) {
      const Json* j = stack.back();
      stack.pop_back();
      if (j->is_object()) {
        if (auto a = j->find("active"); shownOnly && a != j->end() && a->is_boolean() && !a->get<bool>()) continue;
        if (auto t = j->find("template"); t != j->end() && t->is_string()) {
          const std::string name = t->get<std::string>();
          if (templatesSeen.insert(name).second) self(self, "templates/" + name + ".json", depth + 1);
        }
        if (auto t = j->find("type"); t != j->end() && t->is_string())
          if (const TypeInfo* type = Registry::Instance().Find(t->get_ref<const std::string&>())) {
            if (type->loads)
              for (std::string& path : type->loads(*j, resources)) paths.insert(std::move(path));
            if (later && type->loadsLater)
              for (std::string& path : type->loadsLater(*j, resources)) paths.insert(std::move(path));
          }
        for (const auto& item : j->items()) stack.push_back(&item.value());
      } else if (j->is_array()) {
        for (const auto& item : *j) stack.push_back(&item);
      } else if (j->is_string()) {
        const std::string& text = j->get_ref<const std::string&>();
        if (LooksLikeResourcePath(text)) paths.insert(text);
        // A template a component places as it runs is named by a field ("MemoryCard").
        else if (later && LooksLikeTemplateName(text) && templatesSeen.insert(text).second)
          self(self, "templates/" + text + ".json", depth + 1);
      }
    }
  };
  scan(scan, "scenes/" + std::string(sceneName) + ".json", 0);
  return paths;
}

}  // namespace

std::set<std::string> SceneAssetPaths(const Resources& resources, std::string_view sceneName, bool shownOnly) {
  return Walk(resources, sceneName, shownOnly, false);
}

std::set<std::string> SceneFilePaths(const Resources& resources, std::string_view sceneName) {
  return Walk(resources, sceneName, false, true);
}

}  // namespace tovik
