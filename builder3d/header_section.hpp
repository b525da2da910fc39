// The header: the first eight lines of the input data file. They name the
// run's output files, set the printing level and the form of the ray output
// file, and carry the reflection symmetries, the number of applied voltages
// and their time dependence, the consistency check and the inscribing
// correction that the solver needs before the first electrode.
#pragma once

#include <string>

#include "builder3d/builder_settings.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/symmetries.hpp"
#include "builder3d/text_lines.hpp"
#include "builder3d/voltages_section.hpp"

namespace tyx::builder3d {

struct header_info {
  std::string title = "Created by tyx3d data-builder";
  std::string processed_file = "temp.dat";  // the solver's "hidden" processed data file
  std::string ray_file = "ray.dat";         // the ray output file
  bool level_nearly_zero = false;           // printing level letters n, p, m, a
  bool level_partial = true;
  bool level_most = false;
  bool level_all = false;
  // The level n written N, as a file had it: the run then also numbers the
  // rays in its output.
  bool level_numbered = false;
  bool cumulative = false;  // the ray output file is appended to
  int colouring_mode = 1;   // 1 by voltage number (v), 2 by electrode number (e), 3 custom (i)
  bool colour_letter_read = false;
  bool no_headers = false;  // title prefix "nh"
  bool commas = false;      // title prefix "nhc"
  bool commas_enabled = false;
  double consistency_error = 0.001;  // allowed fractional reading error of electrode data
  double side_length_ratio = 20;     // maximum aspect ratio of flat segments
  unsigned allow_outside = 0;        // 1: two voltages allowed at points outside electrodes
  bool inscribe_always = true;       // inscribing letters a, s, n
  bool inscribe_sometimes = false;
  bool inscribe_never = false;
};

// Sets the title's output-form prefix from the no-headers and commas flags.
void apply_title_prefix(header_info& header);

// Writes lines 1-8; the colour letter in column 8 of line 4 comes from
// `BuilderSettings` word 0 (every electrode entry then ends with its colour
// line).
void write_header(std::string& out, header_info& header, symmetry_info& symmetry, const voltage_class& voltages,
                  BuilderSettings& settings);

// Reads lines 1-8. Returns `stopped` when the file ends inside them.
ReadResult read_header(LineCursor& cursor, header_info& header, symmetry_info& symmetry, voltage_class& voltages,
                       BuilderSettings& settings, BuilderUi& ui);

}  // namespace tyx::builder3d
