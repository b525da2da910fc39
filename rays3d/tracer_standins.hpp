// STAND-INS for the producers of rays that are still to be built: the
// cathode sources and the loading of a user cathode law. Each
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

}  // namespace standin
}  // namespace tyx
