#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/scene/value.h"
#include "platform/script/script_step.h"

namespace tovik {

class Component;
class Runtime;
class SceneObject;
class World;

// What a step expected and what it found instead.
struct Mismatch {
  std::string expected;
  std::string found;
};

// The first component of this type, shown or hidden, in scene order (survivors included).
Component* FirstOfType(const World& world, const TypeInfo& type);

// Reads the field a path names, going through list elements and the objects found on the way.
bool Evaluate(const World& world, const FieldPath& path, Value& out, Mismatch& why);

// The object a target names: a path, the first shown object of a name (else a hidden one), the
// first shown object of a tag, or the object a reference holds. Not for points.
SceneObject* FindTargetObject(const World& world, const Target& target, Mismatch& why);

// Where an input step presses for a target, in window pixels with y down: a canvas point, or the
// centre of a shown object (its screen rectangle, else its collider, sprite or position as the
// main camera shows it).
bool TargetPoint(Runtime& rt, const Target& target, Vec2& windowPixels, Mismatch& why);

// Compares a value in its plain form with the text a script expects: numbers (and lists of
// numbers in parentheses) within 1e-4, anything else as the same text.
bool SameValue(const std::string& found, const std::string& expected);

}  // namespace tovik
