// The electrode section as the file had it, line for line.
//
// Until the electrode records and their per-type readers and writers take
// over, the builder keeps the section's lines unchanged, so that opening and
// saving a file loses nothing of its electrodes. The section ends at the
// first line whose first three non-blank characters are "end" (the
// terminator "end of electrode information" in files the builder writes).
#pragma once

#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

inline constexpr const char* electrode_terminator = "end of electrode information";

struct ElectrodeSectionLines {
  std::vector<std::string> lines;                // every line before the terminator
  std::string terminator = electrode_terminator;  // the terminator line as read

  // Whether the section holds any electrode (a non-blank line).
  bool electrodes_present() const;
};

// Reads the section after the header. At the end of the file: the
// premature end-of-file warning and `stopped`.
ReadResult read_electrode_lines(LineCursor& cursor, ElectrodeSectionLines& section, BuilderUi& ui);

void write_electrode_lines(std::string& out, const ElectrodeSectionLines& section);

}  // namespace tyx::builder3d
