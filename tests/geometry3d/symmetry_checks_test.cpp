// Reflection-symmetry checks of polygon and axial electrodes, and the
// minimum sector with its frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry3d/symmetry_checks.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::test {
namespace {

using tyx::testing::RecordingUserInterface;

// 1/sqrt(2), so that (r2, r2, 0) lies along the plane x=y and (r2, -r2, 0) along its normal, both
// with length 1.
constexpr double r2 = 0.7071067811865476;

// Codes of the planes x=0, y=0, z=0 and x=y in that order; the other four entries stay 0. In these
// tests 0 leaves a plane out, 1 turns it on and -1 makes it antisymmetric for voltages. The
// diagonal is turned on only together with x=0 and y=0.
SymmetryArray codes(int x, int y, int z, int xy) { return {x, y, z, xy, 0, 0, 0, 0}; }

// The member ui must stay ahead of session, because members are built in order of declaration and
// session is constructed from ui. The tests use a new CheckRun for each check, so the recorded
// messages belong to one call.
struct CheckRun {
  RecordingUserInterface ui;
  Session session{ui};

  // A refusal arrives as the exception RunAborted and is turned into false here. The 7 is the
  // electrode number that the expected messages quote. For n = 3 the callers give three corners,
  // and the fourth is value-initialised.
  bool testsym(std::array<Vec3, 4> corners, int n, SymmetryArray symmetry, double e = 0.001) {
    try {
      TESTSYM(session, corners, n, symmetry, e, 7);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }

  // VIOLAT with the electrode's first radius `size`; false when stopped.
  bool violat(const std::string& type, std::array<Vec3, 2>& axis, SymmetryArray symmetry,
              std::array<int, 4>& flags, double size = 1.0, int level = 0, int dielectric = 0) {
    // Cleared first, so that flags seen by the test come from this call. The axis is passed on by
    // reference because VIOLAT may move its ends, as it does for a cylinder cut in half.
    flags = {0, 0, 0, 0};
    try {
      VIOLAT(session, type, axis, symmetry, flags, 0.001, 7, size, level, ViolationContext{1, dielectric});
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }

  std::string error() const { return ui.error_text(); }
  bool error_has(const std::string& text) const { return error().find(text) != std::string::npos; }
};

// ---- polygons ---------------------------------------------------------------------

TEST(PolygonSymmetry, TriangleInAnActivePlaneIsRefused) {
  CheckRun run;
  EXPECT_FALSE(run.testsym({Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3, codes(0, 0, 1, 0)));
  EXPECT_EQ(run.error(),
            "Electrode number  7 lies entirely in the z=0\n"
            "plane of reflection symmetry, which is not allowed\n"
            "The corners are at x,y,z =\n"
            "    0.00E+00    0.00E+00    0.00E+00\n"
            "    1.00E+00    0.00E+00    0.00E+00\n"
            "    0.00E+00    1.00E+00    0.00E+00\n"
            "Is the consistency error too large?\n"
            "-See \\databuilder\\consistency check\n"
            "or search for \"consistency...\" in the Help menu.");
}

TEST(PolygonSymmetry, TriangleTouchingThePlaneWithOneCornerPasses) {
  // The third corner is at z = 0.002. Even if the longest side, sqrt(2), is taken as the extent,
  // the tolerance is only about 0.0014, so the triangle is not flat in the plane. With z never
  // negative it does not cross either.
  CheckRun run;
  // Lifted above consistency error x extent on one corner only.
  EXPECT_TRUE(run.testsym({Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0.002}}, 3, codes(0, 0, 1, 0)));
  EXPECT_TRUE(run.ui.errors.empty());
}

TEST(PolygonSymmetry, PolygonAcrossAnActivePlaneIsRefused) {
  const std::array<Vec3, 4> rectangle{Vec3{-1, 0, 1}, {1, 0, 1}, {1, 1, 1}, {-1, 1, 1}};
  // The same rectangle, with x from -1 to 1, passes while the code of x=0 is 0, so the refusal
  // below is due to the active plane alone.
  CheckRun inactive;
  EXPECT_TRUE(inactive.testsym(rectangle, 4, codes(0, 0, 0, 0)));
  CheckRun active;
  EXPECT_FALSE(active.testsym(rectangle, 4, codes(1, 0, 0, 0)));
  EXPECT_TRUE(active.error_has("Electrode number  7 crosses the x=0\n"));
  // A crossing asks whether the error is too small, whereas a polygon lying in the plane asks
  // whether it is too large.
  EXPECT_TRUE(active.error_has("Is the consistency error too small?"));
}

TEST(PolygonSymmetry, DiagonalPlaneUsesXMinusY) {
  CheckRun run;
  // x - y is 1, -1 and 0 at the three corners, so the signs differ and the polygon crosses. The
  // planes x=0 and y=0 are active too, but every x and y is positive, which leaves the diagonal as
  // the only one to report.
  EXPECT_FALSE(run.testsym({Vec3{2, 1, 0}, {1, 2, 0}, {3, 3, 1}}, 3, codes(1, 1, 0, 1)));
  EXPECT_TRUE(run.error_has(" crosses the x=y\n"));
}

// ---- axial electrodes ----------------------------------------------------------------

TEST(AxialSymmetry, DiscCentredOnItsPlaneIsRefusedButLyingAcrossItIsCut) {
  {
    CheckRun run;
    // The centre is on z=0 and the axis runs along z, so the whole disc lies in the plane.
    std::array<Vec3, 2> axis{Vec3{1, 1, 0}, Vec3{1, 1, 1}};
    std::array<int, 4> flags{};
    EXPECT_FALSE(run.violat("dis", axis, codes(0, 0, 1, 0), flags, 5.0));
    EXPECT_TRUE(run.error_has("This is a disc that lies in the z=0 plane of reflection symmetry,"));
  }
  {
    CheckRun run;
    // Here the axis runs along x, so the disc stands across z=0 and can be halved. The ends are
    // 1e-4 to either side, within the tolerance, and must count as lying in the plane, not as
    // crossing it.
    std::array<Vec3, 2> axis{Vec3{1, 1, 1e-4}, Vec3{2, 1, -1e-4}};
    std::array<int, 4> flags{};
    ASSERT_TRUE(run.violat("dis", axis, codes(0, 0, 1, 0), flags, 5.0));
    EXPECT_EQ(flags, (std::array<int, 4>{0, 0, 1, 0}));
    int sector = 0;
    Vec3 d;
    double length = 0.0;
    SectorFrame frame;
    // REMOVE takes the flags and the axis as VIOLAT left them, so it has to come second. It moves
    // the ends exactly onto the flagged plane, which is why z is compared with 0 without a
    // tolerance.
    REMOVE(flags, axis, 0.001, sector, d, length, frame, "dis");
    EXPECT_EQ(sector, 2);
    EXPECT_EQ(axis[0].z, 0.0);
    EXPECT_EQ(axis[1].z, 0.0);
  }
}

TEST(AxialSymmetry, DiscWhoseOrientationPointIsOnThePlanePasses) {
  CheckRun run;
  // The centre is at z = 2 and the second point only gives the direction of the axis. The disc is
  // parallel to z=0 at a distance of 2, so a second point on the plane must raise neither a flag
  // nor a warning.
  std::array<Vec3, 2> axis{Vec3{0, 0, 2}, Vec3{0, 0, 0}};
  std::array<int, 4> flags{};
  EXPECT_TRUE(run.violat("dis", axis, codes(0, 0, 1, 0), flags, 5.0));
  EXPECT_EQ(flags, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(run.ui.errors.empty());
  EXPECT_TRUE(run.ui.pauses.empty());
}

TEST(AxialSymmetry, SphereAcrossAPlaneIsRefusedAndOneInItIsHalved) {
  {
    CheckRun run;
    std::array<Vec3, 2> axis{Vec3{0, -1, 0}, Vec3{0, 2, 0}};
    std::array<int, 4> flags{};
    EXPECT_FALSE(run.violat("sph", axis, codes(0, 1, 0, 0), flags, 4.0));
    EXPECT_EQ(run.error(),
              "Electrode number  7\n"
              "Axis of electrode crosses y=0 plane of symmetry\n"
              "The ends of the axis are at x,y,z =\n"
              "    0.00E+00   -1.00E+00    0.00E+00\n"
              "    0.00E+00    2.00E+00    0.00E+00");
  }
  {
    CheckRun run;
    // Both ends have y = 0, so y=0 contains the axis and cuts the sphere into 2 equal parts,
    // whereas the axis above passes from y = -1 to y = 2.
    std::array<Vec3, 2> axis{Vec3{0, 0, 1}, Vec3{3, 0, 4}};
    std::array<int, 4> flags{};
    ASSERT_TRUE(run.violat("sph", axis, codes(0, 1, 0, 0), flags, 4.0));
    int sector = 0;
    Vec3 d;
    double length = 0.0;
    SectorFrame frame;
    REMOVE(flags, axis, 0.001, sector, d, length, frame, "sph");
    EXPECT_EQ(flags, (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ(sector, 2);
    // The kept half lies on the side y > 0.
    EXPECT_GT(frame.v.y, 0.0);
  }
}

TEST(AxialSymmetry, CylinderCrossingAtItsMidPointKeepsThePositiveHalf) {
  CheckRun run;
  std::array<Vec3, 2> axis{Vec3{0, 0, -5}, Vec3{0, 0, 5}};
  std::array<int, 4> flags{};
  ASSERT_TRUE(run.violat("cyl", axis, codes(0, 0, 1, 0), flags));
  // The end on the negative side is replaced by the mid-point (0, 0, 0), and the end at z = 5
  // stays.
  EXPECT_EQ(axis[0], (Vec3{0, 0, 0}));
  EXPECT_EQ(axis[1], (Vec3{0, 0, 5}));
  EXPECT_TRUE(run.ui.errors.empty());
}

TEST(AxialSymmetry, CylinderCrossingAwayFromItsMidPointIsRefused) {
  CheckRun run;
  // The axis is normal to z=0 but its mid-point is at z = -2, so the plane would not cut it into
  // equal halves.
  std::array<Vec3, 2> axis{Vec3{0, 0, -7}, Vec3{0, 0, 3}};
  std::array<int, 4> flags{};
  EXPECT_FALSE(run.violat("cyl", axis, codes(0, 0, 1, 0), flags));
  EXPECT_TRUE(run.error_has("Axis of cylinder crosses z=0 plane of symmetry, but\ndoes not have mid-point at plane\n"));
}

TEST(AxialSymmetry, EndOnAnAntisymmetricPlaneWarnsOnceAtPrintingLevelP) {
  struct Case {
    int level;
    int dielectric;
    std::size_t warnings;
  };
  // The warning appears at level 0 for an electrode that is no dielectric. Level -1 or the
  // dielectric flag silences it, and the run is accepted in all three cases.
  for (const Case c : {Case{0, 0, 1}, Case{-1, 0, 0}, Case{0, 1, 0}}) {
    CheckRun run;
    // One end is on z=0 and the axis is normal to it, so touching the plane is allowed and only
    // the voltage warning is left to test.
    std::array<Vec3, 2> axis{Vec3{0, 0, 0}, Vec3{0, 0, 5}};
    std::array<int, 4> flags{};
    ASSERT_TRUE(run.violat("con", axis, codes(0, 0, -1, 0), flags, 1.0, c.level, c.dielectric));
    EXPECT_EQ(run.ui.pauses.size(), c.warnings) << c.level << " " << c.dielectric;
    // The warning is recorded as a pause, not as an error, so the run goes on after it.
    if (c.warnings == 1) {
      EXPECT_EQ(run.ui.pause_text(0),
                "SEVERE WARNING:\n"
                "Electrode number   7\n"
                "has one end on z=0 plane, which is a plane of\n"
                "antisymmetry for voltages, so the voltage that is\n"
                "eventually applied to this point must be ZERO.\n"
                "Search in the Help menu for \"electrode voltages...\" or   \"reflections\".");
    }
  }
}

// The text is searched for within the error, so it needs to hold only the part that tells one
// refusal from another.
struct RefusalCase {
  const char* type;
  Vec3 p1;
  Vec3 p2;
  SymmetryArray symmetry;
  const char* text;
};

class AxialRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AxialRefusal, StopsWithItsMessage) {
  const RefusalCase& c = GetParam();
  CheckRun run;
  std::array<Vec3, 2> axis{c.p1, c.p2};
  std::array<int, 4> flags{};
  EXPECT_FALSE(run.violat(c.type, axis, c.symmetry, flags, 1.0));
  EXPECT_TRUE(run.error_has(c.text)) << run.error();
}

// The diagonal rows turn on x - y at the two ends. Values 2 and -3 cross off the normal; 5 and -3
// cross along the normal, but the mid-point (4, 3, 0) has x - y = 1. The sphere has 2 and -2 with
// its mid-point on the plane and is still refused, since only cylinders may be halved by a
// crossing. The first two rows have an axis of zero length, which is refused with no plane active.
INSTANTIATE_TEST_SUITE_P(
    Messages, AxialRefusal,
    ::testing::Values(
        RefusalCase{"dis", {1, 1, 1}, {1, 1, 1}, codes(0, 0, 0, 0), "This electrode is a disc, centred at x,y,z="},
        RefusalCase{"cyl", {1, 1, 1}, {1, 1, 1}, codes(0, 0, 0, 0), "The length of the axis is  0.00E+00,"},
        RefusalCase{"cyl", {0, 0, 0}, {1, 0, 5}, codes(1, 0, 0, 0),
                    "Axis of electrode touches x=0 plane of reflection symmetry,\nbut is not normal to the plane."},
        RefusalCase{"cyl", {0, 0, -5}, {3, 0, 5}, codes(0, 0, 1, 0),
                    "Axis of cylinder crosses z=0 plane of symmetry\nbut is not normal to the plane"},
        RefusalCase{"cyl", {2, 2, 1}, {3, 4, 5}, codes(1, 1, 0, 1),
                    "Axis of electrode touches x=y plane of reflection symmetry\nbut is not normal to the plane"},
        RefusalCase{"edi", {2, 2, 0}, {2 + r2, 2 - r2, 0}, codes(1, 1, 0, 1),
                    "This is a disc that lies in the x=y plane of symmetry,"},
        RefusalCase{"sph", {3, 1, 0}, {1, 3, 0}, codes(1, 1, 0, 1), "Axis of electrode crosses x=y plane of symmetry"},
        RefusalCase{"cyl", {3, 1, 0}, {1, 4, 0}, codes(1, 1, 0, 1),
                    "Axis of cylinder crosses x=y plane of symmetry but\nis not normal to the plane"},
        RefusalCase{"cyl", {6, 1, 0}, {2, 5, 0}, codes(1, 1, 0, 1),
                    "Axis of cylinder crosses x=y plane of symmetry but\ndoes not have mid-point at the plane"}));

TEST(AxialSymmetry, CylinderAcrossXEqualsYKeepsTheHalfWhereXExceedsY) {
  CheckRun run;
  // x - y is -4 at the first end and 4 at the second. The first is replaced by the mid-point (3,
  // 3, 2), which leaves the half with x > y.
  std::array<Vec3, 2> axis{Vec3{1, 5, 2}, Vec3{5, 1, 2}};
  std::array<int, 4> flags{};
  ASSERT_TRUE(run.violat("cyl", axis, codes(1, 1, 0, 1), flags));
  EXPECT_NEAR(axis[0].x, 3.0, 1e-12);
  EXPECT_NEAR(axis[0].y, 3.0, 1e-12);
  EXPECT_NEAR(axis[1].x, 5.0, 1e-12);
  EXPECT_NEAR(axis[1].y, 1.0, 1e-12);
  EXPECT_EQ(axis[1].z, 2.0);
}

// ---- minimum sector ---------------------------------------------------------------------

struct SectorCase {
  std::array<int, 4> flags;
  Vec3 p1;
  Vec3 p2;
  // One plane gives 2 sectors, two perpendicular planes give 4, and x=0, y=0 and x=y together give
  // 8 of 45 degrees each.
  int sector;
  Vec3 u;  // expected u, or zero when only its being a unit normal is checked
};

class MinimumSector : public ::testing::TestWithParam<SectorCase> {};

TEST_P(MinimumSector, GivesTheSectorCountAndAnOrthonormalFrame) {
  const SectorCase& c = GetParam();
  std::array<Vec3, 2> axis{c.p1, c.p2};
  int sector = 0;
  Vec3 d;
  double length = 0.0;
  SectorFrame frame;
  REMOVE(c.flags, axis, 0.001, sector, d, length, frame, "sph");
  EXPECT_EQ(sector, c.sector);
  // Measured between the ends as given, which c still holds after REMOVE has moved the axis. In
  // the row with x = 1e-5 and -1e-5 this is 5 + 4e-11, and the tolerance of 1e-12 tells it from 5.
  EXPECT_NEAR(length, distance(c.p1, c.p2), 1e-12);
  EXPECT_NEAR(norm(d), 1.0, 1e-12);
  EXPECT_NEAR(norm(frame.u), 1.0, 1e-9);
  EXPECT_NEAR(dot(frame.u, d), 0.0, 1e-9);
  EXPECT_NEAR(norm(frame.v), 1.0, 1e-9);
  EXPECT_NEAR(dot(frame.v, d), 0.0, 1e-9);
  EXPECT_NEAR(dot(frame.v, frame.u), 0.0, 1e-9);
  // A unit vector is never zero, so a zero u can safely mark the rows without an expected value.
  if (norm(c.u) > 0.0) {
    EXPECT_NEAR(distance(frame.u, c.u), 0.0, 1e-12);
  }
  // The axis lies exactly in the planes named by the flags.
  for (int i = 0; i < 3; ++i) {
    if (c.flags[i] == 1) {
      EXPECT_EQ(axis[0][i], 0.0);
      EXPECT_EQ(axis[1][i], 0.0);
    }
  }
  // With x=0 and y=0 flagged as well, the loop above has already found both coordinates to be 0.
  if (c.flags == std::array<int, 4>{0, 0, 0, 1}) {
    EXPECT_EQ(axis[0].x, axis[0].y);
    EXPECT_EQ(axis[1].x, axis[1].y);
  }
}

// Where planes are flagged and u is given, u lies in one of them. For x=0 the axis becomes (0, 3,
// 4) / 5 and u is (0, 0.8, -0.6).
INSTANTIATE_TEST_SUITE_P(
    Flags, MinimumSector,
    ::testing::Values(SectorCase{{0, 0, 0, 0}, {1, 2, 3}, {1, 2, 8}, 1, {1, 0, 0}},
                      SectorCase{{0, 0, 0, 0}, {1, 2, 3}, {4, 2, 3}, 1, {0, 1, 0}},
                      SectorCase{{0, 0, 0, 0}, {1, 2, 3}, {1, 5, 3}, 1, {0, 0, 1}},
                      SectorCase{{0, 0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 1, {}},
                      SectorCase{{0, 0, 0, 0}, {0, 0, 0}, {1, -1, 1}, 1, {}},  // the usual normal vanishes
                      SectorCase{{1, 0, 0, 0}, {1e-5, 1, 1}, {-1e-5, 4, 5}, 2, {0, 0.8, -0.6}},
                      SectorCase{{0, 1, 0, 0}, {1, 1e-5, 1}, {1, 1e-5, 6}, 2, {1, 0, 0}},
                      SectorCase{{0, 0, 1, 0}, {1, 1, 0}, {1, 6, 0}, 2, {1, 0, 0}},
                      SectorCase{{0, 0, 0, 1}, {1, 1, 0}, {2, 2, 1}, 2, {}},
                      SectorCase{{1, 1, 0, 0}, {0, 0, 1}, {0, 0, 6}, 4, {1, 0, 0}},
                      SectorCase{{1, 0, 1, 0}, {0, 1, 0}, {0, 6, 0}, 4, {1, 0, 0}},
                      SectorCase{{0, 1, 1, 0}, {1, 0, 0}, {6, 0, 0}, 4, {0, 1, 0}},
                      SectorCase{{1, 1, 0, 1}, {0, 0, 1}, {0, 0, 6}, 8, {r2, r2, 0}},
                      SectorCase{{0, 0, 1, 1}, {1, 1, 0}, {6, 6, 0}, 0, {}}));

TEST(MinimumSector, SpheresAndCylindersTurnTowardThePositiveSideDiscsAndConesDoNot) {
  const std::array<int, 4> flags{0, 1, 0, 0};
  for (const char* type : {"sph", "cyl", "dis", "con"}) {
    std::array<Vec3, 2> axis{Vec3{0, 0, 0}, Vec3{0, 0, 5}};
    int sector = 0;
    Vec3 d;
    double length = 0.0;
    SectorFrame frame;
    REMOVE(flags, axis, 0.001, sector, d, length, frame, type);
    // u = (1, 0, 0); u x d = (0, -1, 0).
    const bool turned = std::string(type) == "sph" || std::string(type) == "cyl";
    EXPECT_EQ(frame.v, (Vec3{0, turned ? 1.0 : -1.0, 0})) << type;
    // The direction worked out again from u, d, the flags and the type must equal the one REMOVE
    // stored, including its sign.
    EXPECT_EQ(second_sector_direction(frame.u, d, flags, type), frame.v);
  }
}

}  // namespace
}  // namespace tyx::test
