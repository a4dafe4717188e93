/*
 * Single-precision geometry and colour arithmetic in the row-vector convention: points multiply
 * from the left, so Multiply(a, b) applies a first. Matrix products and transposes reach entries
 * through At, which maps a column number onto the x, y, z or w member by a table of member
 * pointers. TVec4::Cross3 is the one building block for the 4x4 determinant, adjoint and inverse.
 * Quaternions live in a TVec4 with w as the scalar part. Colours convert between floats in 0..1
 * and packed ARGB bytes.
 */
#include "core/base/math_types.h"

#include <algorithm>

namespace RE50 {
namespace {

// Component j of a row, for the index loops of the matrix products.
constexpr float TVec3::*kVec3Components[3] = {&TVec3::x, &TVec3::y, &TVec3::z};
constexpr float TVec4::*kVec4Components[4] = {&TVec4::x, &TVec4::y, &TVec4::z, &TVec4::w};

// i and j must lie in 0..2 for TMat3 and in 0..3 for TMat4.
float& At(TMat3& m, int i, int j) { return m.rows[i].*kVec3Components[j]; }
float At(const TMat3& m, int i, int j) { return m.rows[i].*kVec3Components[j]; }
float& At(TMat4& m, int i, int j) { return m.rows[i].*kVec4Components[j]; }
float At(const TMat4& m, int i, int j) { return m.rows[i].*kVec4Components[j]; }

// The full n x n product a times b.
template <int N, class Mat>
Mat Product(const Mat& a, const Mat& b) {
  // Starts as the identity; the loops overwrite every entry.
  Mat product;
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      float sum = 0.0f;
      // Entry (i, j) is row i of a dotted with column j of b, so p times (a times b) equals (p
      // times a) times b, and a acts first.
      for (int k = 0; k < N; ++k) sum += At(a, i, k) * At(b, k, j);
      At(product, i, j) = sum;
    }
  }
  return product;
}

// Determinant of the 3x3 matrix with columns a, b and c.
float Det3(const TVec3& a, const TVec3& b, const TVec3& c) { return a.Dot(TVec3::Cross(b, c)); }

}  // namespace

// ---------------------------------------------------------------- vectors

TVec4 TVec4::Cross3(const TVec4& a, const TVec4& b, const TVec4& c) {
  // Columns of the 3x4 matrix whose rows are a, b and c; each component is a
  // signed 3x3 minor, so that d . result expands det(d, a, b, c) along d.
  const TVec3 k0(a.x, b.x, c.x);
  const TVec3 k1(a.y, b.y, c.y);
  const TVec3 k2(a.z, b.z, c.z);
  const TVec3 k3(a.w, b.w, c.w);
  // Signs alternate as in an expansion along a first row d. For example, a, b, c = (0,1,0,0),
  // (0,0,1,0), (0,0,0,1) gives k0 = 0 and k1, k2, k3 as the unit vectors, so only the first minor
  // is nonzero and the result is (1, 0, 0, 0).
  return TVec4(Det3(k1, k2, k3), -Det3(k0, k2, k3), Det3(k0, k1, k3), -Det3(k0, k1, k2));
}

// ---------------------------------------------------------------- TMat3

TMat3::TMat3() : rows{TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)} {}

TMat3::TMat3(float m00, float m01, float m02,
             float m10, float m11, float m12,
             float m20, float m21, float m22)
    : rows{TVec3(m00, m01, m02), TVec3(m10, m11, m12), TVec3(m20, m21, m22)} {}

TVec2 TMat3::TransformPoint(const TVec2& p, const TMat3& m) {
  const TVec3* r = m.rows;
  // (x, y, 1) times m with no division. With identity linear rows and row 2 = (5, 7, 1), the point
  // (1, 2) becomes (6, 9).
  return TVec2(p.x * r[0].x + p.y * r[1].x + r[2].x, p.x * r[0].y + p.y * r[1].y + r[2].y);
}

TMat3 TMat3::Multiply(const TMat3& a, const TMat3& b) { return Product<3>(a, b); }

TMat3 TMat3::Rotation(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // Rows (c, s) and (-s, c): a quarter turn takes (1, 0) to (0, 1).
  return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

// Each of rows 0 and 1 becomes its first two entries times the 2x2 matrix [a00 a01; a10 a11], with
// column 2 set to 0. Row 2, the translation, is untouched, which puts the new step before the
// translation.
void TMat3::ComposeLinear(float a00, float a01, float a10, float a11) {
  for (int i = 0; i < 2; ++i) {
    const TVec3 old = rows[i];
    rows[i] = TVec3(old.x * a00 + old.y * a10, old.x * a01 + old.y * a11, 0.0f);
  }
}

void TMat3::Rotate(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  ComposeLinear(c, s, -s, c);
}

void TMat3::Scale(float s) { ComposeLinear(s, 0.0f, 0.0f, s); }

// ---------------------------------------------------------------- TMat4

TMat4::TMat4() : rows{TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)} {}

TMat4::TMat4(float m00, float m01, float m02, float m03,
             float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23,
             float m30, float m31, float m32, float m33)
    : rows{TVec4(m00, m01, m02, m03), TVec4(m10, m11, m12, m13),
           TVec4(m20, m21, m22, m23), TVec4(m30, m31, m32, m33)} {}

TMat4::TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3)
    : rows{r0, r1, r2, r3} {}

// Every entry is divided; an s of 0 gives infinities or NaN under float rules.
TMat4& TMat4::operator/=(float s) {
  for (TVec4& row : rows) row /= s;
  return *this;
}

TMat4 TMat4::Transposed() const {
  TMat4 t;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) At(t, i, j) = At(*this, j, i);
  }
  return t;
}

// Laplace expansion along row 0, using the Cross3 of the other three rows.
float TMat4::Determinant() const { return rows[0].Dot(TVec4::Cross3(rows[1], rows[2], rows[3])); }

// The signs come from moving row i to the front: rows 1 and 3 need an odd number of swaps, so for
// example det(r0, d, r2, r3) = -d . Cross3(r0, r2, r3).
TMat4 TMat4::Adjoint() const {
  const TVec4* r = rows;
  return TMat4(TVec4::Cross3(r[1], r[2], r[3]), -TVec4::Cross3(r[0], r[2], r[3]),
               TVec4::Cross3(r[0], r[1], r[3]), -TVec4::Cross3(r[0], r[1], r[2]));
}

TMat4 TMat4::Inverse() const {
  const TMat4 cofactors = Adjoint();
  // Row 0 of the cofactors dotted with row 0 is the determinant, which reuses the adjoint instead
  // of a second expansion.
  const float determinant = cofactors.rows[0].Dot(rows[0]);
  // Only an exact zero falls back to the identity. For example, diag(2, 2, 2, 1) has determinant 8
  // and cofactor (0, 0) of 4, so the inverse's entry is 0.5.
  if (determinant == 0.0f) return TMat4();
  TMat4 inverse = cofactors.Transposed();
  inverse /= determinant;
  return inverse;
}

TMat4 TMat4::Multiply(const TMat4& a, const TMat4& b) { return Product<4>(a, b); }

TVec4 TMat4::TransformVec4(const TVec4& v, const TMat4& m) {
  const TVec4* r = m.rows;
  // v times m is the sum of the rows, each weighted by one component of v.
  return r[0] * v.x + r[1] * v.y + r[2] * v.z + r[3] * v.w;
}

TVec3 TMat4::TransformPoint(const TVec3& p, const TMat4& m) {
  // The w of the result is dropped, not divided by.
  return TVec3(TransformVec4(TVec4(p, 1.0f), m));
}

TVec3 TMat4::TransformPoint3x4(const float* m, const TVec3& p) {
  // m is three rows of four, with the translation in m[3], m[7] and m[11], applied as m times the
  // column (x, y, z, 1).
  return TVec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
               m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
               m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

TMat4 TMat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  // x maps left to -1 and right to +1 (left 0, right 800: x = 400 gives 400 * 2/800 - 1 = 0). y
  // maps bottom to -1 and top to +1, and z maps nearZ to 0 and farZ to 1. Equal bounds on any axis
  // divide by zero.
  TMat4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  m.rows[0].x = 2.0f / (right - left);
  m.rows[1].y = 2.0f / (top - bottom);
  m.rows[2].z = 1.0f / (farZ - nearZ);
  m.rows[3] = TVec4((left + right) / (left - right), (top + bottom) / (bottom - top),
                    nearZ / (nearZ - farZ), 1.0f);
  return m;
}

// ---------------------------------------------------------------- quaternions

void QuatAdd(TVec4& q, const TVec4& r) { q += r; }

TVec4 QuatScale(float s, const TVec4& q) { return q * s; }

TMat4 QuatToMatrix(const TVec4& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  // For a unit q this is a pure rotation, and q = (0, 0, 0, 1) gives the identity; a non-unit q
  // also scales.
  return TMat4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,
               2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,
               2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0,
               0, 0, 0, 1);
}

TVec4 QuatFromMatrix(const TMat4& matrix) {
  TMat4 m = matrix;
  // Column 3 of the first three rows is cleared, so with row 3's w at 1 the determinant is that of
  // the 3x3 part.
  for (int i = 0; i < 3; ++i) m.rows[i].w = 0.0f;

  // A rotation that picked up scale or skew (accumulated float error, a
  // scaled node) is squared up first so the quaternion comes out unit.
  if (std::fabs(m.Determinant() - 1.0f) > 0.01f) {
    // Gram-Schmidt on rows 0 and 1: x keeps row 0's direction, z is perpendicular to x and row 1,
    // and y completes the frame; row 2 is rebuilt rather than read. A uniform scale of 2
    // (determinant 8) is squared up this way.
    TVec3 x(m.rows[0]);
    x.Normalize();
    TVec3 z = TVec3::Cross(x, TVec3(m.rows[1]));
    z.Normalize();
    const TVec3 y = TVec3::Cross(z, x);
    m.rows[0] = TVec4(x, 0.0f);
    m.rows[1] = TVec4(y, 0.0f);
    m.rows[2] = TVec4(z, 0.0f);
  }

  const float m00 = At(m, 0, 0), m01 = At(m, 0, 1), m02 = At(m, 0, 2);
  const float m10 = At(m, 1, 0), m11 = At(m, 1, 1), m12 = At(m, 1, 2);
  const float m20 = At(m, 2, 0), m21 = At(m, 2, 1), m22 = At(m, 2, 2);
  const float trace = m00 + m11 + m22;
  TVec4 q;
  // Divide by the largest of the four candidates to stay well conditioned.
  if (trace > 0.0f) {
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    // For a unit q, m12 - m21 is 4wx and s is 4w, so x comes back as x. The identity gives trace
    // 3, s = 4 and (0, 0, 0, 1).
    q = TVec4((m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, s / 4.0f);
  } else if (m00 > m11 && m00 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
    q = TVec4(s / 4.0f, (m10 + m01) / s, (m20 + m02) / s, (m12 - m21) / s);
  } else if (m11 > m22) {
    const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
    q = TVec4((m10 + m01) / s, s / 4.0f, (m21 + m12) / s, (m20 - m02) / s);
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    q = TVec4((m20 + m02) / s, (m21 + m12) / s, s / 4.0f, (m01 - m10) / s);
  }
  return q;
}

TVec4 QuatSlerp(const TVec4& q1, const TVec4& q2, float t) {
  // The clamp keeps acos in its domain when float error pushes the dot product just past 1.
  const float c = std::clamp(q1.Dot(q2), -1.0f, 1.0f);
  // q and -q are the same rotation; flipping q2 takes the shorter arc.
  const float sign = c < 0.0f ? -1.0f : 1.0f;
  const float absC = std::fabs(c);
  if (absC < 0.99f) {
    const float theta = std::acos(absC);
    const float sinTheta = std::sin(theta);
    // At t = 0 the weights are 1 and 0, giving q1; at t = 1 they give sign times q2.
    return q1 * (std::sin((1.0f - t) * theta) / sinTheta) + q2 * (sign * std::sin(t * theta) / sinTheta);
  }
  // Nearly parallel: sin(theta) is too small to divide by, interpolate linearly.
  TVec4 q = q1 * (1.0f - t) + q2 * (sign * t);
  // A straight-line mix of two unit quaternions is shorter than unit, hence the normalising.
  q.Normalize();
  return q;
}

// ---------------------------------------------------------------- TRect

TRect TRect::Union(const TRect& a, const TRect& b) {
  // Every rectangle counts, including an empty one, so a zero rectangle pulls the union out to the
  // origin.
  return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}

TRect TRect::Intersect(const TRect& a, const TRect& b) {
  return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
}

// ---------------------------------------------------------------- colours

namespace {

constexpr float kSixth = 1.0f / 6.0f;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

float HslChannel(float p, float q, float t) {
  // t is shifted by at most one whole turn, so inputs from -1 to 2 wrap into 0..1, which covers
  // hue ± 1/3 for a hue in 0..1.
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  // The channel rises from p to q over the first sixth, holds q until one half, falls back to p by
  // two thirds, and stays at p after that.
  if (t < kSixth) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < kTwoThirds) return p + (q - p) * (kTwoThirds - t) * 6.0f;
  return p;
}

// Saturates instead of letting an out-of-range component carry into the
// neighbouring byte; NaN counts as 0.
uint32_t ColorByte(float component) {
  const float scaled = component * 255.0f;
  // The negated test sends NaN to 0 as well.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  // Truncates, so 0.5 scales to 127.5 and becomes 127.
  return static_cast<uint32_t>(scaled);
}

}  // namespace

void TColor::Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  // Nothing is clamped: values above 255 give components above 1.
  r = static_cast<float>(red) / 255.0f;
  g = static_cast<float>(green) / 255.0f;
  b = static_cast<float>(blue) / 255.0f;
  a = static_cast<float>(alpha) / 255.0f;
}

void TColor::FromPacked(const TPackedColor& packed) {
  Set(packed.GetRed(), packed.GetGreen(), packed.GetBlue(), packed.GetAlpha());
}

void TColor::FromHsl(float hue, float saturation, float lightness, float alpha) {
  // For example, lightness 0.5 and saturation 1 give q = 1 and p = 0, so hue 0 yields red (1, 0,
  // 0). Saturation 0 makes p = q = lightness, which is a grey.
  const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                   : lightness + saturation - lightness * saturation;
  const float p = 2.0f * lightness - q;
  r = HslChannel(p, q, hue + kThird);
  g = HslChannel(p, q, hue);
  b = HslChannel(p, q, hue - kThird);
  a = alpha;
}

void TPackedColor::FromColor(const TColor& color) {
  Set(ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a));
}

void TPackedColor::Set(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  // Each argument is masked to its low byte, so 256 stores 0 and never disturbs the next channel.
  value = ((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}

}  // namespace RE50
