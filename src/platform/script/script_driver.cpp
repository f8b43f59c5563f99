#include "platform/script/script_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_focus.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/script/script_lookup.h"
#include "platform/script/script_parser.h"
#include "platform/store/preference_store.h"
#include "platform/system/regular_file.h"
#include "platform/ui/canvas.h"

namespace tovik {

namespace {

// Seconds. A clock that falls short of a deadline only by rounding counts as having reached it;
// otherwise a wait could last one frame too long.
constexpr double kTimeSlack = 1e-9;
constexpr float kFingerSpread = 30;  // canvas units from the target's centre
// How long a Fingers step moves; FramesFor turns it into the number of Move frames.
constexpr double kFingerSeconds = 0.5;

// What a step that spans frames still has to do; checked before every frame.
struct Job {
  enum class Kind { Until,
                    Frames,
                    Scene,
                    Input };
  Kind kind = Kind::Frames;
  double until = 0;  // Until: runtime clock; Scene: the deadline
  int frames = 0;    // Frames: still to run; Input: in all
  std::string scene;
  // Input: pushes the events of frame `frame` (from 0); made on demand, so long holds cost nothing.
  std::function<void(Input&, int frame)> feed;
  // Input: the frame to feed next; the job is over once it equals `frames`.
  int next = 0;
};

// Rounds to the nearest whole frame, so less than half a step gives 0. Callers that need at least
// one frame raise the result themselves.
int FramesFor(double seconds) {
  return static_cast<int>(std::lround(seconds / HeadlessBackend::kStep));
}

// What a store or a scene holds is printed as text: control characters (an escape sequence a
// store was given, say) are shown as \xNN instead of reaching the terminal, and so is a backslash,
// so that the printed form reads back one way.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // a C1 control written as UTF-8
      out += {'\\', 'u', '0', '0', kHex[next >> 4], kHex[next & 15]};
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Say(const std::string& raw) {
  const std::string line = Printable(raw);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class Interpreter : public ScriptDriver {
 public:
  Interpreter(std::string file, std::vector<Step> steps) : file_(std::move(file)), steps_(std::move(steps)) {}

  bool BeforeFrame(Runtime& rt, HeadlessBackend& backend) override;
  bool Failed() const override { return failed_; }
  void SetTimeLimit(double seconds) override {
    timeLimit_ = seconds;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(seconds));
  }

 private:
  enum class Outcome { Next,
                       Hold,
                       Retry,
                       Fail };

  Outcome Execute(const Step& step, Runtime& rt, HeadlessBackend& backend);
  Outcome Check(bool held, const std::string& expected, const std::string& found);
  Outcome Fail(const Mismatch& m) { return Check(false, m.expected, m.found); }
  // Ends the run at the step under way with one line saying why.
  bool Stop(const std::string& why);
  // Input over `frames` frames, `feed` giving each frame's events.
  void PlanInput(int frames, std::function<void(Input&, int)> feed);
  // A drag of one or more pointers: a press, `moves` steps to the end, a release, a frame each.
  void PlanDrag(const std::vector<Vec2>& from, Vec2 by, int moves);
  int NewPointer() { return nextPointer_++; }

  std::string file_;
  std::vector<Step> steps_;
  size_t pc_ = 0;
  struct Loop {
    size_t repeat;
    int left;
  };
  std::vector<Loop> loops_;
  std::optional<Job> job_;
  const Step* jobStep_ = nullptr;
  std::map<int, Vec2> held_;  // pointers pressed by `press`, by id
  int nextPointer_ = 1;
  LogCapture log_;
  size_t logSeen_ = 0;
  bool done_ = false;
  bool failed_ = false;
  double timeLimit_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

bool Interpreter::Stop(const std::string& why) {
  const Step* s = jobStep_ ? jobStep_ : (pc_ < steps_.size() ? &steps_[pc_] : nullptr);
  const std::string where = s ? ":" + std::to_string(s->line) + ": " + s->source : "";
  std::fprintf(stderr, "script %s%s: %s\n", file_.c_str(), where.c_str(), why.c_str());
  std::fflush(stderr);
  failed_ = done_ = true;
  return false;
}

bool Interpreter::BeforeFrame(Runtime& rt, HeadlessBackend& backend) {
  if (done_) return false;
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_)
    return Stop("the run did not end within its time limit of " + FormatFloat(static_cast<float>(timeLimit_)) +
                " s (--time-limit SECONDS sets it)");
  long steps = 0;
  while (true) {
    if (job_) {
      Job& j = *job_;
      switch (j.kind) {
        case Job::Kind::Until:
          if (rt.Time() + kTimeSlack < j.until) return true;
          break;
        case Job::Kind::Frames:
          if (j.frames-- > 0) return true;
          break;
        case Job::Kind::Scene:
          if (rt.ActiveSceneName() == j.scene) break;
          if (rt.Time() + kTimeSlack >= j.until) {
            Check(false, "scene " + j.scene + " within " + FormatFloat(static_cast<float>(jobStep_->seconds)) + " s",
                  "scene " + rt.ActiveSceneName());
            job_.reset();
            done_ = true;
            return false;
          }
          return true;
        case Job::Kind::Input:
          if (j.next < j.frames) {
            j.feed(rt.GetInput(), j.next++);
            return true;
          }
          break;
      }
      job_.reset();
      jobStep_ = nullptr;
    }
    if (pc_ >= steps_.size()) {
      done_ = true;
      return false;
    }
    if (++steps > kMaxStepsWithoutFrame)
      return Stop(std::to_string(kMaxStepsWithoutFrame) +
                  " steps ran without a frame passing: a repeat around steps that take no time would never end");
    const Step& step = steps_[pc_];
    switch (Execute(step, rt, backend)) {
      case Outcome::Next:
        ++pc_;
        break;
      case Outcome::Hold:
        jobStep_ = &step;
        ++pc_;
        break;
      case Outcome::Retry:
        jobStep_ = &step;
        break;
      case Outcome::Fail:
        done_ = true;
        return false;
    }
  }
}

// A condition that holds costs nothing and yields Next. Otherwise this is the one place that
// reports a failure and sets failed_; the caller still has to end the script, as BeforeFrame does
// on Fail.
Interpreter::Outcome Interpreter::Check(bool held, const std::string& expected, const std::string& found) {
  if (held) return Outcome::Next;
  const Step* s = jobStep_ ? jobStep_ : (pc_ < steps_.size() ? &steps_[pc_] : nullptr);
  const std::string where = s ? ":" + std::to_string(s->line) + ": " + s->source : "";
  std::fprintf(stderr, "script %s%s: expected %s, found %s\n", file_.c_str(), where.c_str(), expected.c_str(),
               found.c_str());
  std::fflush(stderr);
  failed_ = true;
  return Outcome::Fail;
}

void Interpreter::PlanInput(int frames, std::function<void(Input&, int)> feed) {
  Job j;
  j.kind = Job::Kind::Input;
  j.frames = frames;
  j.feed = std::move(feed);
  job_ = std::move(j);
}

void Interpreter::PlanDrag(const std::vector<Vec2>& from, Vec2 by, int moves) {
  moves = std::max(moves, 1);
  std::vector<int> ids;
  for (size_t i = 0; i < from.size(); ++i) ids.push_back(NewPointer());
  PlanInput(moves + 2, [ids, from, by, moves](Input& input, int frame) {
    const PointerPhase phase = frame == 0 ? PointerPhase::Down : frame <= moves ? PointerPhase::Move
                                                                                : PointerPhase::Up;
    const float t = static_cast<float>(std::min(frame, moves)) / static_cast<float>(moves);
    for (size_t k = 0; k < ids.size(); ++k) input.PushPointer(ids[k], phase, from[k] + by * t);
  });
}

Interpreter::Outcome Interpreter::Execute(const Step& step, Runtime& rt, HeadlessBackend& backend) {
  World& world = rt.GetWorld();
  Mismatch why;
  const float canvasScale = static_cast<float>(backend.Height()) / Canvas::kReferenceHeight;
  switch (step.kind) {
    case StepKind::Wait:
      job_ = Job{Job::Kind::Until, rt.Time() + step.seconds, 0, {}, {}, 0};
      return Outcome::Hold;
    case StepKind::Frames:
      job_ = Job{Job::Kind::Frames, 0, step.count, {}, {}, 0};
      return Outcome::Hold;
    case StepKind::WaitScene:
      job_ = Job{Job::Kind::Scene, rt.Time() + step.seconds, 0, step.text, {}, 0};
      return Outcome::Hold;
    case StepKind::Repeat:
      if (step.count == 0) {
        pc_ = step.jump;  // onto the end; Next steps past it
        return Outcome::Next;
      }
      loops_.push_back({pc_, step.count});
      return Outcome::Next;
    case StepKind::End:
      if (!loops_.empty() && loops_.back().repeat == step.jump) {
        if (--loops_.back().left > 0) {
          pc_ = step.jump;
          return Outcome::Next;
        }
        loops_.pop_back();
      }
      return Outcome::Next;
    case StepKind::Tap:
    case StepKind::Press: {
      Vec2 p;
      if (!TargetPoint(rt, step.target, p, why)) return Fail(why);
      const int id = NewPointer();
      if (step.kind == StepKind::Press) held_[id] = p;
      PlanInput(step.kind == StepKind::Tap ? 2 : 1, [id, p](Input& input, int frame) {
        input.PushPointer(id, frame == 0 ? PointerPhase::Down : PointerPhase::Up, p);
      });
      return Outcome::Hold;
    }
    case StepKind::Release: {
      std::map<int, Vec2> held;
      held.swap(held_);
      PlanInput(1, [held](Input& input, int) {
        for (auto& [id, p] : held) input.PushPointer(id, PointerPhase::Up, p);
      });
      return Outcome::Hold;
    }
    case StepKind::DragTo:
    case StepKind::DragBy: {
      Vec2 from, by = step.delta * canvasScale;
      if (!TargetPoint(rt, step.target, from, why)) return Fail(why);
      if (step.kind == StepKind::DragTo) {
        Vec2 to;
        if (!TargetPoint(rt, step.target2, to, why)) return Fail(why);
        by = to - from;
      }
      PlanDrag({from}, by, FramesFor(step.seconds));
      return Outcome::Hold;
    }
    case StepKind::Fingers: {
      Vec2 centre;
      if (!TargetPoint(rt, step.target, centre, why)) return Fail(why);
      std::vector<Vec2> starts;
      const float r = step.count > 1 ? kFingerSpread * canvasScale : 0;
      for (int i = 0; i < step.count; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(step.count);
        starts.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
      }
      PlanDrag(starts, step.delta * canvasScale, FramesFor(kFingerSeconds));
      return Outcome::Hold;
    }
    case StepKind::Back:
    case StepKind::HoldBack: {
      const int held = step.kind == StepKind::Back ? 1 : std::max(1, FramesFor(step.seconds));
      PlanInput(held + 1, [held](Input& input, int frame) {
        if (frame == 0) input.PushBack(true);
        else if (frame == held)
          input.PushBack(false);
      });
      return Outcome::Hold;
    }
    case StepKind::KeyPress: {
      const int held = step.seconds > 0 ? std::max(1, FramesFor(step.seconds)) : 1;
      PlanInput(held + 1, [held, key = step.key, focus = &rt.Focus()](Input&, int frame) {
        if (frame == 0) focus->PushKey(key, true);
        else if (frame == held)
          focus->PushKey(key, false);
      });
      return Outcome::Hold;
    }
    case StepKind::Call: {
      Component* c = FirstOfType(world, *step.callType);
      if (!c) return Fail({"a " + step.callType->name + " in scene " + world.ActiveSceneName(), "none"});
      ValueList args;
      for (const CallArg& a : step.args) {
        switch (a.kind) {
          case CallArg::Kind::Literal:
            args.push_back(a.literal);
            break;
          case CallArg::Kind::Reference: {
            Value v;
            if (!Evaluate(world, a.reference, v, why)) return Fail(why);
            args.push_back(v);
            break;
          }
          case CallArg::Kind::Object: {
            SceneObject* o = FindTargetObject(world, a.object, why);
            if (!o) return Fail(why);
            args.emplace_back(o);
            break;
          }
        }
      }
      // The component found may be a derived type with its own version of the operation.
      const OperationInfo* op = c->Type() ? c->Type()->FindOperation(step.operation->name, args.size()) : nullptr;
      ValueList converted;
      std::string whyNot;
      if (!op || !ConvertArguments(*op, args, converted, whyNot))
        return Fail({"arguments that fit " + step.callType->name + "." + step.operation->name, whyNot});
      CallOperation(*c, step.operation->name, args);
      return Outcome::Next;
    }
    case StepKind::ExpectScene:
      return Check(world.ActiveSceneName() == step.text, "scene " + step.text, "scene " + world.ActiveSceneName());
    case StepKind::Expect: {
      Value v;
      if (!Evaluate(world, step.path, v, why)) return Fail(why);
      const std::string found = FormatValue(v);
      return Check(SameValue(found, step.text), step.text, found);
    }
    case StepKind::ExpectShown: {
      SceneObject* o = FindTargetObject(world, step.target, why);
      if (!o) return Fail(why);
      const bool shown = o->ActiveInHierarchy();
      return Check(shown == step.shown, o->Path() + (step.shown ? " shown" : " hidden"),
                   o->Path() + (shown ? " shown" : " hidden"));
    }
    case StepKind::ExpectFocus: {
      SceneObject* want = nullptr;
      // `none` leaves the target empty.
      if (!step.target.key.empty() || step.target.kind != Target::Kind::Name) {
        want = FindTargetObject(world, step.target, why);
        if (!want) return Fail(why);
      }
      const SceneObject* focused = rt.Focus().Focused();
      auto name = [](const SceneObject* o) { return o ? "focus on " + o->Path() : std::string("no focus"); };
      return Check(focused == want, name(want), name(focused));
    }
    case StepKind::ExpectLog: {
      const auto lines = log_.LinesFrom(logSeen_);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(step.text) != std::string::npos) {
          logSeen_ += i + 1;
          return Outcome::Next;
        }
      }
      const std::string found = lines.empty() ? "no new log lines"
                                              : std::to_string(lines.size()) + " new lines, the last: " + lines.back();
      return Check(false, "a log line containing \"" + step.text + "\"", found);
    }
    case StepKind::Print: {
      Value v;
      if (!Evaluate(world, step.path, v, why)) return Fail(why);
      Say(step.path.text + " = " + FormatValue(v));
      return Outcome::Next;
    }
    case StepKind::Screenshot: {
      if (rt.FrameCount() == 0) {
        // Nothing has been drawn yet: draw the first frame, then take it.
        job_ = Job{Job::Kind::Frames, 0, 1, {}, {}, 0};
        return Outcome::Retry;
      }
      const std::filesystem::path file(step.text);
      std::error_code ec;
      if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
      if (!backend.SaveScreenshot(file)) return Fail({"a picture written to " + step.text, "it could not be written"});
      return Outcome::Next;
    }
    case StepKind::Prefs:
      for (const auto& [key, value] : rt.Prefs().Entries()) Say(key + " = " + value);
      return Outcome::Next;
  }
  return Outcome::Next;
}

}  // namespace

std::unique_ptr<ScriptDriver> ScriptDriver::Load(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = "script " + file.string() + ": is a folder, not a script file";
    return nullptr;
  }
  const system::FileRead text = system::ReadRegularFile(file, kMaxScriptBytes);
  if (text.status != system::FileRead::Status::Read) {
    error = "script " + file.string() + ": cannot be read" + (text.problem.empty() ? "" : ": it " + text.problem);
    return nullptr;
  }
  std::vector<Step> steps;
  if (!ParseScript(text.bytes, file.string(), steps, error)) return nullptr;
  return std::make_unique<Interpreter>(file.string(), std::move(steps));
}

}  // namespace tovik
