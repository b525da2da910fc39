// STAND-IN for the per-ray stage that is still to be built: the re-reading
// of previously calculated rays. It stops the pass with an error box
// (written also to the information box and the ray output file), so that
// such a run is never reported as a success.
#pragma once

#include "rays3d/ray_tracer.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {
namespace standin {

// Previously calculated rays: the Ray coordinates file is not read back
// yet; the pass stops with an error box that says so.
[[noreturn]] void READ_PREVIOUS_RAYS(Session& session, TracerRecords& records);

}  // namespace standin
}  // namespace tyx
