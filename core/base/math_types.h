#pragma once
#include <cmath>
#include <cstdint>

// The engine's geometry and colour values. All are plain copyable values with
// no heap and no virtual operations; arithmetic is single precision.
// Matrices follow the row-vector convention: a point is a row vector that is
// multiplied from the left, and the last row holds the translation.
//
// Each vector type offers exactly the operators that engine code uses; the
// gaps (no TVec2 division, no TVec4 subtraction, equality on TVec3 only) are
// deliberate, not oversights.

namespace RE50 {

struct TVec3;
struct TVec4;

struct TVec2 {
  float x = 0.0f;
  float y = 0.0f;

  TVec2() = default;
  TVec2(float x_, float y_) : x(x_), y(y_) {}
  explicit TVec2(const TVec3& v);

  TVec2& operator+=(const TVec2& o) { x += o.x; y += o.y; return *this; }
  TVec2& operator-=(const TVec2& o) { x -= o.x; y -= o.y; return *this; }
  TVec2& operator*=(float s) { x *= s; y *= s; return *this; }
  TVec2 operator-() const { return TVec2(-x, -y); }
  TVec2 operator+(const TVec2& o) const { return TVec2(x + o.x, y + o.y); }
  TVec2 operator-(const TVec2& o) const { return TVec2(x - o.x, y - o.y); }
  TVec2 operator*(float s) const { return TVec2(x * s, y * s); }

  float Dot(const TVec2& o) const { return x * o.x + y * o.y; }
  float LengthSquared() const { return Dot(*this); }
};

struct TVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  TVec3() = default;
  TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  TVec3(const TVec2& v, float z_) : x(v.x), y(v.y), z(z_) {}
  explicit TVec3(const TVec4& v);

  TVec3& operator+=(const TVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  TVec3& operator-=(const TVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  TVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  TVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  TVec3 operator-() const { return TVec3(-x, -y, -z); }
  TVec3 operator+(const TVec3& o) const { return TVec3(x + o.x, y + o.y, z + o.z); }
  TVec3 operator-(const TVec3& o) const { return TVec3(x - o.x, y - o.y, z - o.z); }
  TVec3 operator*(float s) const { return TVec3(x * s, y * s, z * s); }
  // Exact comparison of every component; no tolerance.
  bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const TVec3& o) const { return !(*this == o); }

  float Dot(const TVec3& o) const { return x * o.x + y * o.y + z * o.z; }
  float LengthSquared() const { return Dot(*this); }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Scales to unit length; a zero vector stays as it is.
  void Normalize() {
    const float length = Length();
    if (length != 0.0f) *this /= length;
  }
  static TVec3 Cross(const TVec3& a, const TVec3& b) {
    return TVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  }
};

inline TVec3 operator*(float s, const TVec3& v) { return v * s; }

// Also holds quaternions as (x, y, z, w) with w the scalar part.
struct TVec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  TVec4() = default;
  TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  TVec4(const TVec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  TVec4& operator+=(const TVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  TVec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  TVec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  TVec4 operator-() const { return TVec4(-x, -y, -z, -w); }
  TVec4 operator+(const TVec4& o) const { return TVec4(x + o.x, y + o.y, z + o.z, w + o.w); }
  TVec4 operator*(float s) const { return TVec4(x * s, y * s, z * s, w * s); }
  TVec4 operator/(float s) const { return TVec4(x / s, y / s, z / s, w / s); }

  float Dot(const TVec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  float LengthSquared() const { return Dot(*this); }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Scales to unit length; a zero vector stays as it is.
  void Normalize() {
    const float length = Length();
    if (length != 0.0f) *this /= length;
  }
  // The vector n with d . n == det(rows d, a, b, c) for every d: orthogonal
  // to a, b and c, and the cofactor row that the 4x4 inverse is built from.
  static TVec4 Cross3(const TVec4& a, const TVec4& b, const TVec4& c);
};

inline TVec4 operator*(float s, const TVec4& v) { return v * s; }

inline TVec2::TVec2(const TVec3& v) : x(v.x), y(v.y) {}
inline TVec3::TVec3(const TVec4& v) : x(v.x), y(v.y), z(v.z) {}

// 2D affine transform: (x, y, 1) times the matrix. Rows 0 and 1 are the
// linear part, row 2 the translation; column 2 plays no part for points.
struct TMat3 {
  TVec3 rows[3];

  TMat3();  // identity
  TMat3(float m00, float m01, float m02,
        float m10, float m11, float m12,
        float m20, float m21, float m22);

  TVec3& Row(int i) { return rows[i]; }
  const TVec3& Row(int i) const { return rows[i]; }

  static TVec2 TransformPoint(const TVec2& p, const TMat3& m);
  static TMat3 Multiply(const TMat3& a, const TMat3& b);
  static TMat3 Rotation(float radians);

  // Both compose after the current linear part and before the translation:
  // a point goes through the old linear part, is then rotated or scaled
  // about the origin, and is translated last.
  void Rotate(float radians);
  void Scale(float s);

 private:
  void ComposeLinear(float a00, float a01, float a10, float a11);
};

// 4x4 transform for row vectors; row 3 is the translation, element mij is
// row i, column j.
struct TMat4 {
  TVec4 rows[4];

  TMat4();  // identity
  TMat4(float m00, float m01, float m02, float m03,
        float m10, float m11, float m12, float m13,
        float m20, float m21, float m22, float m23,
        float m30, float m31, float m32, float m33);
  TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3);

  TVec4& Row(int i) { return rows[i]; }
  const TVec4& Row(int i) const { return rows[i]; }

  TMat4& operator/=(float s);

  TMat4 Transposed() const;
  float Determinant() const;
  // Row i holds the cofactors of row i's entries.
  TMat4 Adjoint() const;
  // The identity when the determinant is exactly 0.
  TMat4 Inverse() const;

  // a then b: a point through the product goes through a first.
  static TMat4 Multiply(const TMat4& a, const TMat4& b);
  static TVec4 TransformVec4(const TVec4& v, const TMat4& m);
  // (x, y, z, 1) times m, without the division by w.
  static TVec3 TransformPoint(const TVec3& p, const TMat4& m);
  // m is twelve floats of a 3x4 matrix in the column-vector convention (the
  // layout that skinning matrices are stored in).
  static TVec3 TransformPoint3x4(const float* m, const TVec3& p);
  // Off-centre orthographic projection with depth mapped to 0..1.
  static TMat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
};

// Quaternions held in a TVec4.
void QuatAdd(TVec4& q, const TVec4& r);
TVec4 QuatScale(float s, const TVec4& q);
// Rotation matrix for row vectors; q is used as given, not normalised.
TMat4 QuatToMatrix(const TVec4& q);
// Tolerates a matrix with translation and a slightly skewed rotation part.
TVec4 QuatFromMatrix(const TMat4& m);
// Takes the shorter way round between q1 and q2.
TVec4 QuatSlerp(const TVec4& q1, const TVec4& q2, float t);

struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  TRect() = default;
  TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  void Set(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
  bool operator==(const TRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const TRect& o) const { return !(*this == o); }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool ContainsRect(const TRect& o) const {
    return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
  }
  static TRect Union(const TRect& a, const TRect& b);
  // May come out empty or inverted (width or height 0 or below); callers test.
  static TRect Intersect(const TRect& a, const TRect& b);
};

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;

  TPoint() = default;
  TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
};

struct TPackedColor;

// Float colour, components nominally 0..1.
struct TColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  TColor() = default;
  TColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  bool Equals(const TColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool Differs(const TColor& o) const { return !Equals(o); }

  // Components 0..255, each stored as value / 255.
  void Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
  void FromPacked(const TPackedColor& packed);
  // Hue, saturation, lightness and alpha all 0..1.
  void FromHsl(float hue, float saturation, float lightness, float alpha);
};

// The device's colour format: bytes A, R, G, B from most to least significant.
struct TPackedColor {
  uint32_t value = 0;

  TPackedColor() = default;

  void FromRaw(uint32_t raw) { value = raw; }
  // Components outside 0..1 saturate at 0 or 255 instead of spilling into the
  // neighbouring byte.
  void FromColor(const TColor& color);
  // Takes the low byte of each argument.
  void Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

  uint8_t GetAlpha() const { return static_cast<uint8_t>(value >> 24); }
  uint8_t GetRed() const { return static_cast<uint8_t>(value >> 16); }
  uint8_t GetGreen() const { return static_cast<uint8_t>(value >> 8); }
  uint8_t GetBlue() const { return static_cast<uint8_t>(value); }
  void SetAlpha(uint32_t alpha) { value = (value & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }
};

}  // namespace RE50
