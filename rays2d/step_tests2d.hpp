// The tests after every accepted step of a tyx2d ray, and the geometric
// routines they use: whether a step crosses an electrode segment
// (`HIT_SEGMENT`), where the last few ray points cross a test line
// (`CROSSING_POINT`), the points inside a step for the step lines and the
// drawing (`EXTRAPTS`), and `TESTS` itself, which decides whether the ray
// goes on.
//
// `TESTS` checks, in this order: the kinetic energy after the first step
// (not for cathode rays), electrode hits (every segment in its reflection
// images; with hits allowed the ray passes through that many electrodes),
// the limits of r, z, vr, vz and of the time, then the test lines
// a r + b z = c (x in planar systems). A crossing is interpolated one step
// after it happened, with points on both sides, or at once when the ray
// stops there. Where a ray stops at an electrode or at the stopping test
// line, the end point of the step is moved to the interpolated hit or
// crossing.
//
// Edges. A hit within 0.1 of the step at the start of a ray's first step is
// not taken (a ray that starts on an electrode leaves it); two hits of one
// step within 1e-4 of each other are one crossing (two segments meeting
// there); a step through a segment's end point hits it. The bounding test
// before the intersection uses the full half sum of the two lengths (a
// smaller box would miss true crossings near a segment end). Where too few
// points follow the ray start for an interpolation, the crossing is the end
// of the step and the other test lines are still tested.
//
// A ray point is 7 reals: r (x), z (mm), vr (vx), vz (m/s), kinetic energy
// (eV), potential (V), time (ms); the history holds the last five, column 5
// (index 4) the newest.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/session.hpp"
#include "rays2d/ray_field_source_2d.hpp"
#include "rays3d/tracer_frame.hpp"
#include "records3d/one_based.hpp"
#include "records3d/run_random.hpp"

namespace tyx::rays2d {

using RayPoint2D7 = RayPoint2D;
using PointHistory2D = std::array<RayPoint2D7, 5>;

inline constexpr int max_test_planes = 25;
inline constexpr double not_set = 1.0e10;

// One test line of the test-plane table (element k at index k - 1): a, b,
// c; the recorded crossing r, z, vr, vz, kinetic energy, potential, time;
// the initial state (-0.1, or 0.1 - n to record the n-th crossing).
using TestPlane2D = std::array<double, 11>;

// The ends of one electrode segment as the segment table stores them.
struct SegmentEnds2D {
  double r1 = 0.0, z1 = 0.0, r2 = 0.0, z2 = 0.0;
};

// Whether the ray step P1-P2 (length L) crosses the segment S1-S2 (length
// Ls); `fraction` the part of the step at the crossing (0.5 for an overlap
// of parallel lines).
void HIT_SEGMENT(const double P1[2], const double P2[2], const double S1[2], const double S2[2], double L, double Ls,
                 double& fraction, int& hit);

// Where the newest n (2..5) history points cross the line of `plane`
// (elements 1-3: a, b, c); elements 4-10 receive r, z, vr, vz, kinetic
// energy, potential and time at the crossing. State 2 brackets the crossing
// one step back.
void CROSSING_POINT(int n, TestPlane2D& plane, const PointHistory2D& history, double state);

// The azimuth and its rate of a non-meridional ray point (phi in rad,
// phirate in rad/ms; in planar systems y in mm and vy in m/s), and their
// history beside the point history (index 4 the newest).
using PhiPair2D = std::array<double, 2>;
using PhiHistory2D = std::array<PhiPair2D, 5>;

// The azimuths of successive ray points, each in [-pi, pi], made
// continuous for an interpolation: scanning in order, a jump from
// (pi/2, pi] to [-pi, -pi/2) adds 2 pi to that value and every later one,
// a jump from [-pi, -pi/2] to (pi/2, pi] subtracts 2 pi.
void unwrap_azimuths(std::span<double> phi);

// m points evenly spaced in time strictly inside the interval between
// history columns 3 and 4 (mode 1) or 4 and 5 (mode 2), interpolated
// through the last min(step_count + 1, 5) points, or after an emission at
// step `small_step_at` (>= 0) through the points from there on, ending at
// column 4. Non-meridional rays give their `phi_history`: `phi_out` then
// receives the interpolated (phi, phirate) of each point, the azimuths
// unwrapped first when `azimuth_wraps` (rotationally symmetric systems;
// planar systems carry y there) and the result brought back into
// [-pi, pi].
void EXTRAPTS(int m, const PointHistory2D& history, int step_count, int small_step_at, std::span<RayPoint2D7> out,
              int mode, const PhiHistory2D* phi_history = nullptr, std::span<PhiPair2D> phi_out = {},
              bool azimuth_wraps = true);

// The (phi, phirate) at time t through the newest n (1..5) history points
// ending at column `last` (1-based, 4 or 5), by the same interpolation.
PhiPair2D azimuth_at(int n, int last, const PointHistory2D& history, const PhiHistory2D& phi_history, double t,
                     bool azimuth_wraps);

// The secondaries option: electrode hits continue the ray as a secondary
// particle (energy by `energy_letter`: c constant, f fraction of the
// arrival energy, r uniform between min and max, m and u the tabulated
// distributions times the value plus max, any other the arrival energy;
// direction by `direction_letter`: b backwards, n along the surface normal,
// s specular; r, the Lambert law, makes the ray non-meridional).
struct SecondarySetup2D {
  int secondaries_on = 0;
  int segment_range_on = 0;
  int first_emitting_segment = 1;
  int last_emitting_segment = 0;
  double random_seed = 0.0;
  double emission_threshold = 0.0;
  char energy_letter = ' ';
  char direction_letter = 'n';
  double energy_value = 0.0, energy_min = 0.0, energy_max = 0.0;
  double current_factor = 1.0;
  int empirical_multiplication = 0;
  std::array<double, 3> empirical{};
  int poisson_always = 0;
  int poisson_first_generations = 0;
  int generation_limit = 31;
  // Secondaries of their own kind: their charge number and mass number.
  int particle_differs = 0;
  double charge_number = 1.0;
  double mass_number = 0.0;
};

// The set's settings of the tests.
struct StepTestSetup2D {
  char geometry_kind = 'c';
  std::vector<SegmentEnds2D> segments;
  // The segments' lengths, from `prepare` (computed per step without it).
  std::vector<double> segment_lengths;
  void prepare();
  int reflect_r = 0;  // the first ReflectionSymmetry flag (r or x)
  int reflect_z = 0;
  int hit_test_on = 0;
  int hits_allowed = 1;  // at the start of every ray
  // Lower r, z, vr, vz, then upper r, z, vr, vz.
  std::array<double, 8> limits{-1e10, -1e10, -1e30, -1e30, 1e10, 1e10, 1e30, 1e30};
  double final_time = 1.0;
  std::vector<TestPlane2D> planes;
  int stop_plane = 0;  // the stopping test line (1-based), 0 none
  double typical_length = 1.0;
  int print_level = 0;
  int cathode_present = 0;
  int allow_zero_field_start = 0;
  double energy_tolerance = 0.0;
  double voltage_span = 0.0;
  double charge_number = -1.0;
  double inaccuracy_percent = 0.0;
  // The potential at a crossing is evaluated afresh when the voltages do not
  // depend on time.
  bool static_fields = true;
  int output_headers = 1;
  int comma_output = 0;
  SecondarySetup2D secondaries;
};

// The per-ray records of the tests, reset by `start_ray`.
struct StepTestRay2D {
  std::array<TestPlane2D, max_test_planes> planes{};
  std::array<double, max_test_planes> plane_state{};
  std::array<int, max_test_planes> plane_recorded{};
  std::array<int, 2> plane_flags{};  // crossed test line 1, 2
  std::array<double, 2> plane_currents{};
  std::array<double, max_test_planes> crossing_current{};
  // Electrode hit or stopping line; 1e10 when none.
  RayPoint2D7 end_point{not_set, not_set, not_set, not_set, not_set, not_set, not_set};
  int hits_allowed = 1;
  int small_step_at = -1;
  int end_reason = 0;
  std::string stop_label = "      ";
  int history_shift_request = 0;
  // The stored points of the set at the last stop that wrote the ray table
  // (-100 after a first-step energy stop). It belongs to the set: the tracer
  // hands it on from ray to ray.
  int stop_step = 0;
  // Lines of the first-step energy stops and warnings, for the information
  // box and the ray output file.
  std::vector<std::string> messages;
  // The lines of the ray-tracing window's ray table that tell why the ray
  // stopped (energy, limits, the stopping line), whatever the printing
  // level; the tracer writes them and clears the list.
  std::vector<std::string> status_lines;
  // The secondaries of the ray: how many continued it, whether it is one
  // now, the last empirical yield, whether a secondary started in this step.
  int secondary_count = 0;
  int tracing_secondary = 0;
  double secondary_yield = 1.0;
  int emitted = 0;
  // The Lambert law turned the ray non-meridional in this step; the tracer
  // sets its azimuth stores to `phi_end` of the step.
  int turned_nonmeridional = 0;
  // A secondary of its own kind continues the ray in this step: the tracer
  // takes its charge number and mass from the settings.
  int particle_changed = 0;
  // Step lines of an emission: (information box, ray output file).
  std::vector<std::pair<std::string, std::string>> emission_lines;

  void start_ray(const StepTestSetup2D& setup);
};

// The step being tested: its start and end points, the history (column 5
// the end point, changed with it), the step number, the time of the end
// (changed), the ray's start energy and potential, and its present current.
struct TestedStep2D {
  RayPoint2D7& point_start;
  RayPoint2D7& point_end;
  PointHistory2D& history;
  double& t_end;
  int step_count = 0;
  double E0 = 0.0;
  double V0 = 0.0;
  double current = 0.0;
  // With secondaries: the run's generator and its seeded flag, the
  // currents of the rays (1 start, 2 present) and this ray's number, its
  // current after its last multiplication, and the particle mass (kg).
  RunRandom* random = nullptr;
  int* seeded = nullptr;
  OneBasedTable<double>* ray_currents = nullptr;
  int ray = 0;
  double* final_current = nullptr;
  double mass_kg = 0.0;
  Session* session = nullptr;  // for the stops of the secondaries
  // The azimuth and its rate at the end of the step (in planar systems y
  // and vy), and whether the ray is non-meridional; the Lambert direction
  // changes them. Where the step ends on an electrode or the stopping test
  // line they are interpolated there through `phi_history` (its newest
  // entry then takes them when the ray goes on as a secondary).
  double* phi_end = nullptr;
  double* phirate_end = nullptr;
  bool nonmeridional = false;
  PhiHistory2D* phi_history = nullptr;
  // The points stored for drawing in the set with this step's end, and
  // whether this step stores one (1) or not (0).
  int stored_points = 0;
  int stores_point = 0;
  // The user scattering: the step of the ray's last event (0 none; the
  // interpolations use the history from there on), and whether an event
  // changed its speed or particle (its energies then come from its speed).
  int last_event_step = 0;
  int particle_changed = 0;
};

// The velocity of a secondary by the Lambert (cosine) law from the point
// (r, azimuth phi) of a surface with outward normal (nr, nz) in the r-z
// plane, at speed s (m/s): three uniform numbers (the polar angle, the
// angle about the normal, the sign of the azimuthal rate), drawn in that
// order. Gives vr, vz and the rate slot: phirate (rad/ms, r in mm) in
// rotationally symmetric systems, vy (m/s) in planar ones.
struct LambertVelocity2D {
  double vr = 0.0, vz = 0.0, rate = 0.0;
};
LambertVelocity2D lambert_velocity_2d(char geometry_kind, double r, double phi, double nr, double nz, double s,
                                      RunRandom& random);

// The tests of one accepted step; returns `ray_going` (1 goes on, 0 stops).
int TESTS(const StepTestSetup2D& setup, StepTestRay2D& ray, TestedStep2D step, RayFieldSource2D& fields);

}  // namespace tyx::rays2d
