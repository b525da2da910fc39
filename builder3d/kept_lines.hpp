// Parts of the input data file that the builder keeps as the file had them
// until their own readers and writers take over: the near-axis option lines
// after the magnetic section, and everything from the ray-information
// section on (ray information, test planes, focus, particle, ray sources,
// space charge and the footnote).
#pragma once

#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/segment_section.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

// The option line "option for improving near-axis field is activated" and
// its two file-name lines, when the file has them.
struct NearAxisLines {
  std::vector<std::string> lines;
};

// Reads one line: when it starts with "o" it is the near-axis option line
// and its two name lines follow; otherwise it is given back to the cursor
// (it is the first line of the potentials and fields section).
void read_nearaxis_lines(LineCursor& cursor, NearAxisLines& nearaxis);
void write_nearaxis_lines(std::string& out, const NearAxisLines& nearaxis);

// The file from the ray-information section to its end, unchanged; the
// default is the single line "no ray information".
struct RayInformationTail {
  std::string text = "no ray information\n";
};

// Reads the rest of the file after the potentials and fields section. Lines
// before the start of the ray information (a line beginning "sta", "pre" or
// "no") that begin with "f" or "F" are the net-force range line, which sets
// `segment_extras`; everything else is kept. A file without a start line
// gives the premature end-of-file warning and is kept whole.
void read_ray_information_tail(LineCursor& cursor, RayInformationTail& tail, SegmentSectionSettings& segment_extras,
                               BuilderUi& ui);
void write_ray_information_tail(std::string& out, const RayInformationTail& tail);

}  // namespace tyx::builder3d
