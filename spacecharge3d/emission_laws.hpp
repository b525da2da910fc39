// The emission laws of the cathode rays: the current of every ray of a
// cathode set at the start of a tracing pass, and the charge of the inner
// virtual cathode segments after it.
//
// `CHILD_LAW` (cold thermionic emission, kT below 1e-8 eV, or the user law
// of a us1 set) and `LANGMUIR_J` (thermionic emission with Maxwellian
// velocities: the potential minimum in front of the cathode from the
// Langmuir solution) limit a ray's current by the space charge of the gap
// between the cathode and the ray's starting point; a field that holds the
// particles back gives current 0. `FOWLER_NORD` (field emission, with the
// Murphy-Good barrier functions and a temperature factor, or the user law
// of a us2 set) and `SCHOTTKY` (extended Schottky emission) take the field
// at the cathode surface. Mode letter b is the ray start; any other letter
// (the deposition passes a) gives the inner virtual segments their charges.
//
// Units: lengths mm, potentials V, fields V/mm, energies eV, currents mA
// (signed with the particle: electrons negative), current densities
// mA/mm^2, times ms, charges coulomb x 1000. The particle factors of the
// run (`ParticleSettings::cathode_factor_1..4`) are the space-charge
// constant, the Child constant, the Langmuir length constant and the
// Langmuir density constant.
//
// Errors (a field too strong for the Fowler-Nordheim or Schottky equations,
// a temperature too high for them) fill the error text, write it to the
// information box and the ray output file, and end the run through
// `STOP_MESSAGE2`.
#pragma once

#include <cmath>
#include <functional>
#include <span>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "emission/emission_formulas.hpp"
#include "emission/langmuir.hpp"
#include "geometry3d/segment_tables.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "plugin_glue/plugin_records.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/particle_records.hpp"

namespace tyx {

// The records the emission laws read and write, gathered by the caller.
struct EmissionRecords {
  Session& session;
  CathodeData& cathode;
  const ParticleSettings& particle;    // charge sign, the four particle factors
  const ParticleConstants& constants;  // particle mass, charge number, pi
  const SegmentTable& segments;
  const LangmuirPackage& langmuir;
  // The user cathode law: its block and the plug-in glue that calls it
  // (null when no user law can be called).
  CathodeUserBlock& user_block;
  PluginGlue* glue = nullptr;
  int special_stochastic = 0;
  // Printing level of the run (-1 n, 0 p, 1 m, 2 a) and the worded-lines
  // switch of the ray output file.
  int print_level = 0;
  int output_headers = 1;
  // The potential (V) at a point, with the tracer's method and segment
  // data; the field-emission user law gets it as input 10.
  std::function<double(const Vec3&)> potential_at;
};

// The start records of a cathode set's rays, 8 reals per ray (1-based
// elements): 1-3 starting point, 4-6 emission direction or starting
// velocity, 7 energy, 8 current.
inline constexpr int ray_source_record_length = 8;

void CHILD_LAW(EmissionRecords& r, int ray, int segment_count, std::span<double> virtual_charges, char mode,
               double& ray_current, int pass_count, int last_pass, std::span<double> start_times,
               double potential_difference, std::span<const int> ray_ends, int& emitting, const Vec3& start_point,
               std::span<double> ray_source_table);

void LANGMUIR_J(EmissionRecords& r, int ray, int segment_count, double& ray_current, double& minimum_potential,
                std::span<double> virtual_charges, double potential_difference, double current_guess,
                double tolerance, int& beyond_flag, char mode, double normal_energy, double& start_time,
                int pass_count, std::span<const int> ray_ends, int& emitting);

void FOWLER_NORD(EmissionRecords& r, int ray, double& ray_current, const Vec3& field,
                 std::span<const Vec3> segment_normals, std::span<double> start_times,
                 std::span<double> emission_scales, const Vec3& start_point, int pass_count, int last_pass,
                 std::span<double> ray_source_table, int& emitting);

void SCHOTTKY(EmissionRecords& r, int ray, double& ray_current, const Vec3& field,
              std::span<const Vec3> segment_normals, std::span<double> start_times,
              std::span<double> emission_scales, int& emitting);

}  // namespace tyx
