// The set-up of a tyx2d cathode set (the, us1, zer, fie, us2, ext):
// `CATHODE_TRAJ` reads the cathode lines of the set from the input unit,
// decides which segments form the cathode, checks the description and
// starts one ray from every cathode segment, with its surface potential,
// normal, tangent and start velocities; for a space-charge-limited set (the,
// us1) it also estimates the two principal curvatures of the surface at each
// segment and lays out the virtual cathode segments behind the ordinary
// ones: `inner_points` layers moved along the normal by fractions
// (i^4 - (i-1)^4) / (4 N1^3) of the start distance, and `outer_points`
// shells scaled about the reference point out to the cathode depth.
// `CATHODE_CURVATURE` estimates the meridional curvature of a straight
// cathode segment from the slopes of its neighbours.
//
// Edges: the count line is one record; a count line whose first two values
// cannot be read, or any other line that does not fit its form, ends the run
// with the program-wide format-error report. A thermal line is recognised by
// not holding two numbers. Refusals end the run through `STOP_MESSAGE2`; the
// depth warning lets the set-up go on with the raised depth; the notes (a
// reference coordinate clipped, the interpolation points reset) go to the
// information box and the ray output file. The randomisation letters 's'
// and 'n' seed the random numbers with 1, so the starts are the same on
// every call.
#pragma once

#include <array>
#include <span>
#include <string>

#include "common/session.hpp"
#include "emission/cathode_random.hpp"
#include "geometry2d/segment_table.hpp"
#include "records3d/particle_records.hpp"
#include "run2d/cathode_records_2d.hpp"

namespace tyx::run2d {

// What the set-up reads and writes besides its arguments.
struct CathodeSetupRecords2D {
  Session& session;
  CathodeData& cathode;
  ParticleConstants& constants;  // particle mass and charge number
  ParticleSettings& particle;    // charge-to-mass ratio, sign, the cathode factors
  geometry2d::SegmentTable& segments;  // the virtual segments are written behind the ordinary ones
  CathodeRandom& random;
  int input_unit = channel::input_data;
  int variable_particle = 0;
  std::span<double> ray_charge_mass;  // 2 per ray (charge number, mass number)
  double zero_charge_offset = 0.0;    // potential offset of the zero-total-charge solution (V)
  double system_size = 1.0;           // S of the strip self-potential terms (mm)
  int batch_mode = 0;
  int output_headers = 1;
  // The ray tracer's switches, changed for thermal starts (none: not kept).
  int* meridional_flag = nullptr;
  int* nonmeridional_flag = nullptr;
};

// The meridional curvature (1/mm, not negative) of straight cathode segment
// k and its centre (r or x, z); 0 and (0, 0) when no estimate is made.
void CATHODE_CURVATURE(const geometry2d::SegmentTable& segments, const CathodeData& cathode, int k,
                       std::array<double, 2>& centre, double& curvature);

// ray_start: 6 reals per ray (start r or x, z; unit direction; energy 0;
// current mA); voltages: V(k) at index k - 1; segment_potentials: one per
// cathode segment.
void CATHODE_TRAJ(CathodeSetupRecords2D& r, char geometry, int& ray_count, std::span<double> ray_start,
                  double reference_length, int& virtual_count, int segment_count, std::span<const double> voltages,
                  std::span<double> segment_potentials, int print_level, const std::string& keyword);

// The shape factor of the potential at signed distance x from segment k's
// surface (kmax the larger curvature, ratio the curvature ratio), with the
// layer (start = false) or start coefficients.
double cathode_shape_factor(double x, double kmax, double ratio, bool start);

}  // namespace tyx::run2d
