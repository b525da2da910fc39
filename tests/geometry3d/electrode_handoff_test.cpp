// What each electrode record hands to the checks and divisions: the worked
// cases of cylinders, cones, rectangles, triangles, clipping, stretching,
// user equations, interfaces, colours and the automatic change.
#include <gtest/gtest.h>

#include <cmath>

#include "common/constants.hpp"
#include "electrode_reader_harness.hpp"
#include "geometry3d/electrode_record.hpp"

namespace tyx::testing {
namespace {

TEST(ElectrodeHandOff, EveryTypeWordReachesItsDivision) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("all_types.dat")) << run.error_text();
  const RecordingDivision& d = run.division;

  std::vector<std::string> rotational;
  for (const DivideCall& c : d.divide_calls) rotational.push_back(c.type_word);
  EXPECT_EQ(rotational, (std::vector<std::string>{"sph", "cyl", "con", "dis", "edi", "sph", "cyl"}));
  std::vector<std::string> polygons;
  for (const PolygonCall& c : d.polygon_calls) polygons.push_back(c.type_word);
  EXPECT_EQ(polygons, (std::vector<std::string>{"tri", "rec", "rec", "rec", "rec", "str", "ctr", "cre", "est",
                                                "ect", "edt", "ecr"}));
  ASSERT_EQ(d.user_calls.size(), 2u);  // "usr" and "use"
  EXPECT_EQ(run.records.user_equation_electrodes.user_electrode_count, 2);

  // Electrodes are numbered in the order of the file.
  EXPECT_EQ(d.divide_calls[4].electrode_number, 5);
  EXPECT_EQ(d.polygon_calls[0].electrode_number, 6);
  EXPECT_EQ(d.polygon_calls[11].electrode_number, 17);
  EXPECT_EQ(d.user_calls[1].electrode_number, 19);
  EXPECT_EQ(d.divide_calls[6].electrode_number, 21);

  // Curvature addresses are handed out downwards to spheres, cylinders,
  // cones and curved polygons; discs, flat polygons and "edt" take none.
  EXPECT_EQ(d.divide_calls[0].curvature_address, 3000);
  EXPECT_EQ(d.divide_calls[1].curvature_address, 2999);
  EXPECT_EQ(d.divide_calls[2].curvature_address, 2998);
  EXPECT_EQ(d.divide_calls[3].curvature_address, 0);
  EXPECT_EQ(d.polygon_calls[5].curvature_address, 2997);  // str
  EXPECT_EQ(d.polygon_calls[11].curvature_address, 2992);  // ecr
  EXPECT_EQ(d.polygon_calls[10].curvature_address, 0);     // edt
  EXPECT_EQ(d.divide_calls[5].curvature_address, 2991);    // solid sphere

  // The curvature letter turns "n" with the first curved polygon.
  EXPECT_EQ(d.polygon_calls[4].curvature_letter, 'y');
  EXPECT_EQ(d.polygon_calls[5].curvature_letter, 'n');
  EXPECT_EQ(d.polygon_calls[10].curvature_letter, 'n');
  EXPECT_EQ(d.polygon_calls[8].end_triangle_flag, 1);
  EXPECT_EQ(d.polygon_calls[5].end_triangle_flag, 0);

  // "rex", "rey", "rez" with plane 5 and corners (1, 2), (4, 6).
  const CornerTable rex = d.polygon_calls[2].corner;
  EXPECT_EQ(rex[0], Vec3(5, 1, 2));
  EXPECT_EQ(rex[1], Vec3(5, 4, 2));
  EXPECT_EQ(rex[2], Vec3(5, 4, 6));
  EXPECT_EQ(rex[3], Vec3(5, 1, 6));
  EXPECT_EQ(d.polygon_calls[3].corner[0], Vec3(2, 5, 1));
  EXPECT_EQ(d.polygon_calls[4].corner[0], Vec3(1, 2, 5));

  // Rectangle numbers: "rec" lines give second, first.
  EXPECT_EQ(d.polygon_calls[1].first_subdivision, 3);
  EXPECT_EQ(d.polygon_calls[1].second_subdivision, 2);
  EXPECT_EQ(d.polygon_calls[7].first_subdivision, 2);  // "cre": first, second
  EXPECT_EQ(d.polygon_calls[7].second_subdivision, 3);
  EXPECT_EQ(d.polygon_calls[0].triangle_subdivision, 4);

  // Curved surfaces as read, without the inscribing correction.
  EXPECT_DOUBLE_EQ(d.polygon_calls[5].radius, 10.0);
  EXPECT_EQ(d.polygon_calls[5].centre, Vec3(0, 0, 100));
  EXPECT_DOUBLE_EQ(d.polygon_calls[6].cone_angle, 0.5);
  EXPECT_EQ(d.polygon_calls[6].axis_points[1], Vec3(0, 0, 210));
  EXPECT_DOUBLE_EQ(run.records.curvature_table[2996](curv::radius_or_angle), -0.5);
  EXPECT_DOUBLE_EQ(run.records.curvature_table[2992](curv::radius_or_angle), -3.0);
  EXPECT_EQ(d.polygon_calls[8].end_circle_point, Vec3(0, 0, 100));

  // Rotational numbers: spheres and "edi" take one, with 1 around.
  EXPECT_EQ(d.divide_calls[0].first_subdivision, 8);
  EXPECT_EQ(d.divide_calls[0].second_subdivision, 1);
  EXPECT_EQ(d.divide_calls[1].second_subdivision, 12);
  EXPECT_EQ(d.divide_calls[1].colour, 3);
  EXPECT_EQ(d.divide_calls[2].colour, 2);  // no colour line: the voltage number
  // The sphere zone's bounding circles, larger first.
  EXPECT_DOUBLE_EQ(d.divide_calls[0].end_radius[0], 4.0);
  EXPECT_DOUBLE_EQ(d.divide_calls[0].end_radius[1], 3.0);
  // A disc keeps its two points when its radii are exchanged.
  EXPECT_EQ(d.divide_calls[3].centre, Vec3(0, 0, 20));

  // Every record went through the checks of its class.
  EXPECT_EQ(d.testsym_calls.size(), 12u);
  EXPECT_EQ(d.violat_calls.size(), 7u);
  EXPECT_EQ(d.thinness_calls, 6);

  // Solids and the hollow solid.
  const SolidElectrodes& solids = run.records.solid_electrodes;
  ASSERT_EQ(solids.count, 2);
  EXPECT_DOUBLE_EQ(solids[1](solid::kind), 1.1);
  EXPECT_DOUBLE_EQ(solids[1](solid::voltage_number), 2.1);
  EXPECT_DOUBLE_EQ(solids[1](solid::sphere_radius), 5.0);
  EXPECT_DOUBLE_EQ(solids[1](solid::electrode_number), 20.1);
  EXPECT_DOUBLE_EQ(solids[2](solid::kind), -2.1);
  EXPECT_DOUBLE_EQ(solids[2](solid::voltage_number), 3.1);
  EXPECT_EQ(solids[2].vec(solid::midpoint), Vec3(0, 0, 705));
  EXPECT_EQ(solids[2].vec(solid::axis), Vec3(0, 0, 1));
  EXPECT_DOUBLE_EQ(solids[2](solid::axis_length), 10.0);
  EXPECT_DOUBLE_EQ(solids[2](solid::enclosing_radius), std::sqrt(4.0 + 25.0));
}

TEST(ElectrodeHandOff, UserEquationLimitsSnapToPi) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("all_types.dat")) << run.error_text();
  const UserEquationElectrode& u = run.records.user_equation_electrodes[1];
  EXPECT_EQ(u.u_range[0], 0.0);
  EXPECT_DOUBLE_EQ(u.u_range[1], 2.0 * pi);
  EXPECT_DOUBLE_EQ(u.v_range[1], pi / 3.0);
  EXPECT_EQ(u.user_names[2], "rad   ");
  EXPECT_DOUBLE_EQ(u.user_values[2], 0.7);
  EXPECT_EQ(u.user_names[3], "      ");
  EXPECT_EQ(u.user_values[3], 0.0);
  EXPECT_EQ(u.user_equations[0].substr(0, 10), "rad*cos(u)");
  EXPECT_EQ(u.user_equations[0].size(), 100u);
  // "usr" numbers are one more than given, at least 3.
  EXPECT_EQ(run.division.user_calls[0].first_subdivision, 5);
  EXPECT_EQ(run.division.user_calls[1].first_subdivision, 3);
}

struct SnapCase {
  double w;
  double snapped;
};

TEST(ElectrodeHandOff, SnappingTable) {
  for (const SnapCase& c : {SnapCase{6.2831, 2 * pi}, SnapCase{3.1416, pi}, SnapCase{-1.5708, -pi / 2},
                            SnapCase{6.28, 2 * pi}, SnapCase{1.0472, pi / 3}, SnapCase{3.15, 3.15},
                            SnapCase{0.7, 0.7}, SnapCase{0.3927, pi / 8}}) {
    EXPECT_DOUBLE_EQ(reader::snap_to_pi(c.w), c.snapped) << c.w;
  }
}

TEST(ElectrodeHandOff, CylinderWithInscribingCorrection) {
  ReaderRun on;
  ASSERT_TRUE(on.run_fixture("cylinder_inscribing.dat")) << on.error_text();
  ASSERT_EQ(on.division.divide_calls.size(), 1u);
  const DivideCall& c = on.division.divide_calls[0];
  EXPECT_EQ(c.sector_count, 1);
  EXPECT_EQ(c.second_subdivision, 12);
  EXPECT_NEAR(c.end_radius[0], 5.1357639, 5e-8);
  EXPECT_NEAR(c.end_radius[1], 5.1357639, 5e-8);
  EXPECT_EQ(c.inscribing_on, 1);
  EXPECT_DOUBLE_EQ(on.records.curvature_table[3000](curv::radius_or_angle), 5.0);
  EXPECT_EQ(on.processed_lines().back(), "yes, at least 1 inscribing correction");

  ReaderRun off;
  ASSERT_TRUE(off.run_fixture("cylinder_no_inscribing.dat")) << off.error_text();
  EXPECT_DOUBLE_EQ(off.division.divide_calls[0].end_radius[0], 5.0);
  EXPECT_DOUBLE_EQ(off.records.curvature_table[3000](curv::radius_or_angle), -5.0);
  EXPECT_EQ(off.processed_lines().back(), "no inscribing corrections");
}

TEST(ElectrodeHandOff, InscribingRaisesTheNumberAround) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("inscribing_raises_around.dat")) << run.error_text();
  ASSERT_EQ(run.division.divide_calls.size(), 2u);
  EXPECT_EQ(run.division.divide_calls[0].second_subdivision, 3);  // cylinder
  EXPECT_NEAR(run.division.divide_calls[0].end_radius[0], 5.0 * (1.0 + 3.91 / 9.0), 1e-12);
  EXPECT_EQ(run.division.divide_calls[1].second_subdivision, 4);  // cone
  // With two sectors the cylinder needs only 2 around.
  ReaderRun halves;
  halves.division.plane_flags_to_set = {1, 0, 0, 0};
  ASSERT_TRUE(halves.run_fixture("inscribing_raises_around.dat"));
  EXPECT_EQ(halves.division.divide_calls[0].sector_count, 2);
  EXPECT_EQ(halves.division.divide_calls[0].second_subdivision, 2);
  EXPECT_NEAR(halves.division.divide_calls[0].end_radius[0], 5.0 * (1.0 + 3.91 / 16.0), 1e-12);
}

TEST(ElectrodeHandOff, ConeHalfAngleAndApex) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("cone_half_angle.dat")) << run.error_text();
  const CurvatureRecord& row = run.records.curvature_table[3000];
  EXPECT_DOUBLE_EQ(row(curv::radius_or_angle), -std::atan(0.5));
  EXPECT_EQ(row.vec(curv::point1), Vec3(0, 0, 20));  // 10 beyond the smaller end
  EXPECT_EQ(row.vec(curv::point2), Vec3(0, 0, 0));   // centre of the larger end
  const DivideCall& c = run.division.divide_calls[0];
  EXPECT_EQ(c.end_radius[0], 10.0);
  EXPECT_EQ(c.end_centre[0], Vec3(0, 0, 0));
}

TEST(ElectrodeHandOff, AutomaticIncreaseOnACylinder) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("cylinder_10_20.dat"));
  EXPECT_EQ(run.division.divide_calls[0].first_subdivision, 10);
  SubdivisionMemory& memory = run.records.subdivision_memory;
  EXPECT_EQ(memory.changes[1].current_1, 10);
  EXPECT_EQ(memory.changes[1].current_2, 20);

  // The overlap test asks for more segments on electrode 1.
  run.session.flags.quickview_rerun = 1;
  memory.restart_letter = 'i';
  memory.adjusted_electrode = 1;
  memory.overlap_factor = 1.21;
  ASSERT_TRUE(run.run_fixture("cylinder_10_20.dat"));
  EXPECT_EQ(run.division.divide_calls[0].first_subdivision, 11);
  EXPECT_EQ(run.division.divide_calls[0].second_subdivision, 22);
  EXPECT_EQ(memory.change_factor, 1.0);
  EXPECT_NE(run.info_box.find("Electrode   1, subdivision numbers changed from   10  20 to   11  22"),
            std::string::npos)
      << run.info_box;

  // Again on the same electrode: the factor grows by 1.1, f = 1.331.
  ASSERT_TRUE(run.run_fixture("cylinder_10_20.dat"));
  EXPECT_DOUBLE_EQ(memory.change_factor, 1.1);
  const double g = std::sqrt(1.331);
  EXPECT_EQ(run.division.divide_calls[0].first_subdivision, static_cast<int>(11 * g + 0.5));
  EXPECT_EQ(run.division.divide_calls[0].second_subdivision, static_cast<int>(22 * g + 0.5));
}

TEST(ElectrodeHandOff, AutomaticDecreaseNeverBelowOne) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("triangle_powers.dat"));  // electrode 2 has N = 1
  SubdivisionMemory& memory = run.records.subdivision_memory;
  run.session.flags.quickview_rerun = 1;
  memory.restart_letter = 'd';
  memory.adjusted_electrode = 2;
  memory.overlap_factor = 0.5;
  ASSERT_TRUE(run.run_fixture("triangle_powers.dat"));
  EXPECT_EQ(run.division.polygon_calls[1].triangle_subdivision, 1);
  // Electrode 3 (N = 4) keeps its number during the restart.
  EXPECT_EQ(run.division.polygon_calls[2].triangle_subdivision, 4);
}

TEST(ElectrodeHandOff, TrianglesAreCutIntoPowersOfFour) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("triangle_powers.dat"));
  std::vector<int> n;
  for (const PolygonCall& c : run.division.polygon_calls) n.push_back(c.triangle_subdivision);
  EXPECT_EQ(n, (std::vector<int>{16, 1, 4, 16, 64}));
  EXPECT_NE(run.info_box.find("Electrode number   1\nNumber of subdivisions of this triangle has been reduced to  16"),
            std::string::npos);
  // The lowered number is not written back.
  EXPECT_EQ(run.records.subdivision_memory.changes[1].current_1, 20);
}

TEST(ElectrodeHandOff, RectangleNumbersFromATotal) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("rectangle_total.dat")) << run.error_text();
  const auto& calls = run.division.polygon_calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first_subdivision, 1);  // 30 by 10 with total 6: 1 by 4
  EXPECT_EQ(calls[0].second_subdivision, 4);
  EXPECT_EQ(calls[1].first_subdivision, 5);  // 0 and 5 are passed on as read
  EXPECT_EQ(calls[1].second_subdivision, 0);
  EXPECT_GE(calls[2].first_subdivision, 1);  // "cre" with 6 and 0 is a total too
  EXPECT_LE(calls[2].first_subdivision * calls[2].second_subdivision, 6);
}

TEST(ElectrodeHandOff, ClippingPlanes) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("clipping.dat")) << run.error_text();
  const auto& calls = run.division.divide_calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].clipping_flag, 1);
  EXPECT_EQ(calls[0].first_subdivision, 4);
  EXPECT_DOUBLE_EQ(calls[0].clip_table[0](clip::count), 1.1);
  EXPECT_EQ(calls[0].clip_table[1].v, (std::array<double, 5>{-1.0, 0, 0, 1, 5.0}));
  // A count of 2.95 means 3 planes.
  EXPECT_DOUBLE_EQ(calls[1].clip_table[0](clip::count), 3.05);
  EXPECT_EQ(calls[1].clip_table[1].v, (std::array<double, 5>{-1.0, 1, 1, 0, 2}));
  EXPECT_EQ(calls[1].clip_table[2].v, (std::array<double, 5>{1.0, 1, 0, 0, 3}));
  EXPECT_EQ(calls[1].clip_table[3].v, (std::array<double, 5>{-1.0, 0, 1, 0, -2}));
  // A count of 0 leaves the electrode unclipped with the positive number.
  EXPECT_EQ(calls[2].clipping_flag, 0);
  EXPECT_EQ(calls[2].first_subdivision, 8);
}

TEST(ElectrodeHandOff, StretchingRecord) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("stretching.dat")) << run.error_text();
  const StretchRecord& s = run.state.stretch;
  EXPECT_EQ(s.electrode_stretched, 1);
  EXPECT_EQ(s.any_stretched, 1);
  EXPECT_EQ(s.stretch_factor, 1.5);
  EXPECT_EQ(s.stretch_axis, Vec3(0, 0, 1));
  EXPECT_EQ(s.stretch_mid_point, Vec3(0, 0, 5));
  EXPECT_EQ(run.processed_lines()[5], "yes, at least one set of segments has been stretched");
}

TEST(ElectrodeHandOff, VoltageGradients) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("gradient.dat")) << run.error_text();
  const auto& calls = run.division.divide_calls;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].direction_number, 3);
  EXPECT_EQ(calls[0].application_points, (std::array<double, 2>{0.0, 10.0}));
  // The older form with two reals is a gradient along z.
  EXPECT_EQ(calls[1].direction_number, 3);
  EXPECT_EQ(calls[1].application_points, (std::array<double, 2>{0.0, 10.0}));
  EXPECT_EQ(calls[1].first_voltage_number, 1);
  EXPECT_EQ(calls[1].second_voltage_number, 2);
}

TEST(ElectrodeHandOff, DielectricInterfaces) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("dielectric.dat")) << run.error_text();
  ASSERT_EQ(run.ui.pauses.size(), 1u);  // the high constant on the first interface only
  const auto& calls = run.division.divide_calls;
  EXPECT_EQ(calls[1].application_points, (std::array<double, 2>{1.0, 1000.0}));
  EXPECT_EQ(calls[1].colour, 3);  // the number of voltages + 1
  EXPECT_EQ(run.state.dielectric_present, 1);
  EXPECT_EQ(run.state.builder_dielectric_or_neumann, 1);
  EXPECT_EQ(run.records.plot_direct_method, 1);
  EXPECT_EQ(run.records.plot_faster_computation, 0);
}

TEST(ElectrodeHandOff, NeumannInterfaces) {
  ReaderRun run;
  run.records.neumann_mode = 1;
  ASSERT_TRUE(run.run_fixture("neumann.dat")) << run.error_text();
  const auto& calls = run.division.divide_calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].colour, 3);  // the first field number
  EXPECT_EQ(calls[2].application_points, (std::array<double, 2>{1.0, 9.0}));
}

TEST(ElectrodeHandOff, ColoursCountRoundSixteen) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("colours.dat")) << run.error_text();
  const auto& calls = run.division.polygon_calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].colour, 16);  // voltage number 0
  EXPECT_EQ(calls[1].colour, 5);   // colour line 21
  EXPECT_EQ(calls[2].colour, 11);  // colour line -5
  EXPECT_DOUBLE_EQ(run.records.colours[2], 5.1);
  // Colouring by electrode number overrides the colour line.
  ReaderRun by_number;
  by_number.records.colours.colour_by_electrode = 1;
  ASSERT_TRUE(by_number.run_fixture("colours.dat"));
  EXPECT_EQ(by_number.division.polygon_calls[1].colour, 2);
}

TEST(ElectrodeHandOff, CancelledRecordsAndTheirColourLines) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("cancelled.dat")) << run.error_text();
  ASSERT_EQ(run.division.polygon_calls.size(), 1u);
  EXPECT_EQ(run.division.polygon_calls[0].electrode_number, 1);
  EXPECT_TRUE(run.division.divide_calls.empty());
  ReaderRun one;
  EXPECT_FALSE(one.run_fixture("all_cancelled.dat"));
  ASSERT_EQ(one.ui.pauses.size(), 1u);
  EXPECT_EQ(one.ui.pauses[0](2).substr(0, 32), "One electrode has been cancelled");
  EXPECT_EQ(one.processed_lines()[3], "end of segments");  // the trailer comes before the error
}

TEST(ElectrodeHandOff, GeneralReferenceLength) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("reference_length.dat")) << run.error_text();
  EXPECT_NEAR(run.general_reference_length, 3.0, 1e-6);
  ReaderRun mean;
  ASSERT_TRUE(mean.run_fixture("reference_length_usr.dat")) << mean.error_text();
  EXPECT_NEAR(mean.general_reference_length, 6.0, 1e-6);
  EXPECT_EQ(mean.processed_lines()[4], "  6.0000E+00 =general reference length");
}

TEST(ElectrodeHandOff, SphereOffset) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("sphere_offset.dat")) << run.error_text();
  EXPECT_EQ(run.state.sphere_offset, 0.0);  // the last sphere has none
  ASSERT_EQ(run.division.divide_calls.size(), 2u);
}

}  // namespace
}  // namespace tyx::testing

namespace tyx::testing {
namespace {

// With the letter "s" the sign of the radius decides; the corrected radius,
// cone angle and corners go to the division while the curvature table keeps
// the values as read.
TEST(InscribingCorrection, CurvedPolygons) {
  ReaderRun run;
  ASSERT_TRUE(run.run_fixture("polygon_inscribing.dat")) << run.error_text();
  const auto& calls = run.division.polygon_calls;
  ASSERT_EQ(calls.size(), 5u);

  // Spherical triangle: f = 1 + 0.375 a / R^2 for a = A / N, A its area on
  // the sphere (here an octant, pi R^2 / 2, where the flat triangle of its
  // corners has only sqrt(3) R^2 / 2), corners away from the centre.
  const double A = pi * 100.0 / 2.0;
  const double f_sphere = 1.0 + 0.375 * (A / 4) / 100.0;
  EXPECT_NEAR(calls[0].radius, 10.0 * f_sphere, 1e-12);
  EXPECT_NEAR(calls[0].corner[0].x, 10.0 * f_sphere, 1e-12);
  EXPECT_DOUBLE_EQ(run.records.curvature_table[3000](curv::radius_or_angle), 10.0);
  EXPECT_DOUBLE_EQ(calls[1].radius, 10.0);  // declined
  EXPECT_EQ(calls[1].corner[0], Vec3(10, 0, 100));
  EXPECT_DOUBLE_EQ(run.records.curvature_table[2999](curv::radius_or_angle), -10.0);

  // Conical triangle: the angle opens by atan(f tan(angle)) with
  // f = 1 + 3.91 / n^2, n = 6.2832 t / sqrt(2 A / N).
  EXPECT_GT(calls[2].cone_angle, 0.5);
  EXPECT_DOUBLE_EQ(run.records.curvature_table[2998](curv::radius_or_angle), 0.5);
  EXPECT_NEAR(calls[2].corner[0].z, 205.0, 1e-12);  // corners move across the axis only

  // Cylindrical rectangle: side c = 5 sqrt 2 spans a quarter turn, cut in 3:
  // n = 3 x 6.2832 / (pi / 2), just above 12.
  const double n = 3.0 * 6.2832 / (pi / 2.0);
  const double f_cylinder = 1.0 + 3.91 / (n * n);
  EXPECT_NEAR(calls[3].radius, 5.0 * f_cylinder, 1e-9);
  EXPECT_NEAR(calls[3].corner[0].x, 5.0 * f_cylinder, 1e-9);
  EXPECT_NEAR(calls[3].corner[2].z, 310.0, 1e-12);

  EXPECT_DOUBLE_EQ(calls[4].radius, 3.0);  // "ecr" is never corrected
  EXPECT_DOUBLE_EQ(run.records.curvature_table[2996](curv::radius_or_angle), -3.0);
  EXPECT_EQ(run.records.uneven_division, 1);
  EXPECT_DOUBLE_EQ(run.records.solid_electrodes[1](solid::kind), -3.1);
}

TEST(RecordLoop, OnlyOneColourLineIsSkippedAfterACancelledRecord) {
  ReaderRun run;
  EXPECT_FALSE(run.run_fixture("colour_after_cancel.dat"));
  EXPECT_EQ(run.error_line(7), "colour   5");
}

}  // namespace
}  // namespace tyx::testing
