// The Voltages item: the "Edit voltage facility" lists the applied voltages
// of the last run, as entered, and lets the user change them. OK stores
// them, reports them in the information box and (as the run's printing
// level asks) in the ray output file, and asks for a re-run with them: the
// next Run takes them in place of the file's voltage lines, on the file's
// geometry, until a file command or an edit of the text withdraws the
// request. Cancel, or closing the dialog, changes nothing.
#pragma once

#include <string>
#include <vector>

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* voltage_dialog_caption = "Edit voltage facility";

// The entry name of voltage k: "Voltage " and k right-aligned in 3
// characters, then two blanks.
std::string voltage_entry_name(int k);

// The report of the voltages for the information box, one record per line:
// an empty line, the heading, four pairs to a line (each full line followed
// by an empty line), and a line holding one blank.
std::vector<std::string> voltage_report_lines(const std::vector<double>& voltages);

int EDIT_VOLTS(Tyx3dState& state);

}  // namespace tyx::frame3d
