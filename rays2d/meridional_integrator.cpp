/*
 * Gives the shared Bulirsch-Stoer step the equations of motion in the r, z plane. BSSTEP binds
 * DERIVS to the context, so every evaluation within a step works on the same kinematics record,
 * reading its field and, for relativistic rays, rewriting its charge-to-mass factor.
 */
#include "rays2d/meridional_integrator.hpp"

#include <cmath>

#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

[[noreturn]] void too_fast_for_mass_stop(Session& session) {
  stop_ray_pass(session,
                "When adjusting the mass the velocity has been found to be\n"
                "too large.\n"
                "Either the energy is too relativistic\n"
                "(in which case try a smaller inaccuracy or smaller maximum step length).\n"
                "Or this is the first step of a ray and the initial step length is too large.\n"
                "Or a low energy particle has suddenly entered a high field region.\n"
                "Or step length is too large for non-meridional rays.\n"
                "\n"
                "Or this is a space-charge re-run and the data file was\n"
                "not saved before re-running it.\n"
                "Or try deleting the processed data file and re-starting.\n"
                "/Search for \"step...\" in the Help menu.");
}

}  // namespace

void user_voltages_stop(Session& session) {
  stop_ray_pass(session,
                "Stopped because of an error in User-supplied\n"
                "routine for time-dependent voltages");
}

RayState DERIVS(MeridionalContext& m, double t, const RayState& y) {
  RayKinematics2D& k = m.kinematics;
  const bool follows_time = m.time_letter_effective == 's' || m.time_letter_effective == 't';
  if (follows_time && !m.fields.voltages_at(t)) user_voltages_stop(m.session);
  // DERIVS never resets field_known, so a caller that leaves it at 'y' gets the stored field at
  // every point evaluated, unless the voltages follow time.
  if (k.field_known == 'n' || follows_time) k.field = m.fields.electric_field(y[0], y[1], t);
  RayState d;
  d[0] = y[3];
  d[1] = y[4];
  d[2] = y[5];
  d[5] = 0.0;
  if (k.relativistic == 0) {
    // This branch only reads q_over_gamma_m, so it must be set beforehand; its default of 0 gives
    // no acceleration.
    d[3] = k.field[0] * k.q_over_gamma_m;
    d[4] = k.field[1] * k.q_over_gamma_m;
    return d;
  }
  const double c2 = k.c * k.c;
  const double s = 1.0 - (y[3] * y[3] + y[4] * y[4]) / c2;
  // Tested before the square root, which has no real value for s < 0. At 0.6 c, s is 0.64 and the
  // factor becomes 0.8 q_over_m.
  if (s <= 0.0) too_fast_for_mass_stop(m.session);
  k.q_over_gamma_m = std::sqrt(s) * k.q_over_m;
  const double vE = y[3] * k.field[0] + y[4] * k.field[1];
  const double f = k.q_over_gamma_m / c2;
  // The vE term weakens the push along the motion: at 0.6 c a field along v acts with 0.8 x 0.64 =
  // 0.512 of q_over_m, one across v with 0.8.
  d[3] = f * (c2 * k.field[0] - y[3] * vE);
  d[4] = f * (c2 * k.field[1] - y[4] * vE);
  return d;
}

BulirschStoerStep BSSTEP(MeridionalContext& m, BulirschStoerTables& tables, RayState& y, const RayState& dydt,
                         double& t, double h_try, double eps, const RayState& yscal, int ray_number) {
  const auto derivs = [&m](double t1, const RayState& state) { return DERIVS(m, t1, state); };
  return bsstep_with(derivs, m.session, tables, y, dydt, t, h_try, eps, yscal, ray_number);
}

}  // namespace tyx::rays2d
