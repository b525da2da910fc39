// The generated ray sets: disc and cylinder beams (`ROUND_BEAM`, keywords
// dis and cyl), rectangular beams (`RECTANGULAR_BEAM`, rec) and the two
// rays of a lens coefficient (`LENS_TRAJ`, coe). Each reads the set's lines
// from `input_unit`, fills `ray_source_table` (x, y, z in mm, velocity in
// m/s or a direction, kinetic energy in eV, signed current in mA) and
// `set_ray_count`; the step loop then traces the rays like any other set.
// Errors go through `STOP_MESSAGE2` and end the pass.
//
// `BeamRaySetSources` hands the beam and lens keywords to these routines.
#pragma once

#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "rays3d/ray_set_sources.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

void ROUND_BEAM(Session& session, TracerRecords& records);
void RECTANGULAR_BEAM(Session& session, TracerRecords& records);
void LENS_TRAJ(Session& session, TracerRecords& records);

// The lens coefficient of a coe pass: the capture of each ray's values at
// the first test plane (after the ray's end values are in
// `final_ray_values`), and the coefficient lines at the end of the pass,
// written only when both rays reached the plane.
void capture_lens_coefficient(RayPassState& pass, int ray);
void write_lens_coefficients(Session& session, const TracerRecords& records);

// The beam and lens producers of the ray-set interface; the producers of
// the cathode rays derive from it and add the cathode keywords.
class BeamRaySetSources : public RaySetSources {
 public:
  void ROUND_BEAM(Session& session, TracerRecords& records) override { tyx::ROUND_BEAM(session, records); }
  void RECTANGULAR_BEAM(Session& session, TracerRecords& records) override {
    tyx::RECTANGULAR_BEAM(session, records);
  }
  void LENS_TRAJ(Session& session, TracerRecords& records) override { tyx::LENS_TRAJ(session, records); }
};

// The rules the disc, cylinder and rectangular beams share.
namespace beam_rules {

// The speed (m/s) of a ray of kinetic energy E (eV) and rest mass m (kg):
// non-relativistic up to 3e6 m/s, relativistic above.
double beam_speed(double E, double mass);

// One generated ray: where it starts, the point its direction and its line
// to the starting plane begin at (the unmoved disc point of a round beam
// with thickness, the start otherwise), the point it is aimed at, and its
// current (mA).
struct BeamRay {
  Vec3 start;
  Vec3 from;
  Vec3 aim;
  double current = 0.0;
};

// Fills `ray_source_table` and `set_ray_count` from the rays: velocity of
// the speed of `energy` along aim - from (each component 1/sqrt(3) m/s below
// 1e-8 eV), the move to the starting plane of `axis_letter` and, with
// `far_pupil`, the clean-up of the velocity components below 1e-6 times the
// general reference length. A ray without a direction, or one parallel to
// the starting plane, stops the run with a message naming the set.
void fill_source_table(Session& session, TracerRecords& records, const BeamRay* rays, int count, double energy,
                       bool far_pupil);

// The particle line of a run of variable particles: atomic mass and charge
// number for rays 1..count; the particle's mass, charge number and sign.
void read_particle_line(Session& session, TracerRecords& records, int count);

// Writes `text` ('\n'-separated lines) to the information box and the ray
// output file.
void write_note(Session& session, const std::string& text);

// A stop whose message box shows, after `text`, the heading and the last
// `lines_back` lines read from `input_unit`.
[[noreturn]] void stop_with_last_lines(Session& session, const RayPassState& pass, const std::string& text,
                                       const std::string& heading, int lines_back);

// A count read as a real: truncated towards zero, limited to the range of
// a 32-bit integer.
int count_of(double value);

// Free-format values from the first 60 characters of `line`; false when
// they cannot all be read there.
bool read_from_text(const std::string& line, double* values, int count);

}  // namespace beam_rules
}  // namespace tyx
