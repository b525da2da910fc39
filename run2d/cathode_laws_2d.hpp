// The emission laws of tyx2d's cathode rays, on ring segments (r-z) or
// strips (x-z): `CHILD_LAW` (cold thermionic emission limited by space
// charge, or the user law of a us1 set), `LANGMUIR_J` (thermionic emission
// with Maxwellian velocities, rotational systems only), `FOWLER_NORD` (field
// emission, or the user law of a us2 set) and `SCHOTTKY` (extended Schottky
// emission). The laws themselves are the shared ones of the emission
// package; this layer reads the 2D records, forms the segment areas (a
// conical ring pi (r1 + r2) L in r-z, the length L in x-z, so that currents
// are then per unit length) and writes the 2D messages.
//
// Mode letter 'b' is the ray start (current and time of flight); any other
// letter gives the inner virtual cathode segments their charges. Charges
// are indexed by segment number (entry k - 1 for segment k).
//
// Edges: a field or potential that holds the particles back gives current
// 0. Fields for which the equations do not hold (y > 1, kT/d > 0.7, q > 0.7)
// end the run through `STOP_MESSAGE2` with the segment's mid-point. A user
// law that cannot be called stops the run with "Unable to call the dll
// function" instead of going on with the preset outputs.
#pragma once

#include <array>
#include <functional>
#include <span>

#include "common/session.hpp"
#include "emission/langmuir.hpp"
#include "geometry2d/segment_table.hpp"
#include "records3d/particle_records.hpp"
#include "run2d/cathode_records_2d.hpp"

namespace tyx::run2d {

using Point2 = std::array<double, 2>;

// The records the emission laws read and write, gathered by the caller.
struct EmissionRecords2D {
  Session& session;
  CathodeData& cathode;
  const ParticleSettings& particle;    // charge sign; factors 4 eps0/9, Child, Langmuir, transit
  const ParticleConstants& constants;  // particle mass, charge number
  const geometry2d::SegmentTable& segments;
  const LangmuirPackage& langmuir;
  CathodeUserBlock2D& user_block;
  UserCathodeCall call_user;  // unbound: the user law stops the run
  char geometry_kind = 'c';
  int print_level = 0;
  int output_headers = 1;
  // `POTENTIAL` at a point with the tracer's method (the field-emission user
  // law sends it as input 9).
  std::function<double(const Point2&)> potential_at;
};

// The emitting area of segment i: pi (r1 + r2) L for 'c', L for 'p'.
double cathode_segment_area(const geometry2d::SegmentTable& segments, int i, char geometry_kind);

// ray_table: 6 reals per ray (start r, z, direction pair, energy, current).
void CHILD_LAW(EmissionRecords2D& r, int i, int offset, std::span<double> charges, char mode, double& current,
               int iteration, int last, std::span<double> times, double V, std::span<const int> ray_ends,
               int& ray_flag, const Point2& start_point, std::span<double> ray_table);

void LANGMUIR_J(EmissionRecords2D& r, int i, int offset, double& current, double& Vmin, std::span<double> charges,
                double V, double current_in, double tolerance, int& inside_minimum, char mode, double E0,
                double& time, int iteration, std::span<const int> ray_ends, int& ray_flag);

// field: (E_r, E_z) at the ray start point; values(i): the energy d of the
// temperature factor, or output 2 of the user law.
void FOWLER_NORD(EmissionRecords2D& r, int i, double& current, const Point2& field, std::span<double> times,
                 std::span<double> values, const Point2& start_point, int iteration, int last, int printing,
                 std::span<double> ray_table, int& ray_flag);

// values(i): the extended-Schottky factor x / sin x.
void SCHOTTKY(EmissionRecords2D& r, int i, double& current, const Point2& field, std::span<double> times,
              std::span<double> values, int& ray_flag);

}  // namespace tyx::run2d
