#include "platform/input/keyboard_focus.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/backend.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/draw_context.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

TOVIK_COMPONENT(FocusStart);

std::optional<Key> KeyFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, Key> kNames[] = {
      {"Tab", Key::Tab},     {"BackTab", Key::BackTab}, {"Left", Key::Left},     {"Right", Key::Right},
      {"Up", Key::Up},       {"Down", Key::Down},       {"Return", Key::Return}, {"space", Key::Space},
  };
  for (const auto& [n, k] : kNames)
    if (n == name) return k;
  return std::nullopt;
}

namespace {

bool TakesPresses(const SceneObject& o) {
  bool handles = false;
  for (const auto& c : o.Components()) handles = handles || (c->Enabled() && c->HandlesPointer());
  if (!handles) return false;
  const Button* b = o.Get<Button>();
  return !b || b->IsInteractable();
}

// The screen outline of a control and the points a press on it may aim at, the centre first.
bool Outline(World& world, const SceneObject& o, Rect& bounds, std::vector<Vec2>& points) {
  points.clear();
  if (const RectTransform* r = o.Rect()) {
    bounds = r->ScreenRect();
    points.push_back({bounds.x + bounds.w / 2, bounds.y + bounds.h / 2});
    return true;
  }
  const Collider2D* c = o.Get<Collider2D>();
  Camera* camera = Camera::Main(world);
  if (!c || !c->Enabled() || !camera) return false;
  const Rect w = c->WorldBounds();
  const Vec2 p = camera->WorldToScreen({w.x, w.y, 0}), q = camera->WorldToScreen({w.x + w.w, w.y + w.h, 0});
  bounds = {std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
  // An outline need not cover its own centre (a ring, a crescent): try a grid over it too.
  constexpr int kGrid = 5;
  points.push_back({bounds.x + bounds.w / 2, bounds.y + bounds.h / 2});
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i)
      points.push_back({bounds.x + bounds.w * (i + 0.5f) / kGrid, bounds.y + bounds.h * (j + 0.5f) / kGrid});
  return true;
}

Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// Rows from the top, each from the left; two controls share a row when their centres are closer
// in height than half the smaller of them.
void ReadingOrder(std::vector<KeyboardFocus::Stop>& stops) {
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return Centre(a.bounds).y > Centre(b.bounds).y; });
  std::vector<KeyboardFocus::Stop> out;
  for (size_t first = 0; first < stops.size();) {
    size_t end = first + 1;
    const float y = Centre(stops[first].bounds).y;
    while (end < stops.size()) {
      const float h = std::min(stops[first].bounds.h, stops[end].bounds.h);
      if (y - Centre(stops[end].bounds).y >= h / 2) break;
      ++end;
    }
    std::stable_sort(stops.begin() + first, stops.begin() + end,
                     [](const auto& a, const auto& b) { return Centre(a.bounds).x < Centre(b.bounds).x; });
    first = end;
  }
}

}  // namespace

std::vector<KeyboardFocus::Stop> KeyboardFocus::Stops() const {
  World& world = rt_.GetWorld();
  const std::vector<UiItem> ui = CollectUi(world);
  const float w = static_cast<float>(rt_.GetBackend().Width()), h = static_cast<float>(rt_.GetBackend().Height());
  std::vector<Stop> stops;
  std::vector<Vec2> points;
  world.ForEach([&](SceneObject& o) {
    if (!o.ActiveInHierarchy() || !TakesPresses(o)) return;
    Stop s{&o, {}, {}};
    if (!Outline(world, o, s.bounds, points)) return;
    for (Vec2 p : points) {
      if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) continue;
      if (HitTest(world, ui, p).target != &o) continue;
      s.point = p;
      stops.push_back(s);
      return;
    }
  }, false);
  ReadingOrder(stops);
  return stops;
}

void KeyboardFocus::Process() {
  if (releaseWaiting_) {
    releaseWaiting_ = false;
    Release();
  }
  // Untouched by the keyboard, the focus costs nothing.
  if (queue_.empty() && !ringShown_) return;
  std::vector<KeyEvent> keys;
  keys.swap(queue_);
  const std::vector<Stop> stops = Stops();
  Settle(stops);
  bool pressedNow = false;
  for (const KeyEvent& k : keys) {
    if (k.key == Key::Return || k.key == Key::Space) {
      if (k.down && !pressing_) {
        Press(stops);
        pressedNow = pressing_;
      } else if (!k.down && pressing_) {
        // A press shorter than a frame still lasts one, as a tap does.
        if (pressedNow) releaseWaiting_ = true;
        else Release();
      }
    } else if (k.down) {
      Move(k.key, stops);
    }
  }
}

void KeyboardFocus::AfterFrame() {
  if (ringShown_) Settle(Stops());
}

void KeyboardFocus::Settle(const std::vector<Stop>& stops) {
  auto reachable = [&](const SceneObject* o) {
    return std::any_of(stops.begin(), stops.end(), [o](const Stop& s) { return s.object == o; });
  };
  SceneObject* f = focused_.Get();
  if (f && reachable(f)) return;
  std::erase_if(before_, [](const Ref<SceneObject>& r) { return !r.Get(); });
  if (f) {
    before_.emplace_back(f);
    constexpr size_t kRemembered = 8;
    if (before_.size() > kRemembered) before_.erase(before_.begin());
  }
  focused_ = nullptr;
  for (size_t i = before_.size(); i-- > 0;) {
    if (SceneObject* o = before_[i].Get(); o && reachable(o)) {
      focused_ = o;
      // What was focused after it lay on the panel that has now closed.
      before_.erase(before_.begin() + static_cast<std::ptrdiff_t>(i), before_.end());
      return;
    }
  }
  for (const Stop& s : stops)
    if (s.object->Get<FocusStart>()) {
      focused_ = s.object;
      return;
    }
  if (!stops.empty()) focused_ = stops.front().object;
}

void KeyboardFocus::Move(Key key, const std::vector<Stop>& stops) {
  if (!ringShown_) {
    // The first key only shows where the focus is.
    ringShown_ = true;
    return;
  }
  if (stops.empty()) return;
  const auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.object == focused_.Get(); });
  const size_t n = stops.size();
  const size_t i = at == stops.end() ? 0 : static_cast<size_t>(at - stops.begin());
  const bool forward = key == Key::Tab || key == Key::Right || key == Key::Down;
  size_t next = forward ? (i + 1) % n : (i + n - 1) % n;
  if (key != Key::Tab && key != Key::BackTab && at != stops.end()) {
    // The nearest control that way, favouring those in line; at an edge, on in reading order.
    const Vec2 from = Centre(at->bounds);
    float best = 0;
    bool found = false;
    for (size_t k = 0; k < n; ++k) {
      if (k == i) continue;
      const Vec2 d = Centre(stops[k].bounds) - from;
      const float along = key == Key::Right ? d.x : key == Key::Left ? -d.x : key == Key::Up ? d.y : -d.y;
      const float across = std::fabs(key == Key::Right || key == Key::Left ? d.y : d.x);
      if (along <= 1) continue;
      const float score = along + 2 * across;
      if (!found || score < best) best = score, next = k, found = true;
    }
  }
  focused_ = stops[next].object;
}

void KeyboardFocus::Press(const std::vector<Stop>& stops) {
  ringShown_ = true;
  const auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.object == focused_.Get(); });
  if (at == stops.end()) return;
  const float height = static_cast<float>(rt_.GetBackend().Height());
  pressPixels_ = {at->point.x, height - at->point.y};
  rt_.GetInput().PushPointer(kPointer, PointerPhase::Down, pressPixels_);
  pressing_ = true;
}

void KeyboardFocus::Release() {
  if (!pressing_) return;
  pressing_ = false;
  rt_.GetInput().PushPointer(kPointer, PointerPhase::Up, pressPixels_);
}

void KeyboardFocus::Draw(DrawContext& ctx) const {
  const SceneObject* f = focused_.Get();
  if (!ringShown_ || !f || !f->ActiveInHierarchy()) return;
  Rect r;
  std::vector<Vec2> points;
  if (!Outline(rt_.GetWorld(), *f, r, points)) return;
  // Dark outside, bright inside: visible on light and dark pictures alike.
  const float s = static_cast<float>(ctx.height) / Canvas::kReferenceHeight;
  auto frame = [&](float pad, float t, Color c) {
    const Rect o{r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad};
    FillRect(ctx, {o.x, o.y, o.w, t}, c);
    FillRect(ctx, {o.x, o.y + o.h - t, o.w, t}, c);
    FillRect(ctx, {o.x, o.y + t, t, o.h - 2 * t}, c);
    FillRect(ctx, {o.x + o.w - t, o.y + t, t, o.h - 2 * t}, c);
  };
  frame(22 * s, 16 * s, {0.12f, 0.05f, 0.25f, 1});
  frame(17 * s, 9 * s, {1, 0.82f, 0.1f, 1});
}

}  // namespace tovik
