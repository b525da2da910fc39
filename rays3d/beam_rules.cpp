/*
 * Turns generated beam rays, each given by a start, a point it leaves from and a point it aims at,
 * into the source table of a ray pass, and holds the small input and message helpers around that.
 * Speeds come from the pass's particle mass, so a line that changes the particle has to be read
 * before the table is filled. The ray count is stored only once every row is written.
 */
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::beam_rules {

namespace {
// 1/sqrt(3): three equal components make a vector of length 1, which stands in for the velocity of
// a ray with practically no energy.
constexpr double rest_component = 0.57735026918962573;

std::string keyword_of(const RayPassState& pass) {
  std::string k = pass.set_keyword;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}
}  // namespace

// The classical speed serves up to 3.0e6 m/s, about 1% of light speed, where the relativistic
// correction is below 4e-5. Above that, S is the kinetic over the rest energy and the factor gives
// the exact speed: electrons of 100 kV have S = 0.196, which lowers 1.88e8 to 1.64e8 m/s.
double beam_speed(double E, double mass) {
  const double w = std::sqrt(2.0 * E * elementary_charge / mass);
  if (w <= 3000000.0) return w;
  const double S = E * elementary_charge / (mass * speed_of_light_squared);
  return w * std::sqrt(0.5 * S + 1.0) / (S + 1.0);
}

void fill_source_table(Session& session, TracerRecords& r, const BeamRay* rays, int count, double energy,
                       bool far_pupil) {
  RayPassState& p = r.pass;
  const double G = r.general_reference_length;
  const double speed = energy >= 1.0e-8 ? beam_speed(energy, r.particle_constants.particle_mass) : 0.0;
  const char axis = p.axis_letter;
  const int c = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
  for (int n = 1; n <= count; ++n) {
    const BeamRay& ray = rays[n - 1];
    const Vec3 d = ray.aim - ray.from;
    const double length = norm(d);
    // Written as a negated comparison so that a NaN length is caught too; the division by the
    // length below depends on it.
    if (!(length > 1.0e-6 * G)) {
      stop_ray_pass(session, fio::write("('Ray',I5,' of the set with the keyword ',A,' starts at its pupil point'/"
                                        "'and so has no direction.'/"
                                        "'Search for \"beam specification...\" in the Help menu.')",
                                        n, keyword_of(p)));
    }
    Vec3 v;
    if (energy >= 1.0e-8) {
      v = d * (speed / length);
    } else {
      v = {rest_component, rest_component, rest_component};
    }
    Vec3 start = ray.start;
    if (c >= 0) {
      const double across = ray.aim[c] - ray.from[c];
      if (!(std::fabs(across) > 1.0e-10 * G)) {
        stop_ray_pass(session,
                      fio::write("('Ray',I5,' of the set with the keyword ',A,' runs parallel to'/"
                                 "'its starting plane ',A1,' =',1P,E12.5,' and never reaches it.'/"
                                 "'Search for \"beam specification...\" in the Help menu.')",
                                 n, keyword_of(p), std::string(1, axis), p.plane_position));
      }
      // The ray's line is extended forwards or backwards to the plane: from z = 10 towards z = 0
      // with the plane at 8, tau is 0.2. The plane's own coordinate is assigned directly, so
      // rounding cannot move the start off it.
      const double tau = (p.plane_position - ray.from[c]) / across;
      for (int k = 0; k < 3; ++k) start[k] = k == c ? p.plane_position : ray.from[k] + d[k] * tau;
    }
    if (far_pupil) {
      for (int k = 0; k < 3; ++k) {
        if (std::fabs(v[k]) < 1.0e-6 * G) v[k] = 0.0;
      }
    }
    for (int k = 0; k < 3; ++k) {
      p.ray_source_table(k + 1, n) = start[k];
      p.ray_source_table(k + 4, n) = v[k];
    }
    p.ray_source_table(7, n) = energy;
    p.ray_source_table(8, n) = ray.current;
  }
  p.set_ray_count = count;
}

// Without variable particles no line is consumed. The line gives mass before charge, while the
// table keeps charge first.
void read_particle_line(Session& session, TracerRecords& r, int count) {
  if (r.particle.variable_mass == 0) return;
  RayPassState& p = r.pass;
  double mass_u = 0.0, Z = 0.0;
  read_ray_set_values(session, p, mass_u, Z);
  for (int n = 1; n <= count; ++n) {
    p.ray_particles(1, n) = Z;
    p.ray_particles(2, n) = mass_u;
  }
  r.particle_constants.particle_mass = mass_u * electron_mass * amu_over_electron_mass;
  r.particle_constants.charge_number = Z;
  r.particle.charge_sign = Z >= 0.0 ? 1.0 : -1.0;
}

void write_note(Session& session, const std::string& text) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

void stop_with_last_lines(Session& session, const RayPassState& pass, const std::string& text,
                          const std::string& heading, int lines_back) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  int k = lines.shown_count() + 1;
  lines.set(k++, heading);
  const int unit = pass.input_unit;
  if (session.units.is_open(unit)) {
    // Stepping back and rereading shows the last records in file order.
    for (int i = 0; i < lines_back; ++i) session.units.backspace(unit);
    for (int i = 0; i < lines_back && k <= message_line_count; ++i) {
      std::string record;
      if (session.units.read_record(unit, record) != fio::IoStat::ok) break;
      lines.set(k++, padded_text(record, 80));
    }
  }
  STOP_MESSAGE2(session, lines);
}

int count_of(double value) {
  // Limits come before the cast, since converting an out-of-range double to int is undefined; NaN
  // gives the lower limit. Fractions are cut towards zero, so 2.9 gives 2.
  if (!(value > -2.0e9)) return -2000000000;
  if (value > 2.0e9) return 2000000000;
  return static_cast<int>(value);
}

// Only the first 60 characters are read, and a count other than 1, 3 or 5 returns false.
bool read_from_text(const std::string& line, double* v, int count) {
  const std::string_view field = std::string_view(line).substr(0, std::min<std::size_t>(60, line.size()));
  fio::IoStat s = fio::IoStat::bad_value;
  if (count == 1) s = fio::read_list(field, v[0]);
  if (count == 3) s = fio::read_list(field, v[0], v[1], v[2]);
  if (count == 5) s = fio::read_list(field, v[0], v[1], v[2], v[3], v[4]);
  return s == fio::IoStat::ok;
}

}  // namespace tyx::beam_rules
