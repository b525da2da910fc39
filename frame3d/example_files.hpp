// The description box of the supplied benchmark, example and standard data
// files ("Test or example file"), shown when such a file is opened from the
// File menu.
//
// The family is found in an upper-case copy of the name: "TEST" anywhere
// makes it a benchmark file, "XMPL" an example file (over "TEST"),
// "TYX3D.DAT" the standard file (over both). The row key of a benchmark or
// example file is the 7th and 8th character from the family word's first
// letter (TEST3D07.DAT gives "07"); a key that does not fit within the 128
// characters of a file-name field is two blanks. The caller's name is never
// changed: names are case-sensitive and stay as chosen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame3d/frame_core.hpp"
#include "platform/image.hpp"

namespace tyx::frame3d {

struct Tyx3dState;

inline constexpr const char* example_box_caption = "Test or example file";
inline constexpr const char* no_description_line = "Information on this data file is in Help.";
inline constexpr const char* accuracy_line = "Higher accuracy can of course be obtained by using more segments.";

// One line of a row: its text, whether a blank line follows (the end of a
// paragraph), and its colour.
struct ExampleLine {
  std::string text;
  bool paragraph_end = false;
  gui::Rgb colour = gui::colour::red;
};

// The lines of the row with this key (the heading first), or nothing when
// the family has no row with it.
std::optional<std::vector<ExampleLine>> example_row(const ExampleKey& key);

// Shows the box for the file's row (nothing for a name outside the three
// families).
void TESTFILE_BOX(Tyx3dState& state, const std::string& name);

}  // namespace tyx::frame3d
