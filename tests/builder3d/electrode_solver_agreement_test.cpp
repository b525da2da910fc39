// The builder and the solver's electrode reader see the same electrodes: a
// file with every electrode type is opened by the builder, written as the
// scratch file of a run, and read by READPM (with recording stand-ins for the
// checks and divisions); the type words, geometry values, voltage numbers
// and subdivision numbers handed on agree with the builder's records.
#include <gtest/gtest.h>

#include <cmath>

#include "electrode_test_support.hpp"
#include "tests/geometry3d/electrode_reader_harness.hpp"

namespace tyx::builder3d {
namespace {

using electrode_tests::BuilderOnFile;
using electrode_tests::entries_fixture;
using electrode_tests::header_lines;
using electrode_tests::tail_lines;

// These are non-fatal checks, so one call reports every coordinate that differs. The text in what
// is printed on failure and is the only clue to which electrode of the loop was being compared.
void expect_same_point(const Point& builder, const Vec3& solver, const std::string& what) {
  EXPECT_DOUBLE_EQ(builder[0], solver.x) << what;
  EXPECT_DOUBLE_EQ(builder[1], solver.y) << what;
  EXPECT_DOUBLE_EQ(builder[2], solver.z) << what;
}

// The row is read by field number, so this relies on x, y and z standing in three consecutive
// fields from first on.
void expect_same_row_point(const Point& builder, const CurvatureRecord& row, int first, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(builder[static_cast<std::size_t>(i)], row(first + i)) << what;
}

// This choice decides which list of recorded calls an electrode is matched against: true means
// divide_calls, "usr" has its own list, and any other word falls through to polygon_calls. A new
// rotational type must be added here, or it would be compared with a polygon call.
bool is_rotational(const std::string& w) { return w == "cyl" || w == "dis" || w == "con" || w == "sph" || w == "edi"; }

// The subclass adds nothing but a suite name. GoogleTest builds a new fixture object for each
// test, so the two tests do not share an opened file.
class SolverAgreement : public BuilderOnFile {};

TEST_F(SolverAgreement, EveryElectrodeTypeReachesTheSolverAsTheBuilderHoldsIt) {
  // Inscribing never (so no correction changes a radius), no symmetry, the
  // test of application points on.
  std::string header = header_lines('i', 0);
  // Only the leading "a" of the last match is overwritten, and the rest of the line keeps its
  // columns. If the header no longer holds this text, rfind gives npos and replace throws
  // std::out_of_range, so the test cannot run on with the unchanged choice.
  header.replace(header.rfind("a  apply"), 1, "n");
  const std::string original = header + entries_fixture("solver_check.entries") +
                               "end of electrode information\n" + tail_lines();
  ASSERT_EQ(open_text(original), 1);
  // The message is evaluated only when the assertion fails, that is, when there is a warning, so
  // front() is not called on an empty list.
  ASSERT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  const std::string written = scratch();
  // The scratch file must equal the opened text exactly. Any disagreement found further down then
  // comes from how the two readers take the same text, not from the writing.
  ASSERT_EQ(written, original);
  const ElectrodeList& list = builder.electrodes;
  ASSERT_EQ(list.count, 21);

  tyx::testing::ReaderRun run;
  ASSERT_TRUE(run.run_text(written)) << run.error_text();
  const auto& divides = run.division.divide_calls;
  const auto& polygons = run.division.polygon_calls;
  const auto& users = run.division.user_calls;

  // Three cursors, one for each list of recorded calls. The k-th electrode is paired with the next
  // unused call of its kind, which holds only while the reader makes one call per electrode, in
  // file order.
  std::size_t d = 0;
  std::size_t p = 0;
  std::size_t u = 0;
  for (int k = 0; k < list.count; ++k) {
    const Electrode& e = list.items[static_cast<std::size_t>(k)];
    const std::string what = "electrode " + std::to_string(k + 1) + " " + e.type_word;
    if (is_rotational(e.type_word)) {
      // This is fatal because the next line indexes the list; a missing call must end the test
      // before an element past the end is read.
      ASSERT_LT(d, divides.size()) << what;
      const tyx::testing::DivideCall& c = divides[d++];
      EXPECT_EQ(c.type_word, e.type_word) << what;
      EXPECT_EQ(c.electrode_number, k + 1) << what;
      EXPECT_EQ(c.first_voltage_number, e.volt1) << what;
      EXPECT_EQ(c.second_voltage_number, e.volt2) << what;
      EXPECT_EQ(c.first_subdivision, e.subdiv1) << what;
      if (e.type_word != "sph" && e.type_word != "edi") {
        EXPECT_EQ(c.second_subdivision, e.subdiv2) << what;
      }
      EXPECT_EQ(c.colour, e.colour) << what;
      if (e.type_word == "sph") {
        expect_same_point(e.point1, c.centre, what);
        expect_same_point(e.point2, c.end_centre[0], what);
        expect_same_point(e.point3, c.end_centre[1], what);
      } else {
        expect_same_point(e.point1, c.end_centre[0], what);
        expect_same_point(e.point2, c.end_centre[1], what);
        // The builder's radius may carry a sign, while the radius handed on is compared as a
        // magnitude: -2.5 in the record matches 2.5 in the call.
        EXPECT_DOUBLE_EQ(std::fabs(e.radius1), c.end_radius[0]) << what;
        if (e.type_word == "dis" || e.type_word == "con") {
          EXPECT_DOUBLE_EQ(e.radius2, c.end_radius[1]) << what;
        }
      }
      if (e.volt1 != e.volt2) {
        EXPECT_EQ(c.direction_number, e.gradient_dir) << what;
        EXPECT_DOUBLE_EQ(c.application_points[0], e.apply1) << what;
        EXPECT_DOUBLE_EQ(c.application_points[1], e.apply2) << what;
      }
      EXPECT_EQ(c.clipping_flag, e.clip_on) << what;
      // The clip table is used from element 1, so the builder's plane 0 is compared with
      // clip_table[1]. With clipping off the loop body does not run, whatever clip_count holds.
      for (int i = 0; e.clip_on != 0 && i < e.clip_count; ++i) {
        const ClipRecord& plane = c.clip_table[i + 1];
        const auto& mine = e.clip_planes[static_cast<std::size_t>(i)];
        EXPECT_EQ(plane(clip::sense), e.clip_kind[static_cast<std::size_t>(i)][0] != 0 ? -1.0 : 1.0) << what;
        EXPECT_EQ(plane(clip::a), mine[0]) << what;
        EXPECT_EQ(plane(clip::b), mine[1]) << what;
        EXPECT_EQ(plane(clip::c), mine[2]) << what;
        EXPECT_EQ(plane(clip::d), mine[3]) << what;
      }
      // For an interface the two application point fields carry other quantities, and the sign of
      // the first voltage number marks it.
      if (is_interface(e)) {
        EXPECT_LT(c.first_voltage_number, 0) << what;
        EXPECT_DOUBLE_EQ(c.application_points[0], e.apply1) << what;  // the dielectric constants
        EXPECT_DOUBLE_EQ(c.application_points[1], e.apply2) << what;
      }
    } else if (e.type_word == "usr") {
      ASSERT_LT(u, users.size()) << what;
      const tyx::testing::UserDivideCall& c = users[u++];
      EXPECT_EQ(c.first_voltage_number, e.volt1) << what;
      // The solver divides each variable's range into n + 1 points.
      EXPECT_EQ(c.first_subdivision, e.subdiv1 + 1) << what;
      EXPECT_EQ(c.second_subdivision, e.subdiv2 + 1) << what;
      // The fixed index 1 fits because the file holds a single "usr" entry, which the count after
      // the loop confirms. A second one would need its own index here.
      const UserEquationElectrode& solver = run.records.user_equation_electrodes[1];
      EXPECT_EQ(trim_right(solver.user_names[0]), e.names[0]) << what;
      EXPECT_EQ(trim_right(solver.user_names[1]), e.names[1]) << what;
      EXPECT_EQ(trim_right(solver.user_names[2]), e.names[2]) << what;
      EXPECT_EQ(trim_right(solver.user_names[3]), "") << what;
      EXPECT_EQ(solver.u_range, e.u_limits) << what;
      EXPECT_EQ(solver.v_range, e.v_limits) << what;
      EXPECT_EQ(solver.user_values[2], e.param_values[2]) << what;
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(trim_right(solver.user_equations[i]), e.equations[i]) << what;
    } else {
      ASSERT_LT(p, polygons.size()) << what;
      const tyx::testing::PolygonCall& c = polygons[p++];
      // The three diagonal forms lose their own type word on the way: the solver hands them on as
      // "rec" with the corners worked out.
      const bool diagonal = e.type_word == "rex" || e.type_word == "rey" || e.type_word == "rez";
      EXPECT_EQ(c.type_word, diagonal ? "rec" : e.type_word) << what;
      EXPECT_EQ(c.electrode_number, k + 1) << what;
      EXPECT_EQ(c.first_voltage_number, e.volt1) << what;
      EXPECT_EQ(c.second_voltage_number, e.volt2) << what;
      EXPECT_EQ(c.colour, e.colour) << what;
      const bool rectangle = diagonal || e.type_word == "rec" || e.type_word == "cre" || e.type_word == "ecr";
      if (rectangle) {
        // The solver takes the numbers of a flat rectangle's line in the
        // order along side 2-3, along side 1-2.
        const bool flat = diagonal || e.type_word == "rec";
        // For example, subdiv1 = 4 and subdiv2 = 6 arrive as 6, 4 for a flat rectangle, but as 4,
        // 6 for "cre" and "ecr".
        EXPECT_EQ(c.first_subdivision, flat ? e.subdiv2 : e.subdiv1) << what;
        EXPECT_EQ(c.second_subdivision, flat ? e.subdiv1 : e.subdiv2) << what;
      } else {
        EXPECT_EQ(c.triangle_subdivision, e.subdiv1) << what;
      }
      if (diagonal) {
        // Corner 1 and the opposite corner 3 from the two diagonal ends.
        const int a = e.type_word == "rex" ? 0 : (e.type_word == "rey" ? 1 : 2);
        // The other two axes follow a in cyclic order: "rex" gives y, z; "rey" gives z, x; "rez"
        // gives x, y. So for "rey" the first number of each diagonal end is a z value and the
        // second an x value.
        const int b = (a + 1) % 3;
        const int cc = (a + 2) % 3;
        Point corner1{};
        Point corner3{};
        // For these types radius1 holds no radius but the coordinate shared by the whole rectangle
        // along axis a.
        corner1[a] = corner3[a] = e.radius1;
        corner1[b] = e.corners[0][0];
        corner1[cc] = e.corners[0][1];
        corner3[b] = e.corners[1][0];
        corner3[cc] = e.corners[1][1];
        expect_same_point(corner1, c.corner[0], what);
        expect_same_point(corner3, c.corner[2], what);
      } else {
        for (int i = 0; i < (rectangle ? 4 : 3); ++i)
          expect_same_point(e.corners[static_cast<std::size_t>(i)], c.corner[static_cast<std::size_t>(i)], what);
      }
      if (e.type_word == "est" || e.type_word == "ect" || e.type_word == "edt")
        expect_same_point(e.point1, c.end_circle_point, what);
      if (e.type_word == "str" || e.type_word == "est" || e.type_word == "ctr" || e.type_word == "ect" ||
          e.type_word == "cre" || e.type_word == "ecr") {
        const CurvatureRecord& row = run.records.curvature_table[c.curvature_address];
        const bool cone = e.type_word == "ctr" || e.type_word == "ect";
        // The same field holds an angle for cone types and a radius for the others. Its sign is
        // dropped, so only the magnitude is compared.
        EXPECT_DOUBLE_EQ(std::fabs(row(curv::radius_or_angle)), cone ? e.cone_angle : e.radius1) << what;
        if (e.type_word == "str") expect_same_row_point(e.point1, row, curv::point1, what);
        // In "est" point1 is already taken by the end circle point checked above, so the point for
        // the curvature row comes from point2, unlike "str".
        if (e.type_word == "est") expect_same_row_point(e.point2, row, curv::point1, what);
        if (cone || e.type_word == "cre" || e.type_word == "ecr") {
          expect_same_row_point(e.axis_a, row, curv::point1, what);
          expect_same_row_point(e.axis_b, row, curv::point2, what);
        }
      }
      // Interfaces are left out here, since their application point fields are compared as
      // dielectric constants below and no gradient direction is checked for them.
      if (e.volt1 != e.volt2 && !is_interface(e)) {
        EXPECT_EQ(c.direction_number, e.gradient_dir) << what;
        EXPECT_DOUBLE_EQ(c.application_points[0], e.apply1) << what;
        EXPECT_DOUBLE_EQ(c.application_points[1], e.apply2) << what;
      }
      if (is_interface(e)) {
        expect_same_point(e.ref_point, c.reference_point, what);
        EXPECT_DOUBLE_EQ(c.application_points[0], e.apply1) << what;  // the dielectric constants
        EXPECT_DOUBLE_EQ(c.application_points[1], e.apply2) << what;
      }
    }
  }
  // The counts add up to the 21 electrodes. The loop only notices too few calls; comparing the
  // cursors with the list sizes also catches surplus ones.
  EXPECT_EQ(d, 7u);
  EXPECT_EQ(p, 13u);
  EXPECT_EQ(u, 1u);
  EXPECT_EQ(d, divides.size());
  EXPECT_EQ(p, polygons.size());
  EXPECT_EQ(u, users.size());
  // What the solver keeps of the records themselves.
  EXPECT_EQ(run.state.sphere_offset, 0.5);
  EXPECT_EQ(run.records.solid_electrodes.count, 1);
  EXPECT_EQ(run.state.stretch.any_stretched, 1);
}

TEST_F(SolverAgreement, NeumannEntriesReachTheSolverWithTheirFieldNumbers) {
  const std::string original = electrode_tests::data_file(entries_fixture("neumann.entries"), 'i', 0);
  ASSERT_EQ(open_text(original), 1);
  const std::string written = scratch();
  ASSERT_EQ(written, original);

  tyx::testing::ReaderRun run;
  // The run driver's choice: a line of the section holds "neumann" in
  // columns 25-31.
  run.records.neumann_mode = 1;
  // The mode has to be set before this call, so that it is in force while the section is read.
  ASSERT_TRUE(run.run_text(written)) << run.error_text();
  ASSERT_EQ(run.division.divide_calls.size(), 2u);
  ASSERT_EQ(run.division.polygon_calls.size(), 1u);
  const tyx::testing::PolygonCall& graded = run.division.polygon_calls[0];
  const Electrode& mine = electrode(2);
  EXPECT_EQ(graded.field_numbers, mine.field_numbers);
  EXPECT_DOUBLE_EQ(graded.application_points[0], mine.apply1);
  EXPECT_DOUBLE_EQ(graded.application_points[1], mine.apply2);
  expect_same_point(mine.ref_point, graded.reference_point, "graded");
  // The numbers are crossed here in the same way as for the flat rectangles of the first test.
  EXPECT_EQ(graded.first_subdivision, mine.subdiv2);
  EXPECT_EQ(graded.second_subdivision, mine.subdiv1);
}

}  // namespace
}  // namespace tyx::builder3d
