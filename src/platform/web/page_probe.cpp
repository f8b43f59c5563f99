// What a test driving the page may ask the running app, in the words of the project's scripts
// (docs/scripts.md): where a target is, what a reference holds, whether a target is shown, the
// active scene and the store. The test's input comes through the browser's own touch, pointer and
// key events; these only tell it where to aim and what came of it.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/input/keyboard_focus.h"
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

// A target as a script step names it, parsed by the script reader itself, handed to `use`
// with the probed runtime; else why not.
template <class Use>
const char* WithTarget(const char* text, Use use) {
  if (!probed) return Answer("error: the app has not started");
  std::vector<Step> steps;
  std::string error;
  if (!ParseScript(std::string("tap ") + text + "\n", "probe", steps, error) || steps.empty())
    return Answer("error: " + error);
  return Answer(use(*probed, steps.front().target));
}

}  // namespace

void SetProbedRuntime(Runtime* rt) { probed = rt; }

}  // namespace tovik

using namespace tovik;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tovik_probe_scene() { return Answer(probed ? probed->ActiveSceneName() : ""); }

// "X Y" in canvas pixels from the top left, or "error: why".
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_where(const char* text) {
  return WithTarget(text, [](Runtime& rt, const Target& target) -> std::string {
    Vec2 at;
    Mismatch why;
    if (!TargetPoint(rt, target, at, why)) return "error: expected " + why.expected + ", found " + why.found;
    return std::to_string(at.x) + " " + std::to_string(at.y);
  });
}

EMSCRIPTEN_KEEPALIVE const char* tovik_probe_shown(const char* text) {
  return WithTarget(text, [](Runtime& rt, const Target& target) -> std::string {
    Mismatch why;
    SceneObject* object = FindTargetObject(rt.GetWorld(), target, why);
    return object && object->ActiveInHierarchy() ? "true" : "false";
  });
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

// Whether the target is what has the keyboard focus.
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_focused(const char* text) {
  return WithTarget(text, [](Runtime& rt, const Target& target) -> std::string {
    Mismatch why;
    SceneObject* object = FindTargetObject(rt.GetWorld(), target, why);
    return object && object == rt.Focus().Focused() ? "true" : "false";
  });
}

// Every key of the store as "key = value" lines, as the script step `prefs` writes them.
EMSCRIPTEN_KEEPALIVE const char* tovik_probe_prefs() {
  if (!probed) return Answer("error: the app has not started");
  std::string lines;
  for (const auto& [key, value] : probed->Prefs().Entries()) lines += key + " = " + value + "\n";
  return Answer(lines);
}

}  // extern "C"
