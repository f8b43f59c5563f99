#include "platform/script/script_parser.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/core/numbers.h"
#include "platform/scene/registry.h"

namespace tovik {

namespace {

// Text holds the word without its outer quotes and with escapes resolved. The quoted flag is kept
// because quotes switch off special forms: @1,2 is a point, while "@1,2" is an object name.
struct Token {
  std::string text;
  bool quoted = false;
  size_t begin = 0, end = 0;  // in the line, quotes included
};

// Line feed is missing because ParseScript has already split at it. Carriage return counts as
// blank, so lines ending in CR LF parse like the others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// For a string of blanks, a reaches b in the first loop and the result is empty, which ParseScript
// uses to skip blank lines.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Words split at blanks; "double quotes" keep blanks in a word, with \" and \\ inside them.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    Token t;
    t.begin = i;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash escapes just a quote or another backslash; before any other character it
        // stays in the text, so "a\b" keeps all three characters.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          t.text.push_back(line[i++]);
          continue;
        }
        t.text.push_back(c);
      }
      // The comma operator stores the message and then yields false, so one statement both
      // explains and fails. The same pattern is used for errors throughout.
      if (!closed) return error = "a quoted text is not closed", false;
      // Without this check "a"b would silently become two words, a and b.
      if (i < line.size() && !IsBlank(line[i])) return error = "a blank must follow a closing quote", false;
    } else {
      while (i < line.size() && !IsBlank(line[i])) t.text.push_back(line[i++]);
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  return true;
}

// Decimal integers only: 1.0 fails at the dot, and a value too large for int fails through ec
// instead of wrapping.
bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Lists a type's own fields first, then those of its bases, for use in error messages. The walk
// ends at a type without a base, or at a base the registry does not find.
std::string FieldNames(const TypeInfo& type) {
  std::string names;
  for (const TypeInfo* t = &type; t; t = t->base ? Registry::Instance().Find(*t->base) : nullptr)
    for (auto& f : t->fields) names += (names.empty() ? "" : ", ") + f.name;
  return names.empty() ? "none" : names;
}

// Adds the argument count to each name, as in Open/0, Open/2, because ParseCall selects an
// operation by both name and count.
std::string OperationNames(const TypeInfo& type) {
  std::string names;
  for (const TypeInfo* t = &type; t; t = t->base ? Registry::Instance().Find(*t->base) : nullptr)
    for (auto& o : t->operations)
      names += (names.empty() ? "" : ", ") + o.name + "/" + std::to_string(o.args.size());
  return names.empty() ? "none" : names;
}

const TypeInfo* FindType(const std::string& name, std::string& error) {
  const TypeInfo* t = Registry::Instance().Find(name);
  if (!t) error = "unknown component type \"" + name + "\"";
  return t;
}

bool ParseTarget(const Token& tok, Target& out, std::string& error) {
  const std::string& s = tok.text;
  out = Target{};
  out.text = s;
  if (s.empty()) return error = "an empty target", false;
  if (!tok.quoted && s.front() == '{') {
    if (s.size() < 3 || s.back() != '}') return error = "a reference must look like {Type.field}, found " + s, false;
    out.kind = Target::Kind::Reference;
    return ParseFieldPath(s.substr(1, s.size() - 2), out.reference, error);
  }
  if (!tok.quoted && s.front() == '@') {
    const size_t comma = s.find(',');
    double x, y;
    if (comma == std::string::npos || !ParseNumber(s.substr(1, comma - 1), x) || !ParseNumber(s.substr(comma + 1), y))
      return error = "a canvas point must look like @X,Y, found " + s, false;
    out.kind = Target::Kind::Point;
    out.point = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }
  if (!tok.quoted && s.starts_with("tag:")) {
    out.kind = Target::Kind::Tag;
    out.key = s.substr(4);
    if (out.key.empty()) return error = "tag: needs a tag name", false;
    return true;
  }
  out.key = s;
  out.kind = s.find('/') != std::string::npos ? Target::Kind::Path : Target::Kind::Name;
  return true;
}

// Used where a screen position makes no sense. The message starts with a verb so that ParseCall
// can put "argument N of ..." in front of it.
bool ParseObjectTarget(const Token& tok, Target& out, std::string& error) {
  if (!ParseTarget(tok, out, error)) return false;
  if (out.kind == Target::Kind::Point) return error = "needs an object here, not the point " + tok.text, false;
  return true;
}

// The rest of the line from token `from` on: one quoted word gives its text, anything else the
// line as written.
std::string RestOfLine(const std::string& line, const std::vector<Token>& tokens, size_t from) {
  // With several words the original line is sliced, so inner quotes and runs of blanks survive:
  // after expect A.b, the words 1 and 2 with two blanks between them stay that way. There must be
  // a token at from; the minimum counts in Forms ensure it.
  if (tokens.size() == from + 1 && tokens[from].quoted) return tokens[from].text;
  return Trim(line.substr(tokens[from].begin, tokens.back().end - tokens[from].begin));
}

// The limits are more than a courtesy to script writers: ParseStep indexes its tokens without
// further size checks up to minArgs, so lowering a minimum means changing the matching case too.
struct StepForm {
  StepKind kind;
  size_t minArgs, maxArgs;  // words after the step name
  const char* usage;
};

// Built once on the first call and then shared. Both forms of drag enter as DragTo, and ParseStep
// changes the kind to DragBy when it meets the word by.
const std::map<std::string, StepForm, std::less<>>& Forms() {
  static const std::map<std::string, StepForm, std::less<>> forms = {
      {"wait", {StepKind::Wait, 1, 1, "wait S"}},
      {"frames", {StepKind::Frames, 1, 1, "frames N"}},
      {"wait-scene", {StepKind::WaitScene, 1, 2, "wait-scene NAME [S]"}},
      {"repeat", {StepKind::Repeat, 1, 1, "repeat N"}},
      {"end", {StepKind::End, 0, 0, "end"}},
      {"tap", {StepKind::Tap, 1, 1, "tap T"}},
      {"press", {StepKind::Press, 1, 1, "press T"}},
      {"release", {StepKind::Release, 0, 0, "release"}},
      {"drag", {StepKind::DragTo, 3, 5, "drag T to T2 [S] or drag T by DX DY [S]"}},
      {"back", {StepKind::Back, 0, 0, "back"}},
      {"hold-back", {StepKind::HoldBack, 1, 1, "hold-back S"}},
      {"fingers", {StepKind::Fingers, 3, 4, "fingers T DX DY [N]"}},
      {"key", {StepKind::KeyPress, 1, 2, "key NAME [S]"}},
      {"call", {StepKind::Call, 1, 99, "call Type.Operation [ARG...]"}},
      {"expect-scene", {StepKind::ExpectScene, 1, 1, "expect-scene NAME"}},
      {"expect", {StepKind::Expect, 2, 999, "expect Type.field VALUE"}},
      {"expect-shown", {StepKind::ExpectShown, 2, 2, "expect-shown T true|false"}},
      {"expect-log", {StepKind::ExpectLog, 1, 999, "expect-log TEXT"}},
      {"expect-focus", {StepKind::ExpectFocus, 1, 1, "expect-focus T|none"}},
      {"print", {StepKind::Print, 1, 1, "print Type.field"}},
      {"screenshot", {StepKind::Screenshot, 1, 1, "screenshot FILE"}},
      {"prefs", {StepKind::Prefs, 0, 0, "prefs"}},
  };
  return forms;
}

// Long enough for any real run, short enough that frame counts stay small whole numbers.
constexpr double kMaxSeconds = 1e6;

bool ParseSeconds(const Token& tok, double& out, bool allowZero, std::string& error) {
  if (!ParseNumber(tok.text, out) || out < 0 || (!allowZero && out == 0) || out > kMaxSeconds)
    return error = std::string("expected seconds (") + (allowZero ? "0" : "more than 0") + " to 1000000), found " +
                   tok.text,
           false;
  return true;
}

// Both min and max are accepted values.
bool ParseCount(const Token& tok, int& out, int min, int max, std::string& error) {
  if (!ParseInt(tok.text, out) || out < min || out > max)
    return error = "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", found " +
                   tok.text,
           false;
  return true;
}

bool ParseDelta(const Token& dx, const Token& dy, Vec2& out, std::string& error) {
  double x, y;
  if (!ParseNumber(dx.text, x) || !ParseNumber(dy.text, y))
    return error = "expected a movement DX DY in canvas units, found " + dx.text + " " + dy.text, false;
  out = {static_cast<float>(x), static_cast<float>(y)};
  return true;
}

bool ParseCall(const std::vector<Token>& tok, Step& step, std::string& error) {
  const std::string& name = tok[1].text;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return error = "call needs Type.Operation, found " + name, false;
  const std::string typeName = name.substr(0, dot), op = name.substr(dot + 1);
  step.callType = FindType(typeName, error);
  if (!step.callType) return false;
  const size_t argc = tok.size() - 2;
  step.operation = step.callType->FindOperation(op, argc);
  if (!step.operation) {
    if (step.callType->HasOperation(op))
      return error = typeName + "." + op + " does not take " + std::to_string(argc) +
                     (argc == 1 ? " argument" : " arguments") + " (operations: " +
                     OperationNames(*step.callType) + ")",
             false;
    return error = typeName + " has no operation " + op + " (operations: " + OperationNames(*step.callType) + ")",
           false;
  }
  for (size_t i = 0; i < argc; ++i) {
    const Token& t = tok[i + 2];
    CallArg arg;
    const std::string which = "argument " + std::to_string(i + 1) + " of " + name;
    if (!t.quoted && t.text.size() >= 2 && t.text.front() == '{') {
      Target ref;
      if (!ParseTarget(t, ref, error)) return false;
      arg.kind = CallArg::Kind::Reference;
      arg.reference = ref.reference;
      step.args.push_back(std::move(arg));
      continue;
    }
    switch (step.operation->args[i]) {
      case ArgKind::Int: {
        int n;
        if (!ParseInt(t.text, n)) return error = which + " must be an integer, found " + t.text, false;
        arg.literal = n;
        break;
      }
      case ArgKind::Float: {
        double d;
        if (!ParseNumber(t.text, d)) return error = which + " must be a number, found " + t.text, false;
        arg.literal = d;
        break;
      }
      case ArgKind::Bool:
        if (t.text != "true" && t.text != "false") return error = which + " must be true or false, found " + t.text, false;
        arg.literal = t.text == "true";
        break;
      case ArgKind::String:
        arg.literal = t.text;
        break;
      case ArgKind::Object:
        arg.kind = CallArg::Kind::Object;
        if (!ParseObjectTarget(t, arg.object, error)) return error = which + " " + error, false;
        break;
    }
    step.args.push_back(std::move(arg));
  }
  return true;
}

// Fills `step` from the words of one line; false with `error` (no file or line in it).
bool ParseStep(const std::string& line, const std::vector<Token>& tok, Step& step, std::string& error) {
  const std::string& name = tok[0].text;
  auto form = Forms().find(name);
  // A quoted first word is refused even if it spells a step name. The tokens are never empty here,
  // since ParseScript skips blank lines.
  if (tok[0].quoted || form == Forms().end()) return error = "unknown step \"" + name + "\"", false;
  const size_t argc = tok.size() - 1;
  if (argc < form->second.minArgs || argc > form->second.maxArgs)
    return error = "wrong number of arguments (use: " + std::string(form->second.usage) + ")", false;
  step.kind = form->second.kind;
  switch (step.kind) {
    case StepKind::Wait:
      return ParseSeconds(tok[1], step.seconds, true, error);
    case StepKind::Frames:
      return ParseCount(tok[1], step.count, 0, 100000000, error);
    case StepKind::WaitScene:
      step.text = tok[1].text;
      // Defaults are set before the optional word is parsed, so leaving it out keeps 30 seconds.
      step.seconds = 30;
      return argc < 2 || ParseSeconds(tok[2], step.seconds, true, error);
    case StepKind::Repeat:
      return ParseCount(tok[1], step.count, 0, 100000000, error);
    case StepKind::End:
    case StepKind::Release:
    case StepKind::Back:
    case StepKind::Prefs:
      return true;
    case StepKind::Tap:
    case StepKind::Press:
      return ParseTarget(tok[1], step.target, error);
    // The table's range of 3 to 5 covers both forms together, so each form checks its own count.
    // In drag A to B 2, argc is 4 and tok[4] is the duration; in drag A by 10 20, argc is also 4
    // but tok[4] is DY. A sixth word after to passes the table and fails here.
    case StepKind::DragTo: {
      if (!ParseTarget(tok[1], step.target, error)) return false;
      step.seconds = 0.5;
      if (!tok[2].quoted && tok[2].text == "to" && (argc == 3 || argc == 4)) {
        if (!ParseTarget(tok[3], step.target2, error)) return false;
        return argc < 4 || ParseSeconds(tok[4], step.seconds, true, error);
      }
      if (!tok[2].quoted && tok[2].text == "by" && (argc == 4 || argc == 5)) {
        step.kind = StepKind::DragBy;
        if (!ParseDelta(tok[3], tok[4], step.delta, error)) return false;
        return argc < 5 || ParseSeconds(tok[5], step.seconds, true, error);
      }
      return error = "wrong number of arguments (use: " + std::string(form->second.usage) + ")", false;
    }
    case StepKind::HoldBack:
      return ParseSeconds(tok[1], step.seconds, false, error);
    case StepKind::Fingers:
      // Two fingers unless the fourth argument gives a count from 1 to 10.
      step.count = 2;
      if (!ParseTarget(tok[1], step.target, error) || !ParseDelta(tok[2], tok[3], step.delta, error)) return false;
      return argc < 4 || ParseCount(tok[4], step.count, 1, 10, error);
    case StepKind::KeyPress: {
      const auto key = KeyFromName(tok[1].text);
      if (!key) return error = "unknown key " + tok[1].text + " (keys: Tab BackTab Left Right Up Down Return space)", false;
      step.key = *key;
      step.text = tok[1].text;
      return argc < 2 || ParseSeconds(tok[2], step.seconds, false, error);
    }
    case StepKind::ExpectFocus:
      step.text = tok[1].text;
      // A bare none leaves the target at its default; a quoted "none" is parsed as an object of
      // that name.
      return (!tok[1].quoted && tok[1].text == "none") || ParseObjectTarget(tok[1], step.target, error);
    case StepKind::Call:
      return ParseCall(tok, step, error);
    case StepKind::ExpectScene:
      step.text = tok[1].text;
      return true;
    case StepKind::Expect:
    case StepKind::Print: {
      std::string ref = tok[1].text;
      // The braces are optional here, so {Door.open} and Door.open name the same field.
      if (ref.size() >= 2 && ref.front() == '{' && ref.back() == '}') ref = ref.substr(1, ref.size() - 2);
      if (!ParseFieldPath(ref, step.path, error)) return false;
      if (step.kind == StepKind::Expect) step.text = RestOfLine(line, tok, 2);
      return true;
    }
    case StepKind::ExpectShown:
      if (!ParseObjectTarget(tok[1], step.target, error)) return false;
      if (tok[2].text != "true" && tok[2].text != "false")
        return error = "expect-shown ends with true or false, found " + tok[2].text, false;
      step.shown = tok[2].text == "true";
      return true;
    case StepKind::ExpectLog:
      step.text = RestOfLine(line, tok, 1);
      // Only a quoted empty text gets this far, because the table already demands one word and
      // unquoted words are never empty.
      if (step.text.empty()) return error = "expect-log needs a text to look for", false;
      return true;
    case StepKind::Screenshot:
      step.text = tok[1].text;
      if (step.text.empty()) return error = "screenshot needs a file name", false;
      return true;
    // No entry in Forms has this kind; it is set inside the DragTo case, after the switch has been
    // entered.
    case StepKind::DragBy:
      break;
  }
  return true;
}

}  // namespace

// Splits at the dots and reads the parts in pairs of type and field. Door.slots[2].Lamp.on gives
// four parts and two links: slots of Door with index 2, then on of Lamp. An odd number of parts
// means a type without its field.
bool ParseFieldPath(const std::string& text, FieldPath& out, std::string& error) {
  out = FieldPath{};
  out.text = text;
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2 || parts.size() % 2 != 0)
    return error = "a field reference must look like Type.field (and on, Type.field.OtherType.field), found " + text,
           false;
  for (size_t i = 0; i < parts.size(); i += 2) {
    FieldPath::Link link;
    if (parts[i].empty()) return error = "a type name is missing in " + text, false;
    link.type = FindType(parts[i], error);
    if (!link.type) return false;
    std::string field = parts[i + 1];
    const size_t bracket = field.find('[');
    std::string indices = bracket == std::string::npos ? "" : field.substr(bracket);
    field = field.substr(0, bracket);
    if (field.empty()) return error = "a field name is missing after " + parts[i] + " in " + text, false;
    // Takes one [N] off the front per round: for [1][2] the first close is at 2, substr(1, 1)
    // gives 1, and [2] remains. An empty [] fails in ParseInt. The index is checked for its form,
    // not against a list's length.
    while (!indices.empty()) {
      const size_t close = indices.find(']');
      int index;
      if (indices[0] != '[' || close == std::string::npos || !ParseInt(indices.substr(1, close - 1), index) || index < 0)
        return error = "a list element must look like field[N] with N from 0, found " + parts[i + 1], false;
      link.indices.push_back(static_cast<size_t>(index));
      indices = indices.substr(close + 1);
    }
    link.field = link.type->FindField(field);
    if (!link.field)
      return error = parts[i] + " has no field " + field + " (fields: " + FieldNames(*link.type) + ")", false;
    out.links.push_back(std::move(link));
  }
  return true;
}

// Stops at the first error. Steps may then hold the lines before it, with repeats not yet linked,
// so the list is usable only after a true return.
bool ParseScript(const std::string& text, const std::string& file, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  std::vector<size_t> open;  // indices of repeats still waiting for their end
  size_t pos = 0;
  int lineNo = 0;
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first word and make it an
  // unknown step.
  if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
  // Setting pos to size + 1 marks the end, so a last line without a line feed is still read. For
  // text ending in a line feed, pos equals the size once more and gives an empty line, which is
  // skipped.
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    const std::string trimmed = Trim(line);
    // A # starts a comment only as the first character of the trimmed line; later in a line it
    // belongs to a word.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      error = "script " + file + ":" + std::to_string(lineNo) + ": " + trimmed + ": " + why;
      return false;
    };
    std::vector<Token> tokens;
    std::string why;
    // Takes the untrimmed line because token positions index into it, and ParseStep hands that
    // same line to RestOfLine.
    if (!Tokenize(line, tokens, why)) return fail(why);
    Step step;
    step.line = lineNo;
    step.source = trimmed;
    if (!ParseStep(line, tokens, step, why)) return fail(why);
    // steps.size() is the index this step gets when it is pushed below. For repeat, tap, end at 0,
    // 1, 2, the end gets jump 0 and the repeat gets jump 2. Taking the last open entry pairs an
    // end with the innermost repeat.
    if (step.kind == StepKind::Repeat) {
      open.push_back(steps.size());
    } else if (step.kind == StepKind::End) {
      if (open.empty()) return fail("end without a repeat");
      step.jump = open.back();
      steps[open.back()].jump = steps.size();
      open.pop_back();
    }
    steps.push_back(std::move(step));
  }
  if (!open.empty()) {
    // With several repeats open, the innermost one is reported.
    const Step& s = steps[open.back()];
    error = "script " + file + ":" + std::to_string(s.line) + ": " + s.source + ": repeat without an end";
    return false;
  }
  return true;
}

}  // namespace tovik
