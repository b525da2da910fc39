#include "fields3d/dielectric_recalculation.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge_test_support.hpp"
#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/charge_matrix.hpp"
#include "fields3d/field_at_point.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/potential_at_point.hpp"

namespace tyx {
namespace {

// Radius of the sphere on whose surface flat segments of `count` per octant
// have the area of a sphere of radius R (the electrode reader's inscribing
// correction).
double inscribed_radius(double R, int count) {
  const double a = 4.0 * pi * R * R / (8.0 * count);
  return (1.0 + 0.375 * a / (R * R)) * R;
}

double total_charge(const ChargeSolution& cs, int first, int last, int v) {
  double q = 0.0;
  for (int i = first; i <= last; ++i) q += cs.unit_charges(i, v);
  return q;
}

std::span<const double> column(const ChargeSolution& cs, int v) {
  return {cs.unit_charges.q.data() + static_cast<std::size_t>(v - 1) * UnitChargeSets::max_segments,
          static_cast<std::size_t>(UnitChargeSets::max_segments)};
}

// The octant of a sphere of radius R about the origin as a dielectric
// interface: eps1 inside (the reference point, the centre, is in the first
// medium), eps2 outside.
void add_interface_sphere(test::ChargeRun& r, double R, int per, double eps1, double eps2, int row = 2999) {
  r.curvature[row](curv::radius_or_angle) = -R;
  r.curvature[row].set_vec(curv::point1, Vec3{});
  PrimarySegmentRecord& p =
      r.add_primary(segment_type::spherical_triangle, {Vec3{R, 0, 0}, Vec3{0, R, 0}, Vec3{0, 0, R}}, per, row);
  p(prim::curvature_radius) = R / 2.0;
  p(prim::voltage1) = stored(-1);
  p(prim::voltage2) = stored(-2);
  p(prim::application1) = eps1;
  p(prim::application2) = eps2;
  p(prim::electrode_number) = stored(2);
  p.set_vec(prim::reference_point, Vec3{});
}

void set_dielectric_inaccuracy(test::ChargeRun& r, double e) {
  r.records.general.dielectric_inaccuracy = e;
  r.records.charge_options.dielectric_recalculation = e < r.records.eval.recalculation_trigger ? 1 : 0;
}

// The first solution, then the neighbours and the recalculation, as the
// charge-solution driver calls them.
void solve_and_recalculate(test::ChargeRun& r, int n, const std::array<int, 4>& planes, int nv) {
  CALC_CHARGE(r.ctx, n, planes, nv, 0, 1);
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, r.charge.linear_charge_segments,
                   r.records.eval.neighbours);
  RECALC_CHARGE(r.ctx, n, nv, 0, {});
}

// A conducting sphere of radius a at 1 V in a concentric dielectric shell
// (relative permittivity eps) out to radius b: the free charge is
// Q = 4 pi eps0 / ((1/eps)(1/a - 1/b) + 1/b); the conductor's segments
// carry Q / eps, the interface Q (1 - 1/eps), and outside the potential is
// that of Q. The interface rows averaged over their segments come within
// 0.5 percent at 64 segments an octant and 0.2 percent at 256, with the
// averages over the pieces of the recalculation as with the field at the
// rule's points alone. (The charges on concentric spheres are uniform, so
// the linear model leaves them as they are; with the field at the centres
// of the interface segments instead of the means they were 4 and 2.6
// percent off.) What is left is the flat segments' discretisation: the
// rule's mean of the normal field falls short by an error of first order in
// the segments' size (Gauss's law below), which the interface rows'
// curvature factor (1.0112 at 64 an octant) more than makes up for on this
// uniformly charged shell; the error falls to 0.07 percent at 512.
TEST(DielectricRecalculation, ConductorInDielectricShellCarriesAnalyticCharges) {
  const double a = 1.0, b = 2.0;
  // Only the ratio of the permittivities enters the charges: a shell of
  // permittivity 1/4 stands for a shell of 1 in a medium of 4, and takes the
  // curvature factor's other branch (below 1).
  struct Case {
    int per;
    double dielectric;
    double tolerance;
    double eps = 4.0;
    double potential = 0.003;
  };
  for (const Case& c : {Case{64, 1.0e-3, 0.006}, Case{64, 1.0e-11, 0.005}, Case{256, 1.0e-11, 0.002},
                        Case{64, 1.0e-3, 0.007, 0.25, 0.006}}) {
    SCOPED_TRACE(c.per);
    SCOPED_TRACE(c.dielectric);
    SCOPED_TRACE(c.eps);
    const double eps = c.eps;
    const double Q = 1.0 / ((1.0 / eps) * (1.0 / a - 1.0 / b) + 1.0 / b) / coulomb_factor;
    test::ChargeRun r;
    r.set_planes({1, 1, 1, 0});
    r.records.charge_options.zero_total_charge = 'n';
    r.sphere(inscribed_radius(a, c.per), c.per, true, 1, 3000);
    add_interface_sphere(r, inscribed_radius(b, c.per), c.per, eps, 1.0);
    const int n = r.subdivide();
    set_dielectric_inaccuracy(r, c.dielectric);
    if (c.dielectric < 2.0e-10) {
      solve_and_recalculate(r, n, {1, 1, 1, 0}, 1);
    } else {
      CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, 1, 0, 1);
    }
    const double conductor = 8.0 * total_charge(r.charge, 1, c.per, 1);
    const double interface = 8.0 * total_charge(r.charge, c.per + 1, n, 1);
    EXPECT_NEAR(conductor / (Q / eps), 1.0, c.tolerance);
    EXPECT_NEAR(interface / (Q * (1.0 - 1.0 / eps)), 1.0, c.tolerance);
    FieldContext field = r.ctx.field();
    for (const double radius : {2.5, 4.0}) {
      const Vec3 P = radius * unit(Vec3{0.3, -0.5, 0.8});
      EXPECT_NEAR(CALC_V(field, P, n, column(r.charge, 1), 0, 0) * radius / (coulomb_factor * Q), 1.0, c.potential);
    }
  }
}

// Gauss's law for the rows of interface segments: inside a closed surface
// of flat segments carrying one uniform density sigma the flux is 0, and
// each segment's own field is sigma / (2 eps0) on either side, so the
// normal field of all the other segments (and images), integrated over the
// surface, is sigma / (2 eps0) times its area. The rows average the field
// over each segment with its 7-point rule, which misses part of the steep
// field by the edges of the neighbours: a first-order error, about
// 9 percent / sqrt(segments an octant) for a sphere (2.2 percent at 16,
// 1.2 at 64, 0.6 at 256), which halves when the segments are four times as
// many. A missing image (an open surface), normals turned the wrong way or
// weights that do not add up to 1 are off by far more.
TEST(DielectricRecalculation, RowsOfAUniformSphereKeepGaussLaw) {
  double previous = 0.0;
  for (const int per : {16, 64}) {
    SCOPED_TRACE(per);
    test::ChargeRun r;
    r.set_planes({1, 1, 1, 0});
    add_interface_sphere(r, 2.0, per, 4.0, 1.0);
    const int n = r.subdivide();
    // Every pair near (the dielectric inaccuracy 1e-11), each source whole.
    r.records.general.dielectric_inaccuracy = 1.0e-11;
    r.records.conductor_segments = 0;
    r.geometry.dielectric_present = 1;
    std::vector<double> q(SegmentTable::max_segments, 0.0);
    for (int j = 1; j <= n; ++j) q[static_cast<std::size_t>(j - 1)] = r.segments[j](seg::area);
    FieldContext field = r.ctx.field();
    double area = 0.0, flux = 0.0;
    for (int k = 1; k <= n; ++k) {
      const SegmentRecord& s = r.segments[k];
      Vec3 E{};
      for (int j = 1; j <= n; ++j) E += CALC_E(field, s.vec(seg::centre), n, q, 0, j, j == k ? 1 : 0, k);
      area += s(seg::area);
      flux += s(seg::area) * dot(s.vec(seg::normal), E);
    }
    const double deficit = 1.0 - flux / (2.0 * pi * coulomb_factor * area);
    EXPECT_LT(std::fabs(deficit), 0.12 / std::sqrt(static_cast<double>(per)));
    if (previous != 0.0) {
      EXPECT_LT(std::fabs(deficit), std::fabs(previous) / 1.5);
    }
    previous = deficit;
  }
}

// A dielectric sphere (radius 1, eps 4) midway between two wide plates 20
// radii apart, at +1 V and -1 V (the plane z = 0 anti-symmetric): the field
// at its centre is 3 / (eps + 2) of the field there without it. Its surface
// density varies as cos(theta), which the linear model follows: the
// recalculated columns differ from the first ones, and the ratio stays.
TEST(DielectricRecalculation, DielectricSphereBetweenPlatesWeakensTheFieldInside) {
  const auto plates = [](test::ChargeRun& r) {
    r.set_planes({1, 1, -1, 0});
    r.records.charge_options.zero_total_charge = 'n';
    r.add_primary(segment_type::flat_rectangle, {Vec3{0, 0, 10}, Vec3{40, 0, 10}, Vec3{40, 40, 10}, Vec3{0, 40, 10}},
                  12 * 1000 + 12, 1, 1);
  };
  const std::array<int, 4> planes{1, 1, -1, 0};
  test::ChargeRun empty;
  plates(empty);
  const int n0 = empty.subdivide();
  CALC_CHARGE(empty.ctx, n0, planes, 1, 0, 1);
  FieldContext f0 = empty.ctx.field();
  const double E0 = CALC_E(f0, {0, 0, 0}, n0, column(empty.charge, 1), 0, 0, 0, 0).z;

  test::ChargeRun r;
  plates(r);
  add_interface_sphere(r, inscribed_radius(1.0, 64), 64, 4.0, 1.0);
  const int n = r.subdivide();
  set_dielectric_inaccuracy(r, 1.0e-11);
  CALC_CHARGE(r.ctx, n, planes, 1, 0, 1);
  const std::vector<double> first(column(r.charge, 1).begin(), column(r.charge, 1).begin() + n);
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, r.charge.linear_charge_segments,
                   r.records.eval.neighbours);
  RECALC_CHARGE(r.ctx, n, 1, 0, {});
  FieldContext f = r.ctx.field();
  const double E = CALC_E(f, {0, 0, 0}, n, column(r.charge, 1), 0, 0, 0, 0).z;
  EXPECT_NEAR(E / E0, 3.0 / (4.0 + 2.0), 0.005);
  double change = 0.0;
  for (int i = 1; i <= n; ++i) change = std::max(change, std::fabs(r.charge.unit_charges(i, 1) / first[i - 1] - 1.0));
  EXPECT_GT(change, 1.0e-4);
  // The model is switched on for the rebuilt rows only.
  EXPECT_EQ(r.records.eval.linear_charges_on, 0);
  EXPECT_EQ(r.records.eval.linear_charges.segment_count, n);
}

// A shell of 16 segments an octant: one thread and eight give the same
// charges, bit for bit.
TEST(DielectricRecalculation, ChargesDoNotDependOnTheThreads) {
  std::vector<std::vector<double>> results;
  const int threads = omp_get_max_threads();
  for (const int t : {1, 8}) {
    omp_set_num_threads(t);
    test::ChargeRun r;
    r.set_planes({1, 1, 1, 0});
    r.records.charge_options.zero_total_charge = 'n';
    r.sphere(1.0, 16, true, 1, 3000);
    add_interface_sphere(r, 1.5, 16, 3.0, 1.0);
    const int n = r.subdivide();
    set_dielectric_inaccuracy(r, 1.0e-11);
    solve_and_recalculate(r, n, {1, 1, 1, 0}, 1);
    results.emplace_back(column(r.charge, 1).begin(), column(r.charge, 1).begin() + n);
  }
  omp_set_num_threads(threads);
  ASSERT_EQ(results[0].size(), results[1].size());
  for (std::size_t i = 0; i < results[0].size(); ++i) EXPECT_EQ(results[0][i], results[1][i]) << i;
}

// Two spheres at voltages 1, 2 and 3 (the outer one's octant at 2 and its
// lower voltage number 3 along z): without interface segments the
// recalculation rebuilds conductor rows only and gives the first columns
// back, each voltage number in its own window with its own time message.
TEST(DielectricRecalculation, WithoutInterfacesTheFirstColumnsComeBack) {
  test::ChargeRun r;
  r.set_planes({1, 1, 1, 0});
  r.sphere(1.0, 16, true, 1, 3000);
  r.sphere(2.0, 16, true, 2, 2999);
  const int n = 2 * 16;
  // The outer sphere's voltage varies from voltage 3 at z = 0 to 2 at the pole.
  for (int i = 17; i <= n; ++i) {
    SegmentRecord& s = r.segments[i];
    s(seg::voltage1) = stored(3);
    s(seg::application1) = 0.0;
    s(seg::application2) = 2.0;
    s(seg::gradient_direction) = stored(3);
  }
  set_dielectric_inaccuracy(r, 1.0e-11);
  r.records.general.output_headers = 1;
  CALC_CHARGE(r.ctx, n, {1, 1, 1, 0}, 3, 0, 1);
  const UnitChargeSets first = r.charge.unit_charges;
  r.info_box.clear();
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, r.charge.linear_charge_segments,
                   r.records.eval.neighbours);
  RECALC_CHARGE(r.ctx, n, 3, 0, {});
  for (int v = 1; v <= 3; ++v)
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(r.charge.unit_charges(i, v), first(i, v), 1e-12 * std::fabs(first(i, 1))) << v << " " << i;
  int windows = 0;
  for (const test::ProgressRecord& w : r.ui.windows) {
    if (w.caption != "Recalculating surface charges for dielectrics") continue;
    ++windows;
    EXPECT_EQ(w.statuses[0], fio::write("(A,I5,A,I5)", "Calculating charges for voltage number: ", windows, " of ", 3));
    EXPECT_EQ(w.statuses[1], "Setting up recalculation of surface charges");
    EXPECT_EQ(w.statuses[2], "Solving for charges on   32 segments using 3 reflection planes");
    EXPECT_EQ(w.statuses.back(), "Recalculating unit boundary charges");
    EXPECT_TRUE(w.closed);
  }
  EXPECT_EQ(windows, 3);
  int times = 0;
  for (const std::string& line : r.info_box)
    if (line.rfind("Total time for calculating surface charges is ", 0) == 0) ++times;
  EXPECT_EQ(times, 3);
  EXPECT_DOUBLE_EQ(r.session.flags.charge_progress, 1.01);
}

// Closing the window of voltage number 2 of 3 stops the run: voltage 1
// keeps its recalculated column, voltages 2 and 3 the first ones.
TEST(DielectricRecalculation, ClosingTheWindowKeepsTheColumnsDone) {
  test::ChargeRun r;
  r.set_planes({1, 1, -1, 0});
  r.records.charge_options.zero_total_charge = 'n';
  r.add_primary(segment_type::flat_rectangle, {Vec3{0, 0, 4}, Vec3{8, 0, 4}, Vec3{8, 8, 4}, Vec3{0, 8, 4}},
                4 * 1000 + 4, 1, 1);
  r.add_primary(segment_type::flat_rectangle, {Vec3{0, 0, 6}, Vec3{8, 0, 6}, Vec3{8, 8, 6}, Vec3{0, 8, 6}},
                4 * 1000 + 4, 1, 2);
  r.add_primary(segment_type::flat_rectangle, {Vec3{0, 0, 8}, Vec3{8, 0, 8}, Vec3{8, 8, 8}, Vec3{0, 8, 8}},
                4 * 1000 + 4, 1, 3);
  add_interface_sphere(r, 1.0, 16, 5.0, 1.0);
  const int n = r.subdivide();
  set_dielectric_inaccuracy(r, 1.0e-11);
  CALC_CHARGE(r.ctx, n, {1, 1, -1, 0}, 3, 0, 1);
  const UnitChargeSets first = r.charge.unit_charges;
  SETUP_NEIGHBOURS(r.session, r.segments, r.geometry.reflection, r.charge.linear_charge_segments,
                   r.records.eval.neighbours);
  r.ui.close_caption = "Recalculating surface charges for dielectrics";
  r.ui.close_status = "Solving for charges";
  r.ui.close_after_updates = 5;
  r.ui.close_window_number = 2;
  EXPECT_THROW(RECALC_CHARGE(r.ctx, n, 3, 0, {}), RunAborted);
  EXPECT_EQ(r.session.flags.abort_run, 1);
  EXPECT_TRUE(r.ui.error_texts.empty());
  double change = 0.0;
  for (int i = 1; i <= n; ++i) change = std::max(change, std::fabs(r.charge.unit_charges(i, 1) / first(i, 1) - 1.0));
  EXPECT_GT(change, 1.0e-6);
  for (int v = 2; v <= 3; ++v)
    for (int i = 1; i <= n; ++i) EXPECT_EQ(r.charge.unit_charges(i, v), first(i, v));
  ASSERT_GE(r.ui.windows.size(), 2u);
  EXPECT_TRUE(r.ui.windows.back().closed_by_user);
  EXPECT_TRUE(r.ui.windows.back().closed);
  EXPECT_EQ(r.records.eval.linear_charges_on, 0);
}

}  // namespace
}  // namespace tyx
