#include "rays3d/helical_step.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace tyx {

namespace {

// The electric field (V/mm) at the test point and what the tests found.
struct HelixTests {
  bool passed = false;
  Vec3 far_field{};
};

// The seven tests of a helical step. With `forced` they all count as
// passed, and only the electric field at the test point is evaluated (the
// step needs it).
HelixTests helix_tests(MotionContext& m, const HelixSettings& s, const Vec3& p, const Vec3& v, double t,
                       const RayEnergies& energies, bool forced) {
  RayKinematics& k = m.kinematics;
  const double tol = s.helix_tolerance;
  const double D = s.helix_distance;
  const Vec3 B = k.field_b;
  const Vec3 E = k.field_e;
  const double B_abs = norm(B);
  const double v_abs = norm(v);
  HelixTests result;

  // 2. The electric field is small against the magnetic force.
  const double E2 = norm2(E);
  const double electric_ratio = E2 <= 1.0e-20 ? E2 / (v_abs * B_abs) : 1000.0 * std::sqrt(E2) / (v_abs * B_abs);
  if (!forced && !(electric_ratio <= tol)) return result;

  // 3. The test point ahead along B, reached after the step's time.
  const Vec3 b = B / B_abs;
  const double v_par = dot(v, b);
  const bool length_mode = s.step_in_length != 0;
  const Vec3 p1 = length_mode ? p + D * b : p + (D * v_par) * b;
  const double t1 = t + (length_mode ? std::fabs(D / v_par) : D);
  if (!forced) {
    const double V1 = m.fields.direct_potential(p1, t1);
    const double E1 = energies.start_energy + energies.energy_gain - k.charge_number * (V1 - energies.start_potential);
    if (!(E1 >= 1.0e-20)) return result;
    if (!(std::fabs(E1 - energies.start_energy) / energies.start_energy <= 10.0 * tol)) return result;

    // 4. The potential changes little over the stretch. (A potential that
    // does not change passes also when the stretch has no length: a
    // particle gyrating across B in time mode.)
    const double stretch = length_mode ? D : std::fabs(D * v_par);
    const double dV = std::fabs(V1 - energies.start_potential);
    const double potential_ratio = dV == 0.0 ? 0.0 : 1000.0 * dV / stretch / (v_abs * B_abs);
    if (!(potential_ratio <= tol)) return result;

    // 5. B at the test point has the same direction and size.
    const Vec3 B1 = m.fields.magnetic_field(p1, t1);
    const double bB1 = dot(b, B1);
    if (!(std::fabs(1.0 - bB1 / B_abs) <= tol)) return result;
    if (!(norm(B1 - bB1 * b) / B_abs <= tol)) return result;

    // 6. |B| half-way lies between its values at the two ends.
    const double Bm = norm(m.fields.magnetic_field(0.5 * (p + p1), 0.5 * (t + t1)));
    const double B1_abs = norm(B1);
    if (Bm > B_abs && Bm > B1_abs) return result;
    if (Bm < B_abs && Bm < B1_abs) return result;

    // 7. The electric field at the test point is small too, at the speed
    // there.
    result.far_field = m.fields.electric_field(p1, t1);
    const double v1 = std::sqrt(2.0 * elementary_charge * E1 / k.particle_mass);
    if (!(1000.0 * norm(result.far_field) / (v1 * B_abs) <= tol)) return result;
  } else {
    result.far_field = m.fields.electric_field(p1, t1);
  }
  result.passed = true;
  return result;
}

}  // namespace

HelixDescription helix_through(const RayState& y, double t, const Vec3& B, double charge_to_mass,
                               double charge_number) {
  const Vec3 p = position_of(y);
  const Vec3 v = velocity_of(y);
  const double B_abs = norm(B);
  const Vec3 b = B / B_abs;
  HelixDescription h;
  h.v_par = dot(v, b);
  h.start_time = t;
  const Vec3 v_perp = v - h.v_par * b;
  const double v_perp_abs = norm(v_perp);
  Vec3 e{};
  Vec3 n{};
  if (norm2(v_perp) / norm2(v) < 1.0e-8) {
    // Hardly any transverse motion: any transverse axes will do (the
    // radius is about zero); e is (1, 1, 1) without the component along the
    // largest component of b.
    Vec3 ones{1.0, 1.0, 1.0};
    int largest = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(b[i]) > std::fabs(b[largest])) largest = i;
    ones[largest] = 0.0;
    e = unit(ones);
    n = cross(b, e);
  } else {
    e = v_perp / v_perp_abs;
    n = unit(charge_number * cross(v_perp, b));
  }
  h.omega = std::fabs(0.001 * B_abs * charge_to_mass);
  const double r = v_perp_abs / h.omega;
  h.centre = p + r * n;
  h.b_vpar = h.v_par * b;
  h.n_r = r * n;
  h.e_r = r * e;
  h.n_vperp = v_perp_abs * n;
  h.e_vperp = v_perp_abs * e;
  return h;
}

RayState along_helix(const HelixDescription& h, double dt, const Vec3& B, const Vec3& E, double charge_number,
                     double mass) {
  const double B2 = norm2(B);
  const Vec3 E_par = (dot(E, B) / B2) * B;
  const Vec3 E_perp = E - E_par;
  const Vec3 w = cross(E_perp, B);
  const double phi = h.omega * dt - pi / 2.0;
  const double a = charge_number * elementary_charge / mass;  // (m/s)/ms per V/mm
  const double s = std::sin(phi);
  const double c = std::cos(phi);
  const Vec3 position = h.centre + s * h.n_r + c * h.e_r + dt * h.b_vpar + (1000.0 * dt / B2) * w +
                        (0.5 * a * dt * dt) * E_par;
  const Vec3 velocity = c * h.n_vperp - s * h.e_vperp + h.b_vpar + (1000.0 / B2) * w + (a * dt) * E_par;
  return ray_state(position, velocity);
}

std::optional<HelicalStep> helical_step(MotionContext& m, const HelixSettings& settings, HelicalStepState& state,
                                        const RayState& y, double t, bool first_step, const RayEnergies& energies) {
  state.previously_helical = state.helical;
  state.helical = 0;
  RayKinematics& k = m.kinematics;
  if (settings.increased_accuracy == 0 || m.switches.magnetic_field != 'y' || k.relativistic != 0) return {};

  const Vec3 p = position_of(y);
  const Vec3 v = velocity_of(y);
  const Vec3 B = k.field_b;
  const bool forced = first_step && settings.helix_first_step != 0;
  // 1. A field to gyrate in; without one (or without motion along B in
  // length mode, which gives no step time) there is no helix.
  if (!(norm2(B) >= 1.0e-20)) return {};
  const double v_par = dot(v, B / norm(B));
  const bool length_mode = settings.step_in_length != 0;
  if (length_mode && v_par == 0.0) return {};

  const HelixTests tests = helix_tests(m, settings, p, v, t, energies, forced);
  if (!tests.passed) return {};

  HelicalStep step;
  step.hdid = length_mode ? std::fabs(settings.helix_distance / v_par) : settings.helix_distance;
  k.field_e = 0.5 * (k.field_e + tests.far_field);
  state.helix = helix_through(y, t, B, k.charge_to_mass, k.charge_number);
  step.y = along_helix(state.helix, step.hdid, B, k.field_e, k.charge_number, k.particle_mass);
  step.t = t + step.hdid;
  state.helical = 1;
  return step;
}

}  // namespace tyx
