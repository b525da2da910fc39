// STAND-INS for the producers of rays and the per-ray stages that are still
// to be built: the cathode sources, the loading
// of a user cathode law, and the re-reading of previously calculated rays. Each
// stops the pass with an error box that names the set's keyword (written
// also to the information box and the ray output file), so that a set of
// their kind is never traced as an empty set and reported as a success.
#pragma once

#include "rays3d/beam_sources.hpp"
#include "rays3d/ray_tracer.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {
namespace standin {

// The beam and lens sets are built (BeamRaySetSources); the cathode sets stop.
class PendingRaySetSources : public BeamRaySetSources {
 public:
  void CATHODE_TRAJ(Session& session, TracerRecords& records) override;
  void LOADCATHODE(Session& session, TracerRecords& records) override;
};

// Previously calculated rays: the Ray coordinates file is not read back
// yet; the pass stops with an error box that says so.
[[noreturn]] void READ_PREVIOUS_RAYS(Session& session, TracerRecords& records);

}  // namespace standin
}  // namespace tyx
