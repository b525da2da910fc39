// The start of the rays of a cathode set (the, us1, zer, fie, us2, ext).
//
// - `cathode_start_loop`, once per pass at ray 1: the start and surface
//   potentials of every cathode ray, its current from the emission law of
//   the set (Child or Langmuir for thermionic cathodes, Fowler-Nordheim or
//   the extended Schottky law at the field scaled back to the surface), the
//   set's total current and average brightness; a brightness below
//   1e-12 A/(cm^2 sr) ends the pass (through `STOP_MESSAGE2`, or with
//   `stop_run` during a focus optimisation with the cathode); on the
//   passes of a cathode iteration the currents are damped.
// - `cathode_start_energy`: the starting kinetic energy of ray n (the
//   surface-to-start potential difference and the emission's share), and
//   whether the ray is started or why it is not.
// - `cathode_start_velocity`: the starting velocity of a started ray, along
//   the segment normal with the transverse emission components, written to
//   `ray_source_table` with its energy.
//
// Ray n belongs to segment n of the segment table. The tables live in
// `CathodeData::rays` and are kept from pass to pass.
#pragma once

#include "common/session.hpp"
#include "geometry3d/segment_tables.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/tracer_frame.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

struct CathodeStartContext {
  Session& session;
  TracerRecords& records;
  const SegmentTable& segments;
  RayFieldSource& fields;
  TracerFrame& frame;
  PluginGlue* glue = nullptr;
};

namespace cathode_start {
// Below this average brightness (A/(cm^2 sr)) the cathode does not emit.
inline constexpr double least_brightness = 1.0e-12;

// The emission's share of the starting energy of a field-emission or
// Schottky ray, both programs alike. E is the energy gained from the
// surface to the start point (eV), `normal` the ray's normal emission
// value and `scale` the per-ray scale its law left (field emission: the
// energy d of the temperature factor, or the user law's value; extended
// Schottky: the factor x / sin x).
// Field emission: E - (W + normal x scale), then + the added energy ("xa")
// or := the fixed energy ("xs") when they are given.
struct StartEnergyOption {
  int on = 0;
  double value = 0.0;
};
double field_emission_energy(double E, double work_function, double normal, double scale, StartEnergyOption added,
                             StartEnergyOption fixed);
// Extended Schottky: E + normal^2 m scale / 2e (normal a speed, m/s).
double schottky_energy(double E, double normal, double scale, double mass);
// A transverse speed of a field-emission ray from its emission value:
// sign(a) sqrt(2 |a| / m), a = e x value x scale (1e-30 with a fixed start
// energy).
double field_emission_speed(double value, double scale, bool fixed_energy, double mass);
}  // namespace cathode_start

void cathode_start_loop(CathodeStartContext& c);

// Whether a cathode ray is started: not when its starting energy is not
// above 0, nor (from the second pass on, with the density tests on) when
// its segment emits less than 1e-6 mA/mm^2 (thermionic kinds) or
// 0.01 mA/mm^2 (the others).
enum class CathodeRayStart { started, energy_not_positive, thermionic_density_too_small, density_too_small };

// E: the starting kinetic energy (eV) for a start potential V0 (V).
CathodeRayStart cathode_start_energy(CathodeStartContext& c, int n, double V0, double& E);

void cathode_start_velocity(CathodeStartContext& c, int n, double E);

// The factor from the field a distance d out of a segment of type `type`
// and radius of curvature R to the field at its surface: spheres (types 2
// and 6) ((2R + d) / 2R)^2, cylinders and cones (3, 5, 7) (R + d) / R.
double surface_field_factor(int type, double R, double d);

// The current of a ray of a cathode iteration damped against the two
// passes before (the mean of the three from the third pass on, when the
// current fell before): `damping` in 0 .. 0.98.
double damped_current(double current, double previous, double earlier, double damping, int pass_count);

}  // namespace tyx
