// The producers of a ray set that the set header hands over to once its
// lines are read and checked: the disc and cylinder beams, the rectangular
// beams, the rays for lens coefficients, the cathode set-up and the loading
// of a user cathode law. Each reads its own further lines from
// `input_unit`, fills `ray_source_table` and `set_ray_count` (the cathode
// set-up also its cathode tables), and reports its errors through
// `STOP_MESSAGE2`, which ends the pass.
//
// `BeamRaySetSources` (beam_sources.hpp) produces the beam and lens sets;
// the cathode sets are made by `CathodeRaySetSources` (cathode_sources.hpp),
// which wraps the others. `ProgramRaySetSources` (cathode_sources.hpp) is
// the program's: the beams, and the cathode sets on the services of the
// pass.
#pragma once

#include "common/session.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

class RaySetSources {
 public:
  virtual ~RaySetSources() = default;

  // dis and cyl: the beam lines; `axis_letter` and `plane_position` of the
  // pass give the starting plane.
  virtual void ROUND_BEAM(Session& session, TracerRecords& records) = 0;
  // rec: the beam lines (starting plane z only).
  virtual void RECTANGULAR_BEAM(Session& session, TracerRecords& records) = 0;
  // coe: the two rays of the coefficient lines (`set_ray_count` is 2 on entry).
  virtual void LENS_TRAJ(Session& session, TracerRecords& records) = 0;
  // the, us1, fie, us2, ext, zer: the cathode lines, segments and start points.
  virtual void CATHODE_TRAJ(Session& session, TracerRecords& records) = 0;
  // us1 and us2: loads the user cathode law of `cathode_user`.
  virtual void LOADCATHODE(Session& session, TracerRecords& records) = 0;
};

}  // namespace tyx
