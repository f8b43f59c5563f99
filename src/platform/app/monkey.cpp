#include "platform/app/monkey.h"

#include <algorithm>
#include <sstream>

#include "platform/backend/backend.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/play_guide.h"
#include "platform/scene/world.h"
#include "platform/store/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace tovik {
namespace {

// Log lines that mean the content or the code names something that is not there.
constexpr const char* kBrokenReferences[] = {
    "No operation ",
    "Cannot call ",
    "Missing sprite",
    "Missing audio clip",
    "Missing text asset",
    "No sprites in folder",
    "No video clips in folder",
    "Instantiating ",
    " not loaded: ",
    "Unknown component type",
};

// How much longer a play spell lasts while a game is under way.
constexpr double kSeeThroughSeconds = 45;

// What a won game logs, in every game kind.
constexpr const char* kWonLine = "You won the game";

bool IsProgressKey(const std::string& key) {
  return key.starts_with("is") && key.ends_with("Completed");
}

}  // namespace

Monkey::Monkey(uint64_t seed, std::vector<std::vector<std::string>> progressByUnit)
    : random_(seed), progressByUnit_(std::move(progressByUnit)), log_(std::make_unique<LogCapture>()) {}
Monkey::~Monkey() = default;

void Monkey::Fail(Runtime& rt, const std::string& what) {
  if (!failure_.empty()) return;
  failure_ = "frame " + std::to_string(rt.FrameCount()) + " in " + rt.ActiveSceneName() + ": " + what;
}

void Monkey::Prepare(Runtime& rt) {
  runLength_ = std::uniform_real_distribution<double>(20, 60)(random_);
  std::uniform_int_distribution<int> coin(0, 1);
  if (coin(random_) == 0 || progressByUnit_.empty()) return;
  const int last = static_cast<int>(progressByUnit_.size());
  const int units = std::uniform_int_distribution<int>(1, last)(random_);
  for (int unit = 1; unit <= std::min(units + 1, last); ++unit)
    for (const std::string& key : progressByUnit_[unit - 1])
      if (unit <= units || coin(random_)) rt.Prefs().SetString(key, "true");
  ++headStarts_[units];
}

bool Monkey::RelaunchDue(const Runtime& rt) const { return rt.Time() >= runLength_; }

void Monkey::Restarted(Runtime& rt) {
  pointers_.clear();
  backFrames_ = 0;
  scene_.clear();
  // A run starts in either kind of spell.
  playing_ = std::uniform_int_distribution<int>(0, 1)(random_) == 0;
  spellEnds_ = 0;
  unitsComplete_ = std::string::npos;  // what the run starts with is no unit opened
  showing_.clear();
  // What the last run stored must all be there when the next one opens the store.
  for (const std::string& key : completed_)
    if (rt.Prefs().GetString(key, "") != "true") Fail(rt, "progress " + key + " was lost across a restart");
  Check(rt);
}

bool Monkey::Check(Runtime& rt) {
  if (rt.ActiveSceneName() != scene_) {
    scene_ = rt.ActiveSceneName();
    ++scenes_[scene_].first;
  }
  ++scenes_[scene_].second;
  // Progress only ever goes from absent to "true".
  for (const auto& [key, value] : rt.Prefs().Entries()) {
    if (!IsProgressKey(key)) continue;
    if (value != "true") Fail(rt, "progress " + key + " holds \"" + value + "\"");
    completed_.insert(key);
  }
  for (const std::string& key : completed_)
    if (!rt.Prefs().HasKey(key)) Fail(rt, "progress " + key + " disappeared");
  // Taken, not kept: hours of a run must not pile up its log in memory.
  const std::vector<std::string> lines = log_->Take();
  for (const std::string& line : lines) {
    for (const char* broken : kBrokenReferences)
      if (line.find(broken) != std::string::npos) Fail(rt, "the log says: " + line);
    wins_ += line.find(kWonLine) != std::string::npos;
  }
  Tally(rt);
  return failure_.empty();
}

void Monkey::Tally(Runtime& rt) {
  size_t complete = 0;
  for (const auto& keys : progressByUnit_)
    complete += std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return rt.Prefs().GetString(k, "") == "true"; });
  if (unitsComplete_ != std::string::npos && complete > unitsComplete_) unitsOpened_ += complete - unitsComplete_;
  unitsComplete_ = complete;
  std::set<std::string> showing;
  for (PlayGuide* guide : rt.GetWorld().FindAll<PlayGuide>())
    if (const auto* c = dynamic_cast<const Component*>(guide); c && c->IsActiveAndEnabled())
      if (const char* screen = guide->Showing()) showing.insert(screen);
  for (const std::string& screen : showing)
    if (!showing_.contains(screen)) ++seen_[screen];
  showing_ = std::move(showing);
}

uint64_t Monkey::Seen(const std::string& screen) const {
  const auto it = seen_.find(screen);
  return it == seen_.end() ? 0 : it->second;
}

Vec2 Monkey::ScreenPoint(Runtime& rt, Vec3 world) const {
  const float w = static_cast<float>(rt.GetBackend().Width()), h = static_cast<float>(rt.GetBackend().Height());
  const Camera* camera = Camera::Main(rt.GetWorld());
  const Vec2 s = camera ? camera->WorldToScreen(world) : Vec2{world.x, world.y};
  return {std::clamp(s.x, 0.f, w - 1), std::clamp(h - s.y, 0.f, h - 1)};
}

bool Monkey::Engaged(Runtime& rt) const {
  for (PlayGuide* guide : rt.GetWorld().FindAll<PlayGuide>())
    if (const auto* c = dynamic_cast<const Component*>(guide); c && c->IsActiveAndEnabled() && guide->Engaged()) return true;
  return false;
}

bool Monkey::Play(Runtime& rt) {
  std::optional<PlayMove> move;
  for (PlayGuide* guide : rt.GetWorld().FindAll<PlayGuide>())
    if (const auto* c = dynamic_cast<const Component*>(guide); c && c->IsActiveAndEnabled())
      if ((move = guide->NextMove(static_cast<unsigned>(random_())))) break;
  if (!move) return false;
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); };
  switch (move->kind) {
    case PlayMove::Kind::Wait:
      idle_ = 5;
      return true;
    case PlayMove::Kind::Press: {
      const SceneObject* o = move->target;
      Vec2 at;
      if (RectTransform* r = o->Rect()) {
        const Rect s = r->ScreenRect();
        at = {s.x + s.w / 2, static_cast<float>(rt.GetBackend().Height()) - (s.y + s.h / 2)};
      } else {
        at = ScreenPoint(rt, o->WorldPosition());
      }
      Press(rt.GetInput(), at, at, 2);
      idle_ = between(30, 60);  // a fade or a tween answers a press
      return true;
    }
    case PlayMove::Kind::Tap:
      Press(rt.GetInput(), ScreenPoint(rt, move->from), ScreenPoint(rt, move->from), 2);
      idle_ = between(4, 12);
      return true;
    case PlayMove::Kind::Drag: {
      const int frames = between(16, 28);
      Press(rt.GetInput(), ScreenPoint(rt, move->from), ScreenPoint(rt, move->to), frames);
      idle_ = frames + between(66, 90);  // a dropped picture holds the next drag for about a second
      return true;
    }
  }
  return false;
}

Monkey::Targets Monkey::Reachable(Runtime& rt) const {
  // Screen points (pixels, y up) of what a child can reach: shown buttons and colliders.
  Targets points;
  World& world = rt.GetWorld();
  for (Button* b : world.FindAll<Button>())
    if (b->IsActiveAndEnabled() && b->IsInteractable())
      if (RectTransform* r = b->Object()->Rect()) {
        const Rect s = r->ScreenRect();
        points.buttons.push_back({s.x + s.w / 2, s.y + s.h / 2});
      }
  if (Camera* camera = Camera::Main(world))
    for (Collider2D* c : world.FindAll<Collider2D>())
      if (c->IsActiveAndEnabled()) {
        const Vec3 p = c->Object()->WorldPosition();
        points.objects.push_back(camera->WorldToScreen({p.x + c->offset.x, p.y + c->offset.y, p.z}));
      }
  return points;
}

Vec2 Monkey::Pick(Runtime& rt, const Targets& targets) {
  const float w = static_cast<float>(rt.GetBackend().Width()), h = static_cast<float>(rt.GetBackend().Height());
  std::uniform_real_distribution<float> unit(0, 1);
  // Mostly what can be pressed, sometimes anywhere, as a child's hand lands. The objects of a
  // screen (characters, cards, pictures) draw a child more than its frame's buttons, and they
  // are what it takes to get into a game and to win it.
  const bool objects = !targets.objects.empty() && (targets.buttons.empty() || unit(random_) < 0.75f);
  const std::vector<Vec2>& from = objects ? targets.objects : targets.buttons;
  if (!from.empty() && unit(random_) < 0.85f) {
    const Vec2 t = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random_)];
    const Vec2 jitter{(unit(random_) - 0.5f) * w * 0.02f, (unit(random_) - 0.5f) * h * 0.02f};
    return {std::clamp(t.x + jitter.x, 0.f, w - 1), std::clamp(h - (t.y + jitter.y), 0.f, h - 1)};
  }
  return {unit(random_) * (w - 1), unit(random_) * (h - 1)};
}

void Monkey::Act(Runtime& rt) {
  Input& input = rt.GetInput();
  // Pointers under way move on, and are released at the end of their path.
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    Pointer& p = *it;
    ++p.at;
    const float t = std::min(1.f, static_cast<float>(p.at) / static_cast<float>(std::max(1, p.frames)));
    const Vec2 pos{p.from.x + (p.to.x - p.from.x) * t, p.from.y + (p.to.y - p.from.y) * t};
    if (p.at >= p.frames) {
      input.PushPointer(p.id, PointerPhase::Up, pos);
      it = pointers_.erase(it);
    } else {
      input.PushPointer(p.id, PointerPhase::Move, pos);
      ++it;
    }
  }
  if (backFrames_ > 0 && --backFrames_ == 0) input.PushBack(false);
  if (idle_ > 0) {
    --idle_;
    return;
  }
  if (!pointers_.empty() || backFrames_ > 0) return;
  // A game being played is seen through, for a while longer, before the hands turn to chance.
  if (rt.Time() >= spellEnds_ && !(playing_ && Engaged(rt) && rt.Time() < spellEnds_ + kSeeThroughSeconds)) {
    playing_ = !playing_;
    spellEnds_ = rt.Time() + std::uniform_real_distribution<double>(playing_ ? 30 : 6, playing_ ? 90 : 15)(random_);
  }
  ++actions_;
  if (playing_ && Play(rt)) return;
  const Targets targets = Reachable(rt);
  const int kind = std::uniform_int_distribution<int>(0, 99)(random_);
  auto press = [&](Vec2 from, Vec2 to, int frames) { Press(input, from, to, frames); };
  if (kind < 50) {  // a tap, quick or slow
    const Vec2 p = Pick(rt, targets);
    press(p, p, std::uniform_int_distribution<int>(1, 12)(random_));
  } else if (kind < 68) {  // a drag onto another reachable point or anywhere
    press(Pick(rt, targets), Pick(rt, targets), std::uniform_int_distribution<int>(4, 40)(random_));
  } else if (kind < 76) {  // two or three fingers dragging together
    const Vec2 from = Pick(rt, targets), to = Pick(rt, targets);
    const int n = std::uniform_int_distribution<int>(2, 3)(random_);
    const int frames = std::uniform_int_distribution<int>(4, 30)(random_);
    for (int i = 0; i < n; ++i) press({from.x + 20.f * i, from.y}, {to.x + 20.f * i, to.y}, frames);
  } else if (kind < 82) {  // several fingers tapping at once
    for (int i = 0; i < 3; ++i) {
      const Vec2 p = Pick(rt, targets);
      press(p, p, std::uniform_int_distribution<int>(1, 4)(random_));
    }
  } else if (kind < 92) {  // the back key, pressed or held
    input.PushBack(true);
    backFrames_ = std::uniform_int_distribution<int>(0, 9)(random_) < 8 ? 1 : std::uniform_int_distribution<int>(10, 60)(random_);
  } else {  // hands off for a moment: songs play on, tweens end, prompts repeat
    idle_ = std::uniform_int_distribution<int>(10, 120)(random_);
  }
}

void Monkey::Press(Input& input, Vec2 from, Vec2 to, int frames) {
  const int id = nextId_++ % 10;
  input.PushPointer(id, PointerPhase::Down, from);
  pointers_.push_back({id, from, to, frames});
}

bool Monkey::BeforeFrame(Runtime& rt) {
  if (!Check(rt)) return false;
  Act(rt);
  return true;
}

std::string Monkey::Report() const {
  std::ostringstream out;
  out << "scenes reached (entries, frames):\n";
  for (const auto& [scene, counts] : scenes_)
    out << "  " << (scene.empty() ? "(none)" : scene) << ": " << counts.first << ", " << counts.second << "\n";
  out << "progress keys stored: " << completed_.size() << "\n";
  out << "games won: " << wins_ << ", units opened: " << unitsOpened_ << ", level-up screens seen: " << Seen("level-up")
      << ", reward videos seen: " << Seen("reward video") << "\n";
  if (!headStarts_.empty()) {
    out << "runs started with units won (units, runs):";
    for (const auto& [units, runs] : headStarts_) out << " " << units << ": " << runs;
    out << "\n";
  }
  return out.str();
}

}  // namespace tovik
