/*
 * Evaluates the right-hand side of the equations of motion in one pass: charges for the time,
 * fields at the point, force per unit charge, image force, acceleration. DERIVS returns the
 * derivative but also writes to the kinematics record shared with its callers, leaving there the
 * fields it used and, in relativistic mode, the charge-to-mass ratio at the present speed.
 * Failures are not returned to the caller: they go to a stop function, which writes its message
 * and ends in STOP_MESSAGE2.
 */
#include "rays3d/equations_of_motion.hpp"

#include <cmath>

namespace tyx {

namespace {

// A field component below this (T) is taken as this value.
constexpr double smallest_field_component = 1.0e-15;
// Within this distance (mm) of the surface no image force is added.
constexpr double smallest_image_distance = 1.0e-9;

constexpr std::string_view velocity_too_large_records =
    "When adjusting the mass the velocity has been found to be too large.\n"
    "Either the energy is too relativistic (in which case try a \n"
    "smaller inaccuracy or smaller maximum step length).\n"
    "Or this is the first step of a ray and the initial step \n"
    "length is too large (in which case search for \"step...\" in the Help menu).\n"
    "Or a low energy particle has suddenly entered a region of high field.\n"
    "Or the program is searching for the magnetic field at a\n"
    "point outside the range defined by the User.\n"
    "\n"
    "Or this is a space-charge re-run and the data file was\n"
    "not saved before re-running it.\n"
    "\n"
    "Or try deleting the processed data file and re-starting.";

[[noreturn]] void velocity_too_large_stop(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records.empty() ? velocity_too_large_records : records);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void user_time_dependence_stop(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
    "Stopped because of an error in User-supplied\n"
    "routine for time-dependent voltages");
  STOP_MESSAGE2(session, lines);
}

RayState DERIVS(MotionContext& m, double t, const RayState& y) {
  const MotionSwitches& sw = m.switches;
  RayKinematics& k = m.kinematics;

  // 1. Time-dependent segment charges at every evaluation.
  const char per_derivative = sw.per_derivative_time;
  const bool new_voltages = per_derivative == 't' || (per_derivative == 's' && sw.common_time_factor == 0);
  if (new_voltages && !m.fields.voltages_at(t)) user_time_dependence_stop(m.session);

  // 2. Position and velocity.
  const Vec3 p = position_of(y);
  const Vec3 v = velocity_of(y);
  RayState dydx{};
  dydx[0] = v.x;
  dydx[1] = v.y;
  dydx[2] = v.z;

  // 3. The fields at the point.
  const bool magnetic = sw.magnetic_field == 'y';
  // A caller that sets fields_ready to anything but 'n' vouches that the stored fields belong to
  // y. With 's' the fields are taken anew even when the voltages above were left alone, because
  // they still vary with t.
  if (k.fields_ready == 'n' || per_derivative == 's' || per_derivative == 't') {
    if (magnetic) k.field_b = m.fields.magnetic_field(p, t);
    k.field_e = m.fields.electric_field(p, t);
  }

  // 4. Force per unit charge, V/mm.
  Vec3 F = k.field_e;
  if (magnetic) {
    for (int i = 0; i < 3; ++i)
      if (std::fabs(k.field_b[i]) < smallest_field_component) k.field_b[i] = smallest_field_component;
    // T times m/s gives V/m, so 0.001 brings the force to V/mm: 1e6 m/s across 0.01 T is 10 V/mm.
    const Vec3 b = 0.001 * k.field_b;
    F = k.field_e + cross(v, b);
  }

  // 5. The image charge at 2d behind the nearest surface.
  if (sw.image_force != 0) {
    const ImageRecord image = m.fields.image();
    const double d = image.image_distance;
    if (d > smallest_image_distance) {
      // The factor 1000 is 1e6 for mm^-2 to m^-2 times 0.001 for V/m to V/mm. With charge number
      // 1, strength 1 and d = 0.001 mm the field is about 0.36 V/mm.
      const double image_field = coulomb_factor * k.charge_number * elementary_charge /
                                 ((2.0 * d) * (2.0 * d)) * image.image_strength * 1000.0;
      F = F + image_field * image.image_direction;
    }
  }

  // 6. Accelerations.
  if (k.relativistic == 0) {
    // No unit factor is needed: 1 V/mm is 1000 V/m, and 1000 m/s^2 is 1 (m/s)/ms.
    dydx[3] = k.charge_to_mass * F.x;
    dydx[4] = k.charge_to_mass * F.y;
    dydx[5] = k.charge_to_mass * F.z;
    return dydx;
  }
  const double c = k.speed_of_light;
  const double c2 = c * c;
  const double v2 = dot(v, v);
  const double g = 1.0 - v2 / c2;
  if (g <= 0.0) velocity_too_large_stop(m.session, m.velocity_too_large_text);
  // Derived from the rest value each time, so repeated calls do not compound the factor. At 0.6 c,
  // g is 0.64 and the ratio 0.8 of its rest value; a force along v is then cut by g once more
  // below, to 0.512.
  k.charge_to_mass = std::sqrt(g) * k.rest_charge_to_mass;
  const double w = k.charge_to_mass / c2;
  const double vF = dot(v, F);
  dydx[3] = w * (c2 * F.x - v.x * vF);
  dydx[4] = w * (c2 * F.y - v.y * vF);
  dydx[5] = w * (c2 * F.z - v.z * vF);
  return dydx;
}

}  // namespace tyx
