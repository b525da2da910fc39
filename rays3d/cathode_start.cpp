/*
 * Works out how the rays of a cathode leave their segments: potentials first, then currents from
 * the emission law, then energy and velocity. cathode_start_loop runs over the whole set and
 * leaves its results in the ray tables of the records. cathode_start_energy and
 * cathode_start_velocity then serve one ray at a time from those tables, so the loop must have run
 * before them in the same pass. The velocity step also needs the positive energy that the energy
 * step hands back. Currents carry the sign of the charge, so limits are tested on magnitudes.
 */
#include "rays3d/cathode_start.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "emission/langmuir.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "spacecharge3d/emission_laws.hpp"

namespace tyx {

namespace {

// A thermal energy below this counts as none: the current then comes from Child's law instead of
// Langmuir's, and cathode_start_energy adds no emission energy.
constexpr double no_thermal_energy = 1.0e-8;  // eV
constexpr double first_current_guess = 1.0e5;  // mA, the Langmuir law's guess on pass 0

// Rays and segments are numbered from 1 and the vectors from 0, so ray 1 is element 0; n must be
// at least 1.
std::size_t at(int n) { return static_cast<std::size_t>(n - 1); }

bool thermionic(const CathodeData& c) { return c.cathode_kind[cathode::thermionic] != 0; }
bool field_kind(const CathodeData& c) { return c.cathode_kind[cathode::field] != 0; }

// Mode letter b of the laws: the ray start.
constexpr char ray_start_mode = 'b';

// The Langmuir package on the run driver's 68 pairs.
LangmuirPackage langmuir_package(Session& session, const RayOptions& o) {
  // The spans view the arrays inside o without copying them, so o must outlive the package.
  return LangmuirPackage{session, std::span<const double, LangmuirPackage::row_count>(o.xi_eta_argument),
                         std::span<const double, LangmuirPackage::row_count>(o.xi_eta_value)};
}

const std::string brightness_text =
    "Calculation is therefore stopped because its magnitude is less than 1.E-12\n"
    "The most probable reason is that the field over whole surface of\n"
    "the cathode is repulsive or is too small.\n"
    "-To see fields, copy data file and delete rays.\n"
    "Or is this a space-charge iteration and there too much space-charge\n"
    "in front of the cathode, perhaps because the current in the\n"
    "previous iteration was too high\n"
    "-in which case use a smaller maximum current density or a\n"
    "larger damping factor.\n"
    "Or is the calculation of the fields too inexact\n"
    " (perhaps because the ray mesh spacing is too large)?\n"
    "Or is the cathode test plane, the 1st test plane, in the wrong position?\n"
    "The currents are given in the ray output file.";

std::string brightness_message(double B) {
  return fio::write("('Average cathode brightness (see Help) = ',1P,E10.3,' A/ster.cm**2')", B) + "\n" +
         brightness_text;
}

// Writes one line per ray with its number and its current from row 1, the row that the laws and
// the damping fill.
void write_ray_currents(Session& s, const TracerRecords& r, bool title) {
  if (title) s.units.write(channel::ray_output, "Rays and currents:");
  const char* layout = r.general.comma_output == 1 ? "(I5,',',1P,E10.3)" : "(I5,1P,E11.3)";
  for (int n = 1; n <= r.pass.set_ray_count; ++n) {
    s.units.write(channel::ray_output, fio::write(layout, n, r.pass.ray_currents(1, n)));
  }
}

// A set keyword that ends the search for the first set of the ray section.
bool set_keyword_word(const std::string& w) {
  static const char* words[] = {"set", "rep", "***", "dis", "cyl", "the", "fie",
                                "ext", "coe", "zer", "us1", "us2", "rec"};
  for (const char* k : words) {
    if (w == k) return true;
  }
  return false;
}

// After the brightness stop of a focus trial: the input unit is left at the
// first set keyword line of the ray section, so that the next trial reads
// the sets again from there.
void position_at_first_set(Session& s, RayPassState& p) {
  // Rewinding first makes the search independent of how far the stopped trial had read.
  s.units.rewind(p.input_unit);
  for (;;) {
    const std::string line = read_ray_set_line(s, p, 8);
    if (line.rfind("start of", 0) == 0 || line.rfind("previous", 0) == 0) break;
  }
  for (;;) {
    std::string word = read_ray_set_line(s, p, 3);
    // A P in place of the first letter marks a pulsed beam. The plain keyword is put back so that
    // the test below recognises it: "Phe" sets pulsed_beam and becomes "the".
    if (word[0] == 'P') {
      p.pulsed_beam = 1;
      static const char* pulsed[][2] = {{"Pyl", "cyl"}, {"Pet", "set"}, {"Phe", "the"}, {"Pie", "fie"}, {"Pxt", "ext"},
                                        {"Per", "zer"}, {"Ps1", "us1"}, {"Ps2", "us2"}, {"Pec", "rec"}};
      for (const auto& m : pulsed) {
        if (word == m[0]) word = m[1];
      }
    }
    p.set_keyword = word;
    if (set_keyword_word(word)) break;
  }
  // The keyword line has just been consumed, so one step back makes it the next line to be read.
  s.units.backspace(p.input_unit);
}

}  // namespace

// With R = 1 and d = 0.1 a sphere gives (2.1 / 2)^2 = 1.1025 and a cylinder 1.1. A negative R
// gives a factor below 1, and the other types, taken as flat, give exactly 1. R must not be 0 for
// the curved types.
double surface_field_factor(int type, double R, double d) {
  if (type == 2 || type == 6) {
    const double f = (2.0 * R + d) / (2.0 * R);
    return f * f;
  }
  if (type == 3 || type == 5 || type == 7) return (R + d) / R;
  return 1.0;
}

// Only a rise in magnitude is damped; a fall passes through unless the mean below is smaller. Pass
// 0 is unchanged, because the loop has by then set both earlier values to the current itself.
double damped_current(double current, double previous, double earlier, double damping, int pass_count) {
  double I = current;
  if (std::abs(I) > std::abs(previous)) {
    // A rise beyond double is cut to double, a smaller one is reduced by the damping share. With
    // previous 2 and damping 0.5, a current of 10 becomes 4 and a current of 3 becomes 2.5. A
    // previous current of 0 gives 0.
    I = 2.0 * std::abs(previous) < std::abs(I) ? 2.0 * previous : I - (I - previous) * damping;
  }
  // The mean can only lower the result. Continuing with I = 2.5, previous 2 and earlier 2.4, the
  // mean is 2.3 and replaces 2.5.
  if (pass_count >= 2 && std::abs(earlier) > std::abs(previous)) {
    const double m = (I + previous + earlier) / 3.0;
    if (std::abs(m) < std::abs(I)) I = m;
  }
  return I;
}

void cathode_start_loop(CathodeStartContext& c) {
  Session& s = c.session;
  TracerRecords& r = c.records;
  RayPassState& p = r.pass;
  CathodeData& cd = r.cathode;
  CathodeRayTables& t = cd.rays;
  GeneralOptions& g = r.general;
  const LangmuirPackage langmuir = langmuir_package(s, r.ray_options);
  EmissionRecords law{.session = s,
                      .cathode = cd,
                      .particle = r.particle,
                      .constants = r.particle_constants,
                      .segments = c.segments,
                      .langmuir = langmuir,
                      .user_block = r.cathode_user,
                      .glue = c.glue,
                      .special_stochastic = r.switches.special_stochastic,
                      .print_level = r.ray_options.print_level,
                      .output_headers = g.output_headers,
                      .potential_at = [&c](const Vec3& x) { return c.fields.potential(x, 0.0); }};
  const std::span<double> virtual_charges(r.segment_charges);
  const std::span<const int> ray_ends(p.deposit_ray_ends.values());
  const std::span<double> sources(p.ray_source_table.values());
  const bool thermal = thermionic(cd);
  const bool field = field_kind(cd);
  const bool direct = thermal || field;

  p.set_total_current = 0.0;
  cd.emitting_area = 0.0;
  cd.maximum_emitted_density = 0.0;
  // Cleared before the laws run, because cathode_start_velocity leaves the velocity in the source
  // table untouched while this flag is 1.
  cd.user_start_velocity = 0;
  const double pass_inaccuracy = g.potential_inaccuracy;
  // A hundredth of the pass's inaccuracy, but not below the floor formed from the smallest
  // inaccuracy and its factor.
  const double tight = std::max(0.01 * pass_inaccuracy, g.smallest_inaccuracy * g.inaccuracy_factor);
  for (int n = 1; n <= p.set_ray_count; ++n) {
    const SegmentRecord& seg = c.segments[n];
    const Vec3 start{p.ray_source_table(1, n), p.ray_source_table(2, n), p.ray_source_table(3, n)};
    const double t0 = t.start_times[at(n)];
    // The potentials of thermionic and field cathodes by the direct sums,
    // at a tighter inaccuracy.
    if (direct) {
      // The inaccuracy is changed in the shared options, so it has to be put back after the direct
      // sums; otherwise the field calls and later passes would inherit the tight value.
      g.potential_inaccuracy = tight;
      t.start_potentials[at(n)] = c.fields.direct_potential(start, t0);
      // When this does not hold, the surface potential already in the table stays in use, here and
      // in cathode_start_energy.
      if (0.01 * pass_inaccuracy < g.potential_inaccuracy_requested) {
        t.surface_potentials[at(n)] = c.fields.direct_potential(seg.vec(seg::centre), t0);
      }
      g.potential_inaccuracy = pass_inaccuracy;
    } else {
      t.start_potentials[at(n)] = c.fields.potential(start, t0);
    }

    if (thermal) {
      c.frame.show_status(fio::write("('Setting up cathode, segment:',I4)", n));
      const double dV = t.start_potentials[at(n)] - t.surface_potentials[at(n)];
      if (cd.thermal_energy >= no_thermal_energy) {
        // Each ray has four emission values: two transverse ones, the normal one read here as a
        // speed, and a last one filled in below. The normal speed is turned into an energy in eV.
        const double v3 = t.emission_values[4 * at(n) + 2];
        const double Eth = v3 * v3 * r.particle_constants.particle_mass * 0.5 / elementary_charge;
        // After pass 0 the ray's current from the pass before is the starting guess. On pass 0
        // there is none, so the fixed guess is given the sign of the charge.
        const double I0 = p.pass_count > 0 ? p.ray_currents(1, n) : r.particle.charge_sign * first_current_guess;
        double minimum = 0.0;
        int beyond = 0;
        LANGMUIR_J(law, n, r.segment_count, p.ray_currents(1, n), minimum, virtual_charges, dV, I0,
                   std::clamp(g.ray_inaccuracy, 0.001, 0.3), beyond, ray_start_mode, Eth, t.start_times[at(n)],
                   p.pass_count, ray_ends, p.ray_plane_flags(1, n));
        // Kept in the fourth emission value as an energy, because cathode_start_energy later adds
        // it to the starting energy of this ray.
        t.emission_values[4 * at(n) + 3] = r.particle_constants.charge_number * minimum;
      } else {
        // The current is preset from column 8 of the source table, times the pass's current
        // factor, before Child's law is called with it.
        p.ray_currents(1, n) = p.current_factor * p.ray_source_table(8, n);
        CHILD_LAW(law, n, r.segment_count, virtual_charges, ray_start_mode, p.ray_currents(1, n), p.pass_count,
                  p.last_pass, t.start_times, dV, ray_ends, p.ray_plane_flags(1, n), start, sources);
      }
      p.ray_currents(2, n) = p.ray_currents(1, n);
    } else {
      c.frame.show_status(fio::write("('Setting up cathode, segment:',I4)", n));
      // The field is sampled a distance d out along the normal, not on the segment itself, and
      // then scaled back to the surface for the segment's curvature. By default d is the segment's
      // own radius.
      double d = seg(seg::radius);
      if (cd.user_cathode_law[cathode::field_law] == 1) d *= cd.emission_parameter;  // us2
      const Vec3 normal = t.segment_normals[at(n)];
      const Vec3 point = seg.vec(seg::centre) + d * normal;
      const Vec3 E = surface_field_factor(static_cast<int>(seg(seg::type_code)), seg(seg::curvature_radius), d) *
                     c.fields.electric_field(point, t0);
      if (field) {
        FOWLER_NORD(law, n, p.ray_currents(1, n), E, t.segment_normals, t.start_times, t.emission_scales, start,
                    p.pass_count, p.last_pass, sources, p.ray_plane_flags(1, n));
      } else {
        SCHOTTKY(law, n, p.ray_currents(1, n), E, t.segment_normals, t.start_times, t.emission_scales,
                 p.ray_plane_flags(1, n));
      }
      p.ray_currents(2, n) = p.ray_currents(1, n);
    }

    p.set_total_current += p.ray_currents(1, n);
    // On pass 0 both history entries take the new current, so the first damping has something to
    // compare with and changes nothing.
    if (p.pass_count == 0) t.previous_currents[at(n)] = t.earlier_currents[at(n)] = p.ray_currents(1, n);
    const double area = seg(seg::area);
    cd.emitting_area += area;
    // A segment without area has no density and is left out of the maximum, which avoids a
    // division by zero.
    if (area > 0.0) cd.maximum_emitted_density = std::max(cd.maximum_emitted_density, std::abs(p.ray_currents(1, n) / area));
  }
  c.frame.show_status("");
  const double pi = r.particle_constants.pi_value;
  // The 1 only keeps the divisions defined when no segment has any area.
  const double area = cd.emitting_area > 0.0 ? cd.emitting_area : 1.0;
  cd.average_emission_density = p.set_total_current / area;
  cd.average_brightness = p.set_total_current / (pi * area);
  // Currents are in mA and areas in mm^2; 1 mA/mm^2 is 0.1 A/cm^2, hence the factor.
  const double B = 0.1 * cd.average_brightness;  // A/(cm^2 sr)

  if (std::abs(B) < cathode_start::least_brightness) {
    const int headers = g.output_headers;
    if (r.focus.focus_trial_flag < 1 || r.focus.focus_run == 0) {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(s, lines, brightness_message(B));
      write_ray_currents(s, r, true);
      STOP_MESSAGE2(s, lines);
    }
    // A focus trial whose cathode does not emit: the optimisation gets a
    // large focus size back and the next trial reads the sets again.
    p.stop_run = 1;
    // Returning from this branch skips the damping, so the current history keeps its values.
    p.run_stopped = 1;
    if (r.ray_options.print_level >= 1) {
      s.units.write(channel::info_box, brightness_message(B));
      if (headers == 1) {
        s.units.write(channel::ray_output, brightness_message(B));
      } else {
        // Without headers the output file gets the bare number in place of the message, and the
        // currents below come without their title.
        s.units.write(channel::ray_output, fio::write("(1P,E10.3)", B));
      }
      write_ray_currents(s, r, headers == 1);
    }
    s.units.write(channel::info_box, " \nA high, artificial focus size will be returned");
    if (headers == 1) s.units.write(channel::ray_output, " \nA high, artificial focus size will be returned");
    position_at_first_set(s, p);
    return;
  }

  // The passes of a cathode iteration damp the currents.
  const bool last_stochastic = p.last_pass == p.pass_count && r.switches.special_stochastic != 0;
  // On the last pass with special stochastic emission the currents of the laws stand as they are,
  // and the history is not moved on.
  if (p.set_keyword == "ite" && !last_stochastic) {
    double total = 0.0;
    for (int n = 1; n <= p.set_ray_count; ++n) {
      const double I = damped_current(p.ray_currents(1, n), t.previous_currents[at(n)], t.earlier_currents[at(n)],
                                      cd.damping_constant, p.pass_count);
      p.ray_currents(1, n) = I;
      p.ray_currents(2, n) = I;
      total += I;
      // The order matters: the earlier value must take the previous one before that is
      // overwritten. The history stores the damped current, so the next pass is compared with what
      // was really used.
      t.earlier_currents[at(n)] = t.previous_currents[at(n)];
      t.previous_currents[at(n)] = I;
    }
    // The total is replaced so that the brightness below belongs to the damped currents; the test
    // against the least brightness used the undamped ones.
    p.set_total_current = total;
  }
  cd.average_brightness = p.set_total_current / (pi * area);
}

double cathode_start::field_emission_energy(double E, double work_function, double normal, double scale,
                                            StartEnergyOption added, StartEnergyOption fixed) {
  // With E = 5, work function 4.5, normal 0.2 and scale 1 this leaves 0.3 eV. An added energy of 1
  // makes it 1.3, while a fixed energy of 2 overrides everything before it and gives 2.
  E -= work_function + normal * scale;
  if (added.on != 0) E += added.value;
  if (fixed.on != 0) E = fixed.value;
  return E;
}

// The scale multiplies the energy, not the speed, and the division by the elementary charge turns
// joules into eV.
double cathode_start::schottky_energy(double E, double normal, double scale, double mass) {
  return E + normal * normal * mass * 0.5 * scale / elementary_charge;
}

double cathode_start::field_emission_speed(double value, double scale, bool fixed_energy, double mass) {
  // A fixed start energy leaves only a token transverse speed, positive whatever the sign of the
  // value: for an electron sqrt(2e-30 / 9.1e-31), about 1.5 m/s.
  const double w = fixed_energy ? 1.0e-30 : elementary_charge * value * scale;
  return std::copysign(std::sqrt(2.0 * std::abs(w) / mass), w);
}

CathodeRayStart cathode_start_energy(CathodeStartContext& c, int n, double V0, double& E) {
  const TracerRecords& r = c.records;
  const CathodeData& cd = r.cathode;
  const CathodeRayTables& t = cd.rays;
  const double m = r.particle_constants.particle_mass;
  // The charge number carries the sign: an electron (-1) going from a surface at 0 V to a start
  // point at 10 V gains 10 eV. E is set even when the ray is then refused.
  E = (t.surface_potentials[at(n)] - V0) * r.particle_constants.charge_number;
  const double v3 = t.emission_values[4 * at(n) + 2];
  if (cd.zero_energy_set != 1) {
    if (thermionic(cd)) {
      if (cd.thermal_energy >= no_thermal_energy) E += v3 * v3 * m * 0.5 / elementary_charge + t.emission_values[4 * at(n) + 3];
    } else if (field_kind(cd)) {
      E = cathode_start::field_emission_energy(E, cd.emission_parameter, v3, t.emission_scales[at(n)],
                                               {cd.added_start_energy.on, cd.added_start_energy.value},
                                               {cd.fixed_start_energy.on, cd.fixed_start_energy.value});
    } else {
      E = cathode_start::schottky_energy(E, v3, t.emission_scales[at(n)], m);
    }
  }
  // Written as a negation so that an E that is not a number is refused too, before
  // cathode_start_velocity takes its root.
  if (!(E > 0.0)) return CathodeRayStart::energy_not_positive;
  // From the second pass on, a ray whose segment now emits less than the
  // least current density of its kind (mA/mm^2) is not started.
  if (cd.density_tests_on == 1 && r.pass.pass_count >= 1) {
    const double area = c.segments[n](seg::area);
    // A segment without area counts as density 0, so its ray is refused whenever the density tests
    // apply.
    const double J = area > 0.0 ? std::abs(r.pass.ray_currents(1, n) / area) : 0.0;
    if (thermionic(cd) && J < 1.0e-6) return CathodeRayStart::thermionic_density_too_small;
    if (!thermionic(cd) && J < 0.01) return CathodeRayStart::density_too_small;
  }
  return CathodeRayStart::started;
}

void cathode_start_velocity(CathodeStartContext& c, int n, double E) {
  TracerRecords& r = c.records;
  RayPassState& p = r.pass;
  const CathodeData& cd = r.cathode;
  const CathodeRayTables& t = cd.rays;
  const double m = r.particle_constants.particle_mass;
  const bool last_stochastic = p.last_pass == p.pass_count && r.switches.special_stochastic != 0;
  // In the skipped cases columns 4 to 6 of the source table already hold the velocity to use, and
  // only the energy in column 7 is worked out from them.
  if (!last_stochastic && cd.user_start_velocity != 1) {
    const SegmentRecord& seg = c.segments[n];
    const Vec3 a1 = seg.vec(seg::axis1);
    const Vec3 a2 = seg.vec(seg::axis2);
    // All of E goes into the normal speed and the transverse speeds come on top, so the energy
    // stored in column 7 can exceed E.
    const double vs = std::sqrt(2.0 * E * elementary_charge / m);
    double u1 = t.emission_values[4 * at(n)];
    double u2 = t.emission_values[4 * at(n) + 1];
    // For field emission the transverse values are energies and must be converted; for the other
    // kinds they are used directly as speeds.
    if (field_kind(cd)) {
      auto speed = [&](double value) {
        return cathode_start::field_emission_speed(value, t.emission_scales[at(n)], cd.fixed_start_energy.on != 0, m);
      };
      u1 = speed(u1);
      u2 = speed(u2);
    }
    const Vec3 v = vs * t.segment_normals[at(n)] + u2 * a2 + u1 * a1;
    p.ray_source_table(4, n) = v.x;
    p.ray_source_table(5, n) = v.y;
    p.ray_source_table(6, n) = v.z;
  }
  const Vec3 v{p.ray_source_table(4, n), p.ray_source_table(5, n), p.ray_source_table(6, n)};
  p.ray_source_table(7, n) = 0.5 * m * dot(v, v) / elementary_charge;
}

}  // namespace tyx
