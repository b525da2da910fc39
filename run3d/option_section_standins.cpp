// STAND-INS for the option sections of the input data file whose readers
// are still to be built: the ray-tracing options and the run phase. Each reads its lines
// only so far as to leave the input data file where the next section
// begins, and stores what the later phases of this run driver test; none
// of them checks, reports or computes what its real reader will.
#include <span>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit4 = channel::input_data;

}  // namespace

// STAND-IN: the ray-tracing, test-plane and focus options are not read;
// the search for the particle line passes over their lines.
void standin_ray_tracing_options(Session&, Run3DState&) {}

// STAND-IN: no rays are traced yet; the run ends after the particle line.
void standin_run_phase(Session& session, Run3DState&) {
  session.units.write(channel::info_box,
                      "The rays of this data file are not traced: this version of the program has no ray tracer yet.");
}

}  // namespace tyx::mainpr
