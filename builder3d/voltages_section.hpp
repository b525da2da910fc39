// The applied voltages: one line per voltage, in voltage-number order, each
// constant or time-dependent (sinusoidal, line-section or user-defined), and
// the item naming the data file of a user-defined time dependence.
//
// Values by form (voltages in volts, times in milliseconds):
// - constant: values[0] = V;
// - sinusoidal: values[0..3] = V0, V1, tau, phi for
//   V(t) = V0 + V1 sin(2 pi t / tau + phi), phi in radians;
// - line-section: values[0..10] = V0, V1, V2, V3, V4, T1, T2, T3, T4, T5, T0:
//   V0 at T0, then linearly to V0+Vk at T0+Tk (k = 1..4), back to V0 at
//   T0+T5; the period is T5;
// - user-defined: values[0] = the number written on the line.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct voltages {
  std::array<double, 11> values{};
  int constant = 0;
  int sinusoidal = 0;
  int line_section = 0;
  int user_defined = 0;
  std::string comment;

  // A new voltage: values 0 and a one-blank comment; the form flags stay.
  void clear_entry();
};

// The time dependence of all voltages of a file.
enum class TimeDependence { constant, sinusoidal_or_line_section, user_defined };

inline constexpr const char* default_timedata_file = "clock3d.dat";

struct voltage_class {
  database<voltages> list{0};  // receives its arrays from HOST_INIT
  voltages shown;              // the record last read, written or shown
  int header_count = 0;        // the number of voltages that the header states
  TimeDependence mode = TimeDependence::constant;
  std::string timedata_file = default_timedata_file;
  // Set by the reading when a voltage line could not be taken as the
  // header's form says (too few lines, a line of the next section, a wrong
  // number of values, forms mixed).
  bool lines_misread = false;

  // Reads `header_count` voltage lines into the list.
  ReadResult read_voltages(LineCursor& cursor, BuilderUi& ui);
  // Writes the voltage lines; the header count becomes the list count.
  // `electrodes_present` gives the warning for a voltage-less file.
  void write_voltages(std::string& out, bool electrodes_present, BuilderUi& ui);
};

// The time-data file name item: "z ..." and the name line. A first line
// that is not a z line is given back to the cursor (it belongs to the
// magnetic section) and the name becomes "clock3d.dat".
void read_timedata_filename(LineCursor& cursor, voltage_class& voltages);
void write_timedata_filename(std::string& out, const voltage_class& voltages);

// Reads a voltage line of a time-dependent file into `record`: the numbers
// before the comment (at most 11) and the comment, which starts at the word
// holding the first letter other than the exponent letters e and E and ends
// before a note reference ("-se", "-no"). The count of numbers gives the
// form (1 or 2: constant, or user-defined when `mode` is; 4 sinusoidal; 11
// line-section); a zero period with a zero amplitude becomes 1e9 ms. False,
// after its warning, when the line holds a count that no form has. A word
// before the comment that is no number throws `UnreadableNumber`.
bool read_time_dependent_voltage_line(const FileLine& line, voltages& record, TimeDependence mode, BuilderUi& ui);

// What the programs' voltage sections differ in as their lines are read.
struct VoltageLineTexts {
  const char* premature_end;          // the box at the end of the file; none when nullptr
  const char* short_list;             // the box for a line of a later section
  const char* later_section_letters;  // the first letters of such lines
  bool blank_missing_comment;         // a time-dependent line without a comment gets one blank
};

// The list and the state that the reading of the voltage lines fills.
struct VoltageLines {
  database<voltages>& list;
  voltages& shown;       // the working record
  TimeDependence& mode;  // the form of the section; set by the first line of a time-dependent one
  int count;             // the number of lines
  bool& lines_misread;
};

// Reads `count` voltage lines into the list by the section's form: the
// reading of both programs. `stopped` at the end of the file, `list_full`
// when the list is full.
ReadResult read_voltage_lines(LineCursor& cursor, VoltageLines target, BuilderUi& ui, const VoltageLineTexts& texts);

// One voltage line by the form flags of `record`.
std::string voltage_line(const voltages& record);

// The line of a constant voltage written as `value_text` (the value with
// all its digits): the comment from column 21, where the reader takes it
// from, or, after a value that reaches column 20, one blank after it.
std::string constant_voltage_line(const std::string& value_text, const std::string& comment);

// The comment of a constant voltage line: the text from column 21, or from
// the first word after the value where that stands before column 21 (a
// hand-written line) or where the value itself reaches column 20.
std::string constant_voltage_comment(std::string_view line);

}  // namespace tyx::builder3d
