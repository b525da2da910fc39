/*
 * Checks the field of a single hoop, of a solenoid made of hoops and of item lists, mostly against
 * closed forms and partly against each other. HOOPB and SOLENB take metres, while BFIELD takes its
 * point and its items in millimetres, so lengths differ by a factor of 1000 between the tests.
 * Points and fields are both pairs in the order r, z.
 */
#include "fields2d/magnetic_field_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tyx::fields2d {
namespace {

constexpr double mu0 = 4e-7 * std::numbers::pi;

// The exact loop field from the standard library's elliptic integrals: an
// independent form of the same closed-form field (radius a, at z = 0).
FieldPair loop_field_reference(double I, double a, double r, double z) {
  const double S = (a + r) * (a + r) + z * z;
  const double m = 4.0 * a * r / S;
  const double k = std::sqrt(m);
  // The library functions take the modulus k, not the parameter m. r must not be 0, since Br
  // divides by it, and the point must not lie on the wire, where D is 0 and m is 1.
  const double K = std::comp_ellint_1(k), E = std::comp_ellint_2(k);
  const double D = (a - r) * (a - r) + z * z;
  const double c = mu0 * I / (2.0 * std::numbers::pi * std::sqrt(S));
  return {c * (z / r) * (-K + (a * a + r * r + z * z) * E / D), c * (K + (a * a - r * r - z * z) * E / D)};
}

// For a hoop (kind 3) P1 is the current, P2 the radius and P7 the position. A solenoid (kind 4)
// runs from radius P2 at P7 to radius P3 at P8 in the given number of turns. A uniform field (kind
// 2) uses P1 as Bz.
MagneticItems one_item(int kind, double P1, double P2, double P3, double P7, double P8, int turns = 0) {
  MagneticItems items;
  items.item_count = 1;
  items.item_kind(1) = kind;
  items.item_turns(1) = turns;
  items.item_values(1, 1) = P1;
  items.item_values(2, 1) = P2;
  items.item_values(3, 1) = P3;
  items.item_coords(1, 1) = P7;
  items.item_coords(2, 1) = P8;
  return items;
}

TEST(HoopField, OnItsAxisMatchesTheClosedForm) {
  const double I = 3.0, a = 0.02;
  for (double h : {0.0, 0.001, -0.013, 0.05, 0.4}) {
    FieldPair B;
    HOOPB({0.0, 0.1 + h}, B, I, a, 0.1);
    const double expected = mu0 * I * a * a / (2.0 * std::pow(a * a + h * h, 1.5));
    EXPECT_NEAR(B[1], expected, 1e-6 * expected) << h;
    EXPECT_EQ(B[0], 0.0) << h;
  }
}

TEST(HoopField, OffItsAxisMatchesTheEllipticForm) {
  const double I = 2.0, a = 0.01;
  const double points[][2] = {{0.002, 0.003}, {0.009, -0.001}, {0.015, 0.004}, {0.03, -0.02}, {0.0101, 0.0}};
  for (const auto& p : points) {
    FieldPair B;
    HOOPB({p[0], p[1]}, B, I, a, 0.0);
    const FieldPair ref = loop_field_reference(I, a, p[0], p[1]);
    // The error is measured against the whole field, because Br is 0 in the plane of the hoop (the
    // last point) and could not carry a relative tolerance.
    const double scale = std::hypot(ref[0], ref[1]);
    EXPECT_NEAR(B[0], ref[0], 1e-6 * scale) << p[0] << " " << p[1];
    EXPECT_NEAR(B[1], ref[1], 1e-6 * scale) << p[0] << " " << p[1];
    // The mirror point at -r: Br reversed, Bz the same.
    FieldPair Bm;
    HOOPB({-p[0], p[1]}, Bm, I, a, 0.0);
    EXPECT_EQ(Bm[0], -B[0]);
    EXPECT_EQ(Bm[1], B[1]);
  }
}

TEST(HoopField, PointOnTheWireGetsNothing) {
  // Starts from 7 so that a call which left B alone would fail the test.
  FieldPair B{7.0, 7.0};
  HOOPB({0.01, 0.02}, B, 1.0, 0.01, 0.02);
  EXPECT_EQ(B[0], 0.0);
  EXPECT_EQ(B[1], 0.0);
}

TEST(HoopField, IsDivergenceFreeOffTheAxis) {
  // (1/r) d(r Br)/dr + dBz/dz = 0, by central differences.
  const double I = 1.0, a = 0.01, h = 1e-6;
  for (const auto& p : {FieldPair{0.004, 0.002}, FieldPair{0.013, -0.006}, FieldPair{0.02, 0.01}}) {
    FieldPair Bp, Bm, Bu, Bd;
    HOOPB({p[0] + h, p[1]}, Bp, I, a, 0.0);
    HOOPB({p[0] - h, p[1]}, Bm, I, a, 0.0);
    HOOPB({p[0], p[1] + h}, Bu, I, a, 0.0);
    HOOPB({p[0], p[1] - h}, Bd, I, a, 0.0);
    // It is r Br that is differenced, and the result is then divided by r, so the weights belong
    // inside the difference. The two terms must cancel to 1e-4 of the size of the separate
    // gradients.
    const double div = ((p[0] + h) * Bp[0] - (p[0] - h) * Bm[0]) / (2.0 * h * p[0]) + (Bu[1] - Bd[1]) / (2.0 * h);
    const double scale = std::fabs(Bu[1] - Bd[1]) / (2.0 * h) + std::fabs(Bp[0] - Bm[0]) / (2.0 * h);
    EXPECT_LT(std::fabs(div), 1e-4 * scale) << p[0] << " " << p[1];
  }
}

TEST(SolenoidField, LongSolenoidGivesMu0NIAtItsCentre) {
  // 2001 hoops over 1 m (n = 2000 per m) of radius 5 mm; the finite-length
  // correction cos(theta) = L / sqrt(L^2 + 4 a^2) is below 1e-4.
  const double I = 0.5, a = 0.005, L = 1.0;
  const int N = 2001;
  FieldPair B;
  SOLENB({0.0, 0.0}, B, I, a, a, {-0.5 * L, 0.5 * L}, N);
  // N hoops that include both ends leave N - 1 = 2000 gaps of 0.5 mm, which is the turn density in
  // the formula.
  const double expected = mu0 * (N - 1) / L * I * L / std::sqrt(L * L + 4.0 * a * a);
  EXPECT_NEAR(B[1], expected, 1e-3 * expected);
  EXPECT_EQ(B[0], 0.0);
}

TEST(SolenoidField, EqualsTheSumOfItsHoopsThroughBfield) {
  // A tapered solenoid item against one hoop item per hoop, in mm.
  Session session;
  const MagneticScale scale;
  const int N = 7;
  MagneticItems sol = one_item(4, 2.5, 10.0, 4.0, -20.0, 15.0, N);
  MagneticItems hoops;
  hoops.item_count = N;
  for (int n = 1; n <= N; ++n) {
    // The first and last hoops sit on the ends of the solenoid; hoop 4 of 7 has f = 0.5, radius 7
    // and z = -2.5.
    const double f = (n - 1) / double(N - 1);
    hoops.item_kind(n) = 3;
    hoops.item_values(1, n) = 2.5;
    hoops.item_values(2, n) = 10.0 + (4.0 - 10.0) * f;
    hoops.item_coords(1, n) = -20.0 + 35.0 * f;
  }
  for (const auto& p : {FieldPair{0.0, 0.0}, FieldPair{3.0, -7.0}, FieldPair{-12.0, 30.0}}) {
    FieldPair Bs, Bh;
    BFIELD(session, sol, scale, p, Bs);
    BFIELD(session, hoops, scale, p, Bh);
    EXPECT_NEAR(Bs[0], Bh[0], 1e-12 * std::fabs(Bh[1]) + 1e-18);
    EXPECT_NEAR(Bs[1], Bh[1], 1e-12 * std::fabs(Bh[1]));
    EXPECT_GT(std::fabs(Bs[1]), 0.0);
  }
}

TEST(MagneticBfield, HoopItemIsInMillimetres) {
  Session session;
  MagneticItems items = one_item(3, 4.0, 20.0, 0.0, 5.0, 0.0);
  FieldPair B;
  BFIELD(session, items, MagneticScale{}, {0.0, 35.0}, B);
  // The hoop stands at 5 mm and the point at 35 mm, hence h = 0.03 m.
  const double a = 0.02, h = 0.03;
  const double expected = mu0 * 4.0 * a * a / (2.0 * std::pow(a * a + h * h, 1.5));
  EXPECT_NEAR(B[1], expected, 1e-6 * expected);
  EXPECT_EQ(B[0], 0.0);
}

TEST(MagneticBfield, ScaleFactors) {
  Session session;
  MagneticItems items = one_item(2, 0.1, 0.0, 0.0, 0.0, 0.0);
  MagneticScale scale;
  FieldPair B;
  BFIELD(session, items, scale, {1.0, 2.0}, B);
  EXPECT_DOUBLE_EQ(B[1], 0.1);
  scale.total_scaling = 1;
  scale.scale_factor[4] = 2.0;
  BFIELD(session, items, scale, {1.0, 2.0}, B);
  EXPECT_DOUBLE_EQ(B[1], 0.2);
  EXPECT_EQ(B[0], 0.0);
  scale.total_scaling = 0;
  scale.quarter_scaling = 1;
  // Quarter numbers count from 1 and the factors from 0, so quarter 3 uses scale_factor[2]: 0.1 *
  // -0.5 = -0.05. The total factor of 2 is still stored but no longer applied.
  scale.item_quarter(1) = 3;
  scale.scale_factor[2] = -0.5;
  BFIELD(session, items, scale, {1.0, 2.0}, B);
  EXPECT_DOUBLE_EQ(B[1], -0.05);
}

TEST(MagneticBfield, TinyComponentIsZeroAndTinySizesAreFloored) {
  Session session;
  // A strong uniform field beside a weak hoop far away: the hoop's Br is
  // below 1e-10 of Bz and is dropped.
  MagneticItems items;
  items.item_count = 2;
  items.item_kind(1) = 2;
  items.item_values(1, 1) = 10.0;
  items.item_kind(2) = 3;
  items.item_values(1, 2) = 1e-3;
  items.item_values(2, 2) = 1.0;
  items.item_coords(1, 2) = 0.0;
  FieldPair B;
  BFIELD(session, items, MagneticScale{}, {0.5, 300.0}, B);
  EXPECT_EQ(B[0], 0.0);
  // The hoop adds about 2.3e-14, roughly 13 steps of a double near 10, so the sum can still be
  // told from 10.
  EXPECT_GT(B[1], 10.0);
  // BFIELD writes the floor into the caller's items, so evaluating a list can change it.
  EXPECT_EQ(items.item_coords(1, 2), 1e-15);
  EXPECT_EQ(items.item_values(3, 2), 1e-15);
}

TEST(MagneticBfield, ItemsItCannotEvaluateStopTheRun) {
  struct Case {
    int kind;
    int turns;
  };
  // This call passes no grid, which kinds 10, 11 and 1 need, and a single turn leaves a solenoid N
  // - 1 = 0 gaps to space its hoops over.
  for (const Case c : {Case{10, 0}, Case{11, 0}, Case{1, 0}, Case{6, 0}, Case{4, 1}}) {
    Session session;
    session.flags.batch_mode = 1;
    MagneticItems items = one_item(c.kind, 1.0, 10.0, 10.0, 0.0, 10.0, c.turns);
    FieldPair B;
    EXPECT_THROW(BFIELD(session, items, MagneticScale{}, {1.0, 2.0}, B), RunAborted) << c.kind;
  }
}

}  // namespace
}  // namespace tyx::fields2d
