// Secondary particles at electrode hits: the energy, direction and current
// multiplication of the secondary that continues a ray from the point where
// it hit an electrode, and the two yield routines.
//
// The secondary replaces the primary at the hit point. Its energy is a
// constant, a fraction of the primary's, uniform between two energies, or
// kT times a value drawn from the tabulated Maxwellian or second energy
// distribution plus an added energy; its direction is along the surface
// normal (towards the side the primary came from), the specular reflection
// of the primary's, backward along it, or by Lambert's cosine law. The ray's
// current becomes |current x yield| with the sign of the secondaries'
// charge number; the yield is the fixed factor or the empirical curve,
// either of them optionally a Poisson draw of whole particles.
//
// Random numbers come from the run's generator, seeded at the first
// secondary of a run: from the integer part of the seed (wrapped into 16
// bits) when it is above 0, else from the clock.
//
// Edges. A primary below the least primary energy produces nothing and
// stops (stop reason 5). `FNMBR_POISSON` returns the mean itself when the
// ray has no starting current, or when the present current is so small
// against it that the ray stands for less than 1e-20 particles per starting
// particle, and for means of more than 60 particles. The empirical law
// with the backward direction is an error that ends the run.
#pragma once

#include <array>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "records3d/one_based.hpp"
#include "records3d/ray_option_records.hpp"
#include "records3d/run_random.hpp"
#include "rays3d/tracer_frame.hpp"

namespace tyx {


// Entries 1-99: the quantiles of the Maxwellian energy distribution
// (density proportional to sqrt(e) exp(-e), e = E / kT) at the
// probabilities (k - 0.5) / 100; entry 100 the tail.
extern const std::array<double, 100> maxwellian_table;
// The second tabulated energy distribution ('u'), in units of kT.
extern const std::array<double, 100> second_energy_table;

// The number of secondaries per primary as a Poisson draw about `mu`, for
// ray `ray` whose starting and present currents are `ray_currents`(1, ray)
// and (2, ray): a draw of N whole particles over the g = |present /
// starting| particles the ray stands for gives N / g.
double FNMBR_POISSON(double mu, const OneBasedTable<double>& ray_currents, int ray, RunRandom& random);

// The empirical yield at the cosine c of the incidence angle and primary
// energy E (eV): 4 peak exp((1 - c) angle_factor) / (x + 1)^2 with x =
// sqrt(c) E / peak_energy, a Poisson draw about it with `poisson`.
double FNMBR_SECONDARY_EMPIRICAL(double c, double E, double angle_factor, double peak_energy, double peak,
                                 const OneBasedTable<double>& ray_currents, int ray, int poisson, RunRandom& random);

// What the secondary emission reads of the run and writes for the ray.
struct SecondaryEmission {
  const SecondaryOptions& options;
  const RayLimits& limits;
  RunRandom& random;
  int& seeded;                               // the generator was seeded in this run
  OneBasedTable<double>& ray_currents;       // (1 starting, 2 present; ray)
  OneBasedList<double>& multiplied_currents; // per ray, after its last multiplication
  // The particle of the ray now (kg, elementary charges); a secondary of
  // its own species replaces them.
  double particle_mass = 0.0;
  double charge_number = -1.0;
  // 1 once a hit of the ray was handed to the emission.
  int created = 0;
};

// The hit as the electrode search found it, in the ray's frame.
struct SecondaryHit {
  Vec3 normal{};  // the hit segment's unit normal
  Vec3 axis1{};   // its two local axes
  Vec3 axis2{};
};

// What the emission did at one hit.
struct SecondaryOutcome {
  int produced = 0;      // a secondary continues the ray
  int stops = 0;         // the primary was too slow: stop reason 5
  double yield = 1.0;    // the empirical yield drawn (1.0 otherwise)
};

// The emission at the hit point `hit` (energy and velocity of the primary
// there) of ray `ray`, whose step started at `start`; `generations` counts
// the secondaries of the ray. `hit` becomes the secondary's point. Writes
// the secondary lines at ray print level 0 or more.
SecondaryOutcome emit_secondary(Session& session, SecondaryEmission& emission, const SecondaryHit& where, int ray,
                                const RayPoint& start, RayPoint& hit, int& generations, int print_level,
                                int comma_output);

// The note on the multiplied currents at the end of a pass with the
// secondaries option, with the total of rays 1..n.
void write_multiplied_currents(Session& session, const OneBasedList<double>& multiplied_currents, int ray_count,
                               int output_headers);

}  // namespace tyx
