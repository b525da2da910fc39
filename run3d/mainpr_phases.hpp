// The phases of `MAINPR`, in the order it runs them (mainpr.cpp). Internal
// to the run driver.
#pragma once

#include <string>
#include <string_view>

#include "common/session.hpp"
#include "run3d/run_state.hpp"

namespace tyx::mainpr {

// ---- entry, header, files and printing level -------------------------------

// Gives the run values and the records their starting values.
void set_entry_values(Session& session, Run3DState& state);
// The run header with the compiled limits, to the information box.
void write_run_header(Session& session);
// Opens the input data file on channel 4 and reads its title line; reads
// the two file-name lines and opens the processed data file, the side files
// and the ray output file; reports them.
void open_run_files(Session& session, Run3DState& state, std::string_view run_file_name,
                    std::string_view shown_file_name);
// The printing-level line: printing level, cumulative option, colouring.
void read_printing_level(Session& session, Run3DState& state);

// ---- geometry and charge phase ---------------------------------------------

// Compares the electrode and segment-information lines with the copy at the
// top of the processed data file; reloads, or subdivides and solves again;
// ends with the closing steps, channel 4 on the first voltage line.
void geometry_phase(Session& session, Run3DState& state, const std::string& shown_file_name);
// Reads the segment summary and the binary file back (unchanged geometry).
void reload_segments_and_charges(Session& session, Run3DState& state);
// The closing steps of both ways: segment dump, colours, palette, the
// zero-total-charge check, the voltage section's first line, the library.
void close_geometry_phase(Session& session, Run3DState& state);

// ---- voltages and charges ------------------------------------------------

// The line of every applied voltage, then the rules of related voltages,
// the anti-symmetry warning and the largest voltage.
void read_voltage_section(Session& session, Run3DState& state);
// The segment charges for the applied voltages, with the zero-total-charge
// offset.
void form_segment_charges(Session& session, Run3DState& state);
// Their listing for capacitance calculations (printing level a).
void list_charges_for_capacitance(Session& session, Run3DState& state);

// ---- near-axis option and potentials-and-fields section --------------------

// The near-axis option lines, then the potentials-and-fields section
// (near_axis_option.cpp); leaves channel 4 on the ray-information header.
void read_near_axis_option_and_field_output(Session& session, Run3DState& state);
// The section's inaccuracy reports are shown at printing level m and above.
int field_output_message_level(int printing_level);

// ---- ray information and particle -------------------------------------------

// The ray-information header line; false when the run has no rays (the run
// then ends).
bool read_ray_information_header(Session& session, Run3DState& state);
// The particle line, its charge and mass line and the energy line.
void read_particle_section(Session& session, Run3DState& state);

// ---- STAND-INS of the option sections still to be built ----------------------
// (option_section_standins.cpp; each says what it does and does not do.)

void standin_user_time_dependence_lines(Session& session, Run3DState& state);
void standin_magnetic_section(Session& session, Run3DState& state);
void standin_ray_tracing_options(Session& session, Run3DState& state);
// The run loop's side of the tracing passes (run_loop_standin.cpp).
void standin_RUN_PROBLEM(Session& session, Run3DState& state);

}  // namespace tyx::mainpr
