// How the option readers of the run drivers report what is in force, and the
// checks of the printing level they report at. Shared by the tyx3d and tyx2d
// run drivers (library run3d_core); the `Run3DState` forms are tyx3d's.
//
// A report is no box: its lines go to the information box and, when the
// ray output file takes worded lines (`output_headers` 1), the same lines to
// the ray output file.
#pragma once

#include <string_view>

#include "common/session.hpp"

namespace tyx {
struct Run3DState;
}

namespace tyx::mainpr {

// `records` ('\n'-separated) to the information box, and to the ray output
// file when `output_headers` is 1.
void report_option(Session& session, int output_headers, std::string_view records);
void report_option(Session& session, const Run3DState& state, std::string_view records);

// The same, the ray output file first.
void report_option_file_first(Session& session, int output_headers, std::string_view records);
void report_option_file_first(Session& session, const Run3DState& state, std::string_view records);

// `records` to the ray output file alone (the bare numbers of a report when
// the ray output file takes no words).
void write_to_ray_output(Session& session, std::string_view records);

// The warning of a maximum step (or a smallest step-region step) that is
// very small beside the electrodes.
inline constexpr const char* small_step_warning_text =
    "The maximum step length that has been specified is very small\n"
    "compared to the typical dimensions of the electrodes.\n"
    "\n"
    "The step length is NOT a differentiation or integration length.\n"
    "The program divides each step length into a large number of shorter distances\n"
    "to accurately trace the ray from the beginning to the end of the step.\n"
    "\n"
    "Typically the step length should be\n"
    "of the order of 0.05 times the total ray length.\n"
    "\n"
    "This message does not appear at lower printing levels.\n"
    "See Help for further information.";

// The advice of the accuracy report when the ray or potential inaccuracy
// is below 0.021 percent, after an empty line.
inline constexpr const char* highest_accuracy_advice =
    "\n"
    "The use of the highest accuracies for the potential and field evaluations\n"
    "and for the ray tracing are usually only justified when\n"
    "the geometry is simple,\n"
    "the number of segments (including reflections) is large,\n"
    "and the segments have been well chosen.\n"
    "An exception is the simulation of x-ray tubes and other\n"
    "cathode systems with large anode voltages,\n"
    "when the highest accuracy for potentials might be required.";

// A report of level k is written when the run's printing level is k or more.
bool reports_at(const Run3DState& state, int level);

}  // namespace tyx::mainpr
