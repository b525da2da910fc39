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
// The magnetic field section (magnetic_section.cpp): the items, the scale
// factors and the ray reflection-symmetries line; at its close the items'
// quarters and constants.
void read_magnetic_section(Session& session, Run3DState& state);
// The segment charges for the applied voltages, with the zero-total-charge
// offset.
void form_segment_charges(Session& session, Run3DState& state);
// Their listing for capacitance calculations (printing level a).
void list_charges_for_capacitance(Session& session, Run3DState& state);

// The lines after the voltage lines of a run with user-supplied time
// dependence ('t') that name the data file of the user routine
// (user_time_dependence.cpp); no line is read for other runs.
void read_user_time_dependence_lines(Session& session, Run3DState& state);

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
// The applied-voltage report, then the search for the particle line, its
// charge and mass line and the energy line.
void read_particle_section(Session& session, Run3DState& state);
void report_applied_voltages(Session& session, const Run3DState& state);

// ---- ray-tracing options, in the order of their lines ----------------------

// The checks and charge sets of the mesh method with oscillating voltages
// (mesh_oscillating_voltages.cpp).
void mesh_method_with_oscillating_voltages(Session& session, Run3DState& state);
// The method line: direct or mesh method with its spacings.
void read_ray_method_line(Session& session, Run3DState& state);
// The ray printing level, the radial quantity and the extreme-coordinates
// option.
void read_ray_printing_level(Session& session, Run3DState& state);
// The field of view, the projection and the picture file.
void read_field_of_view(Session& session, Run3DState& state);
// The boundary limits of the rays and the smallest extent.
void read_boundary_limits(Session& session, Run3DState& state);
// The electrode-hit option line with the active-segment check and its report.
void read_electrode_hit_line(Session& session, Run3DState& state);
// The final time, its direction and the time markers; the boundary-limits
// report.
void read_final_time(Session& session, Run3DState& state);
// The maximum step, the interpolation points, the step regions and the
// helical-motion line.
void read_ray_steps(Session& session, Run3DState& state);
// The ray and field inaccuracies.
void read_ray_inaccuracies(Session& session, Run3DState& state);
// The voltage table and the ray-tracing accuracy report.
void report_voltages_and_accuracy(Session& session, Run3DState& state);

// Which table the voltage reports list: constant voltages, or the
// oscillation values of the sinusoidal or the line-section form (chosen by
// voltage 1 for all voltages).
enum class VoltageTableForm { constant, sinusoidal, line_sections };
VoltageTableForm voltage_table_form(const AppliedVoltages& voltages);

// ---- run options, test planes and focus settings ---------------------------

// The run option line and its radii and stop-plane lines; returns the line
// (its columns 1 to 4 belong to the test planes).
std::string read_run_option_line(Session& session, Run3DState& state);
// Whether the size-of-focus letter asks for automatic focusing.
bool automatic_focusing(const FocusSettings& focus);
// The test planes; then the stop plane is checked against them.
void read_test_planes(Session& session, Run3DState& state, const std::string& option_line);
// The focus variables, the focus centre and the limits of the optimisation.
void read_focus_variables(Session& session, Run3DState& state);
void read_focus_centre(Session& session, Run3DState& state);
void read_focus_limits(Session& session, Run3DState& state);
// Without automatic focusing: no optimisation.
void set_focus_off(Run3DState& state);
// The stepping line and the scattering data file name.
void read_stepping_and_scattering_lines(Session& session, Run3DState& state);

// (The secondaries lines of the options 's' and 'S' are shared with tyx2d:
// run3d/secondaries_lines.hpp.)

}  // namespace tyx::mainpr
