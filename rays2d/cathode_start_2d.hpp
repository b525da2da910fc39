// The cathode sets of tyx2d inside `TRAJINT`:
//
// - `cathode_keyword_setup`: what "the", "us1", "fie", "us2", "ext", "zer"
//   and "ite" set up and check (the checks that a cathode is the first set,
//   has two test lines and kinetic energies; the requested inaccuracy of the
//   set; the field-emission constants, scaled for particles other than
//   electrons; the iteration line with the maximum current density and the
//   damping), calling CATHODE_TRAJ through `RaySources2D::cathode_traj`.
// - `cathode_emission_start`: at the first ray, the start and surface
//   potentials and the emitted current of every cathode ray by its law
//   (through the seams of `RaySources2D`), the emitting areas, the mean
//   density and brightness, the brightness stop, and the damping of a
//   cathode iteration. Potentials are evaluated in parallel, the currents
//   in ray order.
// - `CATHODE_ITERATION_REPORT`: after the summaries of a cathode set, the
//   current at test line 2, the rays that started and crossed it, the mean
//   brightness and density, and at the last iteration of a thermionic
//   cathode the temperature-limit note.
#pragma once

#include "common/session.hpp"
#include "rays2d/trajint2d.hpp"
#include "rays3d/tracer_frame.hpp"

namespace tyx::rays2d {

// 10 A T^2 exp(-11604.4 W / T): the Richardson current density (mA/mm2) of
// a cathode at T (K) with work function W (eV), A in A/(cm2 K2).
double max_current_density(double richardson, double temperature, double work_function);

// The damping constant of an "ite" line: negative made 0; above 0.98 made
// 0.98 with its warning.
double checked_damping(Session& session, double damping);

// The current of a cathode ray in an iteration against its previous one:
// kept when it fell, at most doubled, else damped.
double damped_cathode_current(double current, double previous, double damping);

// The emitting area of a cathode segment: pi (|r1| + |r2|) L in r-z
// systems (a conical ring), L per unit length in x-z systems.
double cathode_source_area(const geometry2d::SegmentRecord& segment, char geometry_kind);

struct CathodeContext2D {
  Session& session;
  TracerFrame& frame;
  RaySetRecords& records;
  const RaySetCall& call;
  RayFieldSource2D& fields;
  const RaySources2D& sources;
  // The set's requested inaccuracy and method letter, which a cathode set
  // may change.
  double& requested_inaccuracy;
  char& method_letter;
  double mass_kg = 0.0;
  double charge_number = -1.0;
};

void cathode_keyword_setup(CathodeContext2D& c, const std::string& keyword);

// False when the set must not be traced (a brightness below 1e-12 in a
// focus trial: the input stands again at the first ray-set line).
bool cathode_emission_start(CathodeContext2D& c);

// The start of a cathode ray (the, us1, fie, us2, ext) before its speed is
// rescaled to its energy. The energy at the start point is E = (surface
// potential - start potential) x charge number, and then:
// - thermionic: with thermal velocities the energies of the three emission
//   samples c1, c2, c3 and c4, the charge number times the Langmuir minimum;
//   velocity s n + c1 t, azimuthal rate c2 / r;
// - field emission: less the work function and c3 x F, plus "xa" or made
//   "xs" when given; velocity s n + w1 t, rate w2 / r with the transverse
//   speeds w_i = sign(a) sqrt(2 |a| / m), a = e F c_i;
// - extended Schottky: plus c3^2 m F / 2e; velocity s n + c1 t, rate c2 / r.
// Here s = sqrt(2 e E / m), t = (n_z, -n_r), F the factor the ray's law
// handed back, and the rate 0 within 1e-10 mm of the axis. A ray whose user
// law gave its start direction keeps it (elements 3 and 4 of its start
// values), with rate 0.
struct CathodeRayStart2D {
  double energy = 0.0;        // eV
  double vr = 0.0, vz = 0.0;  // m/s
  double phirate = 0.0;       // rad/ms (r in mm)
};
CathodeRayStart2D cathode_ray_start(const RaySetRecords& records, int ray, double start_potential, double mass_kg,
                                    double charge_number);

// Why a cathode ray of energy E is not started: its energy is not above 0,
// or (in a space-charge iteration, with the density search on) its current
// density is below 1e-6 mA/mm2 (thermionic) or 0.01 mA/mm2 (the others).
enum class CathodeNotStarted2D { started, energy, thermionic_density, density };
CathodeNotStarted2D cathode_not_started(const RaySetRecords& records, const RaySetCall& call, int ray, double E);
// The reason printed for it (empty for a started ray).
std::string cathode_not_started_reason(CathodeNotStarted2D why);

// The reflections are those of `call.reflect_r` (x = 0 in x-z systems only)
// and `call.reflect_z`.
void CATHODE_ITERATION_REPORT(Session& session, const RaySetRecords& records, const RaySetCall& call);

}  // namespace tyx::rays2d
