// STAND-INS for the producers of rays and the per-ray stages that are still
// to be built: the beam, lens-coefficient and cathode sources, the loading
// of a user cathode law, the reading of individual ray lines, the ray start
// and step loop, and the re-reading of previously calculated rays. Each
// stops the pass with an error box that names the set's keyword (written
// also to the information box and the ray output file), so that a set of
// their kind is never traced as an empty set and reported as a success.
//
// The close of the pass hands the set's ray count and ray ends to the run
// loop and writes no summaries.
#pragma once

#include "rays3d/ray_set_sources.hpp"
#include "rays3d/ray_tracer.hpp"

namespace tyx {
namespace standin {

class PendingRaySetSources : public RaySetSources {
 public:
  void ROUND_BEAM(Session& session, TracerRecords& records) override;
  void RECTANGULAR_BEAM(Session& session, TracerRecords& records) override;
  void LENS_TRAJ(Session& session, TracerRecords& records) override;
  void CATHODE_TRAJ(Session& session, TracerRecords& records) override;
  void LOADCATHODE(Session& session, TracerRecords& records) override;
};

class PendingRayTracer : public RayTracer {
 public:
  void read_ray_line(Session& session, TracerRecords& records, int ray, const std::string& line,
                     const std::string& rest) override;
  void trace_ray(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                 TracedRay& traced, RunControlPoll& poll) override;
  bool read_previous_ray(Session& session, TracerRecords& records, const PassSettings& settings, PassTables& tables,
                         TracedRay& traced, RunControlPoll& poll) override;
  void finish_pass(Session& session, TracerRecords& records, const PassSettings& settings,
                   PassTables& tables) override;
};

}  // namespace standin
}  // namespace tyx
