// The magnetic elements against the closed forms of magnetostatics: the
// loop on and off its axis, polygons of straight pieces, solenoids of hoops,
// a toroid of coiled solenoids, a long helix and the dipole far field; div
// and curl by central differences near closed circuits, and the curl of the
// vector potential.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "magnetic_test_support.hpp"

namespace tyx::magnetic_testing {
namespace {

// Two unit vectors perpendicular to u and to each other.
std::pair<Vec3, Vec3> perpendiculars(const Vec3& u) {
  const Vec3 t = std::fabs(u.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  const Vec3 p = unit(cross(u, t));
  return {p, cross(u, p)};
}

TEST(MagneticElements, EllipticIntegralsAgreeWithTheStandardLibrary) {
  for (double m1 = 1e-7; m1 <= 1.0; m1 *= 1.05) {
    const double k = std::sqrt(1.0 - m1);
    EXPECT_NEAR(ELLIP1(m1), std::comp_ellint_1(k), 2e-8) << m1;
    EXPECT_NEAR(ELLIP2(m1), std::comp_ellint_2(k), 2e-8) << m1;
  }
}

// On the axis of a loop B = mu0 I a^2 / (2 (a^2 + z^2)^1.5) along the axis
// (right-hand corkscrew of the current), at the centre 4e-7 I 0.785398 2/a.
TEST(MagneticElements, HoopOnItsAxisGivesTheLoopFormulaAlongTheAxis) {
  MagneticRig rig;
  const Vec3 C{10, -20, 5};
  const Vec3 u = unit(Vec3{1, 2, 3});
  const double a = 40.0;  // mm
  const double I = 250.0;
  rig.add_hoop(I, a, C, C + u * 30.0);
  for (double z : {-200.0, -35.0, -1.0, 0.0, 0.5, 20.0, 120.0, 3000.0}) {
    const Vec3 B = rig.B(C + u * z);
    const double am = a * 1e-3, zm = z * 1e-3;
    const double expected = mu0 * I * am * am / (2.0 * std::pow(am * am + zm * zm, 1.5));
    EXPECT_NEAR(dot(B, u), expected, 1e-6 * expected) << z;
    EXPECT_LT(norm(B - u * dot(B, u)), 1e-6 * expected) << z;
  }
  EXPECT_DOUBLE_EQ(dot(rig.B(C), u), 4e-07 * I * 0.785398 * 2.0 / (a * 1e-3));
}

// Off the axis against the full-precision elliptic form, wherever the
// parameter m = 4 a rho / ((a + rho)^2 + z^2) is at least 1e-4 (below it
// the polynomial integrals lose digits to cancellation).
TEST(MagneticElements, HoopOffItsAxisAgreesWithTheFullPrecisionLoopField) {
  MagneticRig rig;
  const Vec3 C{-3, 7, 11};
  const Vec3 u = unit(Vec3{-2, 1, 0.5});
  const auto [e1, e2] = perpendiculars(u);
  const double a = 25.0;
  const double I = -40.0;
  rig.add_hoop(I, a, C, C + u * 5.0);
  int tested = 0;
  for (double rho : {0.3, 1.0, 5.0, 12.0, 24.0, 24.9, 25.1, 26.0, 40.0, 80.0, 300.0}) {
    for (double z : {-60.0, -4.0, -0.2, 0.0, 0.3, 2.0, 15.0, 90.0}) {
      const double m = 4.0 * a * rho / ((a + rho) * (a + rho) + z * z);
      if (m < 1e-4 || std::hypot(rho - a, z) < 0.1) continue;
      for (double phi : {0.0, 2.1}) {
        const Vec3 radial = e1 * std::cos(phi) + e2 * std::sin(phi);
        const Vec3 B = rig.B(C + radial * rho + u * z);
        const auto [Brho, Bz] = loop_field(I, a * 1e-3, rho * 1e-3, z * 1e-3);
        const Vec3 expected = radial * Brho + u * Bz;
        EXPECT_LT(norm(B - expected), 1e-5 * norm(expected)) << rho << " " << z;
        ++tested;
      }
    }
  }
  EXPECT_GT(tested, 100);
}

// On the axis of a regular N-gon of straight pieces of circumradius R:
// B = mu0 I N R^2 sin(pi/N) cos(pi/N) / (2 pi (z^2 + R^2 cos^2(pi/N)) sqrt(z^2 + R^2)).
double polygon_axis_field(double I, int N, double R, double z) {
  const double s = std::sin(pi / N), c = std::cos(pi / N);
  return mu0 * I * N * R * R * s * c / (2.0 * pi * (z * z + R * R * c * c) * std::sqrt(z * z + R * R));
}

TEST(MagneticElements, SquareOfStraightPiecesGivesThePolygonAxisField) {
  MagneticRig rig;
  const double R = 30.0, I = 12.0;
  std::vector<Vec3> corners;
  for (int j = 0; j < 4; ++j) corners.push_back({R * std::cos(j * pi / 2), R * std::sin(j * pi / 2), 4.0});
  for (int j = 0; j < 4; ++j)
    rig.add_piece(I, corners[static_cast<std::size_t>(j)], corners[static_cast<std::size_t>((j + 1) % 4)]);
  for (double z : {-50.0, 0.0, 7.0, 100.0}) {
    const Vec3 B = rig.B({0, 0, 4.0 + z});
    const double expected = polygon_axis_field(I, 4, R * 1e-3, z * 1e-3);
    EXPECT_NEAR(B.z, expected, 1e-9 * expected) << z;
    EXPECT_EQ(B.x, 0.0);
    EXPECT_EQ(B.y, 0.0);
  }
}

// Three arcs of 120 degrees in 50 pieces each are a 150-gon.
TEST(MagneticElements, ThreeArcsOfFiftyPiecesGiveTheAxisFieldOfA150Gon) {
  MagneticRig rig;
  const double R = 45.0, I = 3.0;
  for (int j = 0; j < 3; ++j) {
    const double a0 = j * 2.0 * pi / 3, a1 = (j + 1) * 2.0 * pi / 3;
    rig.add(magnetic_kind::arc, {I, R, 50, 0, 0, 0},
            {R * std::cos(a0), R * std::sin(a0), 0, R * std::cos(a1), R * std::sin(a1), 0});
  }
  for (double z : {-20.0, 0.0, 60.0}) {
    const double expected = polygon_axis_field(I, 150, R * 1e-3, z * 1e-3);
    EXPECT_NEAR(rig.B({0, 0, z}).z, expected, 1e-8 * expected) << z;
  }
}

TEST(MagneticElements, ArcPiecesAreClampedToFiveAndFifty) {
  for (const auto& [given, used] : {std::pair{3.0, 5}, std::pair{80.0, 50}, std::pair{17.0, 17}}) {
    std::vector<StraightElement> pieces;
    append_arc_pieces(pieces, 1.0, 1.0, given, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(static_cast<int>(pieces.size()), used) << given;
  }
}

// N hoops spaced d stand for a solenoid of length N d: at its centre
// B = mu0 I L' / (d sqrt(L'^2 + 4 R^2)), L' = N d.
TEST(MagneticElements, SolenoidOfHoopsGivesTheFiniteSolenoidFieldAtItsCentre) {
  MagneticRig rig;
  const double R = 50.0, d = 5.0, I = 2.0;
  const int N = 101;
  const double length = (N - 1) * d;
  rig.add(magnetic_kind::solenoid, {I, R, R}, {0, 0, -length / 2, 0, 0, length / 2}, N);
  const double Lp = N * d * 1e-3, dm = d * 1e-3, Rm = R * 1e-3;
  const double expected = mu0 * I * Lp / (dm * std::sqrt(Lp * Lp + 4.0 * Rm * Rm));
  const Vec3 B = rig.B({0, 0, 0});
  EXPECT_NEAR(B.z, expected, 1e-5 * expected);
  EXPECT_EQ(B.x, 0.0);
  EXPECT_EQ(B.y, 0.0);
}

// Four coiled solenoids of 90 degrees about one centre close into a toroid
// of 4N hoops: inside it B = mu0 4N I / (2 pi rho) around the torus axis.
TEST(MagneticElements, FourQuarterCoilsMakeAToroid) {
  MagneticRig rig;
  const double Rt = 100.0, a = 10.0, I = 1.5;
  const int N = 200;
  for (int q = 0; q < 4; ++q) {
    const double a0 = q * pi / 2, a1 = (q + 1) * pi / 2;
    rig.add(magnetic_kind::coiled_solenoid, {I, a, a},
            {Rt * std::cos(a0), Rt * std::sin(a0), 0, Rt * std::cos(a1), Rt * std::sin(a1), 0, 0, 0, 0}, N);
  }
  for (const auto& [rho, phi, z] :
       {std::tuple{100.0, 0.3, 0.0}, std::tuple{96.0, 2.0, 2.0}, std::tuple{104.0, 4.0, -3.0}}) {
    const Vec3 B = rig.B({rho * std::cos(phi), rho * std::sin(phi), z});
    const double expected = mu0 * 4 * N * I / (2.0 * pi * rho * 1e-3);
    const Vec3 around{-std::sin(phi), std::cos(phi), 0};
    EXPECT_NEAR(dot(B, around), expected, 1e-4 * expected) << rho;
    EXPECT_LT(norm(B - around * dot(B, around)), 1e-4 * expected) << rho;
  }
}

// A coiled solenoid whose ends are at right angles seen from the centre
// (c = 0) spreads its hoops over exactly a quarter circle.
TEST(MagneticElements, CoiledSolenoidAtRightAnglesSpansAQuarterCircle) {
  std::vector<HoopElement> hoops;
  append_coiled_solenoid_hoops(hoops, 1.0, 0.01, 0.01, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 2);
  ASSERT_EQ(hoops.size(), 2u);
  EXPECT_NEAR(hoops[0].centre.x, std::cos(pi / 8), 1e-15);
  EXPECT_NEAR(hoops[1].centre.y, std::cos(pi / 8), 1e-15);
  EXPECT_NEAR(hoops[0].frame.e3.x, -std::sin(pi / 8), 1e-15);
}

// A helix of n turns per metre, long against its radius: B = mu0 n I inside,
// along the axis. It runs from z1 to z2.
TEST(MagneticElements, LongHelixGivesTheSolenoidField) {
  MagneticRig rig;
  const double I = 5.0, R = 20.0;
  const double coils = 400, z1 = -1000.0, z2 = 1000.0;
  rig.add(magnetic_kind::helix, {I, R, coils, 32 * coils, z1, z2}, {});
  const double n = coils / ((z2 - z1) * 1e-3);
  const Vec3 B = rig.B({0, 0, 0});
  EXPECT_NEAR(B.z, mu0 * n * I, 1e-3 * mu0 * n * I);
  // Shifted by 1000 mm the coil's centre moves with it.
  MagneticRig shifted;
  shifted.add(magnetic_kind::helix, {I, R, coils, 32 * coils, z1 + 1000.0, z2 + 1000.0}, {});
  EXPECT_NEAR(shifted.B({0, 0, 1000.0}).z, B.z, 1e-9 * B.z);
}

// Far from a hoop its field is that of a dipole of moment I pi a^2.
TEST(MagneticElements, DipoleMatchesTheFarFieldOfAHoop) {
  MagneticRig hoop;
  MagneticRig dipole;
  const Vec3 C{5, 5, 5};
  const Vec3 u = unit(Vec3{0, 1, 1});
  const double a = 10.0, I = 7.0;
  hoop.add_hoop(I, a, C, C + u);
  dipole.add(magnetic_kind::dipole, {I * pi * a * a * 1e-6}, {C.x, C.y, C.z, C.x + u.x, C.y + u.y, C.z + u.z});
  for (const Vec3& direction : {u, unit(Vec3{1, 0, 0}), unit(Vec3{1, -1, 2}), unit(Vec3{0.3, 0.8, -1})}) {
    const Vec3 P = C + direction * (100.0 * a);
    const Vec3 Bh = hoop.B(P);
    EXPECT_LT(norm(Bh - dipole.B(P)), 1e-3 * norm(Bh));
  }
}

TEST(MagneticElements, PointAtADipoleStopsTheRun) {
  MagneticRig rig;
  rig.add(magnetic_kind::dipole, {1.0}, {0, 0, 0, 0, 0, 1});
  EXPECT_THROW(rig.B({0, 0, 0}), RunAborted);
  EXPECT_EQ(rig.ui.error_text(), "Point for evaluation of magnetic field is at centre\nof a point magnetic dipole");
  EXPECT_NE(rig.info_box.find("of a point magnetic dipole"), std::string::npos);
}

TEST(MagneticElements, PointsOnAWireGiveNothing) {
  MagneticRig rig;
  rig.add_hoop(1.0, 10.0, {0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(norm(rig.B({10, 0, 0})), 0.0);
  MagneticRig piece;
  piece.add_piece(1.0, {0, 0, 0}, {0, 0, 10});
  EXPECT_EQ(norm(piece.B({0, 0, 30})), 0.0);
  EXPECT_EQ(norm(piece.B({0, 0, 5}, MagneticQuantity::vector_potential)), 0.0);
  EXPECT_GT(norm(piece.B({0, 0, 30}, MagneticQuantity::vector_potential)), 0.0);
}

// ---- div and curl --------------------------------------------------------

// Near closed circuits, with steps of 1e-4 of the distance d to the nearest
// current: |div B| and |curl B| below 1e-5 |B| / d.
void expect_divergence_and_curl_free(MagneticRig& rig, const Vec3& p, double d) {
  const Vec3 B = rig.B(p);
  const Derivatives D = central_differences([&rig](const Vec3& x) { return rig.B(x); }, p, d * 1e-4);
  EXPECT_LT(std::fabs(D.div), 1e-5 * norm(B) / d) << p.x << " " << p.y << " " << p.z;
  EXPECT_LT(norm(D.curl), 1e-5 * norm(B) / d) << p.x << " " << p.y << " " << p.z;
}

TEST(MagneticElements, FieldOfAHoopIsFreeOfDivergenceAndCurl) {
  MagneticRig rig;
  const double a = 20.0;
  rig.add_hoop(10.0, a, {0, 0, 0}, {0, 0, 1});
  for (const Vec3& p : {Vec3{5, 3, 2}, Vec3{15, 0, 1}, Vec3{19, 2, -0.5}, Vec3{30, 10, 10}, Vec3{-40, 25, -8}}) {
    const double rho = std::hypot(p.x, p.y);
    const double m = 4 * a * rho / ((a + rho) * (a + rho) + p.z * p.z);
    ASSERT_GE(m, 1e-4);
    expect_divergence_and_curl_free(rig, p, std::hypot(rho - a, p.z));
  }
}

TEST(MagneticElements, FieldOfAClosedSquareIsFreeOfDivergenceAndCurl) {
  MagneticRig rig;
  const std::vector<Vec3> c{{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
  for (int j = 0; j < 4; ++j)
    rig.add_piece(4.0, c[static_cast<std::size_t>(j)], c[static_cast<std::size_t>((j + 1) % 4)]);
  expect_divergence_and_curl_free(rig, {10, 10, 3}, 3.0);
  expect_divergence_and_curl_free(rig, {5, 12, -2}, 2.0);
  expect_divergence_and_curl_free(rig, {-6, 30, 8}, 10.0);
}

// The curl of the vector potential (T mm, in mm) is B.
void expect_curl_of_A_is_B(MagneticRig& rig, const Vec3& p, double h, double tolerance) {
  const Derivatives D =
      central_differences([&rig](const Vec3& x) { return rig.B(x, MagneticQuantity::vector_potential); }, p, h);
  const Vec3 B = rig.B(p);
  EXPECT_LT(norm(D.curl - B), tolerance * norm(B)) << p.x << " " << p.y << " " << p.z;
}

TEST(MagneticElements, CurlOfTheVectorPotentialIsTheField) {
  MagneticRig hoop;
  hoop.add_hoop(3.0, 20.0, {1, 2, 3}, {1, 3, 3});
  for (const Vec3& p : {Vec3{6, 4, 9}, Vec3{30, -5, 0}, Vec3{4, 14, 5}}) {
    expect_curl_of_A_is_B(hoop, p, 1e-3, 1e-5);
  }
  MagneticRig square;
  const std::vector<Vec3> c{{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}};
  for (int j = 0; j < 4; ++j)
    square.add_piece(4.0, c[static_cast<std::size_t>(j)], c[static_cast<std::size_t>((j + 1) % 4)]);
  expect_curl_of_A_is_B(square, {10, 10, 3}, 1e-3, 1e-6);
  expect_curl_of_A_is_B(square, {-6, 30, 8}, 1e-3, 1e-6);
  MagneticRig uniform;
  uniform.add(magnetic_kind::uniform, {0.2}, {0, 0, 0, 1, 2, 2});
  expect_curl_of_A_is_B(uniform, {3, -4, 5}, 1.0, 1e-12);
  MagneticRig dipole;
  dipole.add(magnetic_kind::dipole, {0.5}, {0, 0, 0, 1, 1, 0});
  expect_curl_of_A_is_B(dipole, {30, -10, 20}, 1e-3, 1e-6);
}

}  // namespace
}  // namespace tyx::magnetic_testing
