// The ray tracer of tyx2d: `TRAJINT` traces one ray set per call, from the
// reading of its keyword line to the set-end records of the Ray coordinates
// file.
//
// - The set: the keyword line comes from the input data file (channel 4) or,
//   after an "own" line, from the user's own ray data file (channel 54,
//   opened existing and for reading only; a missing file stops the run with
//   "does not exist or is in use"). Pulsed forms (leading 'P') read a pulse
//   length; lines whose keyword is not a ray-set keyword are passed over;
//   the option columns and the colour line follow. "set" and "non" read one
//   line per ray up to a line beginning with 'l', at most 3000 rays; "rep"
//   traces the rays of the previous set again with a current factor. The
//   other keywords hand their lines to the source routines of the run
//   (`RaySources2D`).
// - Time-dependent voltages ('s', 't'): the field source sets the charges
//   for a time (`voltages_at`) at the ray's start, at its step loop's
//   start, inside every derivative evaluation (ray inaccuracy below 0.001)
//   or at the middle of each attempt, and at every step end; the energy
//   comes from the speed while an oscillating voltage departs from its
//   constant part (`fields_static` 0), and from the potential, conserved
//   from the first static step end, while none does.
// - Each ray: the start potential, kinetic energy (kinetic or total
//   energies) and the exact relativistic start speed; a ray whose energy is
//   negative is reported and written as an empty ray. Then the step loop:
//   the first step and the step regions, the error scales, one meridional
//   Bulirsch-Stoer step, the speed-change control (at most one retry each
//   way, a decelerating ray never overshoots its turning point by more than
//   a step), the energy from conservation in static fields.
// - After every drawn step the run control is polled (Pause waits, Step lets
//   one step through, Stop ends this ray and the set).
// - The Ray coordinates file: per ray 1.0e8, the 7 values of the start
//   point and of every step end, 1.0e9; `end_ray_coordinates_set` writes
//   1.0e10 and the ray count + 0.1 for the run loop after the set.
//
// - After every step the end-of-step tests (`TESTS`): electrode hits, the
//   limits and the time, the test lines and the stopping line. A ray that
//   ends gets its stop message, the lines of its test-line crossings and
//   its records at the test lines.
//
// Rays side by side: with `trace_in_parallel` (batch runs by the direct
// method, without user-defined time-dependent voltages) the rays of a set are
// started in order and integrated side by side, each with the fields of its
// thread; their lines and records are written in ray order, so the files are
// those of tracing them one after another. Sets with secondaries and sets
// of variable particles (each ray its own charge and mass, which the start
// of the next ray would replace) are traced one ray after another.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/session.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_pass_records.hpp"
#include "rays2d/meridional_integrator.hpp"
#include "rays2d/non_meridional_integrator.hpp"
#include "rays2d/ray_field_source_2d.hpp"
#include "rays2d/step_tests2d.hpp"
#include "rays3d/ray_coordinates_records.hpp"
#include "rays3d/tracer_frame.hpp"
#include "records3d/drawing_windows.hpp"
#include "geometry2d/segment_table.hpp"
#include "plugin_glue/plugin_glue.hpp"

namespace tyx::rays2d {

inline constexpr int max_rays = 3000;
// Points of the drawn-ray store of a set, and of one not-started cathode ray.
inline constexpr int plot_store_capacity = 500000;
inline constexpr int max_ray_points = 1500;

// The pulsed forms of the ray-set keywords: a 'P' and the keyword's second
// and third letters. "Pxt" is the pulsed extended Schottky cathode that the
// data builder writes; "Pwn" the pulsed own-ray line.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> pulsed_set_keywords_2d{
    {{"Pet", "set"},
     {"Pea", "bea"},
     {"Phe", "the"},
     {"Pie", "fie"},
     {"Pxt", "ext"},
     {"Per", "zer"},
     {"Ps1", "us1"},
     {"Ps2", "us2"},
     {"Pon", "non"},
     {"Pwn", "own"}}};

// One step region: the region value (z, time or kinetic energy) between
// `low` and `high` gives the longest step `max_step` (a region counts only
// when it is above 0).
struct StepRegion {
  double low = 0.0;
  double high = 0.0;
  double max_step = 0.0;
};

// The values `RUN_PROBLEM` passes for one call.
struct RaySetCall {
  char geometry_kind = 'c';  // 'c' r-z, 'p' x-z
  char method_letter = 'd';
  int print_level = 0;
  int output_headers = 1;
  int comma_output = 0;
  // The extremes of r, z, vr, vz printed at each ray's end; the crossing
  // records of printing level -1 numbered (letter N).
  int minmax_on = 0;
  int ray_numbers = 0;
  // Points interpolated inside every step for the step lines and the
  // drawing (0: none).
  int interp_count = 0;
  int space_charge_iteration = 0;
  int space_charge_iterations = 10000;
  int focus_run = 0;
  // The focus trials at most (the status line of a focus optimisation).
  int focus_runs = 0;
  // The focus control word: minus the trial limit while the focus lines
  // ask for an optimisation (0 without them), 1 once a cathode set raised it.
  int focus_control = 0;
  std::vector<double> voltages;
  // Oscillation parameters of each voltage (11 each), for the voltage span.
  std::vector<std::array<double, 11>> oscillations;
  char time_letter = ' ';  // 's', 't' or blank
  // The mesh method with oscillating voltages of one wave form: the kinetic
  // energies always come from the speed.
  int mesh_oscillating = 0;
  // The step inaccuracy and the requested inaccuracy, already multiplied by
  // the inaccuracy factor 3.0, and the smallest inaccuracy.
  double step_inaccuracy = 3.0e-4;
  double requested_inaccuracy = 3.0e-4;
  double lowest_inaccuracy = 1.0e-7;
  // Steps: the first step, the default maximum step, as lengths (mm) with
  // `step_as_length`, else times (ms); the regions and their letter.
  double step_length = 1.0e-7;
  double default_max_step = 1.0e-6;
  int step_as_length = 0;
  int fixed_step = 0;
  char step_region_letter = 'z';
  std::vector<StepRegion> step_regions;
  double final_time = 1.0;  // ms; negative traces backwards
  // The ray limits: lower r, z, vr, vz, then upper r, z, vr, vz (mm, m/s);
  // a ray ends outside them.
  std::array<double, 8> ray_limits{-1e10, -1e10, -1e30, -1e30, 1e10, 1e10, 1e30, 1e30};
  // Electrode hits: the segment ends, the reflection flags (r or x, z),
  // whether hits are tested and how many a ray may pass (1: it stops at
  // the first electrode).
  std::vector<SegmentEnds2D> segments;
  int reflect_r = 0;
  int reflect_z = 0;
  int hit_test_on = 0;
  int hits_allowed = 1;
  // The test lines a r + b z = c (at most 25) and the stopping one (0 none).
  std::vector<TestPlane2D> test_planes;
  int stop_plane = 0;
  double typical_length = 1.0;
  double limits_min_extent = 1.0e10;
  // The z range of the electrodes, for the source warning (none: 1e10, -1e10).
  double electrode_z_min = 1.0e10;
  double electrode_z_max = -1.0e10;
  // The particle: charge number (negative for electrons) and mass number.
  double charge_number = -1.0;
  double mass_number = 1.0 / 1822.858;
  int variable_charge_mass = 0;
  // Total energies for this start potential when at most 1e9 (V).
  double assumed_potential = 1.0e10;
  int allow_zero_field_start = 0;
  // The cathode rays of a space-charge iteration whose current density has
  // fallen below the least of their kind are not started (0: disabled).
  int density_search = 1;
  int reuse_saved_rays = 0;
  int secondaries_on = 0;
  int space_charge_on = 0;  // space charge is part of the run
  // The secondaries' settings (with `secondaries_on`).
  SecondarySetup2D secondaries;
  // Where the steps are drawn (z across, r or x up); none when null.
  DrawingWindows* drawing = nullptr;
  // The drawn points of the set at most: the set's point store. Where it
  // fills, the drawing stops with its note at the step and after the set.
  int plot_step_limit = plot_store_capacity;
  // The drawn points of one ray at most: beyond them drawing stops.
  int plot_ray_point_limit = plot_store_capacity;
  // Rays side by side (see the head of this file), each worker with the
  // fields `make_worker_fields` gives.
  bool trace_in_parallel = false;
  std::function<std::unique_ptr<RayFieldSource2D>()> make_worker_fields;
  // For cathode sets: the segments (the cathode's are the first ones), the
  // inaccuracy given in the data (a fraction, not multiplied by 3.0), the
  // plug-ins (emitter2 is loaded for "us1" and "us2") and whether the user
  // scattering applies only in the last iteration.
  const geometry2d::SegmentTable* segment_table = nullptr;
  double inaccuracy_given = 1.0e-4;
  // The magnetic items of the run (null: no magnetic field). With them every
  // ray of the run leaves the meridional plane: only non-meridional sets
  // ("non", non-meridional beams) are traced.
  const RunMagneticItems* magnetic = nullptr;
  // Non-meridional rays of a rotationally symmetric system are printed in
  // x, y, z, vx, vy, vz.
  int cartesian_print = 0;
  PluginGlue* plugins = nullptr;
  int scatter_last_iteration_only = 0;
  // The user scattering (letter S or T of the test-line count line):
  // deflex2 is called after every step with the run's store of the plug-in
  // (kept between calls; null: a store of the set's own) and the name of
  // its data file.
  int scattering_on = 0;
  std::vector<double>* scatter_store = nullptr;
  std::string scatter_file_name;
};

// The source routines of the generated sets, supplied by the run (beams,
// lens-coefficient rays, cathodes). Each reads its lines from
// `input_unit`, sets the ray count and fills the start values. An empty
// `define_beam` or `lens_traj` is the program's own (`DEFINE_BEAM`,
// `LENS_TRAJ` of rays2d/beam_sources_2d.hpp); an empty `cathode_traj`
// stops the run with a message naming the keyword.
//
// The cathodes: `cathode_traj` is CATHODE_TRAJ (it reads the cathode lines
// and fills the ray count, `RayStartData`, and in `RaySetRecords::cathode`
// the normals, emission records, surface potentials, temperature, work
// function, `thermal_velocities` and `previous_max_density`); the four laws
// set the current of one cathode ray (`CathodeRayEmission2D`). An empty one
// stops the run naming what is missing.
struct CathodeRayEmission2D;
struct RaySources2D {
  std::function<void(Session&, int& ray_count)> define_beam;
  std::function<void(Session&)> lens_traj;
  std::function<void(Session&, const std::string& keyword, int& ray_count)> cathode_traj;
  std::function<void(Session&, CathodeRayEmission2D&)> child_law;
  std::function<void(Session&, CathodeRayEmission2D&)> langmuir_j;
  std::function<void(Session&, CathodeRayEmission2D&)> fowler_nord;
  std::function<void(Session&, CathodeRayEmission2D&)> schottky;
  // "the", "us1": the run's segment charges after the last ordinary segment
  // (where the virtual cathode segments go) are set to 0. None: nothing.
  std::function<void(Session&)> clear_virtual_charges;
};

// One cathode ray handed to an emission law: its number, its current (in:
// the repeat factor times its start current; out: the law's), and what the
// law reads: the potential difference between its start point and its
// segment (Child, Langmuir), the initial energy and the current guess
// (Langmuir, which returns `langmuir_value` for the emission record), the
// field at the cathode surface (Fowler-Nordheim, Schottky) and the start
// point. The laws also set the ray's start time (`start_times`) and its
// first test-line flag (`ray_plane_flags`) in `RaySetRecords`.
struct CathodeRayEmission2D {
  int ray = 0;
  double current = 0.0;
  double potential_difference = 0.0;
  double initial_energy = 0.0;
  double current_guess = 0.0;
  double inaccuracy_ratio = 0.01;
  double langmuir_value = 0.0;
  std::array<double, 2> surface_field{};
  std::array<double, 2> start_point{};
  // Handed back by the laws of field-emission and Schottky rays: the factor
  // F of the ray's start energy and transverse speeds (Fowler-Nordheim: the
  // energy d of the temperature factor, eV, or the value the user law
  // keeps; extended Schottky: the factor x / sin x; 0 where the field holds
  // the particles back). By the user laws (us1, us2): 1 when they gave the
  // ray's start direction in elements 3 and 4 of its start values.
  double field_factor = 0.0;
  int user_start_velocity = 0;
};

// The state of a cathode set, kept from pass to pass while the cathode
// iterates (see rays2d/cathode_start_2d.hpp).
struct CathodeState2D {
  int thermionic_cathode = 0;
  int field_emission_cathode = 0;
  int user_cathode_1 = 0, user_cathode_2 = 0;
  int zero_energy_rays = 0;
  // Set by CATHODE_TRAJ; cleared at the entry of a set that is not a pass
  // of the cathode's own iteration.
  int thermal_velocities = 0;
  std::array<double, 4> field_emission_constants{0.0012, 6830900.0, 0.0015414, 9.7596e-08};
  double max_current_density = 0.0;
  double previous_max_density = 0.0;
  double damping = 0.0;
  double damping_copy = 0.0;
  int cathode_iterations = 0;
  double temperature = 0.0;    // K
  double work_function = 0.0;  // eV
  // Field emission and extended Schottky: the emission value of the
  // set-up's count line, the work function (eV) the start energy takes off
  // (for us2 the set-up's distance factor).
  double emission_value = 0.0;
  double us2_distance_factor = 0.5;
  std::string user_file_name;
  // The iteration count handed back to the run loop: 10000 until "ite"
  // sets the last iteration.
  int space_charge_iterations = 10000;
  double previous_total_current = 0.0;
  // The requested inaccuracy of the cathode's sets (0: the call's) and the
  // one it replaced.
  double set_inaccuracy = 0.0;
  double saved_inaccuracy = 0.0;
  // The focus control word of the call (`RaySetCall::focus_control`),
  // made 1 by a cathode set when it was negative.
  int focus_control = 0;
  // The start iteration of the user scattering when it applies in the last
  // iteration only.
  int scatter_start_iteration = 0;
  // A curved space-charge-limited cathode (set by CATHODE_TRAJ; count 0
  // for any other): the depth D of its cathode region, the start distance
  // D/8 of its rays, the margin (the distance of its nearest segment mid
  // point from the reference point), the reference point (r, z) and the
  // count N of the outer layers (2 to 14). The first steps of a ray within
  // D + margin of the reference point are limited by them.
  double curved_depth = 0.0;
  double curved_start_distance = 0.0;
  double curved_margin = 0.0;
  std::array<double, 2> curved_reference{};
  int curved_count = 0;
  // Field emission and extended Schottky (per ray, 1-based): the distance
  // of the field point from the segment (mm), the ray's first step.
  std::vector<double> first_step_length = std::vector<double>(max_rays + 1, 0.0);
  // Per ray (1-based): the factor F its law handed back, and whether a user
  // law gave its start direction.
  std::vector<double> field_factor = std::vector<double>(max_rays + 1, 0.0);
  std::vector<int> user_start_velocity = std::vector<int>(max_rays + 1, 0);
  // Per ray (1-based, max_rays).
  std::vector<double> start_potential = std::vector<double>(max_rays + 1, 0.0);
  std::vector<double> surface_potential = std::vector<double>(max_rays + 1, 0.0);
  std::vector<double> previous_current = std::vector<double>(max_rays + 1, 0.0);
  OneBasedTable<double> normals{2, max_rays, 0.0};
  // The emission velocities of each cathode ray as the cathode set-up
  // stores them: 1 along the segment's tangent, 2 across the plane of the
  // figure (the azimuthal speed), 3 along the normal (m/s for the, us1 and
  // ext; dimensionless for fie and us2); 4 the charge number times the
  // potential minimum of the Langmuir law (V), the tracer's own value.
  OneBasedTable<double> emission_record{4, max_rays, 0.0};
  // Of the set: the emitting area, the largest density, the mean density
  // (mA/mm2) and brightness (A/ster.cm**2).
  double total_area = 0.0;
  double max_cathode_density = 0.0;
  double cathode_density = 0.0;
  double cathode_brightness = 0.0;
  int emission_changed = 0;
};

// The lens-coefficient set of `LENS_TRAJ`: whether coefficients are asked
// for, the product of the increments raised to their orders, the orders in
// places r, z, the varied angle, the energy (the fifth place is unused
// after the rearrangement), the angle's name for 'c' and 'p' systems and
// which angle is varied (3 the angle to r or x, 4 the angle to z).
struct LensCoefficients2D {
  int coefficient_mode = 0;
  double coefficient_increment = 1.0;
  std::array<int, 5> parameter_counts{};
  std::array<std::string, 2> angle_parameter_name{" a_z", " a_z"};
  int angle_parameter_case = 4;
};

// The records of the ray sets that outlive one call (the run driver starts
// them afresh for every run with `start_run`).
struct RaySetRecords {
  RaySetRecords();
  void start_run();

  // Input unit, own ray data file, pulsed beam, the run-control flags and
  // the record counter of the Ray coordinates file.
  RayPassState pass;
  int ray_set_calls = 0;
  // Rays of the last set that stopped beside others and were traced again
  // in order (their stop is then that of a serial run).
  int rays_traced_again = 0;
  double voltage_span = 0.0;
  double energy_tolerance = 0.0;
  char time_letter_effective = 'n';
  std::string set_keyword = "   ";
  int colour_count = 1;
  std::array<int, 16> colours{};
  int meridional_flag = 1;
  int nonmeridional_flag = 0;
  int nonmeridional_plot_xy = 0;
  int cathode_present = 0;
  int fe_xm_given = 0, fe_xa_given = 0, fe_xs_given = 0;
  double fe_xm = 0.0, fe_xa = 0.0, fe_xs = 0.0;
  char beam_z_letter = ' ';
  double beam_z_value = 0.0;
  // The beam's distribution and seed letters, read in the first pass and
  // kept for the later passes of the run.
  char beam_distribution = 'e';
  char beam_seed_letter = ' ';
  LensCoefficients2D lens;
  CathodeState2D cathode;
  int negative_r_ray = 0;
  int artificial_focus = 0;
  int ray_count = 0;
  // 1 when the keyword line asks for no space-charge iterations (column 5
  // 'n'); the run loop then sets its iterations to 0.
  int space_charge_iterations_off = 0;
  double repeat_factor = 1.0;
  double set_total_current = 0.0;
  // RayStartData: r, z, vr, vz, kinetic energy, current of every ray.
  OneBasedTable<double> ray_start{6, max_rays, 0.0};
  // The start current (or start time with time-dependent voltages) and the
  // present current of every ray.
  OneBasedTable<double> ray_current{2, max_rays, 0.0};
  OneBasedTable<double> ray_charge_mass{2, max_rays, 0.0};
  OneBasedTable<double> start_phi{2, max_rays, 0.0};
  std::vector<double> source_area;        // per ray, -1 when none
  std::vector<double> final_ray_current;  // per ray, for the secondaries total
  std::vector<double> start_times;        // per ray (ms), pulse offsets included
  // RayPlotStore: r, z, time, r of every drawn point; `ray_plot_end` per ray.
  std::vector<std::array<double, 4>> plot_points;
  std::vector<int> ray_plot_end;
  // Per ray of the set: where it hit an electrode or the stopping line
  // (ray_end_table, 1e10 when it did not), its record at the first test line
  // (r, z, the two direction cosines, the angle to z, the axis crossing,
  // the time; 1e10 when not reached), its crossings of every test line
  // (`plane_records`, 7 values per ray and line), its currents there, and
  // whether it crossed test lines 1 and 2.
  OneBasedTable<double> ray_end_table{7, max_rays, 1.0e10};
  OneBasedTable<double> focus_plane_record{7, max_rays, 1.0e10};
  std::vector<double> plane_records;            // 7 x max_rays x planes
  std::vector<double> plane_crossing_currents;  // max_rays x planes
  // Non-meridional rays: phi and phirate (y and vy in planar systems) at
  // every crossing of `plane_records`, 2 x max_rays x planes, 1e10 when none.
  std::vector<double> plane_phi;
  double plane_phi_value(int value, int ray, int plane) const {
    return plane_phi[static_cast<std::size_t>(((plane - 1) * max_rays + (ray - 1)) * 2 + (value - 1))];
  }
  OneBasedTable<double> plane_currents{2, max_rays, 0.0};
  OneBasedTable<int> ray_plane_flags{2, max_rays, 0};
  int plane_count = 0;
  // Per ray: 1 when it made at least one step (a started ray).
  std::vector<int> ray_started = std::vector<int>(max_rays, 0);
  double plane_record(int value, int ray, int plane) const {
    return plane_records[static_cast<std::size_t>(((plane - 1) * max_rays + (ray - 1)) * 7 + (value - 1))];
  }
  int plot_on = 1;
  // Why drawing stopped in the set (0 it did not; 1 the drawn points of the
  // set reached `plot_step_limit`; 2 those of one ray its limit), the points
  // drawn then and the time of the point that stopped it (ms).
  int plot_stop_kind = 0;
  int plot_stop_step = 0;
  double plot_stop_time = 0.0;
  long long steps = 0;  // accepted steps of the run (all sets)
  // Step lines written in the run, the count that brings the warning (the
  // second integer of maxlines.dat, 75000 without it) and whether it was
  // given.
  long long ray_lines_written = 0;
  long long ray_line_limit = 75000;
  int ray_line_warned = 0;
};

// The 7 values of a ray point.
using RayPoint7 = RayPoint2D;

// The state of the ray being traced.
//
// Non-meridional rays add their azimuth phi (rad) and its rate phirate
// (rad/ms, so that r x phirate is the azimuthal speed in m/s) at both ends
// of the step, and carry them in slots 3 and 6 of `step_base` and
// `step_saved`; in planar systems the two slots hold y (mm) and vy (m/s).
struct RayState2D {
  RayPoint7 point_start{};
  RayPoint7 point_end{};
  double phi_start = 0.0, phirate_start = 0.0;
  double phi_end = 0.0, phirate_end = 0.0;
  RayState step_base{};
  RayState step_saved{};
  RayState y{}, dydt{}, yscal{};
  std::array<double, 4> step_derivs{};
  double t = 0.0, t_step_start = 0.0, t_end = 0.0;
  double h_try = 0.0, h_did = 0.0, h_next = 0.0, h_first = 0.0;
  int step_count = 0;
  double V0 = 0.0, E0 = 0.0, speed0 = 0.0;
  double speed2_prev = 0.0;
  int fast_retry = 0, slow_retry = 0, speed_limited = 0, retried = 0;
  double dv_kept = 0.0;
  int field_at_start_known = 0;
  // 1 when no applied voltage varies noticeably at the step end (at the
  // start of the ray before the first step); the energy then follows from
  // the potential, conserved from the ray start or from the first static
  // step end after varying voltages (`E0`, `V0` follow those step ends).
  int fields_static = 1;
  int ray_going = 1;
  int end_reason = 0;
  std::array<RayPoint7, 5> point_history{};
  // Non-meridional rays: (phi, phirate) of the history points.
  PhiHistory2D phi_history{};
  int history_shift_request = 0;
  double max_step = 0.0;
  double step_length = 0.0;
  // With `minmax_on`: min r, max r, min z, max z, min vr, max vr, min vz,
  // max vz of the ray's points so far.
  std::array<double, 8> ray_minmax{};
  // The user scattering changed the ray's speed or particle: its kinetic
  // energies are taken from its speed from then on.
  int particle_changed = 0;
  // The step of the last user scattering event (0 none): the end-of-step
  // tests interpolate from there on.
  int last_event_step = 0;
};

// Traces one ray set. Errors stop the run (the error box, RunAborted).
void TRAJINT(Session& session, TracerFrame& frame, RaySetRecords& records, const RaySetCall& call,
             RayFieldSource2D& fields, const RaySources2D& sources = {});

// The set end of the Ray coordinates file: 1.0e10 and the ray count + 0.1.
void end_ray_coordinates_set(Session& session, RaySetRecords& records);

// The rays of a Ray coordinates file of tyx2d read back: leading records up
// to the first ray start (a value within 100 of 1.0e8) passed over, then per
// ray its points (7 values each), then the set's ray count. With
// `reuse_saved_rays` TRAJINT reads its set this way and prints and draws
// the rays as if traced (the file is not written). A record that cannot be read, a
// sequence that does not fit the layout, or more than 3000 rays stop the run
// through `lost_saved_rays_stop` (the files are kept).
struct SavedRays2D {
  std::vector<std::vector<RayPoint7>> rays;
  int ray_count = 0;
};
SavedRays2D read_saved_rays(Session& session, RaySetRecords& records);

}  // namespace tyx::rays2d
