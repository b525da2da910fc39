// The scalar emission laws that both programs use for one cathode segment:
// the Richardson-Dushman density, Child's law of a space-charge-limited gap,
// Langmuir's law with Maxwellian velocities (the iteration on the current
// density, its saturation, the Child cap, the time of flight and the charges
// of the inner cathode layers), Fowler-Nordheim field emission with the
// Murphy-Good barrier functions and a temperature factor, and extended
// Schottky emission. Each program gathers its own records into the inputs
// and writes its own messages.
//
// Units: lengths mm, potentials V, fields V/mm, energies eV, currents mA
// (signed with the particle: electrons negative), current densities
// mA/mm^2 (mA/mm in planar systems, where an area is a length), times ms,
// masses kg, charges coulomb x 1000.
//
// Edges: the laws never stop a run themselves. Where an equation does not
// hold (y > 1 for Fowler-Nordheim, kT/d > 0.7 for its temperature factor,
// q > 0.7 for extended Schottky) they return that status with the values
// computed so far, so that the caller reports it with its own segment and
// position; no NaN is handed on. A retarding potential gives current 0.
#pragma once

#include <cmath>
#include <span>

#include "emission/langmuir.hpp"

namespace tyx {

// The Richardson-Dushman current density (mA/mm^2) of a cathode at
// temperature T (K) with work function W (eV) and Richardson constant A
// (A/(cm^2 K^2)); 10.0 turns A/cm^2 into mA/mm^2.
inline double richardson_current_density(double T, double W, double A) {
  return std::exp(-W * 11604.4 / T) * T * T * A * 10.0;
}

// The Child density (mA/mm^2) of a gap d (mm) at potential difference V,
// K the Child constant of the particle: K (|V| / d^(4/3))^(3/2).
inline double child_density(double K, double V, double d) {
  return K * std::pow(std::abs(V) / std::pow(d, 1.3333333333333333), 1.5);
}

// ---- Child's law

// The particle and the gap of one segment for Child's law: the Child
// constant K, 4 epsilon0 / 9 (eps), the charge sign, charge number and mass,
// the segment's area A, the start distance d and the shape factor F.
struct ChildGap {
  double K = 0.0;
  double eps = 0.0;
  double charge_sign = -1.0;
  double charge_number = -1.0;
  double mass = 0.0;
  double pi_value = 3.1415926535;
  double area = 0.0;
  double d = 0.0;
  double shape_factor = 1.0;
};

struct ChildStart {
  double current = 0.0;  // mA, the sign of the charge
  double density = 0.0;  // J, mA/mm^2, not signed
  double time = 0.0;     // ms from the cathode to the start point
};

// The current of a segment limited to `current_limit` (mA) and by the space
// charge of the gap across potential difference V, and the time of flight
// of that current across the gap (uniform acceleration in the first pass,
// pass_count 0; then the space-charge-limited time, blended with the uniform
// one when the flow is only partly limited).
ChildStart child_start(const ChildGap& g, double current_limit, double V, int pass_count);

// The charges of the n inner cathode layers of a segment that emitted
// `current` (mA) across V: layer p gets the Child charge of the gap shared
// by the layer factors W[p-1] (the charge density of a Child flow falls as
// x^(-2/3) and the layers sit at x = (p/n)^3 d); only where the gap is not
// fully space-charge limited does a part follow the Child distribution.
void child_layer_charges(const ChildGap& g, double current, double V, std::span<const double> W,
                         std::span<double> charges);

// ---- Langmuir's law

// What Langmuir's law needs of one segment besides the Child gap: the
// Langmuir solution, kT (eV), the saturation density J0 (the sign of the
// charge), the Langmuir length constant CL and density constant CT, the
// number of inner layers, and the run's maximum cathode current density,
// which the first pass replaces by the Child density of the gap.
struct LangmuirGap {
  const LangmuirPackage& package;
  ChildGap gap;
  double kT = 0.0;
  double J0 = 0.0;
  double CL = 0.0;
  double CT = 0.0;
  int inner_layers = 0;
  double& maximum_density;
};

struct LangmuirEmission {
  double current = 0.0;      // mA
  double minimum = 0.0;      // V: potential of the minimum from the cathode, 0 when saturated
  double time = 0.0;         // ms (mode b)
  int beyond_minimum = 0;    // mode a: the start point lies before the minimum
  int early_exit = 0;        // a retarding gap or no emission: nothing was emitted
  // The last state of the iteration, for the layer charges.
  double J = 0.0;
  double ratio = 1.0;
  int saturations = 0;
  double Lf = 0.0;  // 1/mm
  double xm = 0.0;  // mm
};

// Langmuir's law for one segment: the current density J whose potential
// minimum puts the Langmuir potential at the start distance at V (mode b:
// with the shape factor F^0.667), at most J0 and capped by the maximum
// cathode current density; in mode b the time of flight, otherwise (mode a)
// the charges of the inner layers (n values, with their factors W), when the
// segment's ray has two stored steps (`ray_has_steps`) and emits. The ray
// flag `emitting` is set to 1 when |current| > 1e-10 and to 0 on the early
// exit (more than 20 kT retarding, or |J0| < 1e-7), which also clears all
// `all_layers` charges. `current_guess` (mA) starts the iteration;
// `normal_energy` (eV) is the emission energy across the gap.
LangmuirEmission langmuir_emission(const LangmuirGap& g, double V, double current_guess, double tolerance, char mode,
                                   double normal_energy, int pass_count, bool ray_has_steps, int& emitting,
                                   std::span<const double> W, std::span<double> inner_charges,
                                   std::span<double> all_layers);

// ---- Field emission

enum class EmissionStatus {
  ok,
  barrier_too_low,      // Fowler-Nordheim: y > 1
  temperature_too_high, // Fowler-Nordheim: kT / d > 0.7
  schottky_out_of_range // extended Schottky: q > 0.7
};

struct FowlerNordheim {
  EmissionStatus status = EmissionStatus::ok;
  double y = 0.0;        // the Schottky lowering relative to the barrier
  double t = 0.0;        // t(y)
  double v = 0.0;        // v(y)
  double current = 0.0;  // mA, negative for electrons
  double d = 0.0;        // eV: the energy of the temperature factor
  double p = 0.0;        // kT / d
};

// The Fowler-Nordheim current (mA) of area A under the normal field En
// (V/mm, drawing the particles away), work function W (eV), constants c
// (lowering, exponent, pre-factor, energy), with the temperature factor
// (pi p) / sin(pi p), p = kT / d, when `thermal` (p <= 0.01: none).
FowlerNordheim fowler_nordheim(double En, double W, double A, std::span<const double, 4> c, double kT, bool thermal);

struct ExtendedSchottky {
  EmissionStatus status = EmissionStatus::ok;
  double F = 0.0;        // V/mm, |En|
  double We = 0.0;       // eV, the lowered work function
  double beta = 0.0;     // eV
  double q = 0.0;        // beta / kT, or 1 without `thermal`
  double factor = 1.0;   // x / sin x
  double current = 0.0;  // mA, negative
};

// Extended Schottky emission of area A under the field F = |En| (V/mm)
// from work function W (eV) at kT (eV), constants c1 (lowering) and c4
// (energy); without `thermal` q is 1 (and so out of range).
ExtendedSchottky extended_schottky(double F, double W, double A, double c1, double c4, double kT, bool thermal);

}  // namespace tyx
