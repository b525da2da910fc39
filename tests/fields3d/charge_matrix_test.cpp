#include "fields3d/charge_matrix.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charge_test_support.hpp"
#include "common/constants.hpp"
#include "fields3d/charge_progress_window.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "fields3d/potential_at_point.hpp"
#include "fields3d/side_files.hpp"
#include "plain_crout_lu.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

double total_charge(const ChargeSolution& cs, int first, int last, int v) {
  double q = 0.0;
  for (int i = first; i <= last; ++i) q += cs.unit_charges(i, v);
  return q;
}

// Radius of the sphere on whose surface flat segments of `count` per octant
// carry the charge of a sphere of radius R: the electrode reader's
// inscribing correction, 1 + 0.375 a / R^2 for segments of area a.
double inscribed_radius(double R, int count) {
  const double a = 4.0 * pi * R * R / (8.0 * count);
  return (1.0 + 0.375 * a / (R * R)) * R;
}

std::span<const double> charges_of(const ChargeSolution& cs, int v) {
  return {cs.unit_charges.q.data() + static_cast<std::size_t>(v - 1) * UnitChargeSets::max_segments,
          static_cast<std::size_t>(UnitChargeSets::max_segments)};
}

// The charge of a sphere of radius R (mm) at 1 V is 4 pi eps0 R, which in
// the program's units (1000 times coulombs) is R / 8.987552e9. The octant
// with three planes of symmetry stands for the whole sphere; its potential
// is 1 V inside and R / r outside.
TEST(ChargeMatrix, IsolatedSphereCarriesAnalyticCharge) {
  const double R = 10.0;
  test::ChargeRun octant;
  octant.set_planes({1, 1, 1, 0});
  const int n = octant.sphere(inscribed_radius(R, 256), 256, true);
  ASSERT_EQ(n, 256);
  CALC_CHARGE(octant.ctx, n, {1, 1, 1, 0}, 1, 0, 1);
  const double exact = R / coulomb_factor;
  const double q = 8.0 * total_charge(octant.charge, 1, n, 1);
  EXPECT_NEAR(q / exact, 1.0, 0.001);

  FieldContext field = octant.ctx.field();
  const std::span<const double> charges = charges_of(octant.charge, 1);
  EXPECT_NEAR(CALC_V(field, {3.0, -2.0, 1.0}, n, charges, 0, 0), 1.0, 0.001);
  EXPECT_NEAR(CALC_V(field, {0.0, 0.0, 0.0}, n, charges, 0, 0), 1.0, 0.001);
  EXPECT_NEAR(CALC_V(field, {20.0, 15.0, -10.0}, n, charges, 0, 0), R / std::sqrt(725.0), 0.001 * R / std::sqrt(725.0));
  EXPECT_EQ(octant.session.flags.view_only_run, 0);
  EXPECT_DOUBLE_EQ(octant.session.flags.charge_progress, 1.01);
  ASSERT_EQ(octant.ui.windows.size(), 2u);  // "Subdividing", then the solution's
  EXPECT_EQ(octant.ui.windows[1].caption, "Calculating surface charges");
  EXPECT_TRUE(octant.ui.windows[1].closed);
}

// The whole sphere without reflection planes gives the charges of the
// octant with them. Its charge matrix is also a real matrix for the
// factorisation: blocked and plain forms agree on it.
TEST(ChargeMatrix, SphereWithoutReflectionPlanesAgreesWithOctant) {
  const double R = 4.0;
  test::ChargeRun octant;
  octant.set_planes({1, 1, 1, 0});
  const int n8 = octant.sphere(R, 64, true);
  CALC_CHARGE(octant.ctx, n8, {1, 1, 1, 0}, 1, 0, 1);

  test::ChargeRun whole_sphere;
  const int n = whole_sphere.sphere(R, 64, false);
  ASSERT_EQ(n, 512);
  CALC_CHARGE(whole_sphere.ctx, n, {0, 0, 0, 0}, 1, 0, 1);
  const double q_octant = 8.0 * total_charge(octant.charge, 1, n8, 1);
  const double q_whole = total_charge(whole_sphere.charge, 1, n, 1);
  EXPECT_NEAR(q_whole / q_octant, 1.0, 1e-6);
  for (int i = 1; i <= n8; ++i)
    EXPECT_NEAR(whole_sphere.charge.unit_charges(i, 1), octant.charge.unit_charges(i, 1),
                1e-6 * std::fabs(octant.charge.unit_charges(i, 1)));

  // The matrix as the charge solution builds it.
  std::vector<double> A(static_cast<std::size_t>(n) * n);
  const std::vector<double> unit(3000, 1.0);
  FieldContext field = whole_sphere.ctx.field();
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      A[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1) * n] =
          CALC_V(field, whole_sphere.segments[k].vec(seg::centre), n, unit, j, j == k ? 1 : 0);
  std::vector<double> blocked = A, plain = A;
  std::vector<int> pb(n), pp(n);
  ASSERT_EQ(crout_lu_factorise(blocked, n, n, pb, nullptr), LuOutcome::factorised);
  ASSERT_TRUE(test::plain_crout_lu(plain, n, n, pp));
  EXPECT_EQ(pb, pp);
  double largest = 0.0, worst = 0.0;
  for (std::size_t k = 0; k < A.size(); ++k) {
    largest = std::max(largest, std::fabs(plain[k]));
    worst = std::max(worst, std::fabs(plain[k] - blocked[k]));
  }
  EXPECT_LE(worst, 1e-12 * largest);
}

// Two voltage numbers on one electrode, applied at z = -R and z = +R: the
// right-hand sides vary linearly in z and add up to 1 V everywhere, so the
// two columns add up to the sphere at 1 V, and their difference (the
// potential z / R) carries no net charge.
TEST(ChargeMatrix, VoltageGradientAcrossASegmentSplitsLinearly) {
  const double R = 5.0;
  test::ChargeRun two;
  two.set_planes({1, 1, 0, 0});
  CurvatureRecord& c = two.curvature[3000];
  c(curv::radius_or_angle) = -R;
  for (int sz : {1, -1}) {
    PrimarySegmentRecord& p = two.add_primary(segment_type::spherical_triangle,
                                              {Vec3{R, 0, 0}, Vec3{0, R, 0}, Vec3{0, 0, R * sz}}, 32, 3000, 1);
    p(prim::voltage2) = stored(2);
    p(prim::application1) = -R;
    p(prim::application2) = R;
    p(prim::gradient_direction) = 3.1;
  }
  const int n = two.subdivide();
  CALC_CHARGE(two.ctx, n, {1, 1, 0, 0}, 2, 0, 1);

  test::ChargeRun one;
  one.set_planes({1, 1, 0, 0});
  one.curvature[3000] = c;
  for (int sz : {1, -1})
    one.add_primary(segment_type::spherical_triangle, {Vec3{R, 0, 0}, Vec3{0, R, 0}, Vec3{0, 0, R * sz}}, 32, 3000, 1);
  ASSERT_EQ(one.subdivide(), n);
  CALC_CHARGE(one.ctx, n, {1, 1, 0, 0}, 1, 0, 1);

  const double q = total_charge(one.charge, 1, n, 1);
  for (int i = 1; i <= n; ++i) {
    const double sum = two.charge.unit_charges(i, 1) + two.charge.unit_charges(i, 2);
    EXPECT_NEAR(sum, one.charge.unit_charges(i, 1), 1e-9 * std::fabs(q) / n);
  }
  const double dipole_net = total_charge(two.charge, 1, n, 1) - total_charge(two.charge, 1, n, 2);
  EXPECT_LT(std::fabs(dipole_net), 1e-3 * std::fabs(q));
  // The upper half (z > 0) carries more of voltage 2, applied at z = +R.
  double upper = 0.0;
  for (int i = 1; i <= n; ++i)
    if (two.segments[i](seg::centre + 2) > 0.0) upper += two.charge.unit_charges(i, 2) - two.charge.unit_charges(i, 1);
  EXPECT_GT(upper, 0.0);
}

// A requested inaccuracy of 0.999 or more solves nothing: every charge is 1
// and the run only shows the electrodes.
TEST(ChargeMatrix, CoarsestInaccuracyIsAViewOnlyRun) {
  test::ChargeRun r;
  const int n = r.sphere(2.0, 4, false);
  r.records.general.potential_inaccuracy = 0.999 * 3.0;
  CALC_CHARGE(r.ctx, n, {0, 0, 0, 0}, 3, 0, 1);
  EXPECT_EQ(r.session.flags.view_only_run, 1);
  for (int v = 1; v <= 3; ++v)
    for (int i = 1; i <= n; ++i) EXPECT_EQ(r.charge.unit_charges(i, v), 1.0);
  for (const auto& w : r.ui.windows) EXPECT_NE(w.caption, "Calculating surface charges");
}

// A segment lying in a plane of voltage anti-symmetry is cancelled by its
// own image: with the fast approximation of a requested inaccuracy of 0.1
// its row is zero, and the factorisation reports a singular matrix.
TEST(ChargeMatrix, SegmentInAntiSymmetryPlaneGivesSingularMatrix) {
  test::ChargeRun r;
  r.set_planes({-1, 0, 0, 0});
  r.segments[1] = test::flat_triangle({0, 0, 0}, {0, 2, 0}, {0, 0, 2});
  r.segments[2] = test::flat_triangle({3, 0, 0}, {3, 2, 0}, {3, 0, 2});
  r.records.general.potential_inaccuracy = 0.1 * 3.0;
  EXPECT_THROW(CALC_CHARGE(r.ctx, 2, {-1, 0, 0, 0}, 1, 0, 1), RunAborted);
  EXPECT_EQ(r.session.flags.abort_run, 1);
  ASSERT_EQ(r.ui.error_texts.size(), 1u);
  EXPECT_NE(r.ui.error_texts[0].find("Singular matrix.\nAre 2 electrodes or segments superimposed?"),
            std::string::npos);
  EXPECT_NE(r.info_text().find("Singular matrix."), std::string::npos);
}

// Two superimposed segments with the fast approximation make every matrix
// element the same.
TEST(ChargeMatrix, SuperimposedSegmentsAtCoarseInaccuracyAreRefused) {
  test::ChargeRun r;
  r.segments[1] = test::flat_triangle({1, 0, 0}, {1, 2, 0}, {1, 0, 2});
  r.segments[2] = r.segments[1];
  r.records.general.potential_inaccuracy = 0.1 * 3.0;
  EXPECT_THROW(CALC_CHARGE(r.ctx, 2, {0, 0, 0, 0}, 1, 0, 1), RunAborted);
  ASSERT_EQ(r.ui.error_texts.size(), 1u);
  EXPECT_EQ(r.ui.error_texts[0],
            "All the matrix elements are the same, probably\n"
            "because the requested charge inaccuracy is too high,\n"
            "so please start again with a lower inaccuracy");
}

// Closing the progress window while the charges are being solved stops the
// run without a box and spoils the processed data file, so that the next run
// solves again; closing it after the solution has no effect. (On one thread:
// the rows' progress is shown by the first thread, which on a busy machine
// may build fewer rows than the window's close waits for.)
TEST(ChargeMatrix, ClosingTheWindowCancelsAndSpoilsTheProcessedDataFile) {
  struct OneThread {
    int threads = omp_get_max_threads();
    OneThread() { omp_set_num_threads(1); }
    ~OneThread() { omp_set_num_threads(threads); }
  } one_thread;
  test::TemporaryDirectory dir;
  const std::string processed = dir.file("run.dat");
  test::write_file(processed, "line one\nline two\nline three\n");
  // While the rows are built, then during the factorisation.
  for (const char* status : {"Setting up calculation", "Solving for charges"}) {
    SCOPED_TRACE(status);
    test::ChargeRun r;
    ASSERT_EQ(r.session.units.open(channel::processed_data, processed), fio::IoStat::ok);
    const int n = r.sphere(3.0, 64, false);
    r.ui.close_status = status;
    r.ui.close_after_updates = 3;
    EXPECT_THROW(CALC_CHARGE(r.ctx, n, {0, 0, 0, 0}, 1, 0, 1), RunAborted);
    EXPECT_EQ(r.session.flags.abort_run, 1);
    EXPECT_EQ(r.session.flags.charge_cancel, 1);
    EXPECT_TRUE(r.ui.error_texts.empty());
    EXPECT_TRUE(r.ui.windows.back().closed_by_user);
    EXPECT_TRUE(r.ui.windows.back().closed);
    EXPECT_LT(r.ui.windows.back().fractions.back(), 0.999);
    r.session.units.close(channel::processed_data);
    EXPECT_EQ(test::read_file(processed), "spoil file\n");
    test::write_file(processed, "line one\nline two\nline three\n");
  }
  test::ChargeRun done;
  ASSERT_EQ(done.session.units.open(channel::processed_data, processed), fio::IoStat::ok);
  const int n = done.sphere(3.0, 4, false);
  CALC_CHARGE(done.ctx, n, {0, 0, 0, 0}, 1, 0, 1);
  EXPECT_EQ(CLOSE_CALCULATION(done.session), 0);
  EXPECT_EQ(done.session.flags.charge_cancel, 0);
  done.session.units.close(channel::processed_data);
  EXPECT_EQ(test::read_file(processed), "line one\nline two\nline three\n");
}

// Two concentric spheres, radii a < b, at voltages 1 and 2: the inner one's
// charges are read in (as the solution of the pair gave them) and the outer
// one is solved with them in place. Every voltage carried by a segment has
// its column, voltage 1 included; the import column holds the read-in
// charges; with 500 voltages the import column is the 501st.
TEST(ChargeMatrix, ImportedChargesGiveTheChargesOfTheFullSolution) {
  test::TemporaryDirectory dir;
  const double a = 2.0, b = 5.0;
  auto build = [&](test::ChargeRun& r) {
    r.set_planes({1, 1, 1, 0});
    r.curvature[2999](curv::radius_or_angle) = -b;
    r.add_primary(segment_type::spherical_triangle, {Vec3{b, 0, 0}, Vec3{0, b, 0}, Vec3{0, 0, b}}, 16, 2999, 1)(
        prim::curvature_radius) = b / 2;
    return r.sphere(a, 16, true, 2, 3000);  // the inner sphere last: its segments are the selected ones
  };
  test::ChargeRun full;
  const int n = build(full);
  ASSERT_EQ(n, 32);
  CALC_CHARGE(full.ctx, n, {1, 1, 1, 0}, 2, 0, 1);

  // The inner sphere's charges for voltage 1 at 1 V and voltage 2 at 0 V,
  // in coulombs, one per line.
  const std::string file = dir.file("inner.chg");
  std::string text;
  for (int i = 17; i <= 32; ++i) text += fio::write("(1P,E24.16)", full.charge.unit_charges(i, 1) / 1000.0) + "\n";
  test::write_file(file, text);

  for (const int nv : {2, 500}) {
    SCOPED_TRACE(nv);
    test::ChargeRun r;
    ASSERT_EQ(build(r), n);
    r.records.import.import_charges = 1;
    r.records.import.import_file_name = file;
    ASSERT_EQ(r.session.units.open(channel::imported_potentials, file), fio::IoStat::ok);
    r.records.import.ordinary_segments = 16;
    r.records.import.selected_segments = 16;
    r.records.import.import_scale = 1.0;
    for (int v = 1; v <= nv; ++v)
      for (int i = 1; i <= n; ++i) r.charge.unit_charges(i, v) = -7.0;  // left from an earlier solution
    CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, nv, 0, 1);
    EXPECT_EQ(r.records.import.import_voltage_flags(1), 1);
    EXPECT_EQ(r.records.import.import_voltage_flags(2), 1);
    if (nv > 2) {
      EXPECT_EQ(r.records.import.import_voltage_flags(3), 0);
    }
    // Voltages V1 = 1, V2 = 0 (S = 1): the ordinary charges are column 1
    // plus (S - 1) x the import column, which must be the full solution.
    for (int i = 1; i <= 16; ++i)
      EXPECT_NEAR(r.charge.unit_charges(i, 1), full.charge.unit_charges(i, 1),
                  1e-8 * std::fabs(full.charge.unit_charges(i, 1)));
    for (int i = 17; i <= 32; ++i)
      EXPECT_NEAR(r.charge.unit_charges(i, nv + 1), full.charge.unit_charges(i, 1),
                  1e-12 * std::fabs(full.charge.unit_charges(i, 1)));
    // Voltage 2 is carried only by the selected segments: its column on the
    // ordinary segments is minus the import column.
    for (int i = 1; i <= 16; ++i)
      EXPECT_NEAR(r.charge.unit_charges(i, 2), -r.charge.unit_charges(i, nv + 1),
                  1e-10 * std::fabs(r.charge.unit_charges(i, nv + 1)));
    // A voltage that no segment carries puts no charge anywhere.
    if (nv > 2) {
      EXPECT_EQ(r.charge.unit_charges(5, nv), 0.0);
    }
    // The import potentials are those of the read-in charges alone.
    std::vector<double> imported(3000, 0.0);
    for (int i = 17; i <= 32; ++i) imported[static_cast<std::size_t>(i - 1)] = r.charge.unit_charges(i, nv + 1);
    FieldContext field = r.ctx.field();
    const double s1 = CALC_V(field, r.segments[1].vec(seg::centre), n, imported, 0, 0);
    EXPECT_NEAR(r.records.import.import_corrections[0], s1, 1e-9 * std::fabs(s1));
  }
}

// The inverse improved by one step is the inverse of the matrix; the
// Inverse matrix file holds its rows in blocks of n + 1 records, each ended
// by the pivot index + 0.1. With the matrix kept for the space-charge
// iterations the file holds the LU columns instead.
TEST(ChargeMatrix, InverseMatrixFileHoldsImprovedInverseOrFactors) {
  test::TemporaryDirectory dir;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    test::ChargeRun r;
    const int n = r.sphere(3.0, 4, false);
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    ASSERT_EQ(r.session.units.open(channel::inverse_matrix, dir.file(keep ? "k.yyy" : "i.yyy"), direct),
              fio::IoStat::ok);
    r.records.charge_options.improve_inverse = 1;
    r.records.charge_options.space_charge_matrix = keep ? 1 : 0;
    CALC_CHARGE(r.ctx, n, {0, 0, 0, 0}, 1, 1, 1);
    EXPECT_EQ(r.charge.inverse_in_file, 0);
    EXPECT_NE(r.info_text().find("Improving the inverse matrix has resulted in the following\n"
                                 "changes in the absolute values of the matrix elements:\n"
                                 "Mean change as fraction of mean value of elements = "),
              std::string::npos);

    std::vector<double> A(static_cast<std::size_t>(n) * n);
    const std::vector<double> unit(3000, 1.0);
    FieldContext field = r.ctx.field();
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= n; ++j)
        A[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(j - 1) * n] =
            CALC_V(field, r.segments[k].vec(seg::centre), n, unit, j, j == k ? 1 : 0);
    std::vector<double> lu = A;
    std::vector<int> pivot(n);
    ASSERT_TRUE(test::plain_crout_lu(lu, n, n, pivot));

    std::vector<double> block(static_cast<std::size_t>(n) * n);
    long long record = 1;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < n; ++k) {
        double x = 0.0;
        ASSERT_EQ(r.session.units.read_real(channel::inverse_matrix, record++, x), fio::IoStat::ok);
        block[static_cast<std::size_t>(k) + static_cast<std::size_t>(i) * n] = x;
      }
      double p = 0.0;
      ASSERT_EQ(r.session.units.read_real(channel::inverse_matrix, record++, p), fio::IoStat::ok);
      EXPECT_EQ(p, pivot[i] + 0.1);
    }
    double x = 0.0;
    EXPECT_EQ(r.session.units.read_real(channel::inverse_matrix, record, x), fio::IoStat::end_of_file);
    if (keep) {
      for (std::size_t k = 0; k < lu.size(); ++k) EXPECT_NEAR(block[k], lu[k], 1e-12 * std::fabs(lu[0]));
    } else {
      // Block i is row i of the inverse: sum over k of Y(i, k) A(k, j) = delta.
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          double s = 0.0;
          for (int k = 0; k < n; ++k)
            s += block[static_cast<std::size_t>(k) + static_cast<std::size_t>(i) * n] *
                 A[static_cast<std::size_t>(k) + static_cast<std::size_t>(j) * n];
          EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        }
    }
  }
}

// The time of the solution, in seconds below an hour and in hours and
// minutes above.
TEST(ChargeMatrix, SolutionTimeIsReported) {
  struct Case {
    double seconds;
    std::string text;
  };
  for (const Case& c : {Case{2.54, "Total time for calculating surface charges is     2.5 secs\n\n"},
                        Case{4000.0, "Total time for calculating surface charges is  1 hours  6 minutes\n\n"}}) {
    test::ChargeRun r;
    const int n = r.sphere(3.0, 4, false);
    int calls = 0;
    r.ctx.clock = [&] { return calls++ == 0 ? 100.0 : 100.0 + c.seconds; };
    CALC_CHARGE(r.ctx, n, {0, 0, 0, 0}, 1, -1, 1);
    EXPECT_EQ(r.info_text(), c.text);
  }
}

}  // namespace
}  // namespace tyx

namespace tyx {
namespace {

// A conducting sphere of radius a at 1 V inside a dielectric shell (relative
// permittivity 4) out to radius b, vacuum beyond: the free charge is
// 4 pi eps0 / ((1/4)(1/a - 1/b) + 1/b); the conductor's segments carry the
// free charge divided by 4 (the rest is cancelled by the bound charge on the
// dielectric next to it) and the interface the bound charge 3/4 of it.
// (With the permittivities exchanged or the self term of the interface rows
// wrong these totals are far off.)
TEST(ChargeMatrix, ConductorInDielectricShellCarriesAnalyticCharge) {
  const double a = 1.0, b = 2.0, eps = 4.0;
  test::ChargeRun r;
  r.set_planes({1, 1, 1, 0});
  r.records.charge_options.zero_total_charge = 'n';
  const int per = 64;
  r.sphere(inscribed_radius(a, per), per, true, 1, 3000);
  const double b1 = inscribed_radius(b, per);
  r.curvature[2999](curv::radius_or_angle) = -b1;
  PrimarySegmentRecord& p = r.add_primary(segment_type::spherical_triangle,
                                          {Vec3{b1, 0, 0}, Vec3{0, b1, 0}, Vec3{0, 0, b1}}, per, 2999);
  p(prim::curvature_radius) = b1 / 2.0;
  p(prim::voltage1) = stored(-1);
  p(prim::voltage2) = stored(-2);  // the reference point lies in the first medium
  p(prim::application1) = eps;
  p(prim::application2) = 1.0;
  p.set_vec(prim::reference_point, Vec3{0.0, 0.0, 0.0});
  const int n = r.subdivide();
  ASSERT_EQ(n, 2 * per);
  CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, 1, 0, 1);
  EXPECT_EQ(r.records.conductor_segments, per);
  EXPECT_EQ(r.geometry.dielectric_present, 1);
  const double free_charge = 1.0 / ((1.0 / eps) * (1.0 / a - 1.0 / b) + 1.0 / b) / coulomb_factor;
  const double conductor = 8.0 * total_charge(r.charge, 1, per, 1);
  const double interface = 8.0 * total_charge(r.charge, per + 1, n, 1);
  // The interface rows average the normal field over each flat segment of
  // the curved interface: 0.5 percent off at 64 segments per octant (with
  // the field at the segments' centres alone it was 4 percent).
  EXPECT_NEAR(conductor / (free_charge / eps), 1.0, 0.006);
  EXPECT_NEAR(interface / (free_charge * (1.0 - 1.0 / eps)), 1.0, 0.006);
  EXPECT_NEAR((conductor + interface) / free_charge, 1.0, 0.002);
}

}  // namespace
}  // namespace tyx

namespace tyx {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The charge matrix formed after the solution, for space-charge passes
// whose segment options did not keep it, is the one the last stage keeps:
// the same Inverse matrix file, byte for byte (the LU columns with their
// pivots), for conductor rows alone and with the interface rows of a
// dielectric shell; the solution's own pivots are left as they are.
TEST(ChargeMatrix, MatrixFormedAfterTheSolutionIsTheKeptOne) {
  struct Case {
    const char* name;
    bool dielectric_shell;
  };
  for (const Case& c : {Case{"sphere", false}, Case{"sphere in a dielectric shell", true}}) {
    SCOPED_TRACE(c.name);
    test::TemporaryDirectory dir;
    test::ChargeRun r;
    r.set_planes({1, 1, 1, 0});
    r.records.charge_options.zero_total_charge = 'n';
    r.records.general.potential_inaccuracy = 3.0e-4;  // 1e-4: the same matrix either way, sooner
    r.sphere(1.0, 4, true, 1, 3000);
    if (c.dielectric_shell) {
      r.curvature[2999](curv::radius_or_angle) = -2.0;
      PrimarySegmentRecord& p = r.add_primary(segment_type::spherical_triangle,
                                              {Vec3{2.0, 0, 0}, Vec3{0, 2.0, 0}, Vec3{0, 0, 2.0}}, 4, 2999);
      p(prim::curvature_radius) = 1.0;
      p(prim::voltage1) = stored(-1);
      p(prim::voltage2) = stored(-2);
      p(prim::application1) = 4.0;
      p(prim::application2) = 1.0;
      p.set_vec(prim::reference_point, Vec3{0.0, 0.0, 0.0});
    }
    const int n = r.subdivide();
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    ASSERT_EQ(r.session.units.open(channel::inverse_matrix, dir.file("kept.yyy"), direct), fio::IoStat::ok);
    r.records.charge_options.space_charge_matrix = 1;
    CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, 1, -1, 1);
    r.session.units.close(channel::inverse_matrix);
    const std::vector<int> pivot = r.charge.pivot;

    ASSERT_EQ(r.session.units.open(channel::inverse_matrix, dir.file("formed.yyy"), direct), fio::IoStat::ok);
    write_kept_charge_matrix(r.ctx, n, {1, 1, 1, 0});
    r.session.units.close(channel::inverse_matrix);
    const std::string kept = file_bytes(dir.file("kept.yyy"));
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(n) * (n + 1) * 8);
    EXPECT_TRUE(file_bytes(dir.file("formed.yyy")) == kept);
    EXPECT_EQ(r.charge.pivot, pivot);
  }
}

}  // namespace
}  // namespace tyx
