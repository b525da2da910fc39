/*
 * Sends electrodes given by equations in u and v through USER_DIVIDE and checks the flat triangles
 * that it writes to the processed data file. UserRun opens the channels, fills the electrode table
 * and counts triangles in the text of the file. The sphere tests write header, triangles and
 * trailer, rewind the channel and read all of it back with READPC; one goes on through ELEC_DIV to
 * the final segments. The other tests cover the grid limit, failing equations, clipping and a
 * direct call of the evaluator.
 */
#include "geometry3d/user_equation_division.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry_test_support.hpp"

namespace tyx {
namespace {

using testing::file_text;

// A run with the processed data file and the ray output file open.
struct UserRun {
  // The order of the members matters: session is bound to recorded, and both file names are built
  // from dir, so these two have to be declared first.
  testing::ScratchDir dir;
  testing::RecordedSession recorded;
  Session& session = recorded.session;
  GeometryRunState state;
  UserEquationElectrodes table;
  std::string processed = dir.file("run.dat");
  std::string ray_output = dir.file("run.out");

  UserRun() {
    // EXPECT is used because the ASSERT macros return from the function, which does not compile in
    // a constructor.
    EXPECT_EQ(session.units.open(channel::processed_data, processed), fio::IoStat::ok);
    EXPECT_EQ(session.units.open(channel::ray_output, ray_output), fio::IoStat::ok);
  }

  // Electrode `number` with the given equations in u, v and the parameters.
  void electrode(int number, const char* x, const char* y, const char* z, double u_min, double u_max,
                 double v_min, double v_max) {
    // As the electrode reader leaves it: the electrode in hand, copied into
    // the table under the count of user-equation electrodes.
    UserEquationElectrode& e = table.current;
    // Names and values belong together by index, so R is 5 and h is 2, and the names are padded to
    // six characters. The slots of u and v start at 0, and their ranges are set separately below.
    e.user_equations = {x, y, z};
    e.user_names = {"u     ", "v     ", "R     ", "h     ", "      ", "      "};
    e.user_values = {0.0, 0.0, 5.0, 2.0, 0.0, 0.0};
    e.u_range = {u_min, u_max};
    e.v_range = {v_min, v_max};
    table.user_electrode_count = number;
    table[number] = e;
  }

  // Needed by the tests that read the file back with READPC; those that only count triangles leave
  // it out.
  void header(double max_ratio) {
    ElectrodeHeaderEcho h;
    h.number_of_voltages = 2;
    h.time_dependence = 'n';
    h.consistency_error = 1e-3;
    h.max_aspect_ratio = max_ratio;
    write_electrode_header(session, h);
  }

  int triangles_written() {
    // The channel is still open, so buffered text has to reach the file before it is read by name.
    session.units.flush(channel::processed_data);
    const std::string text = file_text(processed);
    int count = 0;
    for (std::size_t at = 0; (at = text.find("tri        flat triangle\n", at)) != std::string::npos; ++at) ++count;
    return count;
  }
};

TEST(UserEquationElectrodes, SphereTrianglesLieOnTheSphereAndPolesLoseTheirDegenerateCells) {
  UserRun run;
  // u is the angle around the z axis and v the angle from the north pole. At v = 0 and v = pi all
  // values of u give the same point, so one of the two triangles in each cell there collapses.
  run.electrode(2, "R*sin(v)*cos(u)", "R*sin(v)*sin(u)", "R*cos(v)", 0.0, two_pi, 0.0, pi);
  run.header(20.0);
  ElectrodeSegmentData data;
  data.nv1 = 1;
  data.nv2 = 2;
  data.gradient_direction = 3;
  data.value1 = -5.0;
  data.value2 = 5.0;
  data.colour = 6;
  data.electrode_number = 4;
  // 9 by 7 points make 8 by 6 cells. That is 96 triangles less 8 at each pole, so 80 are expected.
  const int nU = 9;
  const int nV = 7;
  USER_DIVIDE(run.session, run.state, run.table, nU, nV, data);
  write_segments_trailer(run.session, {5.0, 0, 0});

  // Two triangles per cell, less one per cell at each pole.
  const int expected = 2 * (nU - 1) * (nV - 1) - 2 * (nU - 1);
  EXPECT_EQ(run.triangles_written(), expected);

  // Reading has to start again at the header, and the trailer must have been written by then.
  run.session.units.rewind(channel::processed_data);
  PrimarySegmentTable table;
  CurvatureTable curvature;
  PrimarySegmentCounts counts;
  std::array<int, 8> planes{};
  int voltages = 0;
  double consistency = 0.0;
  double reference = 5.0;
  READPC(run.session, run.state, table, curvature, counts, planes, voltages, consistency, reference);
  ASSERT_EQ(counts.n, expected);
  EXPECT_EQ(counts.number_of_final_segments, expected);

  const double R = 5.0;
  int at_pole = 0;
  for (int i = 1; i <= counts.n; ++i) {
    const PrimarySegmentRecord& r = table[i];
    EXPECT_EQ(whole(r(prim::type_code)), segment_type::flat_triangle);
    for (int corner : {prim::corner1, prim::corner2, prim::corner3}) {
      const Vec3 p = r.vec(corner);
      EXPECT_NEAR(norm(p), R, 1e-7 * R) << "triangle " << i;
      if (std::abs(std::abs(p.z) - R) < 1e-7) ++at_pole;
    }
    // No collapsed triangle is left: three distinct corners.
    EXPECT_GT(distance(r.vec(prim::corner1), r.vec(prim::corner2)), 0.1);
    // The shortest side is on the ring next to a pole, with radius 5 sin(30°) = 2.5 and a chord of
    // 2 * 2.5 * sin(22.5°), about 1.91. The bound of 0.1 therefore catches only coinciding
    // corners.
    EXPECT_GT(distance(r.vec(prim::corner2), r.vec(prim::corner3)), 0.1);
    EXPECT_GT(distance(r.vec(prim::corner3), r.vec(prim::corner1)), 0.1);
    // Some whole numbers come back with a fraction added: voltage number 1 as 1.1, colour 6 as
    // 6.01, electrode 4 as 4.1. The gradient direction 3 and the value -5 come back unchanged.
    EXPECT_DOUBLE_EQ(r(prim::voltage1), 1.1);
    EXPECT_DOUBLE_EQ(r(prim::voltage2), 2.1);
    EXPECT_DOUBLE_EQ(r(prim::gradient_direction), 3.0);
    EXPECT_DOUBLE_EQ(r(prim::application1), -5.0);
    EXPECT_DOUBLE_EQ(r(prim::subdivision_code), 1.01);
    EXPECT_DOUBLE_EQ(r(prim::colour), 6.01);
    EXPECT_DOUBLE_EQ(r(prim::electrode_number), 4.1);
    EXPECT_DOUBLE_EQ(r(prim::curvature_radius), 1.0e10);
  }
  // One corner of every kept pole triangle, 8 at each pole.
  EXPECT_EQ(at_pole, 2 * (nU - 1));
}

TEST(UserEquationElectrodes, SphereReachesTheSegmentTableThroughTheProcessedDataFile) {
  UserRun run;
  run.electrode(1, "R*sin(v)*cos(u)", "R*sin(v)*sin(u)", "R*cos(v)", 0.0, two_pi, 0.0, pi);
  run.header(20.0);
  const int nU = 25;
  const int nV = 13;
  USER_DIVIDE(run.session, run.state, run.table, nU, nV, ElectrodeSegmentData{});
  write_segments_trailer(run.session, {5.0, 0, 0});
  run.session.units.rewind(channel::processed_data);

  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  PrimarySegmentCounts counts;
  std::array<int, 8> planes{};
  int voltages = 0;
  double consistency = 0.0;
  double reference = 5.0;
  READPC(run.session, run.state, primaries, curvature, counts, planes, voltages, consistency, reference);
  SegmentTable segments;
  const int n = ELEC_DIV(run.session, primaries, curvature, segments, counts.n, run.state.neumann_data);
  // 24 by 12 cells give 576 triangles, less 48 at the poles, so 528. ELEC_DIV must pass them on
  // without dividing them further.
  ASSERT_EQ(n, 2 * (nU - 1) * (nV - 1) - 2 * (nU - 1));

  // Flat triangles inscribed in the sphere of radius 5 mm, facing outwards;
  // together nearly its area 4 pi R^2 and never more.
  const double R = 5.0;
  double area = 0.0;
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = segments[i];
    EXPECT_EQ(whole(s(seg::type_code)), segment_type::flat_triangle);
    for (int corner : {seg::corner1, seg::corner2, seg::corner3}) EXPECT_NEAR(norm(s.vec(corner)), R, 1e-7 * R);
    // The corners are on the sphere, so any point inside a flat triangle is nearer to the origin
    // than R.
    EXPECT_LT(norm(s.vec(seg::centre)), R);
    // The sphere is centred on the origin, so the vector to the centre of a segment points
    // outwards and the normal must agree with it.
    EXPECT_GT(dot(s.vec(seg::normal), s.vec(seg::centre)), 0.0) << "segment " << i;
    EXPECT_DOUBLE_EQ(s(seg::electrode_number), 1.1);
    area += s(seg::area);
  }
  const double sphere_area = 4.0 * pi * R * R;
  EXPECT_LT(area, sphere_area);
  EXPECT_GT(area, 0.98 * sphere_area);
}

TEST(UserEquationElectrodes, GridOf3000PointsIsAcceptedAndOneMoreColumnRefused) {
  {
    // The 3000 points pass the limit of the grid; their 5782 triangles are
    // more than a run holds, and the writer stops at the 3001st.
    UserRun run;
    run.electrode(3, "u", "v", "0", 0.0, 59.0, 0.0, 49.0);
    EXPECT_THROW(USER_DIVIDE(run.session, run.state, run.table, 60, 50, ElectrodeSegmentData{}), RunAborted);
    ASSERT_EQ(run.recorded.ui.errors.size(), 1u);
    EXPECT_EQ(run.recorded.ui.error_text(0).rfind("Number of segments or electrodes is greater than maximum allowed, 3000", 0),
              0u)
        << run.recorded.ui.error_text(0);
    // The triangles before the limit are already in the file when the run stops.
    EXPECT_EQ(run.triangles_written(), 3000);
  }
  {
    // More points in u than any fixed first dimension of 1000 would hold.
    UserRun run;
    // 1500 by 2 points is again 3000, but a single row of 1499 cells gives only 2998 triangles,
    // which fits within the limit on segments.
    run.electrode(3, "u", "h*v", "0", 0.0, 1499.0, 0.0, 1.0);
    USER_DIVIDE(run.session, run.state, run.table, 1500, 2, ElectrodeSegmentData{});
    EXPECT_EQ(run.triangles_written(), 2 * 1499);
  }
  {
    UserRun run;
    run.electrode(3, "u", "v", "0", 0.0, 60.0, 0.0, 49.0);
    EXPECT_THROW(USER_DIVIDE(run.session, run.state, run.table, 61, 50, ElectrodeSegmentData{}), RunAborted);
    ASSERT_EQ(run.recorded.ui.errors.size(), 1u);
    EXPECT_EQ(run.recorded.ui.error_text(0),
              "An electrode defined by users equations, number  3\n"
              "has more subdivisions than the allowed total number of segments");
    // 61 by 50 is 3050 points, and this refusal comes before any triangle is written.
    EXPECT_EQ(run.triangles_written(), 0);
  }
}

TEST(UserEquationElectrodes, FailedEvaluationStopsTheRunAndKeepsTheRayOutputFileOpen) {
  UserRun run;
  // The first grid point is u = 0, v = 0, which asks for sqrt(-1) and log(0) at once.
  run.electrode(1, "u", "sqrt(u-1)", "log(v)", 0.0, 2.0, 0.0, 1.0);
  EXPECT_THROW(USER_DIVIDE(run.session, run.state, run.table, 3, 3, ElectrodeSegmentData{}), RunAborted);
  ASSERT_EQ(run.recorded.ui.errors.size(), 1u);
  // Both failing equations of the first point are named.
  EXPECT_EQ(run.recorded.ui.error_text(0),
            "Error in evaluation of users equation: Argument of SQRT negative\n"
            "Error in evaluation of users equation: Argument of LOG negative");
  EXPECT_EQ(run.triangles_written(), 0);
  EXPECT_TRUE(run.session.units.is_open(channel::ray_output));
  // Closed first, so that the whole message is in the file when it is read by name.
  run.session.units.close(channel::ray_output);
  EXPECT_NE(file_text(run.ray_output).find("Argument of SQRT negative"), std::string::npos);
}

TEST(UserEquationElectrodes, SyntaxErrorInAnEquationIsReportedByTheParser) {
  UserRun run;
  // w is not among the names of the electrode, so the equation fails in the parser before any
  // point is evaluated.
  run.electrode(1, "u", "w*v", "0", 0.0, 1.0, 0.0, 1.0);
  EXPECT_THROW(USER_DIVIDE(run.session, run.state, run.table, 3, 3, ElectrodeSegmentData{}), RunAborted);
  ASSERT_EQ(run.recorded.ui.errors.size(), 1u);
  EXPECT_EQ(run.recorded.ui.error_text(0), "Invalid element in users equation: : w");
  EXPECT_NE(run.recorded.info_text().find("Users equation is: w*v\n"), std::string::npos);
}

TEST(UserEquationElectrodes, ClippingDropsTrianglesReachingIntoTheRemovedSide) {
  UserRun run;
  run.electrode(1, "u", "v", "0", 0.0, 4.0, 0.0, 4.0);
  run.table.clipping_on = 1;
  // Entry 0 holds the number of planes, 1 with a fraction added, and the planes themselves start
  // at entry 1.
  run.table.clip_table[0](clip::count) = 1.1;
  ClipRecord& plane = run.table.clip_table[1];  // keep x <= 2
  plane(clip::sense) = 1.0;
  plane(clip::a) = 1.0;
  plane(clip::b) = 0.0;
  plane(clip::c) = 0.0;
  plane(clip::d) = 2.0;
  // The 5 by 5 points lie one unit apart. Two of the four columns of cells have x <= 2, each with
  // 4 cells of 2 triangles, so 16 remain.
  USER_DIVIDE(run.session, run.state, run.table, 5, 5, ElectrodeSegmentData{});
  // Cells 0 <= x <= 2 are kept whole, including corners on the plane.
  EXPECT_EQ(run.triangles_written(), 2 * 2 * 4);
  run.session.units.close(channel::processed_data);
  // Opening the file again starts the reading at its first record.
  run.session.units.open(channel::processed_data, run.processed);
  std::string line;
  double largest_x = 0.0;
  while (run.session.units.read_record(channel::processed_data, line) == fio::IoStat::ok) {
    // Corner lines are known by the text at their end, and the first 16 characters hold x.
    if (!line.ends_with("x,y,z of corner")) continue;
    largest_x = std::max(largest_x, std::stod(line.substr(0, 16)));
  }
  // Exactly 2 shows both that corners on the plane are kept and that nothing beyond it was
  // written.
  EXPECT_EQ(largest_x, 2.0);
}

TEST(UserEquationElectrodes, FptestEvaluatesEveryEquation) {
  testing::RecordedSession recorded;
  parser::ParserState parser;
  const std::string equations[] = {"a*b", "a-b", "sqrt(a**2+b**2)"};
  const std::string names[] = {"a", "b"};
  const double values[] = {3.0, 4.0};
  // One result for each equation, in the same order: 3 * 4 = 12, 3 - 4 = -1 and sqrt(9 + 16) = 5.
  double results[3] = {};
  FPTEST(recorded.session, parser, results, equations, names, values);
  EXPECT_DOUBLE_EQ(results[0], 12.0);
  EXPECT_DOUBLE_EQ(results[1], -1.0);
  EXPECT_DOUBLE_EQ(results[2], 5.0);
}

}  // namespace
}  // namespace tyx
