#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/input/keyboard_focus.h"
#include "platform/scene/value.h"

namespace tovik {

struct TypeInfo;
struct FieldInfo;
struct OperationInfo;

// A field reached from a component type: `Type.field`, list elements `[N]`, and on through the
// object found, `Type.field[1].OtherType.field2`. Types and fields are checked when the script
// loads, so a typo fails at its line before anything runs.
struct FieldPath {
  struct Link {
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;
    std::vector<size_t> indices;
  };
  std::vector<Link> links;
  std::string text;  // as written, for messages and `print`
};

// Where an input step acts, or which object a check looks at.
struct Target {
  enum class Kind { Path,
                    Name,
                    Tag,
                    Reference,
                    Point };
  Kind kind = Kind::Name;
  std::string text;     // as written
  std::string key;      // path, name or tag
  FieldPath reference;  // Kind::Reference
  Vec2 point;           // Kind::Point: canvas units, origin top left, y down
};

struct CallArg {
  enum class Kind { Literal,
                    Reference,
                    Object };
  Kind kind = Kind::Literal;
  Value literal;
  FieldPath reference;
  Target object;
};

enum class StepKind {
  Wait,
  Frames,
  WaitScene,
  Repeat,
  End,
  Tap,
  Press,
  Release,
  DragTo,
  DragBy,
  Back,
  HoldBack,
  Fingers,
  KeyPress,
  Call,
  ExpectScene,
  Expect,
  ExpectShown,
  ExpectLog,
  ExpectFocus,
  Print,
  Screenshot,
  Prefs,
};

struct Step {
  StepKind kind = StepKind::Wait;
  int line = 0;
  std::string source;  // the line as written, without surrounding blanks

  double seconds = 0;  // wait, wait-scene limit, hold-back, drag duration
  int count = 0;       // frames, repeat, fingers
  size_t jump = 0;     // repeat: index of its end; end: index of its repeat
  std::string text;    // scene name, expected value, log text, file
  bool shown = false;  // expect-shown
  Target target, target2;
  Vec2 delta;          // canvas units, y down
  Key key = Key::Tab;  // key
  FieldPath path;      // expect, print
  const TypeInfo* callType = nullptr;
  const OperationInfo* operation = nullptr;
  std::vector<CallArg> args;
};

}  // namespace tovik
