// The set-up of a cathode set (`the`, `us1`, `zer`, `fie`, `us2`, `ext`):
// `CATHODE_TRAJ` reads the cathode lines of the set from the input unit,
// checks them, fixes the reference point, the thermal energy and the seed
// of the random numbers, lays out the cathode region with its virtual
// cathode segments, and fills one start record, emission-values record,
// normal and surface potential for every cathode segment (one ray each).
//
// Edges: the count line is one record (a count line with only n and J takes
// nothing from the next line; a comment after J counts as no Richardson
// values). A line that cannot be read ends the run with the program-wide
// format-error report naming it; every refusal fills the error text, writes
// it to the information box and the ray output file and ends the run
// through `STOP_MESSAGE2`. The three warnings (distance too small,
// interpolation points reset, a reference coordinate limited) let the set-up
// go on with the corrected value. A seed beyond the 16 bits it is truncated
// to keeps its low 16 bits (two's complement), so any seed is defined.
#pragma once

#include <span>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "emission/cathode_random.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/segment_tables.hpp"
#include "records3d/cathode_records.hpp"
#include "records3d/particle_records.hpp"

namespace tyx {

// What the set-up reads and writes besides its arguments.
struct CathodeSetupRecords {
  Session& session;
  CathodeData& cathode;
  ParticleConstants& constants;  // particle mass and charge number
  ParticleSettings& particle;    // charge-to-mass ratio, sign, the four particle factors
  SegmentTable& segments;        // the virtual segments are written behind the real ones
  CathodeRandom& random;
  int input_unit = channel::input_data;
  int variable_particles = 0;
  std::span<double> ray_particles;  // 2 per ray (charge number, mass number), when variable
  double zero_charge_shift = 0.0;   // potential shift of the zero-total-charge solution (V)
  int batch_mode = 0;
  int first_trace_of_run = 0;
  int output_headers = 1;
  // The field library's copy of the segments: told to take the table anew
  // once the set-up has rewritten the virtual segments behind the real ones.
  SegmentCache* segment_cache = nullptr;
};

// ray_source_table: 8 reals per ray; emission_values: 4 per ray; voltages:
// V(k) at index k - 1; the per-ray tables are indexed by ray number - 1.
void CATHODE_TRAJ(CathodeSetupRecords& r, int& set_ray_count, std::span<double> ray_source_table,
                  double reference_length, int& virtual_count, int segment_count, std::span<const double> voltages,
                  std::span<double> surface_potentials, std::span<double> emission_values,
                  std::span<Vec3> segment_normals, int print_level, const std::string& set_keyword);

}  // namespace tyx
