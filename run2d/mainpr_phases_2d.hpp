// The phases of tyx2d's run driver, in the order MAINPR runs them. Internal
// to run2d.
#pragma once

#include <string>
#include <string_view>

#include "common/session.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::run2d {

inline constexpr std::size_t name_width = 128;

// Phase 1: the per-run state back to its start values.
void reset_run_state(Session& session, Run2DState& state);
// Phase 2: the previous run's ray output file connected to channel 7 again.
void reconnect_ray_output(Session& session, Run2DState& state);
// Phase 3: the run header to the information box.
void write_run_header(Session& session);
// Phase 4: the input data file, the title, symmetry and file-name lines, the
// side files, the ray output file and the processed data file.
void open_run_files(Session& session, Run2DState& state, std::string_view run_file_name,
                    std::string_view shown_file_name);
// Phase 4, end: the printing-level line.
void read_printing_level(Session& session, Run2DState& state);
// Phase 5: the geometry and charge phase.
void geometry_and_charges(Session& session, Run2DState& state, std::string_view shown_file_name);
// Phase 6: the voltage section and the segment charges.
void voltage_section(Session& session, Run2DState& state);
// Phase 7: the magnetic section (items, scaling, the magnetic grid file).
void magnetic_section(Session& session, Run2DState& state);
// Phase 8: the lens line, the lens properties and the potentials-and-fields
// output before the rays.
void lens_step(Session& session, Run2DState& state);
// Phase 9: the trace-rays line and the method line; false when no rays are
// traced (the run ends there).
bool ray_method(Session& session, Run2DState& state);
// Phase 10: the ray printing level, the run's printing level from here on.
void ray_printing_level(Session& session, Run2DState& state);
// Phase 11: the two view lines and the four limit lines of the rays.
void views_and_limits(Session& session, Run2DState& state);
// Phase 12: the crossing line and the secondaries lines.
void crossing_and_secondaries(Session& session, Run2DState& state);
// Phase 13: the time-direction and final-time lines, and the report of the
// boundary limits.
void time_limit_and_markers(Session& session, Run2DState& state);
// Phase 14: the step-length line.
void step_length_line(Session& session, Run2DState& state);

// Phase 15: the step regions, the inaccuracy line and the accuracy report.
void step_regions_and_inaccuracies(Session& session, Run2DState& state);
// Phase 16: the test-plane line, the test planes and the scattering name.
void test_planes(Session& session, Run2DState& state);
// Phase 17: the focus section (stepping or the focus iteration) and the
// second echo of the applied voltages.
void focus_section(Session& session, Run2DState& state);
// Phase 18: the particle line, its charge-and-mass line and the energy line.
void particle_section(Session& session, Run2DState& state);

// The format of a line to both report channels, the information box first.
void write_info(Session& session, std::string_view records);
void write_ray_output(Session& session, std::string_view records);

}  // namespace tyx::run2d
