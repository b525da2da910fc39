// The producer of a cathode set's rays: `CATHODE_TRAJ` of the cathode
// set-up on the run's segment table, with the pass's random numbers; the
// other sources are those given.
//
// Before the set-up of a the or us1 set the charges behind the real
// segments (the virtual cathode segments of an earlier set) are cleared.
// The set-up rewrites the virtual segments behind the real ones and has the
// field library's segment cache take the table anew.
//
// A us1 or us2 set loads the user cathode library emitter3 through the
// plug-in glue. The load is silent: a library that cannot be loaded leaves
// its handle 0, and the first call of the user law then stops the run with
// the glue's "Unable to call the dll function" report.
#pragma once

#include "emission/cathode_random.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/segment_tables.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_set_sources.hpp"
#include "spacecharge3d/cathode_setup.hpp"

namespace tyx {

struct CathodeSourceServices {
  SegmentTable& segments;
  CathodeRandom& random;
  SegmentCache* segment_cache = nullptr;
  int batch_mode = 0;
  // The glue that loads and calls the user cathode laws (none: nothing is
  // loaded, and a user law has no library to call).
  PluginGlue* glue = nullptr;
  // The potential offset of a zero-total-charge solution (V): the
  // voltages the set-up reads are lowered by it, the potentials of the
  // field routines have it added back, so the surface potentials of the
  // cathode segments take it too.
  double zero_charge_shift = 0.0;
};

class CathodeRaySetSources : public RaySetSources {
 public:
  CathodeRaySetSources(RaySetSources& others, CathodeSourceServices services)
      : others_(others), services_(services) {}

  void ROUND_BEAM(Session& session, TracerRecords& records) override { others_.ROUND_BEAM(session, records); }
  void RECTANGULAR_BEAM(Session& session, TracerRecords& records) override {
    others_.RECTANGULAR_BEAM(session, records);
  }
  void LENS_TRAJ(Session& session, TracerRecords& records) override { others_.LENS_TRAJ(session, records); }
  void CATHODE_TRAJ(Session& session, TracerRecords& records) override;
  void LOADCATHODE(Session& session, TracerRecords& records) override;

  // The virtual cathode segments of the last set-up.
  int virtual_count() const { return virtual_count_; }

 private:
  RaySetSources& others_;
  CathodeSourceServices services_;
  int virtual_count_ = 0;
};

// The program's producers of every ray set: the beam and lens sets, and the
// cathode sets on the services of the pass being traced, which the run's
// pass binds for the length of the pass (a cathode keyword with none bound
// is a fault of the program, not of the data).
class ProgramRaySetSources : public BeamRaySetSources {
 public:
  void bind(const CathodeSourceServices* services) { services_ = services; }
  void CATHODE_TRAJ(Session& session, TracerRecords& records) override;
  void LOADCATHODE(Session& session, TracerRecords& records) override;

 private:
  CathodeRaySetSources cathode_sources();
  const CathodeSourceServices* services_ = nullptr;
};

}  // namespace tyx
