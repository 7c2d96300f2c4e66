#pragma once
// Small value types of the engine: vectors, colours and the 4x4 affine transforms of the
// scene graph. UI units have y up and the origin at the centre of the canvas.
#include <array>
#include <cmath>

struct Vec2 {
  float x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

// Colour channels in 0..1, as in the design model.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color rgb255(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// Column-vector affine transform: p' = M * p.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major

  float& at(int r, int c) { return m[r * 4 + c]; }
  float at(int r, int c) const { return m[r * 4 + c]; }

  static Mat4 translate(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  static Mat4 scale(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }
  static Mat4 rotateX(float deg);
  static Mat4 rotateY(float deg);
  static Mat4 rotateZ(float deg);
  // Euler angles in degrees, applied z first, then x, then y (so a turn about z followed by a
  // turn about the vertical axis, as a mirror needs).
  static Mat4 euler(Vec3 deg) { return rotateY(deg.y) * rotateX(deg.x) * rotateZ(deg.z); }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
        r.at(i, j) = s;
      }
    return r;
  }
  Vec3 apply(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Inverse of the x-y part as seen on the screen plane; false when the object is edge-on.
  bool invert2d(float out[6]) const;
};

inline Mat4 Mat4::rotateX(float deg) {
  const float a = deg * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
  Mat4 r;
  r.at(1, 1) = c;
  r.at(1, 2) = -s;
  r.at(2, 1) = s;
  r.at(2, 2) = c;
  return r;
}
inline Mat4 Mat4::rotateY(float deg) {
  const float a = deg * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
  Mat4 r;
  r.at(0, 0) = c;
  r.at(0, 2) = s;
  r.at(2, 0) = -s;
  r.at(2, 2) = c;
  return r;
}
inline Mat4 Mat4::rotateZ(float deg) {
  const float a = deg * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
  Mat4 r;
  r.at(0, 0) = c;
  r.at(0, 1) = -s;
  r.at(1, 0) = s;
  r.at(1, 1) = c;
  return r;
}
inline bool Mat4::invert2d(float out[6]) const {
  const float a = at(0, 0), b = at(0, 1), c = at(1, 0), d = at(1, 1);
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-8f) return false;
  const float tx = at(0, 3), ty = at(1, 3);
  out[0] = d / det;
  out[1] = -b / det;
  out[2] = -c / det;
  out[3] = a / det;
  out[4] = -(out[0] * tx + out[1] * ty);
  out[5] = -(out[2] * tx + out[3] * ty);
  return true;
}
