// What a test driving the page may ask the running app, in the words of the project's scripts
// (docs/scripts.md): where a target is, what a reference holds, whether a target is shown, the
// active scene and the store. The test's input comes through the browser's own touch, pointer and
// key events; these only tell it where to aim and what came of it.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/script/script_lookup.h"
#include "platform/script/script_parser.h"
#include "platform/store/preference_store.h"
#include "platform/web/browser.h"

namespace tovik {

namespace {

Runtime* probed = nullptr;
std::string answer;

const char* Answer(std::string text) {
  answer = std::move(text);
  return answer.c_str();
}

// A target as a script step names it, parsed by the script reader itself.
bool ParseTarget(const char* text, Target& out, std::string& error) {
  std::vector<Step> steps;
  if (!ParseScript(std::string("expect-shown ") + text + " true\n", "probe", steps, error) || steps.empty()) return false;
  out = steps.front().target;
  return true;
}

}  // namespace

void SetProbedRuntime(Runtime* rt) { probed = rt; }

}  // namespace tovik

using namespace tovik;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tovik_probe_scene() { return Answer(probed ? probed->ActiveSceneName() : ""); }

// "X Y" in canvas pixels from the top left, or "error: why".
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_where(const char* text) {
  if (!probed) return Answer("error: the app has not started");
  Target target;
  std::string error;
  if (!ParseTarget(text, target, error)) return Answer("error: " + error);
  Vec2 at;
  Mismatch why;
  if (!TargetPoint(*probed, target, at, why)) return Answer("error: expected " + why.expected + ", found " + why.found);
  return Answer(std::to_string(at.x) + " " + std::to_string(at.y));
}

EMSCRIPTEN_KEEPALIVE const char* tovik_probe_shown(const char* text) {
  if (!probed) return Answer("error: the app has not started");
  Target target;
  std::string error;
  if (!ParseTarget(text, target, error)) return Answer("error: " + error);
  Mismatch why;
  SceneObject* object = FindTargetObject(probed->GetWorld(), target, why);
  return Answer(object && object->ActiveInHierarchy() ? "true" : "false");
}

// The value in the plain form `print` writes, or "error: why".
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_value(const char* text) {
  if (!probed) return Answer("error: the app has not started");
  FieldPath path;
  std::string error;
  if (!ParseFieldPath(text, path, error)) return Answer("error: " + error);
  Value value;
  Mismatch why;
  if (!Evaluate(probed->GetWorld(), path, value, why)) return Answer("error: expected " + why.expected + ", found " + why.found);
  return Answer(FormatValue(value));
}

// Every key of the store as "key = value" lines, as the script step `prefs` writes them.
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_prefs() {
  if (!probed) return Answer("error: the app has not started");
  std::string lines;
  for (const auto& [key, value] : probed->Prefs().Entries()) lines += key + " = " + value + "\n";
  return Answer(lines);
}

}  // extern "C"
