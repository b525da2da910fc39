// The exact helical step of a ray in a nearly uniform magnetic field.
//
// Under the increased-accuracy option the step loop may move a particle
// along the helix of its gyration instead of integrating: where the magnetic
// field is uniform over the next stretch of the path to within the helix
// tolerance and the electric field is small against the magnetic force. The
// helix is exact for a uniform B; the acceleration along B and the E x B
// drift of the small electric field are added. Long flights in magnetic
// fields so take few steps and gather no integration error.
//
// The stretch is `helix_distance` D ahead: a length (mm) along B in length
// mode, a time (ms) in time mode, where the test point is the guiding
// centre's place after D. The step is not helical (the Bulirsch-Stoer step
// is taken) when the option is off, the run has no magnetic field, the
// motion is relativistic, or a test fails; on the first step of a ray with
// `helix_first_step` the tests count as passed, except that a zero magnetic
// field, or no motion along B in length mode, has no helix to follow and
// takes the Bulirsch-Stoer step.
#pragma once

#include <optional>

#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_kinematics.hpp"

namespace tyx {

struct HelixSettings {
  int increased_accuracy = 0;  // the letters hh of the step-length line
  double helix_tolerance = 0.0;
  double helix_distance = 0.0;  // mm in length mode, ms in time mode; positive
  int helix_first_step = 0;     // the first step of every ray is helical
  int step_in_length = 1;       // 1 length mode, 0 time mode
};

// The helix of a step: the parallel speed v_par (m/s), the time of the step
// start (ms), the gyration frequency omega (rad/ms), the guiding centre (mm),
// and b v_par, n r, e r (mm), n |v_perp|, e |v_perp| (m/s), with b the unit
// vector of B, e that of the transverse velocity and n towards the centre.
struct HelixDescription {
  double v_par = 0.0;
  double start_time = 0.0;
  double omega = 0.0;
  Vec3 centre{};
  Vec3 b_vpar{};
  Vec3 n_r{};
  Vec3 e_r{};
  Vec3 n_vperp{};
  Vec3 e_vperp{};
};

// What the step loop keeps of the helix for one ray: this step is helical,
// the previous one was, and the helix of the last helical step.
struct HelicalStepState {
  int helical = 0;
  int previously_helical = 0;
  HelixDescription helix;
};

// The energies of the ray that the potential test compares: the kinetic
// energy (eV) and potential (V) of the point its energy is conserved from
// (its start, or the first static step end after varying voltages) and the
// energy gained from scattering plug-ins since (eV).
struct RayEnergies {
  double start_energy = 0.0;
  double start_potential = 0.0;
  double energy_gain = 0.0;
};

struct HelicalStep {
  RayState y{};       // the state at the end of the step
  double t = 0.0;     // its time (ms)
  double hdid = 0.0;  // the step's time (ms)
};

// The helix through the state y at time t in the uniform field B (T) for a
// particle of charge_to_mass (C/kg) and charge_number (its sign decides the
// sense of gyration).
HelixDescription helix_through(const RayState& y, double t, const Vec3& B, double charge_to_mass,
                               double charge_number);

// The state after dt (ms) on the helix h of the field B, with the drift of
// the electric field E (V/mm) across B and the acceleration of its part
// along B, for a particle of charge_number and rest mass `mass` (kg).
RayState along_helix(const HelixDescription& h, double dt, const Vec3& B, const Vec3& E, double charge_number,
                     double mass);

// The helical step of the step loop from the state y at time t (the time of
// the last point), with the fields at y in the kinematics record; the
// record's electric field becomes the mean of those at y and at the test
// point. Empty when the step is not helical. `first_step` is the first step
// of the ray. Updates the step flags of `state`.
std::optional<HelicalStep> helical_step(MotionContext& m, const HelixSettings& settings, HelicalStepState& state,
                                        const RayState& y, double t, bool first_step, const RayEnergies& energies);

}  // namespace tyx
