// The whole road of a changed geometry: an electrode section with every
// type word (axial, polygonal, user-equation; solid and hollow solid forms)
// read by the electrode reader with the real checks and divisions, written
// to the processed data file, read back into the primary-segment table and
// cut into the final segments of the segment table. The counts follow from
// the subdivision numbers of the data file, and every corner of every final
// segment must lie on the surface its electrode describes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry_reader_harness.hpp"

namespace tyx::test {
namespace {

std::string road_fixture(const std::string& name) {
  return testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/geometry3d/road/" + name);
}

// The processed data file keeps nine significant digits, so a corner near
// z = 1400 mm is known to about 1e-5 mm.
constexpr double tol = 2e-5;

double rho(const Vec3& p) { return std::hypot(p.x, p.y); }
bool between(double v, double lo, double hi) { return v >= lo - tol && v <= hi + tol; }
bool near(double a, double b) { return std::fabs(a - b) <= tol; }

// On a cone about the z axis with its apex at height z_apex (above or below)
// and half angle alpha (radians), between the heights z_lo and z_hi.
bool on_cone(const Vec3& p, double z_apex, double alpha, double z_lo, double z_hi) {
  return near(rho(p), std::fabs(p.z - z_apex) * std::tan(alpha)) && between(p.z, z_lo, z_hi);
}

// A cone electrode cut into rings of n quadrilaterals, each made of four
// triangles about its centre (the mean of its corners): every corner lies on
// the cone, or is such a centre, which lies inside the cone at the middle
// height of its ring, at cos(pi / n) of the cone's radius there.
bool on_cone_rings(const Vec3& p, double z_apex, double alpha, double z_lo, double z_hi, int n) {
  const double r_cone = std::fabs(p.z - z_apex) * std::tan(alpha);
  return between(p.z, z_lo, z_hi) && (near(rho(p), r_cone) || near(rho(p), r_cone * std::cos(pi / n)));
}

// What the section says about each electrode: how many final segments its
// subdivision numbers give, and the surface its corners lie on.
struct ElectrodeSurface {
  std::string word;
  int segments;
  std::function<bool(const Vec3&)> on_surface;
};

std::map<int, ElectrodeSurface> every_type() {
  return {
      // A hemisphere cap asked for 48: three pattern triangles in each of
      // eight mirror copies.
      {1, {"sph", 24, [](const Vec3& p) { return near(norm(p), 10.0) && p.z >= -tol; }}},
      // 4 rings of 12 rectangles.
      {2, {"cyl", 48, [](const Vec3& p) { return near(rho(p), 5.0) && between(p.z, 20.0, 30.0); }}},
      // 2 rings of 16 quadrilaterals, four triangles each; radius 10 at
      // z = 40 falling to 5 at z = 50: the apex at z = 60.
      {3, {"con", 128, [](const Vec3& p) { return on_cone_rings(p, 60.0, std::atan(0.5), 40.0, 50.0, 16); }}},
      {4, {"dis", 128, [](const Vec3& p) { return near(p.z, 60.0) && between(rho(p), 5.0, 10.0); }}},
      // The whole-disc pattern for 16: two triangles in each of 8 sectors.
      {5, {"edi", 16, [](const Vec3& p) { return near(p.z, 70.0) && rho(p) <= 5.0 + tol; }}},
      {6, {"tri", 4,
           [](const Vec3& p) { return near(p.z, 80.0) && p.x >= -tol && p.y >= -tol && p.x + p.y <= 10.0 + tol; }}},
      {7, {"rec", 6, [](const Vec3& p) { return near(p.z, 90.0) && between(p.x, 0, 30) && between(p.y, 0, 10); }}},
      {8, {"rex", 4, [](const Vec3& p) { return near(p.x, 50.0) && between(p.y, 0, 4) && between(p.z, 150, 154); }}},
      {9, {"rey", 4, [](const Vec3& p) { return near(p.y, 50.0) && between(p.x, 0, 4) && between(p.z, 160, 164); }}},
      {10, {"rez", 4, [](const Vec3& p) { return near(p.z, 170.0) && between(p.x, 0, 4) && between(p.y, 0, 4); }}},
      {11, {"str", 4,
            [](const Vec3& p) { return near(distance(p, {0, 0, 200}), 10.0) && p.x >= -tol && p.y >= -tol; }}},
      {12, {"ctr", 4, [](const Vec3& p) { return on_cone(p, 250.0, 0.5, 252.0, 255.0); }}},
      {13, {"cre", 6,
            [](const Vec3& p) { return near(rho(p), 5.0) && between(p.z, 300, 310) && p.x >= -tol && p.y >= -tol; }}},
      {14, {"est", 4, [](const Vec3& p) { return near(distance(p, {0, 0, 400}), 10.0); }}},
      {15, {"ect", 4, [](const Vec3& p) { return on_cone(p, 500.0, 0.5, 502.0, 505.0); }}},
      {16, {"edt", 4,
            [](const Vec3& p) { return near(p.z, 600.0) && rho(p) <= 10.0 + tol && p.x >= -tol && p.y >= -tol; }}},
      // The ellipse through (5, 0) and (0, 3) with its axes along x and y.
      {17, {"ecr", 4,
            [](const Vec3& p) {
              return std::fabs(p.x * p.x / 25.0 + p.y * p.y / 9.0 - 1.0) <= tol && between(p.z, 700, 710);
            }}},
      // Grids of 8 by 5 and 3 by 3 points: two triangles per cell.
      {18, {"usr", 56, [](const Vec3& p) { return near(rho(p), 2.0) && between(p.z, 800, 810); }}},
      {19, {"use", 8, [](const Vec3& p) { return near(p.z, 900.0) && between(p.x, 0, 4) && between(p.y, 0, 2); }}},
      {20, {"SPH", 24, [](const Vec3& p) { return near(distance(p, {0, 0, 1000}), 5.0) && p.z >= 1000 - tol; }}},
      {21, {"SPh", 24, [](const Vec3& p) { return near(distance(p, {0, 0, 1020}), 5.0) && p.z <= 1020 + tol; }}},
      {22, {"CYL", 16, [](const Vec3& p) { return near(rho(p), 2.0) && between(p.z, 1100, 1110); }}},
      {23, {"CYl", 16, [](const Vec3& p) { return near(rho(p), 2.0) && between(p.z, 1200, 1210); }}},
      // Radius 4 falling to 2 over 10 mm: the apex 10 mm beyond the small
      // end; 4 rings of 8.
      {24, {"CON", 128, [](const Vec3& p) { return on_cone_rings(p, 1320.0, std::atan(0.2), 1300, 1310, 8); }}},
      {25, {"COn", 128, [](const Vec3& p) { return on_cone_rings(p, 1420.0, std::atan(0.2), 1400, 1410, 8); }}},
  };
}

struct Road {
  GeometryReaderRun run;
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  PrimarySegmentCounts counts;
  int final_segments = 0;

  // Reads the section, reads the records back and cuts them; false when the
  // run stopped.
  bool travel(const std::string& text) {
    if (!run.run_text(text)) return false;
    try {
      counts = run.read_back(primaries, curvature);
      final_segments = ELEC_DIV(run.session, primaries, curvature, segments, counts.n, run.state.neumann_data);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
};

TEST(GeometryRoad, EveryTypeWordReachesTheSegmentTableOnItsSurface) {
  Road road;
  ASSERT_TRUE(road.travel(road_fixture("every_type.dat"))) << road.run.error();
  EXPECT_TRUE(road.run.ui.errors.empty());
  EXPECT_EQ(road.run.voltage_count, 3);

  const std::map<int, ElectrodeSurface> expected = every_type();
  int total = 0;
  for (const auto& [number, e] : expected) total += e.segments;
  EXPECT_EQ(road.counts.number_of_final_segments, total);
  ASSERT_EQ(road.final_segments, total);

  std::map<int, int> made;
  for (int i = 1; i <= road.final_segments; ++i) {
    const SegmentRecord& s = road.segments[i];
    const int number = whole(s(seg::electrode_number));
    ASSERT_EQ(expected.count(number), 1u) << "segment " << i << " of electrode " << number;
    const ElectrodeSurface& e = expected.at(number);
    ++made[number];
    const int code = whole(s(seg::type_code));
    for (int k = 0; k < segment_type::corner_count(code); ++k) {
      const Vec3 p = s.vec(seg::corner1 + 3 * k);
      EXPECT_TRUE(e.on_surface(p)) << e.word << " (electrode " << number << ") segment " << i << " corner "
                                   << k + 1 << " at " << p.x << ", " << p.y << ", " << p.z;
    }
  }
  for (const auto& [number, e] : expected) EXPECT_EQ(made[number], e.segments) << e.word;
}

TEST(GeometryRoad, FlatElectrodesKeepTheirAreaAndCurvedOnesTheirSurfaceKind) {
  Road road;
  ASSERT_TRUE(road.travel(road_fixture("every_type.dat"))) << road.run.error();

  std::map<int, double> area;
  std::map<int, std::set<int>> codes;
  for (int i = 1; i <= road.final_segments; ++i) {
    const SegmentRecord& s = road.segments[i];
    const int number = whole(s(seg::electrode_number));
    area[number] += s(seg::area);
    codes[number].insert(whole(s(seg::type_code)));
  }
  using namespace segment_type;
  // Flat pieces cover their polygons exactly.
  EXPECT_NEAR(area[6], 50.0, 1e-6);
  EXPECT_NEAR(area[7], 300.0, 1e-6);
  for (int n : {8, 9, 10}) EXPECT_NEAR(area[n], 16.0, 1e-6);
  EXPECT_NEAR(area[19], 8.0, 1e-6);
  // A quarter disc of radius 10 from its centre: more than the triangle it
  // started from, less than the quarter disc.
  EXPECT_GT(area[16], 50.0);
  EXPECT_LT(area[16], pi * 100.0 / 4.0);

  EXPECT_EQ(codes[2], (std::set<int>{cylindrical_rectangle}));
  EXPECT_EQ(codes[13], (std::set<int>{cylindrical_rectangle}));
  EXPECT_EQ(codes[17], (std::set<int>{cylindrical_rectangle}));
  EXPECT_EQ(codes[3], (std::set<int>{conical_triangle, end_conical_triangle}));
  EXPECT_EQ(codes[4], (std::set<int>{flat_triangle, end_disc_triangle}));
  EXPECT_EQ(codes[5], (std::set<int>{flat_triangle, end_disc_triangle}));
  EXPECT_EQ(codes[7], (std::set<int>{flat_rectangle}));
  EXPECT_EQ(codes[11], (std::set<int>{spherical_triangle}));
  EXPECT_EQ(codes[12], (std::set<int>{conical_triangle}));
  // Halving an end triangle keeps the end code only in the child on the rim.
  EXPECT_EQ(codes[14], (std::set<int>{spherical_triangle, end_spherical_triangle}));
  EXPECT_EQ(codes[15], (std::set<int>{conical_triangle, end_conical_triangle}));
  EXPECT_EQ(codes[16], (std::set<int>{flat_triangle, end_disc_triangle}));
  EXPECT_EQ(codes[18], (std::set<int>{flat_triangle}));
  EXPECT_EQ(codes[1], (std::set<int>{spherical_triangle, end_spherical_triangle}));
}

TEST(GeometryRoad, SolidsAndHollowSolidsAreRecordedWithTheirVoltages) {
  Road road;
  ASSERT_TRUE(road.travel(road_fixture("every_type.dat"))) << road.run.error();
  const SolidElectrodes& solids = road.run.records.solid_electrodes;
  ASSERT_EQ(solids.count, 6);
  const double kinds[] = {1.1, -1.1, 2.1, -2.1, 3.1, -3.1};
  const double voltages[] = {2.1, 2.1, 3.1, 3.1, 1.1, 1.1};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(solids[i](solid::kind), kinds[i - 1]) << "solid " << i;
    EXPECT_DOUBLE_EQ(solids[i](solid::voltage_number), voltages[i - 1]) << "solid " << i;
    EXPECT_DOUBLE_EQ(solids[i](solid::electrode_number), 19 + i + 0.1) << "solid " << i;
  }
}

// The reader's fixture of every type word (its end disc triangle with both
// rim corners on the bounding circle) passes the real checks and divisions.
TEST(GeometryRoad, ReaderFixtureOfAllTypesPassesTheRealChecks) {
  GeometryReaderRun run;
  ASSERT_TRUE(run.run_text(testing::file_text(std::string(TYX_TEST_DATA_DIR) + "/geometry3d/readpm/all_types.dat")))
      << run.error();
  const std::vector<WrittenSegment> edt = run.segments_of(16);
  ASSERT_EQ(edt.size(), 1u);
  EXPECT_EQ(edt[0].type_word, "edt");
  EXPECT_EQ(edt[0].end_point, Vec3(0, 0, 400));
  EXPECT_DOUBLE_EQ(distance(edt[0].corner[0], edt[0].end_point), 10.0);
  EXPECT_DOUBLE_EQ(distance(edt[0].corner[1], edt[0].end_point), 10.0);
}

}  // namespace
}  // namespace tyx::test

namespace tyx::test {
namespace {

const std::string section_header =
    "interfaces\nrun.pdat\nrun.ray\np  printing level\n"
    "  0  0  0  0   =reflection symmetries\n"
    "   2    =number of voltages, time dependence\n"
    "0.001 5.0 0 =consistency error, max side ratio, allow outside\n"
    "n   =inscribing letter\n";

// A conducting square at z = 0 and an interface square at z = 5 (dielectric
// constants 1 and 4, or Neumann field numbers 3 and 3).
std::string square_and_interface(bool neumann) {
  std::string text = section_header +
                     "rec conductor\n0 0 0\n4 0 0\n4 4 0\n0 4 0\n1 1\n1 1\n"
                     "rec interface\n0 0 5\n4 0 5\n4 4 5\n0 4 5\n";
  text += neumann ? "-1 2 3 3\n" : "-1 2\n1.0 4.0 dielectric constants\n";
  text += "2 2 20 reference point\n1 1\nend of electrode information\n";
  return text;
}

TEST(GeometryRoad, InterfaceWrittenByTheRecordWriterSetsTheRunFlags) {
  Road road;
  ASSERT_TRUE(road.travel(square_and_interface(false))) << road.run.error();
  const GeometryRunState& state = road.run.state;
  EXPECT_EQ(state.dielectric_present, 1);
  EXPECT_EQ(state.builder_dielectric_or_neumann, 1);
  EXPECT_EQ(state.near_surface_correction, 0);
  EXPECT_EQ(state.near_surface_off, 1);
  EXPECT_EQ(state.neumann_present, 0);
  ASSERT_EQ(road.final_segments, 2);
  EXPECT_DOUBLE_EQ(road.segments[1](seg::voltage1), 1.1);
  EXPECT_DOUBLE_EQ(road.segments[2](seg::voltage1), -1.1);
  EXPECT_DOUBLE_EQ(road.segments[2](seg::voltage2), 2.1);
  EXPECT_DOUBLE_EQ(road.segments[2](seg::application1), 1.0);
  EXPECT_DOUBLE_EQ(road.segments[2](seg::application2), 4.0);
  EXPECT_EQ(road.segments[2].vec(seg::reference_point), Vec3(2, 2, 20));

  Road neumann;
  neumann.run.records.neumann_mode = 1;
  ASSERT_TRUE(neumann.travel(square_and_interface(true))) << neumann.run.error();
  EXPECT_EQ(neumann.run.state.neumann_present, 1);
  EXPECT_EQ(neumann.run.state.dielectric_present, 1);
}

// A user-equation cylinder of radius 2 mm about the z axis, 9 points round
// (every 45 degrees) and 3 along, clipped to x <= 0.001 mm: of its 8 cells
// round only the four from 90 to 270 degrees are kept.
TEST(GeometryRoad, ClippedUserEquationElectrodeKeepsTheSideItsPlaneLeaves) {
  Road road;
  const std::string text = section_header +
                           "usr clipped cylinder\n"
                           "u     0.0 6.2832\nv     0.0 10.0\nR     2.0\n      \n      \n      \n"
                           "R*cos(u)\nR*sin(u)\nv\n1 1\n-10 1\n1\nxmax 0.001\nend of electrode information\n";
  ASSERT_TRUE(road.travel(text)) << road.run.error();
  EXPECT_EQ(road.run.records.user_equation_electrodes.clipping_on, 1);
  ASSERT_EQ(road.final_segments, 4 * 2 * 2);
  for (int i = 1; i <= road.final_segments; ++i) {
    for (int corner : {seg::corner1, seg::corner2, seg::corner3}) {
      const Vec3 p = road.segments[i].vec(corner);
      EXPECT_LE(p.x, 0.001);
      EXPECT_NEAR(rho(p), 2.0, tol);
    }
  }
}

}  // namespace
}  // namespace tyx::test
