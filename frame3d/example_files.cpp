/*
 * Chooses and shows the description of a supplied data file. TESTFILE_BOX takes the family and
 * two-character key from the file name, example_row turns them into coloured lines, and the box
 * prints these with a closing remark on accuracy for some families. Three rows have a full text of
 * their own; the other known numbers get a heading that is put together from the number and a
 * pointer to Help. A missing row is reported as an empty optional, which the box replaces by the
 * pointer alone.
 */
#include "frame3d/example_files.hpp"

#include <cstdio>
#include <utility>

#include "frame3d/file_commands.hpp"
#include "frame3d/frame_records.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

constexpr gui::Rgb red = gui::colour::red;
constexpr gui::Rgb blue = gui::colour::blue;

// Pads the number to two digits, so numbered("TEST3D", ".DAT", 7) gives "TEST3D07.DAT".
std::string numbered(const char* stem, const char* extension, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return std::string(stem) + digits + extension;
}

// The file names as the headings write them.
std::string benchmark_file(int n) {
  // The change of case at 13 affects the displayed heading alone; no file is opened by this name.
  return n <= 13 ? numbered("TEST3D", ".DAT", n) : numbered("test3d", ".dat", n);
}

// The ranges reproduce three spellings: 20 gives "xmpl3d20.dat", 25 gives "xmpl3D25.dat" and 47
// gives "XMPL3D47.DAT".
std::string example_file(int n) {
  if (n >= 18 && n <= 21) return numbered("xmpl3d", ".dat", n);
  if (n >= 22 && n <= 28) return numbered("xmpl3D", ".dat", n);
  if (n >= 69) return numbered("xmpl3d", ".dat", n);
  return numbered("XMPL3D", ".DAT", n);
}

// Numbers outside these sets make example_row return nothing. The 0 that key_number gives for an
// unusable key is outside both sets.
bool benchmark_has_row(int n) { return (n >= 1 && n <= 20) || n == 34; }
bool example_has_row(int n) { return (n >= 1 && n <= 76) || n == 87; }

// The two key characters as a number 1..99, or 0 when they are not two digits.
int key_number(const std::string& key) {
  // The size test comes first, so that key[0] and key[1] exist when they are read. The key "07"
  // gives 7; two blanks give 0, and so does "00".
  if (key.size() != 2 || key[0] < '0' || key[0] > '9' || key[1] < '0' || key[1] > '9') return 0;
  return (key[0] - '0') * 10 + (key[1] - '0');
}

// Marks the lines from `first` (0-based) on as blue.
void blue_from(std::vector<ExampleLine>& lines, std::size_t first) {
  for (std::size_t k = first; k < lines.size(); ++k) lines[k].colour = blue;
}

std::vector<ExampleLine> benchmark_01() {
  std::vector<ExampleLine> lines{
      {"Test file TEST3D01.DAT, the 1st benchmark test.", false},
      {"Ideal hemispherical deflection analyzer.", true},
      {"Here an idealised hemispherical deflection analyser is created out of two", false},
      {"concentric complete spheres.", false},
      {"The limited number of segments, 400, contributes to the inaccuracy.", true},
      {"A ray is started with the median energy along the median path.", false},
      {"It takes only a few seconds to compute the boundary", false},
      {"charges and trace the ray.", false},
      {"The final x coordinate should be 1.0", false},
      {"but can be seen from the ray output file to be 0.9992", false},
      {"-most of this error is due to the limited number of segments.", true},
  };
  // Index 5 is the sixth line, "A ray is started...", so the part about the ray is blue and the
  // lines before it keep the default red. Adding a line above it means moving this index.
  blue_from(lines, 5);
  return lines;
}

std::vector<ExampleLine> standard_row() {
  std::vector<ExampleLine> lines{
      {"\"Standard\" data file tyx3d.dat, for illustration only.", false},
      {"The configuration of electrodes is arbitrary.", true},
      {"Four cylindrical rods are in a quadrupole formation,", false},
      {"with quadrupole potentials,", false},
      {"and truncated cones are placed at each end.", true},
      {"The magnetic field of a solenoid that passes", false},
      {"through the quadrupole rods is added.", true},
      {"A ray is traced through the system.", true},
  };
  // Index 7 is the last line, the one about the ray.
  blue_from(lines, 7);
  return lines;
}

std::vector<ExampleLine> example_47() {
  return {{"File XMPL3D47.DAT, the 47th example file.", true}, {"Magnetic lens.", true}};
}

// A row whose description is in Help: its heading and the line saying so.
std::vector<ExampleLine> heading_only(std::string heading) {
  return {{std::move(heading), true}, {no_description_line, true}};
}

}  // namespace

// An empty result means that the family has no such row, which differs from a row that merely
// refers to Help: benchmark 20 gives a heading and the Help line, benchmark 21 gives nothing.
std::optional<std::vector<ExampleLine>> example_row(const ExampleKey& key) {
  const int n = key_number(key.key);
  switch (key.family) {
    case ExampleFamily::none:
      return std::nullopt;
    case ExampleFamily::standard:
      return standard_row();
    case ExampleFamily::benchmark:
      if (!benchmark_has_row(n)) return std::nullopt;
      if (n == 1) return benchmark_01();
      return heading_only("Test file " + benchmark_file(n) + ", the " + ordinal(n) + " benchmark test.");
    case ExampleFamily::example:
      if (!example_has_row(n)) return std::nullopt;
      if (n == 47) return example_47();
      return heading_only("File " + example_file(n) + ", the " + ordinal(n) + " example file.");
  }
  return std::nullopt;
}

void TESTFILE_BOX(Tyx3dState& s, const std::string& name) {
  const ExampleKey key = example_key_of(name);
  if (key.family == ExampleFamily::none) return;
  const std::optional<std::vector<ExampleLine>> row = example_row(key);

  gui::Description d;
  d.caption(example_box_caption).escape_closes();
  d.font("Times New Roman", 1.2);
  auto line = [&d](const ExampleLine& l) {
    d.centre().text(l.text, l.colour, true).new_line();
    if (l.paragraph_end) d.new_line();
  };
  if (row) {
    for (const ExampleLine& l : *row) line(l);
  } else {
    line({no_description_line, true});
  }
  // The accuracy remark is left out just for an example file that has a row. An example file
  // numbered 80 has none, so its box shows the Help line and this remark.
  if (key.family != ExampleFamily::example || !row) line({accuracy_line, true});
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

}  // namespace tyx::frame3d
