// Field emission (Fowler-Nordheim with the Murphy-Good barrier functions and
// a temperature factor, or the user law of a us2 set) and extended Schottky
// emission.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "emission/emission_formulas.hpp"
#include "spacecharge3d/emission_laws.hpp"

namespace tyx {

namespace {

// Ray numbers run from 1 while the spans run from 0, so ray 1 maps to element 0. A number of 0
// would become -1 and convert to the largest size_t, so callers must pass 1 or more.
std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// The callers count on this not coming back: after a failed status they carry on without a return
// of their own. STOP_MESSAGE2 therefore has to end the run or throw.
[[noreturn]] void emission_stop(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// Talks to the user routine through the one CathodeUserBlock held in the records: the inputs are
// filled, CATHODE runs, and the outputs are copied into the ray tables. Output 1 is the current, 2
// the emission scale and 3 to 5 a start vector. Since the block is shared, two rays must not pass
// through here at the same time on the same records.
void user_field_law(EmissionRecords& r, int ray, double& ray_current, double En,
                    std::span<double> emission_scales, const Vec3& start_point, int pass_count, int last_pass,
                    std::span<double> ray_source_table) {
  const SegmentRecord& s = r.segments[ray];
  CathodeUserBlock& b = r.user_block;
  b.input_value(1) = 2.0;
  const Vec3 c = s.vec(seg::centre);
  b.input_value(3) = c.x;
  b.input_value(4) = c.y;
  b.input_value(5) = c.z;
  b.input_value(6) = start_point.x;
  b.input_value(7) = start_point.y;
  b.input_value(8) = start_point.z;
  b.input_value(9) = s(seg::area);
  // Without a potential callback the user law is given 0 V at the start point.
  b.input_value(10) = r.potential_at ? r.potential_at(start_point) : 0.0;
  b.input_value(11) = En;
  b.input_value(12) = r.constants.charge_number;
  b.input_value(13) = r.constants.particle_mass;
  // The added 0.1 keeps the pass number intact when the real is truncated to an integer: pass 3
  // travels as 3.1 and reads back as 3.
  b.input_value(14) = pass_count + 0.1;
  b.input_value(15) = r.cathode.emission_parameter;
  const std::size_t start = index(ray) * ray_source_record_length;
  // From pass 1 on, the current stored by the earlier pass is loaded first. It is what the ray
  // keeps when CATHODE is skipped below, and otherwise the starting value the user law finds.
  if (pass_count >= 1) b.output_value(1) = r.cathode.user_cathode_currents[index(ray)];
  for (int k = 0; k < 3; ++k) b.output_value(3 + k) = ray_source_table[start + 3 + static_cast<std::size_t>(k)];
  // Under stochastic scattering in the last iteration only, the final pass
  // keeps the currents of the one before.
  const bool keep_stored = r.special_stochastic != 0 && pass_count == last_pass;
  if (!keep_stored && r.glue != nullptr) CATHODE(r.session, *r.glue, b);
  ray_current = b.output_value(1);
  r.cathode.user_cathode_currents[index(ray)] = ray_current;
  emission_scales[index(ray)] = b.output_value(2);
  // Set after the call, so it is a later use of the block that finds 1.0 here, not this one.
  b.input_value(2) = 1.0;
  // Absolute values are summed so that opposite components cannot cancel: (1, -1, 0) gives 2 and
  // counts as a start vector. At or below the threshold the ray's row in the source table stays as
  // it was.
  if (std::abs(b.output_value(3)) + std::abs(b.output_value(4)) + std::abs(b.output_value(5)) > 1e-10) {
    for (int k = 0; k < 3; ++k) ray_source_table[start + 3 + static_cast<std::size_t>(k)] = b.output_value(3 + k);
    r.cathode.user_start_velocity = 1;
  } else {
    r.cathode.user_start_velocity = 0;
  }
}

}  // namespace

// Finds the current of one ray from the field component along its segment normal, by one of three
// routes: a repelling field gives zero, a us2 set asks the user law, and the rest use the
// Fowler-Nordheim formula. Each route that returns has set both ray_current and the ray's emission
// scale, and the common tail then sets the start time and the emitting flag.
void FOWLER_NORD(EmissionRecords& r, int ray, double& ray_current, const Vec3& field,
                 std::span<const Vec3> segment_normals, std::span<double> start_times,
                 std::span<double> emission_scales, const Vec3& start_point, int pass_count, int last_pass,
                 std::span<double> ray_source_table, int& emitting) {
  const CathodeData& c = r.cathode;
  const double En = dot(field, segment_normals[index(ray)]);  // V/mm
  const double sg = r.particle.charge_sign;

  // Particles leave only if field and charge have the same sign along the normal. With charge sign
  // -1, En = -5 gives +5 and emits, while En = 5 gives -5 and does not. A field of exactly 0 also
  // ends here, so the formula below is not evaluated for it.
  if (En * sg <= 0.0) {
    // The field pushes the particles back into the cathode.
    ray_current = 0.0;
    emission_scales[index(ray)] = 0.0;
    if (r.print_level >= 1) {
      const std::string line = fio::write("('Repulsive field at cathode for ray',I5)", ray);
      if (r.session.units.is_open(channel::info_box)) r.session.units.write(channel::info_box, line);
      if (r.output_headers == 1 && r.session.units.is_open(channel::ray_output)) {
        r.session.units.write(channel::ray_output, line);
      }
    }
  } else if (c.user_cathode_law[cathode::field_law] == 1) {
    user_field_law(r, ray, ray_current, En, emission_scales, start_point, pass_count, last_pass,
                   ray_source_table);
  } else {
    const SegmentRecord& s = r.segments[ray];
    const Vec3 centre = s.vec(seg::centre);
    const double kT = c.thermal_energy;
    // The last argument switches the temperature factor on only above 0.001, so kT = 0 selects the
    // cold formula, which is the way out that the second message below offers.
    const FowlerNordheim fn = fowler_nordheim(En, c.emission_parameter, s(seg::area), c.emission_constants, kT,
                                              kT > 0.001);
    if (fn.status == EmissionStatus::barrier_too_low) {
      emission_stop(r.session,
                    fio::write("('The field at cathode is',1P,E10.2,' V/mm,'/"
                               "'which is too strong to be able to use Fowler-Nordheim equation.'/"
                               "'Or is the work function too low?'/"
                               "'Segment number',I4,', mean position',3E11.2/"
                               "'Specifically, the parameter y must be < 1, but is ',E10.2,' here.'//"
                               "'Search for \"Fowler...\" in the Help file.')",
                               En, ray, centre.x, centre.y, centre.z, fn.y));
    }
    ray_current = fn.current;
    // This test has to come before the scale is stored, so that a d too small for the given kT
    // ends the run instead of reaching the table. For example, kT = 0.2 eV with d = 0.25 eV is a
    // ratio of 0.8, above the 0.7 quoted in the message.
    if (fn.status == EmissionStatus::temperature_too_high) {
      emission_stop(r.session,
                    fio::write("('One of the parameters is too large for the '/"
                               "'Fowler-Nordheim equation to be applied.'/"
                               "'Segment number',I4,', mean position',1P,3E11.2/"
                               "'Specifically, kT/d must be < 0.7,'/"
                               "'but kT =',E10.2,'eV, d = ',E10.2,'eV, kT/d =',E10.2/"
                               "'Note that d is approximately proportional to the field,'/"
                               "'which therefore might be too small.'/"
                               "'You can avoid this message by putting kT = 0.'//"
                               "'Search for \"Fowler...\" in the Help file.')",
                               ray, centre.x, centre.y, centre.z, kT, fn.d, fn.p));
    }
    emission_scales[index(ray)] = fn.d;
  }

  // The flag is only ever raised here, so one emitting ray is enough to set it for the whole set,
  // and the caller has to clear it before the first ray.
  if (std::abs(ray_current) > 1e-10) emitting = 1;
  start_times[index(ray)] = 0.0;
}

// Follows the same contract as FOWLER_NORD for current, scale, start time and flag, but has no
// user-law route and prints nothing for a repelling field.
void SCHOTTKY(EmissionRecords& r, int ray, double& ray_current, const Vec3& field,
              std::span<const Vec3> segment_normals, std::span<double> start_times,
              std::span<double> emission_scales, int& emitting) {
  const CathodeData& c = r.cathode;
  const double En = dot(field, segment_normals[index(ray)]);
  // Emission needs a negative normal component; charge_sign is not consulted here. Zero field
  // gives zero current.
  if (En >= 0.0) {
    ray_current = 0.0;
    emission_scales[index(ray)] = 0.0;
  } else {
    // The sign has been dealt with above, so the formula receives the magnitude. The final flag is
    // true from a thermal energy of 0.0001 upwards, that value included.
    const ExtendedSchottky x = extended_schottky(std::abs(En), c.emission_parameter, r.segments[ray](seg::area),
                                                 c.emission_constants[0], c.emission_constants[3], c.thermal_energy,
                                                 !(c.thermal_energy < 0.0001));
    if (x.status != EmissionStatus::ok) {
      emission_stop(r.session, fio::write("('Field at cathode is',1P,E10.2,' V/mm, which'/"
                                          "'is too strong, or else thermal energy is too small, to be'/"
                                          "'able to use equations for extended Schottky emission')",
                                          x.F));
    }
    ray_current = x.current;
    emission_scales[index(ray)] = x.factor;
  }
  if (std::abs(ray_current) > 1e-10) emitting = 1;
  start_times[index(ray)] = 0.0;
}

}  // namespace tyx
