/*
 * Carries parts of the input file through as text, so that they can be written back unchanged.
 * Both readers look ahead for a marker and give a line back to the cursor when it belongs to the
 * next section.
 */
#include "builder3d/kept_lines.hpp"

namespace tyx::builder3d {

void read_nearaxis_lines(LineCursor& cursor, NearAxisLines& nearaxis) {
  nearaxis.lines.clear();
  FileLine line;
  if (!cursor.next(line)) return;
  if (column(line.text, 1) != 'o') {
    cursor.unread();
    return;
  }
  nearaxis.lines.push_back(line.text);
  // If the file ends early, the name lines found so far are kept.
  for (int k = 0; k < 2 && cursor.next(line); ++k) nearaxis.lines.push_back(line.text);
}

void write_nearaxis_lines(std::string& out, const NearAxisLines& nearaxis) {
  for (const std::string& line : nearaxis.lines) put_line(out, line);
}

namespace {

bool starts_ray_information(const std::string& text) {
  return text.rfind("sta", 0) == 0 || text.rfind("pre", 0) == 0 || text.rfind("no", 0) == 0;
}

}  // namespace

void read_ray_information_tail(LineCursor& cursor, RayInformationTail& tail, SegmentSectionSettings& extras,
                               BuilderUi& ui) {
  // The starting place is remembered because a failed search has already consumed the lines to be
  // kept.
  const std::size_t start = cursor.place();
  const int start_line = cursor.line_number();
  std::vector<FileLine> net_force_lines;
  std::string kept;
  FileLine line;
  bool found = false;
  while (cursor.next(line)) {
    if (starts_ray_information(line.text)) {
      cursor.unread();
      found = true;
      break;
    }
    const char c = column(line.text, 1);
    if (c == 'f' || c == 'F') {
      net_force_lines.push_back(line);
    } else {
      put_line(kept, line.text);
    }
  }
  if (!found) {
    ui.warning("Premature end-of-file reading ray information.\nAre you using a 2D data file?");
    cursor.return_to(start, start_line);
    tail.text = cursor.rest();
    return;
  }
  // Net-force lines are applied only once the start line is found; otherwise they stay in the kept
  // text and the extras are untouched.
  for (const FileLine& net_force : net_force_lines) read_net_force_line(net_force, extras);
  tail.text = kept + cursor.rest();
}

void write_ray_information_tail(std::string& out, const RayInformationTail& tail) { out += tail.text; }

}  // namespace tyx::builder3d
