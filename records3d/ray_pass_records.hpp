// The tracing passes of a run: the state that the run loop, the run driver
// and the ray tracer share from one pass to the next, and the per-ray
// tables of the ray set being traced. Header-only: the ray tracer fills the
// tables, the space-charge deposit, the run loop and the plots read them.
//
// A run starts with `MAINPR` giving the record its starting values (every
// set is then read from the input data file, channel 4). The run loop sets
// `pass_count` and `last_pass` at its start and counts the passes; the ray
// tracer reads a new set whenever `last_pass` is `no_iteration`, and traces
// the rays of the previous pass again otherwise. Ray tables are indexed by
// ray number 1..8000; a value of 1.0e10 marks a value that does not exist
// (a ray that did not reach the first test plane, say).
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "common/units.hpp"
#include "records3d/compiled_limits.hpp"
#include "records3d/one_based.hpp"
#include "records3d/run_random.hpp"

namespace tyx {

namespace ray_pass {
// `last_pass` while no iteration is under way: the next pass reads a new set.
inline constexpr int no_iteration = 10000;
// Rays of one set, symmetry images included.
inline constexpr int max_set_rays = limits3d::max_rays;
// Entries of the point store of a pass.
inline constexpr int point_store_capacity = 50000;
// A value that does not exist in the result tables.
inline constexpr double no_value = 1.0e10;
}  // namespace ray_pass

struct RayPassState {
  // ---- passes (run loop and tracer)
  // Passes completed in the run; the run loop counts them, Stop sets 0.
  int pass_count = 0;
  // no_iteration: a new set is read; 0: the set is traced once; otherwise
  // the pass at which the present iteration ends.
  int last_pass = ray_pass::no_iteration;
  // The keyword of the set just traced, 3 characters ("ite" on the passes of
  // an iteration after the first; a pulsed form already read as the plain one).
  std::string set_keyword = "   ";
  // 1 when the run must end after this pass (Stop, cathode brightness too low).
  int stop_run = 0;
  // The run loop's stop flag, set by the tracer when Stop ends a pass.
  int run_stopped = 0;
  // 1 when Stop ended the last pass; the Run command and the plot set-ups test it.
  int rays_aborted = 0;
  // Where Stop ended it: the ray being traced, and the rays of its set
  // (0 when the set's count is not known).
  int stopped_after_ray = 0;
  int stopped_set_rays = 0;
  // The space-charge pass that Stop cut short, as the status line numbers
  // it (0: the first pass, or no iteration), and the pass at which its
  // iteration was to end (no_iteration: not known).
  int stopped_in_pass = 0;
  int stopped_pass_limit = ray_pass::no_iteration;

  // ---- where the sets are read
  // Channel 4 (input data file) or 54 (the user's own ray data file). After
  // an own line every later set of the run, and every line the run loop
  // reads after the sets, comes from channel 54.
  int input_unit = channel::input_data;
  int own_file_active = 0;
  std::string own_file_name;  // at most 80 characters

  // ---- the set
  int set_ray_count = 0;
  // Factor on the currents of the set: 1.0 after dis, cyl, rec, the, us1,
  // zer and ite, 0.0 after coe, the factor read after rep.
  double current_factor = 1.0;
  // Sum of the cathode ray currents of the pass (mA), and the run loop's
  // total of the previous pass, which an ite set fills from it.
  double set_total_current = 0.0;
  double previous_total_current = 0.0;
  // 1 when the currents of a set of individual rays add up to nothing.
  int zero_current_set = 0;
  // The sum of the currents read from the ray lines of the set (mA).
  double ray_line_current_sum = 0.0;
  // Starting plane of a disc, cylinder or rectangular beam: the axis normal
  // to it ('x', 'y', 'z' or blank) and its position along that axis (mm).
  char axis_letter = ' ';
  double plane_position = 0.0;
  // Pulsed beam: set by a keyword with P in column 1 and kept for the run;
  // the pulse length and the time from which the pulse is counted (ms).
  int pulsed_beam = 0;
  double pulse_length = 0.0;
  double pulse_start_time = 0.0;
  // The random numbers of the pulsed start times, seeded from the clock at
  // their first use in a run (`MAINPR` clears the mark at every run start),
  // and the offset (ms) each ray of the set was given on the set's first
  // pass, which the later passes of a rep set keep.
  int pulse_generator_seeded = 0;
  std::mt19937_64 pulse_generator;
  OneBasedList<double> pulse_offsets{ray_pass::max_set_rays, 0.0};
  // The run's generator of the beam sources (disc, cylinder and rectangular
  // beams): seeded by their distribution lines, continued otherwise.
  RunRandom run_random;
  // 1 once the secondaries have seeded `run_random` in this run (from their
  // seed, or from the clock); `MAINPR` clears it at every run start.
  int secondaries_seeded = 0;

  // Reflections of the rays in the planes x=0, y=0, z=0 and x=y (0 or 1),
  // set by the run loop.
  std::array<int, 4> ray_symmetries{0, 0, 0, 0};

  // ---- point store and Ray coordinates file
  // The point store of the pass is the plots' `RayStartData`
  // (records3d/ray_plot_records.hpp): its points (the number stored is
  // `point_count()`) and each ray's last point (`last_point_of(n)`). Here
  // are the switch that stores points and the store's capacity.
  int ray_record_count = 0;  // records of the Ray coordinates file written in this pass
  int store_points = 1;
  int stored_point_capacity = ray_pass::point_store_capacity;

  // Both 1 while the tracer runs (set by the run loop around each pass): the
  // space-charge field leaves out the tubes of the ray being traced.
  int tracing_active = 0;
  int exclude_own_tubes = 0;

  // ---- per-ray tables of the set
  // Starting values as read or generated: x, y, z (mm), vx, vy, vz (m/s, or
  // a direction), energy (eV), current (mA, signed).
  OneBasedTable<double> ray_source_table{8, ray_pass::max_set_rays, 0.0};
  // Values at the end of each ray: x, y, z, vx, vy, vz, time.
  OneBasedTable<double> final_ray_values{7, ray_pass::max_set_rays, ray_pass::no_value};
  // Starting current (or start time with time-dependent voltages) and
  // present current of each ray (mA).
  OneBasedTable<double> ray_currents{2, ray_pass::max_set_rays, 0.0};
  // Per ray: set when the ray emits or crosses test plane 1; when it crosses
  // test plane 2. Cleared by the run loop before every pass.
  OneBasedTable<int> ray_plane_flags{2, ray_pass::max_set_rays, 0};
  // Per ray of a run of variable particles: its charge number and its
  // atomic mass (u).
  OneBasedTable<double> ray_particles{2, ray_pass::max_set_rays, 0.0};

  // ---- the lens coefficient of a coe set
  // 1 when the set asks for a coefficient (cleared at the start of every
  // pass); the orders of x, y, z, cosx, cosy, cosz and energy; the product
  // of the steps raised to their orders.
  int coefficient_set = 0;
  std::array<int, 7> coefficient_orders{};
  double coefficient_divisor = 1.0;
  // Of the pass: the direction cosines of ray 1 at the first test plane,
  // ray 2 minus ray 1 there (x, y, z, cosx, cosy, cosz) and the number of
  // the two rays that reached it.
  std::array<double, 3> reference_cosines{};
  std::array<double, 6> coefficient_differences{};
  int coefficient_rays_reached = 0;

  // ---- ray data lines of the run
  // Point and field lines written for the rays in the run, and 1 once the
  // warning of too many lines has been given (once a run).
  int ray_lines_written = 0;
  int ray_lines_warned = 0;

  // ---- hand-over to the run loop at the end of a pass
  int deposit_ray_count = 0;
  OneBasedList<int> deposit_ray_ends{ray_pass::max_set_rays, 0};
  int last_set_ray_count = 0;
};

}  // namespace tyx
