/*
 * Pins down the conventions of the engine's math types. Points are row vectors multiplied on the
 * left of a matrix whose last row holds the translation, Multiply(a, b) applies a first,
 * quaternions are (x, y, z, w) with w last, and TMat4() is the identity. Further tests fix the
 * rectangle edge rules, HSL conversion, the packed colour's byte layout and its saturating
 * conversion from floats.
 */
#include "core/base/math_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace RE50 {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEps = 1e-5f;

// Checks each component within a tolerance; an eps of 0 demands exact values and is used where the
// expected numbers are exactly representable.
void ExpectNear(const TVec2& expected, const TVec2& actual, float eps = kEps) {
  EXPECT_NEAR(expected.x, actual.x, eps);
  EXPECT_NEAR(expected.y, actual.y, eps);
}

void ExpectNear(const TVec3& expected, const TVec3& actual, float eps = kEps) {
  EXPECT_NEAR(expected.x, actual.x, eps);
  EXPECT_NEAR(expected.y, actual.y, eps);
  EXPECT_NEAR(expected.z, actual.z, eps);
}

void ExpectNear(const TVec4& expected, const TVec4& actual, float eps = kEps) {
  EXPECT_NEAR(expected.x, actual.x, eps);
  EXPECT_NEAR(expected.y, actual.y, eps);
  EXPECT_NEAR(expected.z, actual.z, eps);
  EXPECT_NEAR(expected.w, actual.w, eps);
}

// Compares a matrix row by row and tags each failure with its row index through SCOPED_TRACE.
void ExpectNear(const TMat4& expected, const TMat4& actual, float eps = kEps) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    ExpectNear(expected.Row(i), actual.Row(i), eps);
  }
}

// The arguments are row-major, so x, y and z land in row 3, and with row vectors on the left this
// adds (x, y, z) to a point.
TMat4 Translation(float x, float y, float z) {
  return TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

TMat4 Scaling(float x, float y, float z) {
  return TMat4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

// Unit quaternion for a rotation of angle radians about a unit axis.
TVec4 AxisAngle(const TVec3& axis, float angle) {
  // The vector part goes in xyz and the cosine in w, matching the identity (0, 0, 0, 1) used
  // below.
  return TVec4(axis * std::sin(angle / 2), std::cos(angle / 2));
}

// ---------------------------------------------------------------- vectors

TEST(VectorTest, NormalizeLeavesZeroAloneAndScalesOthersToUnitLength) {
  TVec3 zero;
  zero.Normalize();
  EXPECT_EQ(TVec3(0, 0, 0), zero);

  TVec3 v(3, 4, 0);
  v.Normalize();
  ExpectNear(TVec3(0.6f, 0.8f, 0), v);

  TVec4 zero4;
  zero4.Normalize();
  // A zero TVec4 must stay exactly zero after Normalize, with no NaN from its zero length.
  ExpectNear(TVec4(0, 0, 0, 0), zero4, 0);

  TVec4 v4(0, 0, 3, 4);
  v4.Normalize();
  ExpectNear(TVec4(0, 0, 0.6f, 0.8f), v4);
  EXPECT_FLOAT_EQ(5.0f, TVec4(0, 0, 3, 4).Length());
}

TEST(VectorTest, Vec3EqualityIsExact) {
  const float three = 3.0f;
  // nextafter gives the next float above 3, so equality allows no tolerance at all.
  const float justAbove = std::nextafter(three, 4.0f);
  EXPECT_TRUE(TVec3(1, 2, three) == TVec3(1, 2, three));
  EXPECT_FALSE(TVec3(1, 2, three) == TVec3(1, 2, justAbove));
  EXPECT_TRUE(TVec3(1, 2, three) != TVec3(1, 2, justAbove));
}

TEST(VectorTest, ArithmeticIsComponentWise) {
  TVec2 a(1, 2);
  a += TVec2(3, 4);
  a -= TVec2(1, 1);
  a *= 2;
  // (1,2)+(3,4) = (4,6), minus (1,1) gives (3,5), and doubling gives (6,10).
  ExpectNear(TVec2(6, 10), a, 0);
  ExpectNear(TVec2(-6, -10), -a, 0);
  ExpectNear(TVec2(5, 9), a - TVec2(1, 1), 0);
  EXPECT_FLOAT_EQ(11.0f, TVec2(1, 2).Dot(TVec2(3, 4)));
  EXPECT_FLOAT_EQ(25.0f, TVec2(3, 4).LengthSquared());

  TVec3 b(2, 4, 6);
  b /= 2;
  EXPECT_EQ(TVec3(1, 2, 3), b);
  EXPECT_EQ(TVec3(2, 4, 6), 2.0f * b);
  EXPECT_EQ(TVec3(3, 2, 3), b + TVec3(2, 0, 0));
  EXPECT_FLOAT_EQ(14.0f, b.LengthSquared());

  TVec4 c(1, 2, 3, 4);
  c += TVec4(1, 1, 1, 1);
  ExpectNear(TVec4(1, 1.5f, 2, 2.5f), c / 2, 0);
  ExpectNear(TVec4(4, 6, 8, 10), 2.0f * c, 0);
  EXPECT_FLOAT_EQ(2 + 6 + 12 + 20, TVec4(1, 2, 3, 4).Dot(TVec4(2, 3, 4, 5)));

  // Conversions between sizes keep the leading components.
  ExpectNear(TVec2(1, 2), TVec2(TVec3(1, 2, 3)), 0);
  EXPECT_EQ(TVec3(1, 2, 9), TVec3(TVec2(1, 2), 9));
  EXPECT_EQ(TVec3(1, 2, 3), TVec3(TVec4(1, 2, 3, 4)));
  ExpectNear(TVec4(1, 2, 3, 7), TVec4(TVec3(1, 2, 3), 7), 0);
}

TEST(VectorTest, CrossFollowsTheRightHandRule) {
  EXPECT_EQ(TVec3(0, 0, 1), TVec3::Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)));
  EXPECT_EQ(TVec3(0, 0, -1), TVec3::Cross(TVec3(0, 1, 0), TVec3(1, 0, 0)));
  // (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
  EXPECT_EQ(TVec3(-3, 6, -3), TVec3::Cross(TVec3(1, 2, 3), TVec3(4, 5, 6)));
}

TEST(VectorTest, Cross3DotGivesTheDeterminantWithThatRowFirst) {
  const TVec4 a(1, 2, 0, -1), b(0, 3, 1, 2), c(4, -1, 2, 0);
  // Cross3 combines three 4-vectors into one that the following checks show to be orthogonal to
  // all of them.
  const TVec4 n = TVec4::Cross3(a, b, c);
  // Orthogonal to each of its arguments.
  EXPECT_FLOAT_EQ(0.0f, a.Dot(n));
  EXPECT_FLOAT_EQ(0.0f, b.Dot(n));
  EXPECT_FLOAT_EQ(0.0f, c.Dot(n));
  // With the unit rows, d . n picks out d's first component.
  ExpectNear(TVec4(1, 0, 0, 0),
             TVec4::Cross3(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), 0);
  // det of rows (e0, a, b, c) by cofactor expansion along column 0 of the
  // remaining 3x3 of columns 1..3: det([[2,0,-1],[3,1,2],[-1,2,0]]) = -15.
  EXPECT_FLOAT_EQ(-15.0f, TVec4(1, 0, 0, 0).Dot(n));
}

// ---------------------------------------------------------------- TMat3

TEST(Mat3Test, RotationQuarterTurnMapsXToY) {
  // A quarter turn sends (1,0) to (0,1) and (0,1) to (-1,0), so positive angles turn from x toward
  // y.
  ExpectNear(TVec2(0, 1), TMat3::TransformPoint(TVec2(1, 0), TMat3::Rotation(kPi / 2)));
  ExpectNear(TVec2(-1, 0), TMat3::TransformPoint(TVec2(0, 1), TMat3::Rotation(kPi / 2)));
}

TEST(Mat3Test, TransformPointUsesRowTwoAsTranslationAndIgnoresColumnTwo) {
  // The rows are (2,0,99), (0,3,99) and (10,20,99): (1,1) scales to (2,3), then row 2 adds (10,20)
  // to give (12,23), and the 99s never matter.
  const TMat3 m(2, 0, 99, 0, 3, 99, 10, 20, 99);
  ExpectNear(TVec2(12, 23), TMat3::TransformPoint(TVec2(1, 1), m), 0);
}

TEST(Mat3Test, MultiplyAppliesTheLeftMatrixFirst) {
  const TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  const TMat3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
  const TMat3 ab = TMat3::Multiply(a, b);
  // Row 0 is (1,2,3) dotted with b's columns (9,6,3), (8,5,2) and (7,4,1), which gives 30, 24 and
  // 18.
  const TMat3 expected(30, 24, 18, 84, 69, 54, 138, 114, 90);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(expected.Row(i), ab.Row(i)) << "row " << i;

  const TMat3 scaleThenMove(2, 0, 0, 0, 2, 0, 0, 0, 1);
  // A default TMat3 is the identity, so only the translation row of move needs setting.
  TMat3 move;
  move.Row(2) = TVec3(5, 0, 1);
  // (1,1) is doubled to (2,2), then moved 5 in x to (7,2); in the other order, (6,1) is doubled to
  // (12,2).
  ExpectNear(TVec2(7, 2), TMat3::TransformPoint(TVec2(1, 1), TMat3::Multiply(scaleThenMove, move)), 0);
  ExpectNear(TVec2(12, 2), TMat3::TransformPoint(TVec2(1, 1), TMat3::Multiply(move, scaleThenMove)), 0);
}

TEST(Mat3Test, RotateAndScaleActBetweenTheLinearPartAndTheTranslation) {
  TMat3 m(2, 0, 7, 0, 3, 7, 5, 6, 1);
  m.Rotate(kPi / 2);
  // (1, 0) -> old linear part (2, 0) -> rotated (0, 2) -> translated (5, 8).
  ExpectNear(TVec2(5, 8), TMat3::TransformPoint(TVec2(1, 0), m));
  // Rotate also zeroes the third column of the first two rows, which held 7s.
  EXPECT_EQ(0.0f, m.Row(0).z);
  EXPECT_EQ(0.0f, m.Row(1).z);
  EXPECT_EQ(TVec3(5, 6, 1), m.Row(2));

  // Scale(2) doubles only the rotated linear part: (1,0) goes to (0,4), then to (5,10), and row 2
  // still holds the translation.
  m.Scale(2);
  ExpectNear(TVec2(5, 10), TMat3::TransformPoint(TVec2(1, 0), m));
  EXPECT_EQ(TVec3(5, 6, 1), m.Row(2));
}

// ---------------------------------------------------------------- TMat4

TEST(Mat4Test, InverseCases) {
  const TMat4 zeroRow(1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3);
  // A zero row makes the determinant zero, and Inverse then returns the identity; two equal rows
  // on the next lines behave the same way.
  ExpectNear(TMat4(), zeroRow.Inverse(), 0);

  const TMat4 twoEqualRows(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1);
  ExpectNear(TMat4(), twoEqualRows.Inverse(), 0);

  ExpectNear(Translation(-5, -6, -7), Translation(5, 6, 7).Inverse());
  ExpectNear(Scaling(0.5f, 0.25f, 2), Scaling(2, 4, 0.5f).Inverse());

  const TMat4 general(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 2, 0, 3, 1, 1, 2);
  ASSERT_NE(0.0f, general.Determinant());
  // Both products get a tolerance of 1e-4 because the inverse of this matrix carries rounding
  // error.
  ExpectNear(TMat4(), TMat4::Multiply(general, general.Inverse()), 1e-4f);
  ExpectNear(TMat4(), TMat4::Multiply(general.Inverse(), general), 1e-4f);
}

TEST(Mat4Test, DeterminantAndAdjoint) {
  EXPECT_FLOAT_EQ(1.0f, TMat4().Determinant());
  // A diagonal matrix's determinant is the product 2*3*4*5 = 120, and swapping two axes flips the
  // sign to -1.
  EXPECT_FLOAT_EQ(120.0f, TMat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).Determinant());
  const TMat4 swapXY(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  EXPECT_FLOAT_EQ(-1.0f, swapXY.Determinant());

  // Cofactors of a diagonal matrix: each entry the product of the others.
  const TMat4 diag(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
  // 3*4*5 = 60, 2*4*5 = 40, 2*3*5 = 30 and 2*3*4 = 24.
  ExpectNear(TMat4(60, 0, 0, 0, 0, 40, 0, 0, 0, 0, 30, 0, 0, 0, 0, 24), diag.Adjoint(), 0);
  // Row i of the adjoint holds the cofactors of row i, so row 0 . row 0 is det.
  const TMat4 general(2, 1, 0, 3, 0, 1, 4, 1, 1, 0, 2, 0, 3, 1, 1, 2);
  EXPECT_FLOAT_EQ(general.Determinant(), general.Adjoint().Row(0).Dot(general.Row(0)));
  // The expansion works along any row, as row 2 confirms.
  EXPECT_FLOAT_EQ(general.Determinant(), general.Adjoint().Row(2).Dot(general.Row(2)));
}

TEST(Mat4Test, MultiplyTransformsByTheLeftMatrixFirst) {
  const TMat4 scaleThenMove = TMat4::Multiply(Scaling(2, 2, 2), Translation(1, 2, 3));
  // (1,1,1) is doubled to (2,2,2), then moved to (3,4,5); in the other order, (2,3,4) is doubled
  // to (4,6,8).
  ExpectNear(TVec3(3, 4, 5), TMat4::TransformPoint(TVec3(1, 1, 1), scaleThenMove), 0);
  const TMat4 moveThenScale = TMat4::Multiply(Translation(1, 2, 3), Scaling(2, 2, 2));
  ExpectNear(TVec3(4, 6, 8), TMat4::TransformPoint(TVec3(1, 1, 1), moveThenScale), 0);
}

TEST(Mat4Test, TransformsAndTranspose) {
  const TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // The row vector (1,2,3,4) times m gives 1+10+27+52 = 90 for column 0, and the other columns
  // follow in steps of 10.
  ExpectNear(TVec4(90, 100, 110, 120), TMat4::TransformVec4(TVec4(1, 2, 3, 4), m), 0);
  // No division by w (which is 40 here).
  ExpectNear(TVec3(28, 32, 36), TMat4::TransformPoint(TVec3(1, 1, 1), m), 0);
  const TMat4 t = m.Transposed();
  // Transposing moves the 5 at row 1, column 0 to row 0, column 1, and the 4 at row 0, column 3 to
  // row 3, column 0.
  EXPECT_EQ(5.0f, t.Row(0).y);
  EXPECT_EQ(4.0f, t.Row(3).x);
  ExpectNear(m, t.Transposed(), 0);

  TMat4 halved = m;
  halved /= 2;
  ExpectNear(TVec4(6.5f, 7, 7.5f, 8), halved.Row(3), 0);

  const TMat4 rows(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16));
  // The four-row constructor lays out the same numbers as the sixteen-float one.
  ExpectNear(m, rows, 0);

  // Column-vector 3x4 layout: each output is a row of m dotted with (p, 1).
  const float m34[12] = {1, 0, 0, 10, 0, 2, 0, 20, 0, 0, 3, 30};
  // The rows give 1+10 = 11, 2*2+20 = 24 and 3*3+30 = 39.
  ExpectNear(TVec3(11, 24, 39), TMat4::TransformPoint3x4(m34, TVec3(1, 2, 3)), 0);
}

TEST(Mat4Test, OrthoMapsTheScreenToClipSpace) {
  const TMat4 ortho = TMat4::Ortho(0, 800, 600, 0, 0, 1);
  // With these arguments, the top-left of an 800x600 screen maps to (-1,1), the bottom-right to
  // (1,-1) and the centre to (0,0), so y is flipped, while z from 0 to 1 stays 0 to 1.
  ExpectNear(TVec3(-1, 1, 0), TMat4::TransformPoint(TVec3(0, 0, 0), ortho));
  ExpectNear(TVec3(1, -1, 0), TMat4::TransformPoint(TVec3(800, 600, 0), ortho));
  ExpectNear(TVec3(0, 0, 1), TMat4::TransformPoint(TVec3(400, 300, 1), ortho));

  // Depth 10 must map to z 0 and depth 20 to z 1; row 3 ends in 1 and row 0 in 0, as an affine map
  // needs.
  const TMat4 depth = TMat4::Ortho(-1, 1, -1, 1, 10, 20);
  EXPECT_NEAR(0.0f, TMat4::TransformPoint(TVec3(0, 0, 10), depth).z, kEps);
  EXPECT_NEAR(1.0f, TMat4::TransformPoint(TVec3(0, 0, 20), depth).z, kEps);
  EXPECT_EQ(1.0f, depth.Row(3).w);
  EXPECT_EQ(0.0f, depth.Row(0).w);
}

// ---------------------------------------------------------------- quaternions

TEST(QuaternionTest, IdentityBothWays) {
  // (0,0,0,1) is the identity rotation, and the identity matrix turns back into it.
  ExpectNear(TMat4(), QuatToMatrix(TVec4(0, 0, 0, 1)), 0);
  ExpectNear(TVec4(0, 0, 0, 1), QuatFromMatrix(TMat4()), 0);
}

TEST(QuaternionTest, ToMatrixRotatesLikeTheTwoDimensionalRotation) {
  const TMat4 m = QuatToMatrix(AxisAngle(TVec3(0, 0, 1), kPi / 2));
  // A quarter turn about z sends x to y, the same sense as TMat3::Rotation above.
  ExpectNear(TVec3(0, 1, 0), TMat4::TransformPoint(TVec3(1, 0, 0), m));
}

TEST(QuaternionTest, ToMatrixDoesNotNormalise) {
  // A non-unit q gives a non-rotation: each quadratic term counts as it is.
  ExpectNear(TMat4(), QuatToMatrix(TVec4(0, 0, 0, 2)), 0);
  // This diagonal entry is 1 - 2(x² + z²): x = 1 gives -1 and x = 2 gives 1 - 8 = -7. For
  // (0,0,0,2), every term holding x, y or z vanishes, so the identity comes out.
  EXPECT_EQ(-1.0f, QuatToMatrix(TVec4(1, 0, 0, 0)).Row(1).y);
  EXPECT_EQ(-7.0f, QuatToMatrix(TVec4(2, 0, 0, 0)).Row(1).y);
}

TEST(QuaternionTest, FromMatrixRoundTripsThroughEveryBranch) {
  struct Case {
    const char* name;
    TVec3 axis;
    float angle;
  };
  // A small turn keeps the trace positive. Each half turn has trace -1 and makes a different
  // diagonal entry the largest. The tilted axis (0.48² + 0.6² + 0.64² = 1) with a near half turn
  // mixes all three.
  const Case cases[] = {
      {"positive trace", TVec3(0, 0, 1), 0.7f},
      {"half turn about x", TVec3(1, 0, 0), kPi},
      {"half turn about y", TVec3(0, 1, 0), kPi},
      {"half turn about z", TVec3(0, 0, 1), kPi},
      {"large turn, tilted axis", TVec3(0.48f, 0.6f, 0.64f), 2.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TVec4 q = AxisAngle(c.axis, c.angle);
    TVec4 back = QuatFromMatrix(QuatToMatrix(q));
    if (back.Dot(q) < 0) back = -back;  // q and -q are the same rotation
    ExpectNear(q, back, 1e-4f);
  }
}

TEST(QuaternionTest, FromMatrixIgnoresTranslationAndSquaresUpScale) {
  const TVec4 q = AxisAngle(TVec3(0, 1, 0), 0.5f);
  const TMat4 scaledAndMoved =
      TMat4::Multiply(TMat4::Multiply(Scaling(2, 2, 2), QuatToMatrix(q)), Translation(4, 5, 6));
  // A uniform scale of 2 and a translation are applied around the rotation, and q still comes
  // back.
  ExpectNear(q, QuatFromMatrix(scaledAndMoved), 1e-4f);
}

TEST(QuaternionTest, SlerpCases) {
  const TVec4 q = AxisAngle(TVec3(0.6f, 0, 0.8f), 1.2f);
  // The sign flip: halfway between q and -q is q, not zero.
  ExpectNear(q, QuatSlerp(q, -q, 0.5f));
  // Slerp between a quaternion and itself returns it for any t.
  ExpectNear(q, QuatSlerp(q, q, 0.3f));

  const TVec4 identity(0, 0, 0, 1);
  const TVec4 quarter = AxisAngle(TVec3(0, 0, 1), kPi / 2);
  ExpectNear(identity, QuatSlerp(identity, quarter, 0));
  ExpectNear(quarter, QuatSlerp(identity, quarter, 1));
  // Halfway through a quarter turn about z is an eighth turn.
  ExpectNear(AxisAngle(TVec3(0, 0, 1), kPi / 4), QuatSlerp(identity, quarter, 0.5f));
  // -quarter is the same rotation: the same short way, ending at quarter.
  ExpectNear(AxisAngle(TVec3(0, 0, 1), kPi / 4), QuatSlerp(identity, -quarter, 0.5f));
  ExpectNear(quarter, QuatSlerp(identity, -quarter, 1));

  // Nearly parallel: linear blend, normalised.
  const TVec4 near = AxisAngle(TVec3(0, 0, 1), 0.01f);
  // With only 0.01 radians between the ends, the midpoint must still have unit length and stand
  // for half the angle, 0.005.
  const TVec4 mid = QuatSlerp(identity, near, 0.5f);
  EXPECT_NEAR(1.0f, mid.Length(), kEps);
  ExpectNear(AxisAngle(TVec3(0, 0, 1), 0.005f), mid);
}

TEST(QuaternionTest, AddAndScale) {
  TVec4 q(1, 2, 3, 4);
  QuatAdd(q, TVec4(1, 1, 1, 1));
  ExpectNear(TVec4(2, 3, 4, 5), q, 0);
  // QuatAdd changes its first argument, while QuatScale's result is read from its return value.
  ExpectNear(TVec4(1, 1.5f, 2, 2.5f), QuatScale(0.5f, q), 0);
}

// ---------------------------------------------------------------- TRect, TPoint

TEST(RectTest, SizesAndEquality) {
  // The arguments are left, top, right and bottom, so the width is 110 - 10 and the height 70 -
  // 20.
  const TRect r(10, 20, 110, 70);
  EXPECT_EQ(100, r.Width());
  EXPECT_EQ(50, r.Height());
  EXPECT_TRUE(r == TRect(10, 20, 110, 70));
  EXPECT_TRUE(r != TRect(10, 20, 110, 71));
  TRect s;
  // A default TRect is all zeros, and a default TPoint is (0, 0).
  EXPECT_EQ(TRect(0, 0, 0, 0), s);
  s.Set(1, 2, 3, 4);
  EXPECT_EQ(TRect(1, 2, 3, 4), s);

  const TPoint zero;
  EXPECT_EQ(0, zero.x);
  EXPECT_EQ(0, zero.y);
  const TPoint p(-3, 7);
  EXPECT_EQ(-3, p.x);
  EXPECT_EQ(7, p.y);
}

TEST(RectTest, ContainsRect) {
  const TRect outer(0, 0, 100, 100);
  struct Case {
    TRect inner;
    bool contained;
  };
  const Case cases[] = {
      {TRect(0, 0, 100, 100), true},  // edges count as inside
      {TRect(10, 10, 20, 20), true},
      {TRect(-1, 10, 20, 20), false},
      {TRect(10, -1, 20, 20), false},
      {TRect(10, 10, 101, 20), false},
      {TRect(10, 10, 20, 101), false},
      {TRect(50, 50, 50, 50), true},  // empty but within
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.contained, outer.ContainsRect(c.inner))
        << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom;
  }
}

TEST(RectTest, UnionAndIntersect) {
  const TRect a(0, 0, 10, 10);
  const TRect b(5, -5, 20, 8);
  // Union takes the smaller left and top and the larger right and bottom; Intersect does the
  // opposite, giving (5, 0, 10, 8).
  EXPECT_EQ(TRect(0, -5, 20, 10), TRect::Union(a, b));
  EXPECT_EQ(TRect(5, 0, 10, 8), TRect::Intersect(a, b));

  const TRect disjoint = TRect::Intersect(TRect(0, 0, 10, 10), TRect(20, 0, 30, 10));
  // An intersection of disjoint rects is not clamped, so it shows as empty only through a width of
  // at most zero; rects that share an edge meet with zero height.
  EXPECT_LE(disjoint.Width(), 0);
  const TRect touching = TRect::Intersect(TRect(0, 0, 10, 10), TRect(0, 10, 10, 20));
  EXPECT_EQ(0, touching.Height());
}

// ---------------------------------------------------------------- colours

TEST(ColorTest, SetFromBytesAndPacked) {
  TColor c;
  // Set takes bytes in r, g, b, a order and divides by 255: 51 gives 0.2 and 102 gives 0.4.
  c.Set(255, 51, 0, 102);
  EXPECT_TRUE(c.Equals(TColor(1.0f, 0.2f, 0.0f, 0.4f)));

  TPackedColor packed;
  packed.Set(255, 51, 0, 102);
  // The 9s show that FromPacked overwrites all four components.
  TColor fromPacked(9, 9, 9, 9);
  fromPacked.FromPacked(packed);
  EXPECT_TRUE(fromPacked.Equals(c));
  EXPECT_FALSE(fromPacked.Differs(c));
  EXPECT_TRUE(fromPacked.Differs(TColor(1.0f, 0.2f, 0.0f, 0.5f)));
}

TEST(ColorTest, FromHsl) {
  struct Case {
    float h, s, l;
    TColor expected;
  };
  // The expected values follow the usual HSL formulas; in the light branch l = 0.75 and s = 0.5
  // give an upper value of l + s - l*s = 0.875 and a lower one of 2l - 0.875 = 0.625, so red takes
  // the upper and green and blue the lower.
  const Case cases[] = {
      {0.3f, 0.0f, 0.25f, TColor(0.25f, 0.25f, 0.25f, 0.5f)},  // grey
      {0.0f, 1.0f, 0.5f, TColor(1, 0, 0, 0.5f)},
      {1.0f / 3.0f, 1.0f, 0.5f, TColor(0, 1, 0, 0.5f)},
      {2.0f / 3.0f, 1.0f, 0.5f, TColor(0, 0, 1, 0.5f)},
      {0.5f, 1.0f, 0.25f, TColor(0, 0.5f, 0.5f, 0.5f)},  // dark cyan
      {1.0f / 12.0f, 1.0f, 0.5f, TColor(1, 0.5f, 0, 0.5f)},  // orange
      {0.0f, 0.5f, 0.75f, TColor(0.875f, 0.625f, 0.625f, 0.5f)},  // light branch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hsl " << c.h << " " << c.s << " " << c.l);
    TColor color;
    color.FromHsl(c.h, c.s, c.l, 0.5f);
    EXPECT_NEAR(c.expected.r, color.r, kEps);
    EXPECT_NEAR(c.expected.g, color.g, kEps);
    EXPECT_NEAR(c.expected.b, color.b, kEps);
    EXPECT_EQ(0.5f, color.a);
  }
}

TEST(PackedColorTest, ByteLayoutIsAlphaRedGreenBlue) {
  EXPECT_EQ(0u, TPackedColor().value);
  TPackedColor p;
  p.Set(0x1FF, 0x100, 0x12, 0xAB);  // only the low byte of each counts
  // Alpha sits in the top byte, then red, green and blue; 0x1FF keeps 0xFF for red and 0x100
  // leaves 0 for green.
  EXPECT_EQ(0xABFF0012u, p.value);
  EXPECT_EQ(0xAB, p.GetAlpha());
  EXPECT_EQ(0xFF, p.GetRed());
  EXPECT_EQ(0x00, p.GetGreen());
  EXPECT_EQ(0x12, p.GetBlue());
  p.SetAlpha(0x301);
  // SetAlpha keeps only the 0x01 of 0x301 and leaves red, green and blue as they were.
  EXPECT_EQ(0x01FF0012u, p.value);
  p.FromRaw(0x80402010u);
  EXPECT_EQ(0x80402010u, p.value);
}

TEST(PackedColorTest, FromColorTruncatesAndSaturates) {
  struct Case {
    TColor color;
    uint32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each component is multiplied by 255 and truncated: 0.5 gives 127.5, so 0x7F; 0.999 gives
  // 254.7, so 0xFE; and 0.004 gives 1.02, so 0x01. NaN becomes 0, and values past either end stop
  // at 0x00 or 0xFF.
  const Case cases[] = {
      {TColor(1, 0.5f, 0, 1), 0xFFFF7F00u},
      {TColor(0, 0, 0, 0), 0x00000000u},
      {TColor(0.999f, 0.004f, 0.003f, 0.5f), 0x7FFE0100u},
      // Out of range components stop at the byte's limits instead of
      // carrying into the next byte or wrapping.
      {TColor(1.5f, -0.2f, 2.0f, 1.01f), 0xFFFF00FFu},
      {TColor(-1.0f, 1e9f, nan, -1e9f), 0x0000FF00u},
  };
  for (const Case& c : cases) {
    TPackedColor p;
    p.FromColor(c.color);
    EXPECT_EQ(c.expected, p.value) << std::hex << c.expected;
  }
}

}  // namespace
}  // namespace RE50
