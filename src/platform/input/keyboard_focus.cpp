#include "platform/input/keyboard_focus.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/backend/backend.h"
#include "platform/input/collider.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_carry.h"
#include "platform/render/camera.h"
#include "platform/pictures/draw_context.h"
#include "platform/pictures/drawn_copies.h"
#include "platform/pictures/material.h"
#include "platform/pictures/sprite.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

TOVIK_COMPONENT(FocusStart);

std::optional<Key> KeyFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, Key> kNames[] = {
      {"Tab", Key::Tab},
      {"BackTab", Key::BackTab},
      {"Left", Key::Left},
      {"Right", Key::Right},
      {"Up", Key::Up},
      {"Down", Key::Down},
      {"Return", Key::Return},
      {"space", Key::Space},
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

// Whether the control still shows: a picture faded out or shrunk away keeps no ring round the
// empty place it left.
bool Seen(const SceneObject& o) {
  constexpr float kFaint = 0.05f;
  const Affine t = o.WorldTransform();
  if (std::fabs(t.sx) < 1e-3f || std::fabs(t.sy) < 1e-3f) return false;
  if (const auto* s = o.Get<SpriteRenderer>()) return s->color.a * (s->material ? s->material->Multiplier().a : 1) > kFaint;
  if (const auto* g = o.Get<Graphic>()) return g->color.a > kFaint;
  return true;
}

const KeyboardCarry* CarryOf(const SceneObject& o) {
  for (const auto& c : o.Components())
    if (c->IsActiveAndEnabled())
      if (const auto* carry = dynamic_cast<const KeyboardCarry*>(c.get())) return carry;
  return nullptr;
}

// The point nearest `from` in an arrow's direction, favouring those in line; -1 when none lies
// that way.
int Nearest(Vec2 from, const std::vector<Vec2>& points, Key key) {
  int best = -1;
  float bestScore = 0;
  for (size_t k = 0; k < points.size(); ++k) {
    const Vec2 d = points[k] - from;
    const float along = key == Key::Right ? d.x : key == Key::Left ? -d.x
                                              : key == Key::Up     ? d.y
                                                                   : -d.y;
    const float across = std::fabs(key == Key::Right || key == Key::Left ? d.y : d.x);
    if (along <= 1) continue;
    const float score = along + 2 * across;
    if (best < 0 || score < bestScore) best = static_cast<int>(k), bestScore = score;
  }
  return best;
}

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
  World& world = world_;
  const std::vector<UiItem> ui = CollectUi(world);
  const float w = static_cast<float>(backend_.Width()), h = static_cast<float>(backend_.Height());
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
  },
                false);
  ReadingOrder(stops);
  return stops;
}

void KeyboardFocus::Process() {
  if (releaseWaiting_) {
    releaseWaiting_ = false;
    Release();
  }
  EndLostCarry();
  // Untouched by the keyboard, the focus costs nothing.
  if (queue_.empty() && !ringShown_) return;
  std::vector<KeyEvent> keys;
  keys.swap(queue_);
  const std::vector<Stop> stops = Stops();
  const bool keyed = std::any_of(keys.begin(), keys.end(), [](const KeyEvent& k) { return k.down; });
  // A key after the focus had to leave its control only shows where the focus went.
  bool showOnly = Settle(stops, !keyed);
  bool pressedNow = false;
  for (const KeyEvent& k : keys) {
    if (k.down && showOnly) {
      showOnly = false;
      ringShown_ = true;
      continue;
    }
    if (k.key == Key::Return || k.key == Key::Space) {
      if (k.down && carried_) {
        Release();  // the drop
      } else if (k.down && !pressing_) {
        Press(stops);
        pressedNow = pressing_;
      } else if (!k.down && pressing_ && !carried_) {
        // A press shorter than a frame still lasts one, as a tap does.
        if (pressedNow) releaseWaiting_ = true;
        else
          Release();
      }
    } else if (k.down) {
      if (carried_) Carry(k.key);
      else
        Move(k.key, stops);
    }
  }
}

void KeyboardFocus::AfterFrame() {
  // A finger or the mouse took over: the ring waits for the next key, which shows it again.
  const std::vector<int>& pressed = input_.PressedThisFrame();
  if (std::any_of(pressed.begin(), pressed.end(), [](int id) { return id != kPointer; })) ringShown_ = false;
  if (ringShown_) Settle(Stops(), true);
}

bool KeyboardFocus::Settle(const std::vector<Stop>& stops, bool patient) {
  auto reachable = [&](const SceneObject* o) {
    return std::any_of(stops.begin(), stops.end(), [o](const Stop& s) { return s.object == o; });
  };
  const bool somethingNew = std::any_of(stops.begin(), stops.end(), [&](const Stop& s) {
    return std::none_of(lastStops_.begin(), lastStops_.end(), [&](const Ref<SceneObject>& r) { return r.Get() == s.object; });
  });
  lastStops_.clear();
  for (const Stop& s : stops) lastStops_.emplace_back(s.object);
  if (SceneObject* held = carried_.Get()) {
    focused_ = held;
    return false;
  }
  SceneObject* f = focused_.Get();
  if (f && reachable(f)) {
    waiting_ = false;
    return false;
  }
  std::erase_if(before_, [](const Ref<SceneObject>& r) { return !r.Get(); });
  if (f) {
    if (patient && !somethingNew && f->ActiveInHierarchy()) return false;
    before_.emplace_back(f);
    constexpr size_t kRemembered = 8;
    if (before_.size() > kRemembered) before_.erase(before_.begin());
  }
  const bool lost = f || waiting_;
  focused_ = nullptr;
  // A placed picture goes, and the others come back after the release lock: the focus waits for
  // them rather than settling on the Home button.
  waiting_ = lost && patient && !somethingNew;
  if (waiting_) return false;
  for (size_t i = before_.size(); i-- > 0;) {
    if (SceneObject* o = before_[i].Get(); o && reachable(o)) {
      focused_ = o;
      // What was focused after it lay on the panel that has now closed.
      before_.erase(before_.begin() + static_cast<std::ptrdiff_t>(i), before_.end());
      return lost;
    }
  }
  for (const Stop& s : stops)
    if (s.object->Get<FocusStart>()) {
      focused_ = s.object;
      return lost;
    }
  if (!stops.empty()) focused_ = stops.front().object;
  return lost;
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
  const bool forward = key == Key::Tab || key == Key::Right || key == Key::Down;
  if (at == stops.end()) {
    focused_ = forward ? stops.front().object : stops.back().object;
    return;
  }
  const size_t i = static_cast<size_t>(at - stops.begin());
  size_t next = forward ? (i + 1) % n : (i + n - 1) % n;
  if (key != Key::Tab && key != Key::BackTab) {
    // The nearest control that way; at an edge, on in reading order.
    std::vector<Vec2> centres;
    for (const Stop& s : stops) centres.push_back(Centre(s.bounds));
    if (const int k = Nearest(centres[i], centres, key); k >= 0) next = static_cast<size_t>(k);
  }
  focused_ = stops[next].object;
}

void KeyboardFocus::Carry(Key key) {
  SceneObject* o = carried_.Get();
  const KeyboardCarry* carry = o ? CarryOf(*o) : nullptr;
  Camera* camera = Camera::Main(world_);
  // Tab leaves the picture in hand: only the arrows carry it.
  if (key == Key::Tab || key == Key::BackTab || !carry || !camera) return;
  const Vec3 at = o->WorldPosition();
  const Vec2 from = camera->WorldToScreen(at);
  std::vector<Vec2> places;
  for (Vec2 p : carry->CarryPlaces()) places.push_back(camera->WorldToScreen({p.x, p.y, at.z}));
  const int k = Nearest(from, places, key);
  if (k < 0) return;
  // The press moves as far as the object must: one that a drag puts under the pointer lands on
  // the place, and so does one that a drag moves by the pointer's movement.
  const Vec2 d = places[static_cast<size_t>(k)] - from;
  pressPixels_ = {pressPixels_.x + d.x, pressPixels_.y - d.y};
  input_.PushPointer(kPointer, PointerPhase::Move, pressPixels_);
}

void KeyboardFocus::EndLostCarry() {
  if (!pressing_ || !carrying_) return;
  const SceneObject* o = carried_.Get();
  // The scene changed or the picture went away under the held press: let go, or the next
  // press with the keyboard would find its pointer still down.
  if (!o || !o->ActiveInHierarchy() || !input_.Fingers().contains(kPointer)) Release();
}

void KeyboardFocus::Press(const std::vector<Stop>& stops) {
  ringShown_ = true;
  const auto at = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.object == focused_.Get(); });
  if (at == stops.end()) return;
  const float height = static_cast<float>(backend_.Height());
  pressPixels_ = {at->point.x, height - at->point.y};
  input_.PushPointer(kPointer, PointerPhase::Down, pressPixels_);
  pressing_ = true;
  if (CarryOf(*at->object)) {
    carried_ = at->object;
    carrying_ = true;
  }
}

void KeyboardFocus::Release() {
  carried_ = nullptr;
  carrying_ = false;
  if (!pressing_) return;
  pressing_ = false;
  input_.PushPointer(kPointer, PointerPhase::Up, pressPixels_);
}

namespace {
// The biggest picture a world control shows, its own or a shown child's (a card shows its cover).
const SpriteRenderer* LargestPicture(const SceneObject& o) {
  const SpriteRenderer* best = nullptr;
  float bestArea = 0;
  std::function<void(const SceneObject&)> visit = [&](const SceneObject& x) {
    if (!x.ActiveInHierarchy()) return;
    if (const SpriteRenderer* s = x.Get<SpriteRenderer>(); s && s->sprite && s->Enabled()) {
      const Rect w = s->WorldBounds();
      if (w.w * w.h > bestArea) best = s, bestArea = w.w * w.h;
    }
    for (const auto& c : x.Children()) visit(*c);
  };
  visit(o);
  return best;
}
}  // namespace

KeyboardFocus::~KeyboardFocus() {
  if (ring_) SDL_DestroyTexture(ring_);
}

void KeyboardFocus::Draw(DrawContext& ctx) const {
  const SceneObject* f = focused_.Get();
  if (!ringShown_ || !f || !f->ActiveInHierarchy() || !Seen(*f)) return;
  Rect r;
  std::vector<Vec2> points;
  if (!Outline(world_, *f, r, points)) return;
  // Around what shows of the control: the opaque part of its picture, corners rounded as its.
  Rect box = r;
  float radius = 0.2f * std::min(r.w, r.h);
  const Sprite* sprite = nullptr;
  bool flipped = false;
  if (const Image* image = f->Get<Image>(); image && !image->preserveAspect) {
    sprite = image->sprite.get();
  } else if (const SpriteRenderer* drawn = LargestPicture(*f); drawn) {
    // A world picture: where the camera shows it, which its collider need not match.
    if (Camera* camera = Camera::Main(world_)) {
      const Rect w = drawn->WorldBounds();
      const Vec2 p = camera->WorldToScreen({w.x, w.y, 0}), q = camera->WorldToScreen({w.x + w.w, w.y + w.h, 0});
      r = {std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
      sprite = drawn->sprite.get();
      flipped = drawn->flipX;
    }
  }
  if (sprite && sprite->Width() > 0 && sprite->Height() > 0) {
    auto known = shapes_.find(sprite->Serial());
    if (known == shapes_.end())
      known = shapes_.emplace(sprite->Serial(), ShapeOfPicture([sprite](int x, int y) { return sprite->AlphaAt(x, y); },
                                                               sprite->Width(), sprite->Height()))
                  .first;
    const RingShape& shape = known->second;
    const float sx = r.w / sprite->Width(), sy = r.h / sprite->Height();
    const float left = flipped ? sprite->Width() - shape.box.x - shape.box.w : shape.box.x;
    box = {r.x + left * sx, r.y + (sprite->Height() - shape.box.y - shape.box.h) * sy, shape.box.w * sx,
           shape.box.h * sy};
    radius = shape.radius * std::min(sx, sy);
  }
  const float s = static_cast<float>(ctx.height) / Canvas::kReferenceHeight;
  // Bright next to the control, dark around it: visible on light and dark pictures alike. Green
  // while carried: the picture is in hand.
  const RingStyle style{4 * s, 7 * s, 5 * s, carried_ ? Color{0.35f, 0.9f, 0.3f, 1} : Color{1, 0.82f, 0.1f, 1}, {0.12f, 0.05f, 0.25f, 1}};
  const RingKey key{static_cast<int>(std::lround(box.w)), static_cast<int>(std::lround(box.h)),
                    static_cast<int>(std::lround(radius)), static_cast<int>(std::lround(s * 100)), carried_.Get() != nullptr};
  if (!ring_ || !(key == ringKey_)) {
    if (ring_) SDL_DestroyTexture(ring_);
    ring_ = nullptr;
    // The new texture may get the old one's address: make sure the change is drawn.
    ctx.changedInPlace = true;
    if (SDL_Surface* pixels = DrawRing(key.w, key.h, static_cast<float>(key.radius), style)) {
      ring_ = MakeTexture(ctx.renderer, pixels);
      SDL_FreeSurface(pixels);
    }
    ringKey_ = key;
  }
  if (!ring_) return;
  const float margin = static_cast<float>(RingMargin(style));
  const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  DrawTexture(ctx, ring_, {std::round(cx - key.w / 2.f - margin), std::round(cy - key.h / 2.f - margin), key.w + 2 * margin, key.h + 2 * margin},
              Color{1, 1, 1, 1});
}

}  // namespace tovik
