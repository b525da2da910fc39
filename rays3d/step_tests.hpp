// The tests after every accepted step of a ray, and the geometric routines
// they use: where the last few ray points cross a plane (`CROSSING_POINT`),
// the points inside a step for the step lines and the drawing
// (`EXTRAPTS`), and `TESTS` itself, which decides whether the ray goes on.
//
// `TESTS` checks, in this order: the kinetic energy after the first step
// (not for cathode rays), the point store's bounds (50000 points a pass, 500
// a ray: beyond them storing stops, the tracing goes on), electrode hits
// (with the crossing test on: the step and its mirror images in the planes
// of reflection against every segment), the limits of x, y, z, vx, vy, vz,
// the radius and the time of flight, and the test planes (a crossing is
// interpolated one step after it happened, with a point on each side, or at
// once when the ray ends there). Where a ray ends at an electrode or at the
// stopping test plane, the end point of the step is moved to the
// interpolated hit or crossing.
//
// Edges. A hit within 1e-3 of the start of a ray's first step is not
// taken (a ray that starts on a surface leaves it); two hits of one step
// within 1e-4 of each other are one (a common edge). The stopping test
// plane always stops the ray; its potential and energy at the crossing are
// left unevaluated when the voltages depend on time (they would not be the
// potential of the crossing's time). Crossings of the planes x = d, y = d,
// z = d report that coordinate exactly d.
//
// A ray point is 10 reals: x, y, z (mm), vx, vy, vz (m/s), kinetic energy
// (eV), potential (V), radius (mm), time of flight (ms).
#pragma once

#include <array>
#include <span>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/ray_pass_tables.hpp"
#include "rays3d/secondaries.hpp"
#include "rays3d/tracer_frame.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/ray_plot_records.hpp"

namespace tyx {

namespace ray_value {
inline constexpr int x = 0, y = 1, z = 2, vx = 3, vy = 4, vz = 5, energy = 6, potential = 7, radius = 8, t = 9;
}  // namespace ray_value

// The five newest points of the ray, oldest first.
using RecentPoints = std::array<RayPoint, 5>;

// A plane record of 15 reals as the test-plane table holds them (element k
// at index k - 1): a, b, c, d; the crossing's x, y, z, vx, vy, vz, kinetic
// energy, potential, radius, time; the start of the crossing counter.
using PlaneRecord = std::array<double, TestPlaneOptions::plane_values>;

// The radius of a point: rad = sqrt(x^2 + y^2 + z^2) for the radius letter
// 's', rho = sqrt(x^2 + y^2) otherwise.
double point_radius(double x, double y, double z, char radius_letter);

// Where the newest n (2..5) points of `recent` cross the plane a x + b y +
// c z = d of `plane`: elements 5-14 of `plane` receive the crossing. With
// n >= 3 the crossing is found by bisection on the interpolating polynomial
// in the bracket of the last interval, or of the one before it when the
// counter is 2 (one step after the crossing).
void CROSSING_POINT(int n, PlaneRecord& plane, const RecentPoints& recent, double counter, char radius_letter);

// m points evenly inside the interval between records k+2 and k+3 of
// `recent` (1-based), interpolated over the newest points of the ray (at
// most 5; fewer early in the ray or after a secondary).
void EXTRAPTS(int m, const RecentPoints& recent, int step_number, int secondary_start_step, std::span<RayPoint> out,
              int k);

// Per-ray state of the step tests, reset at every ray start.
struct StepTestState {
  RecentPoints recent_points{};
  std::array<double, TestPlaneOptions::max_planes> crossing_count{};
  std::array<int, TestPlaneOptions::max_planes> crossing_taken{};
  int crossings_left = 0;
  int secondary_start_step = -1;
  int scatter_event_step = 0;
  int step_number = 0;
  // Secondaries the ray has produced.
  int secondary_generations = 0;
};

// What a pass keeps for the step tests from ray to ray.
struct StepTestPassState {
  // The point count at which the last ray ended (its stop message is
  // cleared from the ray table four stored points into the next ray).
  int stop_step_mark = -1000;
  double plane2_total_current = 0.0;
};

// The result of the tests of one step.
struct StepTestResult {
  int ray_alive = 1;
  int electrode_hit = 0;
  int stop_reason = 0;
  std::string limit_label = "      ";
  Vec3 hit_normal{};
  int store_stop_state = 0;
  int store_stop_step = 0;
  double store_stop_time = 0.0;
  // A secondary continues the ray from the hit point; the empirical yield
  // it drew (1.0 otherwise).
  int secondary_produced = 0;
  double secondary_yield = 1.0;
};

// Everything the tests read of the pass and the run, and the tables they
// write.
struct StepTestContext {
  Session& session;
  TracerFrame& frame;
  RayFieldSource& fields;
  const SegmentTable& segments;
  int segment_count = 0;
  const ReflectionSymmetry& reflection;
  // The crossing test or secondaries ask for the electrode search.
  int crossing_test = 0;
  int secondaries_on = 0;
  int restrict_active_segments = 0;
  int first_active_segment = 0;
  int last_active_segment = 0;
  const RayLimits& limits;
  double final_time = 0.0;
  TestPlaneOptions& test_planes;
  RayPassState& pass;
  RayStartData& store;
  PassTables& tables;
  StepTestPassState& pass_state;
  int print_level = 0;
  int output_headers = 1;
  // The energy-check scale and what its messages name.
  double expected_energy_error = 0.0;
  double largest_voltage = 0.0;
  double field_inaccuracy = 0.0;
  double inaccuracy_reference = 3.0;
  int energy_check_off = 0;
  int cathode_set = 0;
  int stochastic_option = 0;
  char radius_letter = ' ';
  double reference_length = 1.0e10;
  // Potentials at crossings are evaluated (static voltages, particle
  // unchanged by plug-ins, no secondary in this call).
  bool evaluate_potential = true;
  // A ray traced on its own (beside others): its own storing switch, with
  // no pass capacity (the pass's limits are applied when the rays are
  // merged in order), and its own copy of the test planes' values 1-15, in
  // which the planes it wrote are marked. Null: the pass's own.
  // With secondaries: what the emission at a hit reads and writes.
  SecondaryEmission* emission = nullptr;
  int comma_output = 0;
  int* store_switch = nullptr;
  OneBasedTable<double>* plane_values = nullptr;
  std::array<int, TestPlaneOptions::max_planes>* planes_written = nullptr;
};

// The ray being tested: its number, its particle and the energy and
// potential its energy is conserved from: those of its start, or after
// oscillating voltages that did work on it those of the first static step
// end after them.
struct TestedRay {
  int ray = 0;
  double charge_number = -1.0;
  double start_energy = 0.0;     // eV
  double start_potential = 0.0;  // V
  double energy_gain = 0.0;      // eV, from scattering events since that point
};

// The tests of the step from `start` to `end` (the newest of
// `state.recent_points`); `end` may be moved to the hit or crossing where
// the ray ends.
StepTestResult TESTS(StepTestContext& ctx, StepTestState& state, const TestedRay& ray, const RayPoint& start,
                     RayPoint& end);

}  // namespace tyx
