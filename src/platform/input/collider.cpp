#include "platform/input/collider.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/log/log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void Collider2D::Describe(TypeBuilder<Collider2D>& t) { t.Field("offset", &Collider2D::offset); }
TOVIK_COMPONENT(Collider2D);

Vec2 Collider2D::ToArea(Vec2 world) const { return Object()->WorldTransform().Inverse(world) - offset; }

// Two opposite corners are transformed; min and fabs keep width and height positive when a
// negative scale swaps them.
Rect Collider2D::WorldBounds() const {
  const Rect a = AreaBounds();
  const Affine t = Object()->WorldTransform();
  const Vec2 p = t.Apply({a.x, a.y}), q = t.Apply({a.x + a.w, a.y + a.h});
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
}

void BoxCollider2D::Describe(TypeBuilder<BoxCollider2D>& t) {
  t.Base<Collider2D>().Field("size", &BoxCollider2D::size);
}
TOVIK_COMPONENT(BoxCollider2D);

void BoxCollider2D::Awake() {
  if (size.x > 0 && size.y > 0) return;
  const SpriteRenderer* s = Object()->Get<SpriteRenderer>();
  if (s && s->sprite) FitToSprite(*s->sprite);
  else
    size = {1, 1};
}

void BoxCollider2D::FitToSprite(const Sprite& sprite) {
  size = {sprite.Width() / Sprite::kPixelsPerUnit, sprite.Height() / Sprite::kPixelsPerUnit};
  offset = {};
}

bool BoxCollider2D::OverlapPoint(Vec2 world) const {
  const Vec2 p = ToArea(world);
  return std::fabs(p.x) <= size.x / 2 && std::fabs(p.y) <= size.y / 2;
}

Rect BoxCollider2D::AreaBounds() const {
  return {offset.x - size.x / 2, offset.y - size.y / 2, size.x, size.y};
}

void PolygonCollider2D::Describe(TypeBuilder<PolygonCollider2D>& t) {
  t.Base<Collider2D>().Field("paths", &PolygonCollider2D::paths);
}
TOVIK_COMPONENT(PolygonCollider2D);

void PolygonCollider2D::Awake() {
  if (!paths.empty()) return;
  const SpriteRenderer* s = Object()->Get<SpriteRenderer>();
  // With no outlines OverlapPoint finds nothing inside, so the collider takes no press until paths
  // are filled.
  if (!s || !s->sprite) {
    Log("Polygon collider on " + Object()->Path() + " has no outline and no sprite to fit");
    return;
  }
  FitToSprite(*s->sprite);
}

bool PolygonCollider2D::FitToSprite(const Sprite& sprite, int alphaThreshold) {
  if (const Sprite::Outline* traced = sprite.TracedOutline(alphaThreshold)) {
    paths = *traced;
  } else {
    paths = TraceSpriteOutline(sprite, alphaThreshold);
    sprite.KeepTracedOutline(alphaThreshold, paths);
  }
  offset = {};
  if (paths.empty()) Log("Sprite " + sprite.Name() + " has no opaque pixels to fit a collider to");
  return !paths.empty();
}

bool PolygonCollider2D::OverlapPoint(Vec2 world) const {
  const Vec2 p = ToArea(world);
  bool inside = false;
  for (const auto& path : paths) {
    const size_t n = path.size();
    if (n < 3) continue;
    // Each side crossed to the right of the point flips the answer; j starts at the last point to
    // include the closing side. In a square from 0 to 2, the point (1, 1) crosses only the side at
    // x = 2, so it is inside. Level sides fail the first comparison, which keeps the divisor from
    // being zero.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Vec2 a = path[i], b = path[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

Rect OutlineBounds(const std::vector<std::vector<Vec2>>& paths) {
  bool any = false;
  Vec2 lo, hi;
  for (const auto& path : paths)
    for (Vec2 p : path) {
      lo = any ? Vec2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
      hi = any ? Vec2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
      any = true;
    }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect PolygonCollider2D::AreaBounds() const {
  const Rect r = OutlineBounds(paths);
  return {r.x + offset.x, r.y + offset.y, r.w, r.h};
}

namespace {
struct GridPoint {
  int x, y;
  // Row first, then column, so edges.begin() in the tracer is the topmost remaining point,
  // leftmost among equals.
  friend bool operator<(GridPoint a, GridPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
  friend bool operator==(GridPoint a, GridPoint b) = default;
};

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // A segment of zero length gives the distance to a. Simplify relies on this for a closed loop,
  // whose first and last points coincide.
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
  const Vec2 d = p - (a + ab * t);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// Douglas-Peucker on an open run of points, keeping both ends.
void Simplify(const std::vector<Vec2>& pts, size_t first, size_t last, float tolerance, std::vector<Vec2>& out) {
  float worst = 0;
  size_t at = first;
  for (size_t i = first + 1; i < last; ++i) {
    const float d = DistanceToSegment(pts[i], pts[first], pts[last]);
    if (d > worst) worst = d, at = i;
  }
  if (worst > tolerance) {
    Simplify(pts, first, at, tolerance, out);
    Simplify(pts, at, last, tolerance, out);
  } else {
    // Writes only the start of a run: the following run writes the shared point, and the very last
    // point is left out because it repeats the loop's start.
    out.push_back(pts[first]);
  }
}
}  // namespace

std::vector<std::vector<Vec2>> TraceSpriteOutline(const Sprite& sprite, int alphaThreshold) {
  const int w = sprite.Width(), h = sprite.Height();
  std::vector<std::vector<Vec2>> result;
  if (w <= 0 || h <= 0) return result;
  // A coarse grid keeps outlines short; a cell counts as picture when any pixel in it does.
  const int cell = std::max(1, (std::max(w, h) + 95) / 96);
  const int cols = (w + cell - 1) / cell, rows = (h + cell - 1) / cell;
  std::vector<char> solid(static_cast<size_t>(cols) * rows, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (sprite.AlphaAt(x, y) >= alphaThreshold) solid[static_cast<size_t>(y / cell) * cols + x / cell] = 1;
  auto at = [&](int c, int r) { return c >= 0 && r >= 0 && c < cols && r < rows && solid[static_cast<size_t>(r) * cols + c]; };

  // Every side between a picture cell and an empty one, walked clockwise (y down) around the picture.
  std::multimap<GridPoint, GridPoint> edges;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (!at(c, r)) continue;
      if (!at(c, r - 1)) edges.emplace(GridPoint{c, r}, GridPoint{c + 1, r});
      if (!at(c + 1, r)) edges.emplace(GridPoint{c + 1, r}, GridPoint{c + 1, r + 1});
      if (!at(c, r + 1)) edges.emplace(GridPoint{c + 1, r + 1}, GridPoint{c, r + 1});
      if (!at(c - 1, r)) edges.emplace(GridPoint{c, r + 1}, GridPoint{c, r});
    }

  // Chain sides into closed loops. Where two loops touch at a corner either way of joining them is
  // right: inside-ness is counted per side, not per loop.
  const float unit = static_cast<float>(cell) / Sprite::kPixelsPerUnit;
  const float halfW = w / (2 * Sprite::kPixelsPerUnit), halfH = h / (2 * Sprite::kPixelsPerUnit);
  auto toLocal = [&](GridPoint g) {
    return Vec2{std::min(g.x * unit, 2 * halfW) - halfW, halfH - std::min(g.y * unit, 2 * halfH)};
  };
  while (!edges.empty()) {
    const GridPoint start = edges.begin()->first;
    GridPoint cur = start;
    std::vector<GridPoint> loop;
    while (true) {
      auto it = edges.find(cur);
      if (it == edges.end()) break;
      loop.push_back(cur);
      const GridPoint next = it->second;
      edges.erase(it);
      cur = next;
      if (cur == start) break;
    }
    // Corners only: drop points in the middle of straight runs.
    std::vector<Vec2> corners;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
      const GridPoint p = loop[(i + n - 1) % n], q = loop[i], s = loop[(i + 1) % n];
      if ((q.x - p.x) * (s.y - q.y) - (q.y - p.y) * (s.x - q.x) != 0) corners.push_back(toLocal(q));
    }
    if (corners.size() < 3) continue;
    // Smooth the staircase of cells into slanted sides, within most of one cell.
    corners.push_back(corners.front());
    std::vector<Vec2> simple;
    Simplify(corners, 0, corners.size() - 1, unit * 0.75f, simple);
    if (simple.size() >= 3) result.push_back(std::move(simple));
  }
  return result;
}

}  // namespace tovik
