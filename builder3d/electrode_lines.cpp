/*
 * Splits the electrode section into its plain lines and its terminator line, and writes them back
 * in that order. No line is interpreted beyond the test for the terminator.
 */
#include "builder3d/electrode_lines.hpp"

namespace tyx::builder3d {

namespace {

bool is_terminator(const std::string& text) {
  // Blanks and tabs before the word are skipped, so "  end of" ends the section; "End" does not,
  // because the comparison is case-sensitive.
  const std::size_t at = text.find_first_not_of(" \t");
  return at != std::string::npos && text.compare(at, 3, "end") == 0;
}

}  // namespace

bool ElectrodeSectionLines::electrodes_present() const {
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t") != std::string::npos) return true;
  }
  return false;
}

ReadResult read_electrode_lines(LineCursor& cursor, ElectrodeSectionLines& section, BuilderUi& ui) {
  section.lines.clear();
  FileLine line;
  while (cursor.next(line)) {
    if (is_terminator(line.text)) {
      section.terminator = line.text;
      return ReadResult::ok;
    }
    section.lines.push_back(line.text);
  }
  // The lines read so far stay in the section, and the terminator keeps its earlier value.
  ui.warning("Premature end-of-file while reading electrodes.\nAre you using a 2D data file?");
  return ReadResult::stopped;
}

void write_electrode_lines(std::string& out, const ElectrodeSectionLines& section) {
  for (const std::string& line : section.lines) put_line(out, line);
  put_line(out, section.terminator);
}

}  // namespace tyx::builder3d
