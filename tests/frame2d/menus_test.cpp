// The menu tree of tyx2d's main window in both forms of the File menu, and
// the menu states after the file commands and after a Run.
#include <gtest/gtest.h>

#include "frame2d/commands.hpp"
#include "frame2d/main_window.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::copy_fixture_2d;
using testing::Frame2D;
using testing::WorkingDirectory2D;
using tyx::testing::make_file;

// Returns a copy, because the snapshot the bar is found in ends with this function. Without a menu
// bar the result is an empty node, so menu_format gives an empty string and the comparison fails
// instead of crashing.
gui::Node bar_of(Tyx2dState& s) {
  const gui::Node tree = s.gui.snapshot(s.windows.main_window);
  const gui::Node* bar = tree.find("", "menu_bar");
  return bar ? *bar : gui::Node{};
}

// A menu as its format string writes it: "~" a greyable item, "#" a check
// item, "|" a separator, "[...]" the items of a sub-menu.
std::string format_of(const gui::Node& n) {
  if (n.kind == "separator") return "|";
  std::string out;
  // The presence of the key counts, not its value: a grey item and an available one both print
  // "~". The tree tests thus do not depend on the current menu states, which states() covers.
  if (n.state.count("enabled")) out += "~";
  if (n.state.count("checked")) out += "#";
  out += n.label;
  if (!n.children.empty()) {
    out += "[";
    // Sub-menus are written by recursion, with a comma before each item but the first, as in
    // "&Edit[&Copy,Cu&t,&Paste,&Find]".
    for (std::size_t k = 0; k < n.children.size(); ++k) out += (k ? "," : "") + format_of(n.children[k]);
    out += "]";
  }
  return out;
}

std::string menu_format(Tyx2dState& s) {
  std::string out;
  for (const gui::Node& n : bar_of(s).children) out += format_of(n) + "\n";
  return out;
}

// The part of the bar that is the same in both forms. It starts after Run, or after Voltages where
// that menu exists.
const char* const rest_of_bar =
    "~&Contours[&Potentials[&Colour,C&ontour,&Grid,&Segments],&Electric Field[&Colour,C&ontour,&Vector,&Grid],"
    "&Magnetic Field[&Colour,C&ontour,&Vector,&Grid],R&ay space charge[&Colour,C&ontour,&Grid],&Beam radius]\n"
    "~V&iew[#&Rays,#&Segments,#&Test plane,#&Create gaps to see individual segments,#Plot r*cos(phi) instead of r,"
    "#Show time &markers]\n"
    "~&Zoom[&With aspect ratio 1 to 1 -see bottom bar,W&ith selected aspect ratio]\n"
    "~&Nonzoom\n&Window[&Arrange windows]\n~&Palette\n                 &Help[H&elp on TYX,About]\n";

// Kept apart from rest_of_bar because Run, and with manual editing also Edit and Voltages, stand
// between the two.
const char* const databuilder_menu =
    "~&Databuilder[&File names,&Printing levels and checks,Sy&mmetries,&Electrodes,Se&gments,&Voltages and magnetic "
    "fields,Potentials and f&ields,&Test planes,&Lens properties,Setting up ra&ys and space-charge,T&racing and "
    "screen options,A&utomatic focusing options,Foot&notes]\n";

// The working directory holds no manual.dat, so the bar has neither Edit nor Voltages and the File
// menu has no items for manual editing.
TEST(Menus2D, TreeWithoutManualEditing) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  EXPECT_EQ(menu_format(f.s()),
            std::string("&File[~&Open for running and databuilding,~Close,~Sa&ve (data builder file),~Save As (data "
                        "&builder file),|,~Cop&y graphics to clipboard,|,~&Print graphics,|,E&xit]\n") +
                databuilder_menu + "~&Run\n" + rest_of_bar);
}

TEST(Menus2D, TreeWithManualEditing) {
  WorkingDirectory2D dir;
  // Written before start(), which builds the menus; its date is the day injected into the frame.
  make_file("manual.dat", "2025 6 30\n");
  Frame2D f;
  f.start();
  EXPECT_EQ(menu_format(f.s()),
            std::string("&File[~&Open for running and editing voltages,~&Close,|,~O&pen for running and databuilding,"
                        "~Close &data builder,~Sa&ve (data builder file),~Save As (data &builder file),|,~Cop&y "
                        "graphics to clipboard,|,~&Print graphics,|,~Ope&n for manual editing,~&Close,~&Save,~Save "
                        "&As,|,E&xit]\n") +
                databuilder_menu + "~&Edit[&Copy,Cu&t,&Paste,&Find]\n~&Run\n~&Voltages\n" + rest_of_bar);
}

// The grey states the tables name, in one line.
std::string states(Tyx2dState& s) {
  const MenuStates2D& m = s.menu_states;
  const frame3d::CurrentDataFile& f = s.data_file;
  const std::vector<int> v{m.run_enabled, m.open_for_running_enabled, m.close_enabled, f.open_builder,
                           f.close_builder, f.save_builder, f.save_as_builder, f.databuilder_menu,
                           m.open_manual_enabled, m.manual_close_enabled, m.manual_save_enabled,
                           m.manual_save_as_enabled, m.edit_menu_enabled, m.voltages_enabled, m.contours_enabled,
                           m.view_enabled, m.zoom_enabled, m.nonzoom_enabled};
  std::string out;
  // Each state must be a single digit, or the later columns would shift. The order of v is that of
  // the column heads in the test below.
  for (int x : v) out += std::to_string(x);
  return out;
}

TEST(Menus2D, StatesAfterOpenRunSaveAsAndClose) {
  WorkingDirectory2D dir;
  make_file("manual.dat", "2025 6 30\n");
  copy_fixture_2d("Lens2D.dat", "Lens2D.dat");
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  //                     run open close ob cb sb sab db om mc ms msa ed v c v z n
  EXPECT_EQ(states(s), "010100001000000000");

  f.selector.replies = {"Lens2D.dat"};
  FILE_OPEN(s);
  // Opening for running greys all three opens, so another file needs a close first; Run and Close
  // become available.
  EXPECT_EQ(states(s), "101000000000000000");
  EXPECT_EQ(s.status_lines[1].substr(0, 10), "LENS2D.DAT");
  RUN(s);
  // The run adds the last five columns: Voltages, Contours, View, Zoom and Nonzoom.
  EXPECT_EQ(states(s), "101000000000011111");
  EXPECT_EQ(s.menu_states.show_segments, 1);
  EXPECT_EQ(s.menu_states.print_graphics_enabled, 1);
  EXPECT_EQ(s.view.mouse_disabled, 0);
  CLOSE_CALLBACK(s);
  // Closing leads back to the very states of the start.
  EXPECT_EQ(states(s), "010100001000000000");
  EXPECT_EQ(s.status_lines[0], std::string(80, ' '));

  // The first reply serves the builder's open, the second its Save As, which adds .dat to the name
  // with blanks.
  f.selector.replies = {"Lens2D.dat", "copy of lens"};
  DATA_BUILDER_OPEN(s);
  // Run is available here too, but closing goes through the builder's own item (column 5), while
  // column 3 stays grey.
  EXPECT_EQ(states(s), "100011110000000000");
  RUN(s);
  // A run with the data builder holding the data: Voltages stays grey and
  // Save stays available.
  EXPECT_EQ(states(s), "100011110000001111");
  DATA_BUILDER_SAVEAS(s);
  // Save As takes back the four menus the run made available, Contours to Nonzoom, and leaves the
  // states as they were after the open. Both file names now follow the new file.
  EXPECT_EQ(states(s), "100011110000000000");
  EXPECT_EQ(s.builder_file_name, "copy of lens.dat");
  EXPECT_EQ(s.data_file_name, "copy of lens.dat");
  EXPECT_TRUE(std::filesystem::exists("copy of lens.dat"));
  DATA_BUILDER_CLOSE(s);
  EXPECT_EQ(states(s), "010100001000000000");
}

}  // namespace
}  // namespace tyx::frame2d
