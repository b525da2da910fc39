// Runs of tyx2d's space-charge-limited cathodes that check the charge of
// the cathode region against closed forms:
// - a convex spherical cap of radius 100 mm, 1 mm from a concentric anode
//   at 1000 V, reference point inside (its centre): the rays start at 1/8
//   of the cathode depth, and the charge they carry through the rest of the
//   cathode region lies on the outer virtual segments, concentric shells
//   between the start distance and the depth. The central segment emits the
//   density of the spherical diode (Langmuir and Blodgett), and its shells
//   hold the charge that Gauss's law gives between the start point and the
//   last shell of a Child flow;
// - a Langmuir cathode (thermal starts) whose segments have the shape factor
//   0.5: the traced rays start with the current of the factor's reduced
//   potential, but the charge of the pass is deposited with the current of
//   the law as the deposit calls it, the Child density of the start gap.
// And the advice on the inaccuracies of a space-charge run without a
// cathode, which a set of zero-energy rays from a surface does not get.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry2d/segment_table.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing::cathode_region_runs {
namespace {

namespace el = geometry2d::el;
constexpr double pi = std::numbers::pi;
constexpr double eps0 = 8.8541878128e-12, electron_charge = 1.602189e-19, electron_mass_kg = 9.109534e-31;

// The Child density (mA/mm^2) of a planar gap D (mm) at V (volts).
double child_density(double V, double D) {
  return 4.0 * eps0 / 9.0 * std::sqrt(2.0 * electron_charge / electron_mass_kg) * std::pow(V, 1.5) /
         (D * D * 1e-6) * 1e-3;
}

// The segment of the first `count` whose mid-point is nearest the axis.
int central_segment(const geometry2d::SegmentTable& segments, int count) {
  int best = 1;
  for (int k = 2; k <= count; ++k)
    if (segments[k](el::mid_point) < segments[best](el::mid_point)) best = k;
  return best;
}

double ring_area(const geometry2d::SegmentRecord& s) {
  return pi * (s(el::first_end) + s(el::second_end)) * s(el::length);
}

TEST(CathodeRegionRuns2D, ConvexCapEmitsTheSphericalDiodeDensityAndFillsItsOuterShells) {
  Run2D run;
  run.trace_rays();
  // The rays side by side, as a batch run traces them.
  run.session.flags.batch_mode = 1;
  ASSERT_TRUE(run.run(fixture_text("cap_diode_rz.dat"))) << run.error();
  run2d::RunLoop2D& loop = *run.state.run_loop;
  const run2d::CathodeData& c = loop.cathode.data;
  const geometry2d::SegmentTable& segments = run.state.electrodes.segments;
  ASSERT_EQ(c.cathode_segments, 20);
  ASSERT_EQ(c.inner_points, 6);
  ASSERT_EQ(c.outer_points, 13);
  EXPECT_NEAR(c.cathode_depth, 0.8, 1e-12);
  EXPECT_NEAR(c.start_distance, 0.1, 1e-12);
  const int k = central_segment(segments, c.cathode_segments);
  const double A = ring_area(segments[k]);

  // Concentric spheres, cathode radius a inside the anode b: I = (16 pi
  // eps0 / 9) sqrt(2 e / m) V^1.5 / alpha^2, alpha the series in
  // gamma = ln(b / a); at the cathode J = I / (4 pi a^2), 1.6 % above the
  // planar Child density of the gap.
  const double g = std::log(101.0 / 100.0);
  const double alpha = g - 0.3 * g * g + 0.075 * std::pow(g, 3) - 0.0143182 * std::pow(g, 4) +
                       0.0021609 * std::pow(g, 5) - 0.00026791 * std::pow(g, 6);
  const double spherical = child_density(1000.0, 1.0) / std::pow(100.0 * alpha, 2);
  EXPECT_NEAR(spherical / child_density(1000.0, 1.0), 1.016, 0.001);
  const double J = std::abs(loop.rays.ray_current(1, k)) / A;
  EXPECT_NEAR(J, spherical, 0.01 * spherical);

  // The shells of segment k: shell b at d + (D - d) ((b - 1/2) / N)^2 from
  // the cathode, b = 1 .. N. Between the start point and the last shell the
  // rays carry the charge sigma = eps0 (E(x) - E(d)) per area (Gauss), with
  // E(x) = (4/3) (V / D^(4/3)) x^(1/3) of a Child flow over the gap D, V the
  // potential that carries the density J; in the program's units (coulomb
  // x 1000, lengths in mm) E A / (4 pi k), negative for electrons.
  const int n = run.state.geometry.segment_count;
  const int first = n + c.inner_points + (k - 1) * c.interpolation_points;
  double shells = 0.0;
  for (int b = 1; b <= c.outer_points; ++b) {
    const double q = run.state.segment_charges[static_cast<std::size_t>(first + b)];
    EXPECT_LT(q, 0.0) << "shell " << b;
    shells += q;
  }
  const double N = c.outer_points;
  const double d = c.start_distance;
  const double x_last = d + (c.cathode_depth - d) * std::pow((N - 0.5) / N, 2);
  const double V = 1000.0 * std::pow(spherical / child_density(1000.0, 1.0), 2.0 / 3.0);
  const auto E = [V](double x) { return 4.0 / 3.0 * V * std::cbrt(x); };  // V/mm, D = 1 mm
  const double gauss = -(E(x_last) - E(d)) * A / (4.0 * pi * 8.987552e9);
  EXPECT_NEAR(shells, gauss, 0.02 * std::abs(gauss));
}

// 10 A T^2 exp(-11604.4 W / T) mA/mm^2 at T = 2500 K, W = 3 eV, A = 60:
// about 3300 mA/mm^2, far above the Child density of the start gap (165
// mA/mm^2 at 200 V over 0.2 mm), so the Langmuir law is space-charge limited.
TEST(CathodeRegionRuns2D, LangmuirCathodeDepositsTheCurrentOfTheLawNotOfItsRays) {
  std::string text = fixture_text("langmuir_gap.dat");
  text = replaced(text, "10 1500 3.0 60  nmbr segments", "10 2500 3.0 60  nmbr segments");
  text = replaced(text, "\n1e-07         n    ", "\n1e-07         n x  ");
  text = replaced(text, "n     calculate space-charges\n0 0     symmetries of rays in r=0 (or x=0) and z=0 planes\n",
                  "y     calculate space-charges\n0.1         size of space-charge cells\n"
                  "finish of trajectories, no iterations\n");
  Run2D run;
  run.trace_rays();
  run2d::RunLoop2D& loop = *run.state.run_loop;
  // Every segment with the shape factor 0.5.
  trace_cathodes_meridionally(run, [&loop](int count) {
    for (int k = 1; k <= count; ++k) loop.cathode.data.start_shape_factor[static_cast<std::size_t>(k - 1)] = 0.5;
  });
  // The currents the rays were traced with (the law in the tracer's mode).
  std::vector<double> traced(11, 0.0);
  const auto law = loop.sources.langmuir_j;
  loop.sources.langmuir_j = [&](Session& s, rays2d::CathodeRayEmission2D& e) {
    law(s, e);
    traced[static_cast<std::size_t>(e.ray)] = e.current;
  };
  ASSERT_TRUE(run.run(text)) << run.error();
  const double child = child_density(200.0, 0.2);
  const geometry2d::SegmentTable& segments = run.state.electrodes.segments;
  // The charge of a ray is 0.001 I (t_end - t_start) (coulomb x 1000, mA, ms).
  double expected = 0.0;
  int first = 1;
  for (int k = 1; k <= 10; ++k) {
    const int last = loop.rays.ray_plot_end[static_cast<std::size_t>(k - 1)];
    const double A = ring_area(segments[k]);
    // The law as the deposit calls it: Langmuir's density at the full
    // potential of the start point, above the Child density of the gap, and
    // so held to it; the rays were traced with the shape factor's less.
    EXPECT_NEAR(loop.rays.ray_current(1, k), -child * A, 0.005 * child * A) << k;
    EXPECT_EQ(loop.rays.ray_current(2, k), loop.rays.ray_current(1, k)) << k;
    EXPECT_LT(std::abs(traced[static_cast<std::size_t>(k)]), 0.7 * child * A) << k;
    const double t0 = loop.rays.plot_points[static_cast<std::size_t>(first - 1)][2];
    const double t1 = loop.rays.plot_points[static_cast<std::size_t>(last - 1)][2];
    expected -= 0.001 * child * A * (t1 - t0);
    first = last + 1;
  }
  const std::vector<double>& q = loop.space_charge.charge;
  double deposited = 0.0;
  for (int i = 0; i <= loop.mesh.cell_count; ++i) deposited += q[static_cast<std::size_t>(i)];
  EXPECT_NEAR(deposited, expected, 0.005 * std::abs(expected));
}

// The ray inaccuracy of 1e-5 and the inaccuracy of 1e-6 for the fields (a
// zero-energy set takes the least) are at or below 9.9e-5: a space-charge
// run of single rays is advised that they are not justified, one whose set
// starts rays of zero energy from the cathode surface is not (the tracer
// counts it as a cathode only while it traces it).
TEST(CathodeRegionRuns2D, InaccuracyAdviceIsForSpaceChargeWithoutACathodeOrZeroEnergySet) {
  const std::string head = "thermionic cathode\n10 1000  nmbr segments, initial current density (mA/sq-mm)\n"
                           "i  0 -1  i for inside, and r,z of reference point\n"
                           "0        s   T, or kT in eV; same random\n"
                           "0.2 6  depth of cathode region, number of interpolation points\n"
                           "n     calculate space-charges\n";
  const std::string space_charge = "y     calculate space-charges\n0.1         size of space-charge cells\n"
                                   "finish of trajectories, no iterations\n";
  struct Case {
    const char* what;
    std::string set;
    bool advised;
  };
  const Case cases[] = {
      {"zero-energy set",
       "zero initial kinetic energy from surface\n10 1  number of segments, current density\n"
       "i  0 -1  i for inside, and r,z of reference point\n0.2     distance from electrode for starting rays\n",
       false},
      {"single rays", "set of single rays\n0.5 0.2 0 1 10 0.01     r,z,vr,vz,eV,I\nlast of this set\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run2D run;
    run.trace_rays();
    // The matrix kept for the space charge.
    const std::string text = replaced(fixture_text("child_gap.dat"), "\n1e-07         n    ", "\n1e-07         n x  ");
    ASSERT_TRUE(run.run(replaced(text, head, c.set + space_charge))) << run.error();
    EXPECT_EQ(contains(run.info, "You are using space-charge but not a cathode"), c.advised) << run.info;
  }
}

// The stochastic option with a negative start iteration scatters in the last
// cathode iteration only: the run keeps the ray markers, and the surface
// charges are not recalculated after that iteration. A start of 0 is the
// option from its first iteration.
TEST(CathodeRegionRuns2D, NegativeStochasticStartIsTheLastIterationOnly) {
  for (const char* start : {"-1", " 0"}) {
    SCOPED_TRACE(start);
    std::string text = replaced(fixture_text("child_gap.dat"), "\n1e-07         n    ", "\n1e-07         n x  ");
    text = replaced(text, "\n1e-05 1e-06 fractional inaccuracies", "\n1e-03 1e-04 fractional inaccuracies");
    text = replaced(text, "2         number of test planes\n",
                    std::string("2   T          ") + start + "   number of test planes, stochastic, start iteration\n");
    // The file of the scattering plug-in: its foil in z = 0, the cathode's
    // plane, which no ray crosses.
    text = replaced(text, "0 1 0.9      a,b,c of test plane\n", "0 1 0.9      a,b,c of test plane\nfoil.dat  the foil\n");
    text = replaced(text, "n     calculate space-charges\n0 0     symmetries of rays in r=0 (or x=0) and z=0 planes\n",
                    "y     calculate space-charges\n0.1         size of space-charge cells\n0.3   averaging radius\n"
                    "iterate previous cathode rays\n1000 0.5 2    final max current density, damping, iterations\n"
                    "finish of trajectories, no iterations\n");
    Run2D run;
    run.trace_rays();
    run.session.flags.batch_mode = 1;
    make_file(run.file("foil.dat"), "0 1.0 0 1 1\n");
    ASSERT_TRUE(run.run(text)) << run.error();
    const run2d::RunFlags2D& f = run.state.run_loop->flags;
    const bool last_only = start[0] == '-';
    EXPECT_EQ(f.stochastic_last_only, last_only ? 1 : 0);
    EXPECT_EQ(f.keep_ray_markers, last_only ? 1 : 0);
    EXPECT_EQ(f.surface_recalc_off, last_only ? 1 : 0);
  }
}

}  // namespace
}  // namespace tyx::run2d_testing::cathode_region_runs
