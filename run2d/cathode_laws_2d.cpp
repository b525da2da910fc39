// The emission laws of the 2D cathode rays on the shared emission package.
#include "run2d/cathode_laws_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "emission/emission_formulas.hpp"

namespace tyx::run2d {

namespace el = geometry2d::el;

namespace {

// The number must be at least 1: 0 would wrap round to the largest index.
std::size_t law_index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Callers rely on this not returning: they have no return of their own after it and would
// otherwise go on with results that do not hold.
[[noreturn]] void law_stop(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// The user law through the bound plug-in call; none bound is the glue's
// report of a library that cannot be called.
void call_user_law(EmissionRecords2D& r) {
  if (!r.call_user) {
    law_stop(r.session, "Unable to call the dll function\n"
                        "cmuser_cathode of emitter2: the library has not been loaded.");
  }
  r.call_user(r.session, r.user_block);
}

// Whether ray i of the pass has at least two stored steps (ray 1 holds
// points 1 .. ray_ends(1), ray i points ray_ends(i-1)+1 .. ray_ends(i)).
bool ray_has_steps(int i, std::span<const int> ray_ends) {
  // Ray 1 has no predecessor to give its first point. With ray_ends 5, 6, 9, ray 1 has five
  // points, ray 2 only point 6 and so no steps, and ray 3 points 7 to 9.
  if (i == 1) return ray_ends[0] > 1;
  return ray_ends[law_index(i - 1)] + 1 < ray_ends[law_index(i)];
}

ChildGap child_gap_2d(const EmissionRecords2D& r, int i, double area) {
  ChildGap g;
  // The numbering crosses over: K takes factor 2, the Child factor, and eps takes factor 1, which
  // is 4 eps0/9.
  g.K = r.particle.cathode_factor_2;
  g.eps = r.particle.cathode_factor_1;
  g.charge_sign = r.particle.charge_sign;
  g.charge_number = r.constants.charge_number;
  g.mass = r.constants.particle_mass;
  g.pi_value = 3.1415926535;
  g.area = area;
  g.d = r.cathode.start_distance;
  g.shape_factor = r.cathode.start_shape_factor[law_index(i)];
  return g;
}

// Presets the user block's outputs as the glue leaves them when the law
// does not answer: the stored current of the segment (from the second pass)
// and the ray's start direction; then calls the law unless stochastic
// scattering of the last pass keeps what it has, and takes the current and
// the start direction back.
void user_law_call(EmissionRecords2D& r, int i, double& current, int iteration, bool skip,
                   std::span<double> ray_table) {
  CathodeUserBlock2D& b = r.user_block;
  CathodeData& c = r.cathode;
  // Each ray has six reals, so the row of ray 3 starts at entry 12 and its direction pair is at 14
  // and 15.
  const std::size_t row = law_index(i) * 6;
  if (iteration >= 1) b.out(1) = c.user_currents[law_index(i)];
  b.out(3) = ray_table[row + 2];
  b.out(4) = ray_table[row + 3];
  // When the call is skipped, the presets above come back as the result: the current stored for
  // the segment and the direction already in the table.
  if (!skip) call_user_law(r);
  current = b.out(1);
  c.user_currents[law_index(i)] = current;
  // Set after the call, so that the first call can still see 0.0 and have the law read its data
  // file; later calls find 1.0.
  b.in(2) = 1.0;
  // A pair of zeros from the law leaves the tracer's direction in the table. The switch is one for
  // the whole cathode, not one per ray, so it tells of the latest call only.
  if (std::abs(b.out(3)) + std::abs(b.out(4)) > 1e-10) {
    ray_table[row + 2] = b.out(3);
    ray_table[row + 3] = b.out(4);
    c.user_start_velocity = 1;
  } else {
    c.user_start_velocity = 0;
  }
}

// Gives 22 characters, 11 for each coordinate: 12.5 is written as 1.25E+01. The messages insert
// the text through an A edit descriptor.
std::string mid_point_text(const geometry2d::SegmentRecord& s) {
  return fio::write("(1P,2E11.2)", s(el::mid_point), s(el::mid_point + 1));
}

}  // namespace

double cathode_segment_area(const geometry2d::SegmentTable& segments, int i, char geometry_kind) {
  const geometry2d::SegmentRecord& s = segments[i];
  if (geometry_kind == 'p') return s(el::length);
  // The side of a cone with slant length L: radii 1 and 2 with L = 3 give pi * 3 * 3, about 28.3
  // mm^2. Any kind letter but 'p' comes here.
  return 3.1415926535 * (s(el::first_end) + s(el::second_end)) * s(el::length);
}

// Works in two calls per ray. Mode 'b' sets the current, the time of flight and the ray flag; a
// later call with another letter turns that current into the charges of the inner layers, so it
// depends on the first having been made. The flag is only ever raised here, so the caller has to
// clear it before a new ray start.
void CHILD_LAW(EmissionRecords2D& r, int i, int offset, std::span<double> charges, char mode, double& current,
               int iteration, int last, std::span<double> times, double V, std::span<const int> ray_ends,
               int& ray_flag, const Point2& start_point, std::span<double> ray_table) {
  CathodeData& c = r.cathode;
  const double A = cathode_segment_area(r.segments, i, r.geometry_kind);
  const ChildGap g = child_gap_2d(r, i, A);

  if (mode == 'b') {
    // The user law replaces the ray start alone; the layer charges further down come from the
    // Child formulas whichever law gave the current.
    if (c.user_thermionic_law == 1) {
      const geometry2d::SegmentRecord& s = r.segments[i];
      CathodeUserBlock2D& b = r.user_block;
      b.in(1) = 1.0;
      b.in(3) = s(el::mid_point);
      b.in(4) = s(el::mid_point + 1);
      b.in(5) = start_point[0];
      b.in(6) = start_point[1];
      b.in(7) = A;
      b.in(8) = c.cathode_curvatures[law_index(i)][0];
      b.in(9) = c.cathode_curvatures[law_index(i)][1];
      b.in(10) = V;
      b.in(11) = r.constants.charge_number;
      b.in(12) = r.constants.particle_mass;
      // The 0.1 lets the law recover the number by truncation: iteration 3 is sent as 3.1.
      b.in(13) = iteration + 0.1;
      b.in(14) = c.initial_current_density;
      // With stochastic scattering confined to the last iteration, that iteration keeps the stored
      // current of the segment instead of calling the law again.
      user_law_call(r, i, current, iteration, c.stochastic_last_only != 0 && last == iteration, ray_table);
      if (std::abs(current) > 1e-10) ray_flag = 1;
      times[law_index(i)] = 0.0;
      return;
    }
    // `current` is an input as well as the result: the value the caller passes goes into the start
    // formula before it is overwritten below.
    const ChildStart s = child_start(g, current, V, iteration);
    // The ray counts as emitting for the charges of the cathode region.
    if (std::abs(s.density) > 1e-10) ray_flag = 1;
    current = s.current;
    times[law_index(i)] = s.time;
    return;
  }

  // The charges of the inner virtual segments of segment i.
  const auto first = static_cast<std::size_t>(offset + (i - 1) * c.interpolation_points);
  // Each cathode segment owns a block of `interpolation_points` entries, the inner ones first.
  // With offset 40, 5 points per block and 3 of them inner, segment 3 starts at entry 50 and its
  // inner charges are entries 50 to 52.
  const std::span<double> inner = charges.subspan(first, static_cast<std::size_t>(c.inner_points));
  // A ray that did not emit or has no steps must have its charges set to zero, or those of an
  // earlier iteration would go on acting on the field.
  if (!ray_has_steps(i, ray_ends) || ray_flag != 1) {
    std::fill(inner.begin(), inner.end(), 0.0);
    return;
  }
  // The shape factors are numbered like the charges, so the same `first` serves both.
  const std::span<const double> W(c.layer_shape_factor.data() + first, static_cast<std::size_t>(c.inner_points));
  child_layer_charges(g, current, V, W, inner);
}

// Gathers the 2D records for the shared Langmuir law and hands its results back. Unlike in
// CHILD_LAW, the current going in (`current_in`) and the one coming out (`current`) are separate
// arguments.
void LANGMUIR_J(EmissionRecords2D& r, int i, int offset, double& current, double& Vmin, std::span<double> charges,
                double V, double current_in, double tolerance, int& inside_minimum, char mode, double E0,
                double& time, int iteration, std::span<const int> ray_ends, int& ray_flag) {
  CathodeData& c = r.cathode;
  const geometry2d::SegmentRecord& s = r.segments[i];
  // Langmuir emission is for rotational systems only: always a ring.
  const double A = 3.14159 * (s(el::first_end) + s(el::second_end)) * s(el::length);
  const LangmuirGap g{.package = r.langmuir,
                      .gap = child_gap_2d(r, i, A),
                      .kT = c.thermal_energy,
                      .J0 = c.initial_current_density,
                      .CL = r.particle.cathode_factor_3,
                      .CT = r.particle.cathode_factor_4,
                      .inner_layers = c.inner_points,
                      .maximum_density = c.maximum_cathode_current_density};
  const auto first = static_cast<std::size_t>(offset + (i - 1) * c.interpolation_points);
  const std::span<double> all = charges.subspan(first, static_cast<std::size_t>(c.interpolation_points));
  // `inner` is the head of `all`, not a copy: both look into `charges`, so a value written through
  // one is seen through the other.
  const std::span<double> inner = all.first(static_cast<std::size_t>(c.inner_points));
  const std::span<const double> W(c.layer_shape_factor.data() + first, static_cast<std::size_t>(c.inner_points));
  const LangmuirEmission e = langmuir_emission(g, V, current_in, tolerance, mode, E0, iteration,
                                               ray_has_steps(i, ray_ends), ray_flag, W, inner, all);
  inside_minimum = e.beyond_minimum;
  current = e.current;
  Vmin = e.minimum;
  // A charge call leaves the caller's time as it was, unless the law reports an early exit.
  if (e.early_exit == 1 || mode == 'b') time = e.time;
}

// Chooses between three cases by the field along the cathode normal: the built-in law, the user
// law, or no emission when the field is zero or holds the particles back.
void FOWLER_NORD(EmissionRecords2D& r, int i, double& current, const Point2& field, std::span<double> times,
                 std::span<double> values, const Point2& start_point, int iteration, int last, int printing,
                 std::span<double> ray_table, int& ray_flag) {
  CathodeData& c = r.cathode;
  const geometry2d::SegmentRecord& s = r.segments[i];
  const std::array<double, 2>& n = c.cathode_normals[law_index(i)];
  const double En = field[0] * n[0] + field[1] * n[1];
  const double A = cathode_segment_area(r.segments, i, r.geometry_kind);

  // The product with the charge sign is positive when the field pulls the particles out. For
  // charge sign -1 and normal (0, 1), a field of (0, -5000) gives En = -5000 and a product of
  // 5000, so the ray emits.
  if (En * r.particle.charge_sign > 0.0 && c.user_field_law == 0) {
    const double kT = c.thermal_energy;
    const FowlerNordheim fn =
        fowler_nordheim(En, c.emission_value, A, c.emission_constants, kT, c.thermal_start == 1);
    if (fn.status == EmissionStatus::barrier_too_low) {
      law_stop(r.session, fio::write("('The field at cathode is',1P,E10.2,' V/mm,'/"
                                     "'which is too strong to be able to use Fowler-Nordheim',' equation.'/"
                                     "'Or is the work function too low?')",
                                     En) +
                              "\n" + fio::write("('Segment number',I4,', mean position',A)", i, mid_point_text(s)) +
                              "\n" +
                              fio::write("('Specifically, the parameter y must be < 1, but is ',1P,E10.2,' here.')",
                                         fn.y) +
                              "\n\nSearch for \"Fowler...\" in the Help file.");
    }
    current = fn.current;
    // The ratio kT/d decides: kT = 0.15 eV with d = 0.2 eV gives 0.75, above the limit of 0.7, and
    // the run stops.
    if (fn.status == EmissionStatus::temperature_too_high) {
      law_stop(r.session, std::string("One of the parameters is too large for the \n"
                                      "Fowler-Nordheim equation to be applied.\n") +
                              fio::write("('Segment number',I4,', mean position',A)", i, mid_point_text(s)) +
                              "\nSpecifically, kT/d must be < 0.7,\n" +
                              fio::write("('but kT =',1P,E10.2,'eV, d = ',E10.2,'eV, kT/d =',E10.2)", kT, fn.d, fn.p) +
                              "\nNote that d is approximately proportional to the field,\n"
                              "which therefore might be too small.\n"
                              "You can avoid this message by putting kT = 0.\n\n"
                              "Search for \"Fowler...\" in the Help file.");
    }
    values[law_index(i)] = fn.d;
  } else if (En * r.particle.charge_sign > 0.0) {
    // Differs from the thermionic input: the point is the segment's first end instead of its
    // mid-point, no curvatures are sent, and input 10 is the normal field instead of a voltage.
    CathodeUserBlock2D& b = r.user_block;
    b.in(1) = 2.0;
    b.in(3) = s(el::first_end);
    b.in(4) = s(el::first_end + 1);
    b.in(5) = start_point[0];
    b.in(6) = start_point[1];
    b.in(7) = A;
    b.in(8) = 0.0;
    // Without a bound potential function the law receives 0.0 as the potential.
    b.in(9) = r.potential_at ? r.potential_at(start_point) : 0.0;
    b.in(10) = En;
    b.in(11) = r.constants.charge_number;
    b.in(12) = r.constants.particle_mass;
    b.in(13) = iteration + 0.1;
    b.in(14) = c.emission_value;
    user_law_call(r, i, current, iteration, c.stochastic_last_only != 0 && last - 1 == iteration, ray_table);
    values[law_index(i)] = b.out(2);
  } else {
    // The field pushes the particles back into the cathode.
    current = 0.0;
    // Cleared so that no value from an earlier iteration remains for this ray.
    values[law_index(i)] = 0.0;
    if (printing > 0) {
      const std::string line = fio::write("('Repulsive field at cathode for ray',I5)", i);
      if (r.session.units.is_open(channel::info_box)) r.session.units.write(channel::info_box, line);
      // The info box gets the line whenever it is open; the ray output also needs its headers
      // switched on.
      if (r.output_headers == 1 && r.session.units.is_open(channel::ray_output)) {
        r.session.units.write(channel::ray_output, line);
      }
    }
  }
  if (std::abs(current) > 1e-10) ray_flag = 1;
  times[law_index(i)] = 0.0;
}

void SCHOTTKY(EmissionRecords2D& r, int i, double& current, const Point2& field, std::span<double> times,
              std::span<double> values, int& ray_flag) {
  CathodeData& c = r.cathode;
  const geometry2d::SegmentRecord& s = r.segments[i];
  const std::array<double, 2>& n = c.cathode_normals[law_index(i)];
  const double En = field[0] * n[0] + field[1] * n[1];
  // The sign is tested without the charge sign, so only a negative normal field emits; its
  // magnitude then goes into the law.
  if (En >= 0.0) {
    current = 0.0;
    values[law_index(i)] = 0.0;
  } else {
    // The area is a ring: extended Schottky cathodes with thermal energies
    // are rotational (without them every segment stops below).
    const double A = 3.1415926535 * (s(el::first_end) + s(el::second_end)) * s(el::length);
    const ExtendedSchottky x = extended_schottky(std::abs(En), c.emission_value, A, c.emission_constants[0],
                                                 c.emission_constants[3], c.thermal_energy, c.thermal_start == 1);
    // Any status but ok ends the run, so the current and factor below are taken only from a valid
    // result.
    if (x.status != EmissionStatus::ok) {
      law_stop(r.session,
               fio::write("('Field at cathode segment number ',I4,' is',1P,E10.2,' V/mm')", i, x.F) +
                   "\nwhich is too strong, or else thermal energy is too small\n"
                   "to be able to use equations for extended Schottky emission");
    }
    current = x.current;
    values[law_index(i)] = x.factor;
  }
  // A current of 0 does not lower a flag that is already raised.
  if (std::abs(current) > 1e-10) ray_flag = 1;
  times[law_index(i)] = 0.0;
}

}  // namespace tyx::run2d
