/*
 * Sets up cathode ray sets and turns the field at the cathode into ray currents and start
 * velocities. cathode_keyword_setup checks a set's keyword and has the rays generated;
 * cathode_emission_start then finds the potentials, applies an emission law, tests the brightness
 * and damps the currents between iterations. cathode_ray_start and cathode_not_started serve
 * single rays from those results, and CATHODE_ITERATION_REPORT sums up a pass. The shared state is
 * `records.cathode`, whose per-ray arrays are indexed by the ray number, whereas `start_times` and
 * `source_area` are indexed by one less.
 */
#include "rays2d/cathode_start_2d.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/constants.hpp"
#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "rays3d/cathode_start.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

namespace sel = geometry2d::el;

constexpr double cathode_pi = 3.141592653589793;
constexpr double least_inaccuracy = 3.0e-7;  // 1e-7 x the inaccuracy factor 3.0
constexpr double least_brightness = 1.0e-12;

// Ends the run with a message naming the absent part. The laws and the set-up are supplied from
// outside through `c.sources` and may be empty, so each is tested before its call.
[[noreturn]] void missing_law(Session& session, const char* what) {
  stop_ray_pass(session, std::string("The cathode set needs ") + what +
                             ",\nwhich this build of the program does not have.");
}

// The tolerance on the mass, 1e-33 kg, is about a thousandth of the electron mass.
bool is_electron(double mass_kg, double charge_number) {
  return !(std::fabs(mass_kg - electron_mass) > 1e-33 || std::fabs(charge_number + 1.0) > 0.001);
}

// The inaccuracy lives in three places that must agree: the context, the cathode record, from
// which an iteration takes it again, and the field source, which has to be told.
void set_inaccuracy(CathodeContext2D& c, double inaccuracy) {
  c.requested_inaccuracy = inaccuracy;
  c.records.cathode.set_inaccuracy = inaccuracy;
  c.fields.requested_inaccuracy_changed(inaccuracy);
}

void check_first_set(CathodeContext2D& c) {
  if (c.call.space_charge_iteration > 0) {
    stop_ray_pass(c.session, "Rays starting at a cathode can only be\ncalled as the first set of Rays");
  }
}

void check_test_planes(CathodeContext2D& c) {
  if (c.call.test_planes.size() < 2) {
    stop_ray_pass(c.session,
                  "For calculations involving a cathode at least two test\n"
                  "planes must be defined, the first to test the cathode\n"
                  "and the second at the focal plane to collect results.\n"
                  "Go to \"Test planes\" in the data-builder menu.\n"
                  "Search for \"cathode, test plane...\" in the Help menu.");
  }
}

void check_kinetic(CathodeContext2D& c) {
  // An assumed potential of 1e9 or more stands for energies given as kinetic; a smaller one stops
  // the run.
  if (c.call.assumed_potential < 1.0e9) {
    stop_ray_pass(c.session,
                  "For cathode and zero KE options,\n"
                  "energies must be entered as kinetic energies.\n"
                  "Go to \"Particle type\" in the data-builder menu.\n"
                  "Search for \"kinetic...\" in the Help menu.");
  }
}

// The cathode rays of the set, unless the user scattering waits for the
// last iteration and this is it.
void generate(CathodeContext2D& c, const std::string& keyword) {
  CathodeState2D& cs = c.records.cathode;
  cs.focus_control = c.call.focus_control;
  // With 5 iterations the set-up is left out in pass 4, and the rays already in the records stay.
  const bool skip =
      c.call.scatter_last_iteration_only == 1 && c.call.space_charge_iterations - 1 == c.call.space_charge_iteration;
  if (!skip) {
    if (!c.sources.cathode_traj) missing_law(c.session, "CATHODE_TRAJ, the cathode set-up");
    c.sources.cathode_traj(c.session, keyword, c.records.ray_count);
  }
  // A negative value stands while the set-up runs and becomes 1 afterwards, so that
  // brightness_stop treats the pass as a focus trial.
  if (cs.focus_control < 0) cs.focus_control = 1;
}

void user_cathode_file(CathodeContext2D& c) {
  const std::string line = read_ray_set_line(c.session, c.records.pass, 128);
  c.records.cathode.user_file_name = word_of(line, 128);
}

void load_user_cathode(CathodeContext2D& c) {
  if (c.call.plugins != nullptr) LOADCATHODE(*c.call.plugins);
}

void mesh_to_direct(CathodeContext2D& c, const char* kind, bool file_always) {
  // Does nothing unless the mesh method is chosen. The letter in the context is changed, and the
  // note goes to the ray output file if headers are on or the caller asks for it always.
  if (c.method_letter != 'm') return;
  c.method_letter = 'd';
  const std::string text = std::string("Ray tracing method has been changed from\nmesh to direct for ") + kind;
  if (c.session.units.is_open(channel::info_box)) c.session.units.write(channel::info_box, text);
  if ((file_always || c.call.output_headers == 1) && c.session.units.is_open(channel::ray_output)) {
    c.session.units.write(channel::ray_output, text);
  }
}

void field_emission_constants(CathodeContext2D& c, bool scaled) {
  std::array<double, 4>& k = c.records.cathode.field_emission_constants;
  k = {0.0012, 6830900.0, 0.0015414, 9.7596e-08};
  // Electrons keep the constants as they are. For other particles the last three are scaled with
  // the charge number and the root of the mass in electron masses; the first does not depend on
  // the particle here.
  if (!scaled || is_electron(c.mass_kg, c.charge_number)) return;
  const double m = c.mass_kg / electron_mass, q = c.charge_number;
  k[1] *= (-1.0 / q) * std::sqrt(m);
  k[2] *= q * q * q;
  k[3] = k[3] * q / std::sqrt(m);
}

void iteration_line(CathodeContext2D& c) {
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  RayPassState& p = r.pass;
  double damping = 0.0;
  int iterations = 0;
  // A thermionic cathode has a third value at the front of its line, so the two kinds must be read
  // differently.
  if (cs.thermionic_cathode == 1) {
    double first = 0.0;
    read_ray_set_values(c.session, p, first, damping, iterations);
    // Without a work function the first value is the greatest current density itself; otherwise it
    // is the Richardson constant from which the density is computed.
    cs.max_current_density =
        cs.work_function < 0.001 ? first : max_current_density(first, cs.temperature, cs.work_function);
    // The size is taken first, 0 is refused, and then the sign of the charge is put on, so the
    // sign typed in the input has no effect.
    cs.max_current_density = std::fabs(cs.max_current_density);
    if (!(cs.max_current_density > 0.0)) stop_ray_pass(c.session, "maximum cathode current density must be non-zero");
    if (c.charge_number < 0.0) cs.max_current_density = -cs.max_current_density;
    // When a new limit follows an old one, the ray currents are scaled along with it: from 2 to 3
    // mA per square mm each is multiplied by 1.5. The first time there is no old value and nothing
    // to scale.
    if (cs.previous_max_density != 0.0) {
      const double f = cs.max_current_density / cs.previous_max_density;
      for (int k = 1; k <= std::min(r.ray_count, max_rays); ++k) r.ray_start(6, k) *= f;
    }
    cs.previous_max_density = cs.max_current_density;
  } else {
    read_ray_set_values(c.session, p, damping, iterations);
  }
  // The count is checked as read: the run loop ends the iterations when its
  // counter meets the last one, which must come and stay below the mark
  // (10000) of a set without iterations.
  if (iterations < 1 || iterations > most_set_iterations ||
      c.call.space_charge_iteration + iterations - 1 >= ray_pass::no_iteration) {
    report_number_out_of_range(c.session, set_iterations_limit_text_2d, p.input_unit);
  }
  cs.cathode_iterations = iterations;
  if (c.call.scatter_last_iteration_only == 1) cs.scatter_start_iteration = iterations;
  cs.damping = checked_damping(c.session, damping);
  cs.damping_copy = cs.damping;
  // The number of the last pass, counted from the present one: 5 iterations that begin in pass 1
  // end in pass 5.
  cs.space_charge_iterations = c.call.space_charge_iteration + iterations - 1;
  r.repeat_factor = 1.0;
}

}  // namespace

// The Richardson law: constant times temperature squared times exp(-W / kT), where 11604.4 is
// kelvin per electronvolt. The factor 10 turns A per square cm into mA per square mm. For 120,
// 2700 K and 4.5 eV the result is about 35. The temperature must not be 0.
double max_current_density(double richardson, double temperature, double work_function) {
  return 10.0 * richardson * temperature * temperature * std::exp(-11604.4 * work_function / temperature);
}

double checked_damping(Session& session, double damping) {
  // Negative damping becomes 0, and anything above 0.98 becomes 0.98 with a warning; 0.98 itself
  // passes. Values above 1 are tested first because they have a message of their own.
  damping = std::max(damping, 0.0);
  if (damping > 1.0) {
    warn_ray_pass(session, "Warning\nThe damping constant cannot be > 1.\nIt has been reset to 0.98.");
    return 0.98;
  }
  if (damping > 0.98) {
    warn_ray_pass(session, "Warning\nThe damping constant cannot be > 0.98.\nIt has been reset to 0.98.");
    return 0.98;
  }
  return damping;
}

double damped_cathode_current(double current, double previous, double damping) {
  // tyx3d's damping with no earlier passes to average over.
  return damped_current(current, previous, 0.0, damping, 0);
}

double cathode_source_area(const geometry2d::SegmentRecord& s, char geometry_kind) {
  const double L = s(sel::length);
  // Planar systems count the area per unit depth. In r-z systems it is the side of a truncated
  // cone: a flat segment from r = 0 to 2 has length 2 and gives pi * 2 * 2, the area of the disc.
  if (geometry_kind == 'p') return L;
  return cathode_pi * (std::fabs(s(sel::first_end)) + std::fabs(s(sel::second_end))) * L;
}

// Handles one keyword of a ray set; a keyword without a branch changes nothing. In each cathode
// branch the tests and the new inaccuracy come before `generate`, so the rays are set up with the
// final settings.
void cathode_keyword_setup(CathodeContext2D& c, const std::string& k) {
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  if (k == "the" || k == "us1") {
    r.cathode_present = 1;
    cs.thermionic_cathode = 1;
    cs.field_emission_cathode = 0;
    if (k == "us1") {
      cs.user_cathode_1 = 1;
      user_cathode_file(c);
      load_user_cathode(c);
    }
    check_first_set(c);
    // Optional: without this entry the step is left out and does not stop the run.
    if (c.sources.clear_virtual_charges) c.sources.clear_virtual_charges(c.session);
    check_test_planes(c);
    check_kinetic(c);
    // Ten times tighter than requested but not below the floor: 1e-3 becomes 1e-4, while 1e-6
    // becomes 3e-7.
    set_inaccuracy(c, std::max(0.1 * c.requested_inaccuracy, least_inaccuracy));
    generate(c, k);
    r.repeat_factor = 1.0;
    r.set_total_current = 0.0;
  } else if (k == "fie" || k == "us2") {
    r.cathode_present = 1;
    cs.field_emission_cathode = 1;
    cs.thermionic_cathode = 0;
    if (k == "us2") {
      cs.user_cathode_2 = 1;
      load_user_cathode(c);
      user_cathode_file(c);
    }
    check_first_set(c);
    check_test_planes(c);
    mesh_to_direct(c, "a field emission cathode", true);
    check_kinetic(c);
    field_emission_constants(c, true);
    // Must come before set_inaccuracy, which overwrites the requested value being saved.
    cs.saved_inaccuracy = c.requested_inaccuracy;
    set_inaccuracy(c, least_inaccuracy);
    generate(c, k);
  } else if (k == "ext") {
    r.cathode_present = 1;
    cs.field_emission_cathode = 0;
    cs.thermionic_cathode = 0;
    check_first_set(c);
    check_test_planes(c);
    mesh_to_direct(c, "an extended Schottky cathode", false);
    // This test allows the emission constants to be taken unscaled a few lines below.
    if (!is_electron(c.mass_kg, c.charge_number)) {
      stop_ray_pass(c.session, "Particles must be electrons for extended Schottky emission");
    }
    check_kinetic(c);
    field_emission_constants(c, false);
    cs.saved_inaccuracy = c.requested_inaccuracy;
    set_inaccuracy(c, least_inaccuracy);
    generate(c, k);
  } else if (k == "zer") {
    check_kinetic(c);
    // Zero-energy rays are set up as if they came from a thermionic cathode. Both flags are taken
    // back after `generate`, and cathode_emission_start then computes areas for them but no
    // emission.
    r.cathode_present = 1;
    cs.thermionic_cathode = 1;
    cs.zero_energy_rays = 1;
    check_first_set(c);
    cs.saved_inaccuracy = c.requested_inaccuracy;
    set_inaccuracy(c, least_inaccuracy);
    generate(c, k);
    r.repeat_factor = 1.0;
    r.set_total_current = 0.0;
    r.cathode_present = 0;
    cs.thermionic_cathode = 0;
  } else if (k == "ite") {
    if (r.cathode_present == 0) {
      stop_ray_pass(c.session,
                    "\"Iterative\" space_charge calculation can only\n"
                    "be used when there is a cathode.\n"
                    "Search for \"cathode, iteration...\" in the Help menu.");
    }
    // Saved here because the total is formed anew when the emission is computed.
    cs.previous_total_current = r.set_total_current;
    // 10000 marks a run in which no iterations have been set yet, so the line is read the first
    // time and not in later passes.
    if (c.call.space_charge_iterations == 10000) iteration_line(c);
    // Goes back to the tightened inaccuracy that the cathode set recorded.
    if (cs.set_inaccuracy > 0.0) set_inaccuracy(c, cs.set_inaccuracy);
  }
}

namespace {

// a. The potentials at the start points and at the segments, each at a
// hundredth of the requested inaccuracy (not below 3e-7): independent
// evaluations, in parallel where the run gives worker fields.
void cathode_start_potentials(CathodeContext2D& c, const geometry2d::SegmentTable& seg, int n) {
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  const RaySetCall& call = c.call;
  const double fine = std::max(0.01 * c.requested_inaccuracy, least_inaccuracy);
  // The surface potential is worked out again only if this gains accuracy over the inaccuracy the
  // call was given; otherwise the stored values remain.
  const bool surface = 0.01 * c.requested_inaccuracy < call.inaccuracy_given;
  // Worker threads need a source of worker fields, the direct method, more than one ray and
  // neither of the time letters 's' and 't'.
  const bool parallel = call.make_worker_fields && call.method_letter == 'd' && call.time_letter != 's' &&
                        call.time_letter != 't' && n > 1;
  // Evaluates one ray and writes only the two entries of that ray, so that several threads can run
  // it for different rays without a lock.
  const auto evaluate = [&](RayFieldSource2D& f, int k) {
    const double t0 = r.start_times[static_cast<std::size_t>(k - 1)];
    cs.start_potential[static_cast<std::size_t>(k)] = f.cathode_potential(r.ray_start(1, k), r.ray_start(2, k), t0, fine);
    if (surface) {
      const geometry2d::SegmentRecord& g = seg[k];
      cs.surface_potential[static_cast<std::size_t>(k)] =
          f.cathode_potential(g(sel::mid_point), g(sel::mid_point + 1), t0, fine);
    }
  };
  bool serial = !parallel;
  if (parallel) {
    // No more threads than rays, so that no worker field is built for nothing.
    const int threads = std::max(1, std::min(omp_get_max_threads(), n));
    std::vector<std::unique_ptr<RayFieldSource2D>> workers(static_cast<std::size_t>(threads));
    // One field source per thread, all created before the parallel loop, so that threads do not
    // share one.
    for (auto& w : workers) w = call.make_worker_fields();
    int failed = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(max : failed)
    for (int k = 1; k <= n; ++k) {
      // An exception may not leave an OpenMP loop, so it is noted in a flag that the reduction
      // combines over the threads.
      try {
        evaluate(*workers[static_cast<std::size_t>(omp_get_thread_num())], k);
      } catch (...) {
        failed = 1;
      }
    }
    // A failure is met again in order, with the run's own fields and boxes.
    serial = failed != 0;
  }
  // Runs over all rays from the first, also after a parallel failure. The values already found are
  // overwritten, and an error now reaches the caller in the ordinary way.
  if (serial) {
    for (int k = 1; k <= n; ++k) evaluate(c.fields, k);
  }
}

// b-e. The currents by the emission law, in ray order, and the emitting
// area of the set.
void emission_currents(CathodeContext2D& c, const geometry2d::SegmentTable& seg, int n) {
  Session& s = c.session;
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  const RaySetCall& call = c.call;
  for (int k = 1; k <= n; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    const geometry2d::SegmentRecord& g = seg[k];
    CathodeRayEmission2D e;
    e.ray = k;
    e.start_point = {r.ray_start(1, k), r.ray_start(2, k)};
    if (cs.thermionic_cathode == 1) {
      c.frame.show_status(fio::write("('Setting up cathode, segment:',I4)", k));
      // The voltage between the ray's start point in front of the cathode and the segment it
      // belongs to; it is handed to the space-charge laws.
      e.potential_difference = cs.start_potential[kk] - cs.surface_potential[kk];
      e.current = r.repeat_factor * r.ray_start(6, k);
      // Without thermal velocities the Child law gives the current; with them the Langmuir law,
      // which also takes the ray's initial energy.
      if (cs.thermal_velocities == 0) {
        if (!c.sources.child_law) missing_law(s, "CHILD_LAW, the Child-law emission");
        c.sources.child_law(s, e);
      } else {
        // The normal sample of the set-up's emission velocities.
        const double v = cs.emission_record(3, k);
        e.initial_energy = 0.5 * c.mass_kg * v * v / elementary_charge;
        // In the first pass no current is known, so the search starts from a large value with the
        // sign of the charge. Later passes start from the ray's present current.
        e.current_guess = call.space_charge_iteration == 0 ? (c.charge_number < 0.0 ? -1.0 : 1.0) * 100000.0 : e.current;
        if (!c.sources.langmuir_j) missing_law(s, "LANGMUIR_J, the Langmuir-law emission");
        c.sources.langmuir_j(s, e);
        // Kept for cathode_ray_start, which adds it to the start energy of a thermal ray.
        cs.emission_record(4, k) = c.charge_number * e.langmuir_value;
      }
    } else {
      const double L = g(sel::length);
      // The field is taken in front of the surface and not on it, at half the segment length
      // unless a us2 cathode sets its own factor. A segment of length 0.2 is sampled 0.1 away.
      const double d = (cs.user_cathode_2 == 1 ? cs.us2_distance_factor : 0.5) * L;
      cs.first_step_length[kk] = d;
      const double pr = g(sel::mid_point) + d * cs.normals(1, k);
      const double pz = g(sel::mid_point + 1) + d * cs.normals(2, k);
      const double t0 = r.start_times[kk - 1];
      // Voltages that vary in time must be set to the start time of this ray before its field is
      // asked for.
      if (call.time_letter == 's' || call.time_letter == 't') c.fields.voltages_at(t0);
      std::array<double, 2> E = c.fields.electric_field(pr, pz, t0);
      // Back to the surface: the curvature of the ring about the axis (r-z
      // systems) and of an arc in the meridional plane.
      double kappa = 0.0;
      if (call.geometry_kind == 'c' && std::fabs(g(sel::mid_point)) > 0.0) {
        // The z part of the segment's direction equals the radial part of its normal in size, so
        // this is the curvature of the ring about the axis. It is left out at r = 0, where it
        // could not be divided.
        kappa = std::fabs(g(sel::unit_vector + 1) / g(sel::mid_point));
      }
      // An arc adds the inverse of its radius, the distance from its mid point to its centre.
      if (g(sel::type_code) > 1.5) {
        const double rho = std::hypot(g(sel::mid_point) - g(sel::centre), g(sel::mid_point + 1) - g(sel::centre + 1));
        if (rho > 0.0) kappa += 1.0 / rho;
      }
      // First-order growth of the field towards a curved surface. On a sphere of radius 1 both
      // curvatures are 1, and with d = 0.1 the factor is 1.2, close to the exact 1.21.
      E[0] *= 1.0 + kappa * d;
      E[1] *= 1.0 + kappa * d;
      e.surface_field = E;
      e.current = r.repeat_factor * r.ray_start(6, k);
      if (cs.field_emission_cathode == 1) {
        if (!c.sources.fowler_nord) missing_law(s, "FOWLER_NORD, the Fowler-Nordheim emission");
        c.sources.fowler_nord(s, e);
      } else {
        if (!c.sources.schottky) missing_law(s, "SCHOTTKY, the extended Schottky emission");
        c.sources.schottky(s, e);
      }
    }
    // The law's results leave the local record here; cathode_ray_start reads them when the ray is
    // started.
    cs.field_factor[kk] = e.field_factor;
    cs.user_start_velocity[kk] = e.user_start_velocity;
    r.ray_current(1, k) = e.current;
    r.ray_current(2, k) = e.current;
    // Adds to a total that cathode_emission_start has set to 0; the area below is summed in the
    // same way.
    r.set_total_current += e.current;
    // The first pass supplies the earlier currents that the first damped iteration needs.
    if (call.space_charge_iteration == 0) cs.previous_current[kk] = e.current;
    const double area = cathode_source_area(g, call.geometry_kind);
    r.source_area[kk - 1] = area;
    cs.total_area += area;
    // A segment without area has no density and is left out of the maximum.
    if (area > 0.0) cs.max_cathode_density = std::max(cs.max_cathode_density, std::fabs(e.current / area));
  }
  c.frame.show_status("");
}

// The mean current density and the brightness of the set.
void set_cathode_brightness(RaySetRecords& r) {
  CathodeState2D& cs = r.cathode;
  cs.cathode_density = cs.total_area > 0.0 ? r.set_total_current / cs.total_area : 0.0;
  // Density over pi, with 0.1 turning mA per square mm into A per square cm: a density of 10 gives
  // 1 / pi, about 0.318. Without an area both results are 0.
  cs.cathode_brightness = cs.total_area > 0.0 ? 0.1 * r.set_total_current / (cathode_pi * cs.total_area) : 0.0;
}

// After the brightness stop of a focus trial: the input unit is left at the
// first ray-set line, so that the next trial reads the sets again from there.
void position_at_first_set(Session& s, RayPassState& p) {
  s.units.rewind(p.input_unit);
  static constexpr std::array<const char*, 12> set_keywords{"set", "rep", "ite", "bea", "the", "fie",
                                                            "ext", "coe", "zer", "non", "us1", "us2"};
  static constexpr std::array<std::pair<const char*, const char*>, 8> pulsed{
      {{"Pet", "set"}, {"Pea", "bea"}, {"Phe", "the"}, {"Pie", "fie"}, {"Per", "zer"}, {"Ps1", "us1"},
       {"Ps2", "us2"}, {"Pon", "non"}}};
  while (true) {
    std::string line;
    if (s.units.read_record(p.input_unit, line) != fio::IoStat::ok) break;
    std::string key = line_columns(line, 1, 3);
    // Reset for each line, so that on leaving the loop the flag belongs to the line that was
    // found.
    p.pulsed_beam = 0;
    // A leading P marks a pulsed set. Its keyword is replaced by the plain one and the flag
    // raised: "Pea" is searched for as "bea".
    if (line_column(line, 1) == 'P') {
      for (const auto& [from, to] : pulsed)
        if (key == from) key = to, p.pulsed_beam = 1;
    }
    if (std::find(set_keywords.begin(), set_keywords.end(), key) != set_keywords.end()) {
      // The line has been read to recognise it, so the unit steps back and the next reader meets
      // it again.
      s.units.backspace(p.input_unit);
      break;
    }
  }
}

// The average brightness below 1e-12: in a focus trial an artificial focus
// size (false: the set is not traced); otherwise the run stops, the
// currents in the ray output file.
bool brightness_stop(CathodeContext2D& c, int n, double B) {
  // Returns false in a focus trial. Otherwise it does not return, since STOP_MESSAGE2 ends the run
  // by an exception; for that reason no value is returned at the end.
  Session& s = c.session;
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  const RaySetCall& call = c.call;
  const bool headers = call.output_headers == 1;
  // "Rays and currents:" and one line per ray to the ray output file.
  const auto currents = [&] {
    if (!s.units.is_open(channel::ray_output)) return;
    s.units.write(channel::ray_output, "Rays and currents:");
    for (int k = 1; k <= n; ++k) {
      s.units.write(channel::ray_output, call.comma_output == 1
                                             ? fio::write("(I5,',',1P,E10.3)", k, r.ray_current(1, k))
                                             : fio::write("(I5,1P,E11.3)", k, r.ray_current(1, k)));
    }
  };
  if (cs.focus_control >= 1) {
    // A focus trial: an artificial focus size; the note says so and that
    // the optimisation goes on.
    r.artificial_focus = 1;
    r.pass.run_stopped = 1;
    if (call.print_level >= 1) {
      const std::string note = fio::write(
          "('Average cathode brightness (see Help) = ',1P,E10.3,' A/ster.cm**2'/"
          "'is less than 1.E-12 in this focus trial.')",
          B);
      if (s.units.is_open(channel::info_box)) s.units.write(channel::info_box, note);
      if (s.units.is_open(channel::ray_output)) {
        // With headers off the file gets the bare number, so that it stays a table of values.
        s.units.write(channel::ray_output, headers ? note : fio::write("(1P,E10.3)", B));
      }
      if (headers) currents();
    }
    const std::string tail = "\nA high, artificial focus size will be returned";
    if (s.units.is_open(channel::info_box)) s.units.write(channel::info_box, tail);
    if (headers && s.units.is_open(channel::ray_output)) s.units.write(channel::ray_output, tail);
    // The input stands again at the first ray-set line.
    position_at_first_set(s, r.pass);
    return false;
  }
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(
      s, lines,
      fio::write("('Average cathode brightness (see Help) = ',1P,E10.3,' A/ster.cm**2')", B) +
          "\nCalculation is therefore stopped because its magnitude is less than 1.E-12\n"
          "The most probable reason is that the field over whole surface of\n"
          "the cathode is repulsive or too small.\n"
          "-To see fields, copy data file and delete rays.\n"
          "Or is this a space-charge iteration and there too much space-charge\n"
          "in front of the cathode, perhaps because the current in the\n"
          "previous iteration was too high\n"
          "-in which case use a smaller maximum current density or a\n"
          "larger damping factor.\n"
          "Or is the calculation of the fields too inexact\n"
          "(perhaps because the ray mesh spacing is too large)?\n"
          "Or is the cathode test plane, the 1st test plane, in the wrong position?\n"
          "The currents are given in the ray output file.");
  // Written before the stop, which leaves the function; the message refers the user to these
  // lines.
  currents();
  STOP_MESSAGE2(s, lines);
}

// 6. The damping of a cathode iteration.
void damp_cathode_currents(CathodeContext2D& c, int n) {
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  const RaySetCall& call = c.call;
  const bool last_scatter_pass =
      call.scatter_last_iteration_only == 1 && call.space_charge_iterations == call.space_charge_iteration;
  if (r.set_keyword == "ite" && !last_scatter_pass) {
    // The total is summed afresh from the damped currents, because the one from emission_currents
    // holds the undamped ones.
    r.set_total_current = 0.0;
    for (int k = 1; k <= n; ++k) {
      const std::size_t kk = static_cast<std::size_t>(k);
      const double I = damped_cathode_current(r.ray_current(1, k), cs.previous_current[kk], cs.damping);
      r.ray_current(1, k) = I;
      r.ray_current(2, k) = I;
      // The damped value, not the one the law gave, is what the next iteration is damped against.
      cs.previous_current[kk] = I;
      r.set_total_current += I;
    }
    // The earlier density and brightness came from the undamped total and must follow the new one.
    set_cathode_brightness(r);
  }
}

}  // namespace

bool cathode_emission_start(CathodeContext2D& c) {
  RaySetRecords& r = c.records;
  CathodeState2D& cs = r.cathode;
  const RaySetCall& call = c.call;
  // The ray count is cut to the size of the tables before it is used as a loop limit.
  const int n = std::min(r.ray_count, max_rays);
  const bool emits = r.cathode_present == 1;
  if (call.segment_table == nullptr) missing_law(c.session, "the segments of the cathode");
  const geometry2d::SegmentTable& seg = *call.segment_table;
  // Both values are accumulated ray by ray below and would otherwise carry over from the last
  // pass.
  cs.total_area = 0.0;
  cs.max_cathode_density = 0.0;
  if (!emits) {
    // Zero-energy rays: only the emitting areas.
    for (int k = 1; k <= n; ++k) r.source_area[static_cast<std::size_t>(k - 1)] = cathode_source_area(seg[k], call.geometry_kind);
    return true;
  }
  r.set_total_current = 0.0;
  cs.emission_changed = 0;
  cathode_start_potentials(c, seg, n);
  emission_currents(c, seg, n);
  set_cathode_brightness(r);
  const double B = cs.cathode_brightness;
  // The test uses the undamped brightness. False tells the caller not to trace this set; the
  // damping is then skipped and the stored earlier currents stay as they were.
  if (std::fabs(B) < least_brightness && !brightness_stop(c, n, B)) return false;
  damp_cathode_currents(c, n);
  return true;
}

CathodeRayStart2D cathode_ray_start(const RaySetRecords& r, int k, double V0, double mass_kg, double charge_number) {
  const CathodeState2D& cs = r.cathode;
  const std::size_t kk = static_cast<std::size_t>(k);
  CathodeRayStart2D a;
  // Kinetic energy in electronvolts gained from the surface to the start point. An electron
  // starting at 5 V in front of a surface at 0 V has (0 - 5) * -1 = 5.
  a.energy = (cs.surface_potential[kk] - V0) * charge_number;
  const bool thermionic = cs.thermionic_cathode == 1;
  const bool field_emission = !thermionic && cs.field_emission_cathode == 1;
  const double F = cs.field_factor[kk];
  const double c3 = cs.emission_record(3, k);
  double c1 = cs.emission_record(1, k), c2 = cs.emission_record(2, k);
  if (thermionic) {
    // Adds the energy of the three sampled velocity parts and the value kept from the Langmuir
    // law. Without thermal velocities the sideways parts are cleared, and the ray leaves along the
    // normal.
    if (cs.thermal_velocities == 1) {
      a.energy += 0.5 * mass_kg * (c1 * c1 + c2 * c2 + c3 * c3) / elementary_charge + cs.emission_record(4, k);
    } else {
      c1 = c2 = 0.0;
    }
  } else if (field_emission) {
    a.energy = cathode_start::field_emission_energy(a.energy, cs.emission_value, c3, F, {r.fe_xa_given, r.fe_xa},
                                                    {r.fe_xs_given, r.fe_xs});
    c1 = cathode_start::field_emission_speed(c1, F, r.fe_xs_given != 0, mass_kg);
    c2 = cathode_start::field_emission_speed(c2, F, r.fe_xs_given != 0, mass_kg);
  } else {
    a.energy = cathode_start::schottky_energy(a.energy, c3, F, mass_kg);
  }
  // A start velocity supplied by the user's emission law replaces the computed one; the energy
  // found above is still returned.
  if (cs.user_start_velocity[kk] == 1) {
    a.vr = r.ray_start(3, k);
    a.vz = r.ray_start(4, k);
    return a;
  }
  // A negative energy gives speed 0 here in place of a root that is not a number. The energy
  // itself is returned unchanged, and cathode_not_started rejects such a ray.
  const double s = std::sqrt(std::max(a.energy, 0.0) * elementary_charge * 2.0 / mass_kg);
  const double n1 = cs.normals(1, k), n2 = cs.normals(2, k);
  // The speed goes along the normal (n1, n2), and c1 along (n2, -n1), which is at right angles to
  // it.
  a.vr = s * n1 + c1 * n2;
  a.vz = s * n2 - c1 * n1;
  const double rr = r.ray_start(1, k);
  // The azimuthal velocity becomes an angular rate by division by r, and is 0 on the axis, where
  // that division fails.
  a.phirate = std::fabs(rr) > 1e-10 ? c2 / rr : 0.0;
  return a;
}

CathodeNotStarted2D cathode_not_started(const RaySetRecords& r, const RaySetCall& call, int k, double E) {
  // Zero, negative and undefined energies are all refused by this form of the test.
  if (!(E > 0.0)) return CathodeNotStarted2D::energy;
  // Weak rays are dropped from iteration 1 onwards, not in the first pass. With 1e-8 mA on 0.1
  // square mm the density is 1e-7, below the thermionic limit of 1e-6. A segment without area
  // counts as density 0.
  if (call.density_search == 1 && call.space_charge_iteration >= 1) {
    const double area = r.source_area[static_cast<std::size_t>(k - 1)];
    const double density = area > 0.0 ? std::fabs(r.ray_current(1, k) / area) : 0.0;
    if (r.cathode.thermionic_cathode == 1) {
      if (density < 1e-6) return CathodeNotStarted2D::thermionic_density;
    } else if (density < 0.01) {
      return CathodeNotStarted2D::density;
    }
  }
  return CathodeNotStarted2D::started;
}

std::string cathode_not_started_reason(CathodeNotStarted2D why) {
  switch (why) {
    case CathodeNotStarted2D::energy:
      return "Not started, initial kinetic energy is negative,\n"
             "probably because the calculated potential is not accurate enough,\n"
             "in which case try higher accuracy and/or smaller step lengths.\n"
             "But if using a field emmission cathode\n"
             "see Help, field emmission crashes.";
    case CathodeNotStarted2D::thermionic_density:
      return "Not started, current density less than 0.000001mA/square mm.\n"
             "(To disable this search for \"disable\" in Help.)";
    case CathodeNotStarted2D::density:
      return "Not started, current density less than 0.01mA/square mm.\n"
             "(To disable this search for \"disable\" in Help.)";
    case CathodeNotStarted2D::started:
      // A started ray has no reason, and the empty text is returned.
      break;
  }
  return {};
}

void CATHODE_ITERATION_REPORT(Session& session, const RaySetRecords& r, const RaySetCall& call) {
  const CathodeState2D& cs = r.cathode;
  const int n = std::min(r.ray_count, max_rays);
  const int it = call.space_charge_iteration;
  const int last = cs.space_charge_iterations;
  double focus_current = 0.0;
  int started = 0, crossing = 0;
  for (int k = 1; k <= n; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    if (r.ray_started[kk] == 1) ++started;
    if (r.ray_plane_flags(2, k) == 1) focus_current += r.plane_currents(2, k);
    // The plot ends are running totals over the rays, so the difference to the ray before is this
    // ray's own number of points. A ray counts as crossing with at least two of them and the flag
    // of the second test plane.
    const int end = r.ray_plot_end[kk];
    const int before = k == 1 ? 0 : r.ray_plot_end[kk - 1];
    if (end - before >= 2 && r.ray_plane_flags(2, k) == 1) ++crossing;
  }
  int reflections = 0;
  double factor = 1.0;
  // Each mirror plane doubles the current, so a planar system with both gives four times the
  // traced value. In r-z systems the r = 0 mirror is left out, since a ray there already stands
  // for a full ring.
  if (call.geometry_kind == 'p' && std::abs(call.reflect_r) == 1) ++reflections, factor *= 2.0;
  if (std::abs(call.reflect_z) == 1) ++reflections, factor *= 2.0;
  const double reflected = factor * focus_current;
  // Padded to five characters to fill the A5 fields of the formats below.
  const std::string unit = call.geometry_kind == 'p' ? "mA/mm" : "mA   ";
  const double B = cs.cathode_brightness, J = cs.cathode_density;
  const std::string c_brightness = fio::write(
      "('Average cathode brightness (see Help) = ',1P,E10.3,' A/(ster.cm**2), ',E10.3,' ma/(ster*mm**2)'/"
      "'Calculated current density at cathode = ',E10.3,' A/cm**2, ',E10.3,' ma/mm**2')",
      B, 10.0 * B, 0.1 * J, J);
  std::string record;
  if (reflections >= 1) {
    record = fio::write(
                 "(/'Information on the cathode iteration',I4/'Total current at 2nd (focus) test plane:'/"
                 "'before ',I1,' symmetry reflections = ',1P,E11.4,A5/'after symmetry reflections = ',1P,E11.4,A5/"
                 "'(',I4,' rays succeed in starting, ',I4,' cross test plane)')",
                 it, reflections, focus_current, unit, reflected, unit, started, crossing) +
             "\n" + c_brightness;
  } else {
    record = fio::write(
                 "('Information on the above cathode iteration',I4/"
                 "'Total current that reaches 2nd (focus) test plane = ',1P,E11.4,A5/"
                 "'(',I4,' rays succeed in starting, ',I4,' cross test plane)')",
                 it, focus_current, unit, started, crossing) +
             "\n" + c_brightness;
  }
  const std::string next = "\n\nNext cathode iteration:";
  const bool info = session.units.is_open(channel::info_box);
  const bool file = session.units.is_open(channel::ray_output);
  if (file) {
    if (call.output_headers == 1) {
      session.units.write(channel::ray_output, record);
      // The heading for the next pass is left out when this was the last one.
      if (last != it) session.units.write(channel::ray_output, next);
    } else if (reflections >= 1) {
      session.units.write(channel::ray_output,
                          call.comma_output == 1
                              ? fio::write("(I4,',',I4,2(',',1P,E11.4),2(',',I5)/E10.3,',',E10.3,',',E10.3,',',E10.3)",
                                           it, reflections, focus_current, reflected, started, crossing, B, 10.0 * B,
                                           0.1 * J, J)
                              : fio::write("(2I4,1P,2E12.4,2I5/4E11.3)", it, reflections, focus_current, reflected,
                                           started, crossing, B, 10.0 * B, 0.1 * J, J));
    } else {
      session.units.write(channel::ray_output,
                          call.comma_output == 1
                              ? fio::write("(I4,',',1P,E11.4,2(',',I5),',',E10.3,',',E10.3,',',E10.3,',',E10.3)", it,
                                           focus_current, started, crossing, B, 10.0 * B, 0.1 * J, J)
                              : fio::write("(I4,1P,E12.4,2I5,4E11.3)", it, focus_current, started, crossing, B,
                                           10.0 * B, 0.1 * J, J));
    }
  }
  if (info) {
    session.units.write(channel::info_box, record);
    if (last != it) session.units.write(channel::info_box, next);
  }
  // The temperature limit, at the last iteration of a thermionic cathode.
  if (cs.thermionic_cathode != 1 || last != it) return;
  // In a run without iterations, marked by 10000, the limit comes from the previous density,
  // otherwise from the specified one.
  const double limit = std::fabs(last != 10000 ? cs.max_current_density : cs.previous_max_density);
  // The note appears once the strongest segment reaches two thirds of the limit: for a limit of 3
  // that is a density of 2.
  if (!(1.5 * cs.max_cathode_density >= limit)) return;
  const std::string note = fio::write(
      "('The maximum current density from any part of cathode = ',1P,E10.3,' mA/mm**2'/"
      "'The maximum current density that was specified in the databuilder was',1P,E11.3/"
      "'which is the same.  Therefore some or all of the'/"
      "'cathode current is effectively temperature limited.')",
      cs.max_cathode_density, limit);
  if (info) session.units.write(channel::info_box, note);
  if (call.print_level >= 0) {
    MessageLines lines;
    CLEAR_S(lines);
    int i = 1;
    std::size_t start = 0;
    // Cuts the note at its line breaks into lines of 80 characters, as many as the message holds.
    // Where no break is left the end is the length of the note, and the next start lies beyond it
    // and ends the loop.
    while (start <= note.size() && i <= message_line_count) {
      const std::size_t end = std::min(note.find('\n', start), note.size());
      lines.set(i++, padded_text(note.substr(start, end - start), 80));
      start = end + 1;
    }
    PAUSE_MESSAGE(session, lines);
  }
  if (file) {
    session.units.write(channel::ray_output,
                        call.output_headers == 1 ? note
                        : call.comma_output == 1 ? fio::write("(1P,E10.3,',',E10.3)", cs.max_cathode_density, limit)
                                                 : fio::write("(1P,2E11.3)", cs.max_cathode_density, limit));
  }
}

}  // namespace tyx::rays2d
