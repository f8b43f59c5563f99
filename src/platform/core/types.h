/*
 * Small value types for points, colours, rectangles and transforms, with arithmetic done component
 * by component on copies. They hold no shared state.
 */
#pragma once

#include <cmath>

namespace tovik {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  // Exact comparison without a tolerance: values reached by different arithmetic may come out
  // unequal.
  friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
};

// Colour channels run from 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend Color operator*(Color p, Color q) { return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a}; }
  friend bool operator==(Color p, Color q) = default;
  // Nothing is clamped: 255 becomes 1, and 510 would become 2.
  static Color FromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
};

// An axis-aligned rectangle; y grows upwards unless a caller says otherwise.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  // Edges count as inside, so two rectangles that touch both contain a point on their shared edge.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Scale followed by translation: the only transforms the scenes use.
struct Affine {
  float sx = 1, sy = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
  Vec2 Inverse(Vec2 p) const {
    // A zero scale folds the whole axis onto one point and cannot be undone, so that axis gives 0
    // instead of a division by zero.
    return {sx != 0 ? (p.x - tx) / sx : 0.f, sy != 0 ? (p.y - ty) / sy : 0.f};
  }
  // this ∘ inner: apply inner first.
  Affine Then(const Affine& inner) const {
    // With an outer scale 2, shift 10 and an inner scale 3, shift 1, the result is scale 6, shift
    // 2 * 1 + 10 = 12; 1 maps to 18 either way.
    return {sx * inner.sx, sy * inner.sy, sx * inner.tx + tx, sy * inner.ty + ty};
  }
};

// A t outside 0 to 1 runs on past a or b.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace tovik
