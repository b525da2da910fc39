// The integrator of non-meridional rays of tyx2d: rays that move around the
// symmetry axis, traced in Cartesian x, y, z (mm) with vx, vy, vz (m/s)
// through the rotationally symmetric fields of the run.
//
// The step, the modified-midpoint pass and the equations of motion are
// tyx3d's (`BSSTEP`, `MMID` and `DERIVS` of rays3d: the Lorentz force
// E + v x 0.001 B, magnetic components below 1e-15 T read as 1e-15 T, the
// relativistic mass); `CartesianFieldSource2D` stands between them and the
// fields of the meridional plane: at (x, y, z) the fields are taken at
// (rho, z), rho = sqrt(x^2 + y^2), and turned about the axis,
// Ex = x Er / rho, Ey = y Er / rho (likewise Bx, By from Br of `BFIELD`).
// Within 1e-10 mm of the axis (x^2 + y^2 <= 1e-20) the radial components
// are 0, so the axis is crossed without 0 / 0.
//
// Edges. A step shrunk below 1e-30 stops the run with tyx3d's underflow
// text (ray number and time; the files of the run are kept). A
// relativistic evaluation at a speed of c or more stops it with tyx2d's
// text; a failure of the user routine for time-dependent voltages with the
// common one. A magnetic item that `BFIELD` cannot evaluate stops the run
// with its message.
#pragma once

#include <array>

#include "common/session.hpp"
#include "rays2d/ray_field_source_2d.hpp"
#include "rays3d/bulirsch_stoer.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "fields2d/magnetic_field_2d.hpp"
#include "records3d/magnetic_records.hpp"

namespace tyx::rays2d {

// The magnetic items of the run and their scale factors, for `BFIELD`.
// The grid items read the run's magnetic grid (null: none given).
struct RunMagneticItems {
  MagneticItems& items;
  const MagneticScale& scale;
  fields2d::MagneticGrid2d* grid = nullptr;
};

// The fields of a rotationally symmetric run at Cartesian points; with
// `planar` those of a planar run, which do not depend on y: at (x, y, z) the
// fields of (x, z), with no y component.
class CartesianFieldSource2D final : public RayFieldSource {
 public:
  // `magnetic` may be null: no magnetic field (zero).
  CartesianFieldSource2D(Session& session, RayFieldSource2D& fields, const RunMagneticItems* magnetic,
                         bool planar = false)
      : session_(session), fields_(fields), magnetic_(magnetic), planar_(planar) {}

  bool voltages_at(double t) override { return fields_.voltages_at(t); }
  double potential(const Vec3& p, double t) override;
  Vec3 electric_field(const Vec3& p, double t) override;
  Vec3 magnetic_field(const Vec3& p, double t) override;

 private:
  Session& session_;
  RayFieldSource2D& fields_;
  const RunMagneticItems* magnetic_;
  bool planar_ = false;
};

// Everything one non-meridional ray is integrated with: its field source,
// the switches of the equations of motion and their context. The
// kinematics record belongs to the ray (the tracer sets charge_to_mass,
// rest_charge_to_mass, relativistic and fields_ready at every step start).
struct NonMeridionalContext {
  // `time_letter_effective`: 'n', or 's' / 't' when the voltages follow
  // time inside every derivative evaluation.
  NonMeridionalContext(Session& session, RayFieldSource2D& fields, const RunMagneticItems* magnetic,
                       RayKinematics& kinematics, char time_letter_effective, bool planar = false);
  NonMeridionalContext(const NonMeridionalContext&) = delete;
  NonMeridionalContext& operator=(const NonMeridionalContext&) = delete;

  CartesianFieldSource2D cartesian;
  MotionSwitches switches;
  MotionContext motion;
};

// dy/dt of the Cartesian state y3 at time t (ms).
RayState DERIVS_3D(NonMeridionalContext& m, double t, const RayState& y3);

// n modified-midpoint substeps of length H/n from (t0, y3), dydt3 the
// derivatives there: the state at t0 + H.
RayState MMID_3D(NonMeridionalContext& m, const RayState& y3, const RayState& dydt3, double t0, double H, int n);

// One step from (t, y3) with the derivatives dydt3 there, trying h_try (ms)
// first, to the step inaccuracy eps with the error scales yscal3; y3 and t
// are advanced by the step done.
BulirschStoerStep BSSTEP_3D(NonMeridionalContext& m, BulirschStoerTables& tables, RayState& y3,
                            const RayState& dydt3, double& t, double h_try, double eps, const RayState& yscal3,
                            int ray_number);

// The ray state of the meridional tracer, r, z, phi, vr, vz, phirate (mm,
// rad, m/s, rad/ms), and the Cartesian state around the z axis. Within
// 1e-10 mm of the axis phi is kept as given (atan2 would lose it) and
// phirate is 0.
RayState cartesian_state(const RayState& cylindrical);
RayState cylindrical_state(const RayState& y3, double phi_on_axis);

}  // namespace tyx::rays2d
