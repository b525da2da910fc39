// The windows and menus of tyx3d as the start-up opens them, recorded by the
// headless window layer and compared with the program's menu tables: labels
// (with their leading blanks), grey and check states at start, the two File
// menu variants chosen by manual.dat, the attached windows, Window > Arrange
// and the closing of the program.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame3d/main_window.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/field_maps.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::expect_menu;
using testing::menu_bar_labels;
using testing::menu_of;
using testing::StartedFrame;
using testing::WorkingDirectory;

// Each row gives the label, the grey state (1 usable, 0 grey) and the check state (1 checked, 0
// not); -1 means the item has no such state. A "~" in the label goes with a grey state and a "#"
// with a check state, while "|" is a separator. At start the three Open items can be used and the
// Close, Save, copy and print items are grey, since no file is open.
const std::vector<testing::MenuRow> manual_file_menu{
    {"~&Open for running and editing voltages", 1, -1},
    {"~&Close", 0, -1},
    {"|", -1, -1},
    {"~O&pen for running and databuilding", 1, -1},
    {"~Close &data builder", 0, -1},
    {"~Sa&ve (data builder file)", 0, -1},
    {"~Save As (data &builder file)", 0, -1},
    {"|", -1, -1},
    {"~Cop&y graphics to clipboard", 0, -1},
    {"|", -1, -1},
    {"~&Print graphics", 0, -1},
    {"|", -1, -1},
    {"~Ope&n for manual editing", 1, -1},
    {"~&Close", 0, -1},
    {"~&Save", 0, -1},
    {"~Save &As", 0, -1},
    {"|", -1, -1},
    {"E&xit", -1, -1},
};

// Lacks the voltage-editing and manual-editing groups. The databuilding Open takes the letter O
// here, which in the long menu belongs to the first Open item, so a menu path must use the label
// of the right variant.
const std::vector<testing::MenuRow> short_file_menu{
    {"~&Open for running and databuilding", 1, -1},
    {"~&Close", 0, -1},
    {"|", -1, -1},
    {"~Sa&ve (data builder file)", 0, -1},
    {"~Save As (data &builder file)", 0, -1},
    {"|", -1, -1},
    {"~Cop&y graphics to clipboard", 0, -1},
    {"|", -1, -1},
    {"~&Print graphics", 0, -1},
    {"|", -1, -1},
    {"E&xit", -1, -1},
};

// Writes year, month and day on one line, separated by blanks, in the order in which the start-up
// reads them. To have any effect it must be called before start().
void write_manual_dat(const Date& d) {
  tyx::testing::make_file("manual.dat", std::to_string(d.year) + " " + std::to_string(d.month) + " " +
                                            std::to_string(d.day) + "\n");
}

TEST(MainWindow, WindowsCaptionsSizesAndAttachment) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // The order is that of the snapshot: index 0 is the main window, 1 the information box, 2 the
  // 3D-Display and 3 the Graphics window. The checks below address the windows by these numbers.
  const std::vector<std::string> captions{"TYX3D", "Information (copy in ray file) -ctrl+c to copy", "3D-Display",
                                          "Graphics"};
  // Held by value, so it keeps the state right after the start. Text written later is therefore
  // read from s.gui and not from this copy.
  const gui::Node all = s.gui.snapshot();
  ASSERT_EQ(all.children.size(), captions.size());
  for (std::size_t k = 0; k < captions.size(); ++k) EXPECT_EQ(all.children[k].label, captions[k]);
  const gui::Node& main = all.children[0];
  EXPECT_EQ(main.get("style"), "no_border,maximise");
  EXPECT_EQ(main.get("frame"), "1728x810");  // 0.9 and 0.75 of a 1920 x 1080 screen
  EXPECT_EQ(main.get("keep_open"), "-1");
  EXPECT_EQ(all.children[1].get("style"), "no_border,no_maxbox");
  EXPECT_EQ(all.children[3].get("style"), "no_maxbox");
  // Starts at 1 because the main window is the one the others are attached to.
  for (std::size_t k = 1; k < captions.size(); ++k) EXPECT_EQ(all.children[k].get("attached_to"), "TYX3D");
  // Both graphics windows: INT(0.7 x INT(0.65 x 1920)) = 873 pixels square.
  const gui::Node* region = all.children[3].find("", "graphics_region");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->get("id"), "122");
  // 0.65 x 1920 is 1248, and 0.7 x 1248 is 873.6, which is cut and not rounded to 873.
  EXPECT_EQ(region->get("width"), "873");
  EXPECT_EQ(all.children[2].find("", "opengl_region")->get("height"), "873");
  const gui::Node* status = main.find("", "status_box");
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->children.size(), 2u);
  // The first status line starts as 80 blanks, not as an empty string.
  EXPECT_EQ(status->children[0].get("value"), std::string(80, ' '));
  EXPECT_EQ(s.gui.focused(), s.windows.main_window);
  // The information box shows what the calculation writes on channel 2.
  s.session.units.write(channel::info_box, " TYX3D run of test3d01.dat");
  EXPECT_EQ(s.gui.text_of(channel::info_box), " TYX3D run of test3d01.dat");
  EXPECT_EQ(all.children[1].find("", "text_window")->get("channel"), "2");
}

TEST(MainWindow, ManualDatOfTodayGivesTheLongFileMenuWithEditAndVoltages) {
  WorkingDirectory dir;
  // The start-up decides on the menus while it builds them, so the file has to be there before the
  // frame is started.
  write_manual_dat(testing::test_day);
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  EXPECT_EQ(s.frame.manual_editing, 1);
  // Two entries more than the short bar has: Edit after Databuilder and Voltages after View. Help
  // carries 35 leading blanks, and these are part of the label.
  const std::vector<std::string> bar{"&File", "&Databuilder", "&Edit", "&Run", "&Zoom", "&Nonzoom", "&Contour",
                                     "&2D", "&3D", "&View", "V&oltages", "&Window", "&Palette",
                                     std::string(35, ' ') + "&Help"};
  EXPECT_EQ(menu_bar_labels(s), bar);
  expect_menu(menu_of(s, "&File"), manual_file_menu);
  expect_menu(menu_of(s, "&Edit"), {{"&Copy", -1, -1}, {"Cu&t", -1, -1}, {"&Paste", -1, -1}, {"&Find", -1, -1}});
  // Both extra menus exist from the start but stay grey: Edit until the editor is open, Voltages
  // until a run has been made.
  EXPECT_EQ(menu_of(s, "&Edit").get("enabled"), "0");
  EXPECT_EQ(menu_of(s, "V&oltages").get("enabled"), "0");
}

TEST(MainWindow, OtherDatesOrNoManualDatGiveTheShortFileMenu) {
  const std::vector<std::string> bar{"&File", "&Databuilder", "&Run", "&Zoom", "&Nonzoom", "&Contour", "&2D",
                                     "&3D", "&View", "&Window", "&Palette", std::string(35, ' ') + "&Help"};
  struct Case {
    const char* what;
    std::string manual_dat;  // "" no file
  };
  // Only a complete, readable date equal to the current one counts. The day before and the same
  // day of another year fail the comparison; a month given as a word and a missing day fail in
  // reading. All of them must fall back quietly to the short menu.
  const std::vector<Case> cases{{"no manual.dat", ""},
                                {"yesterday", "2024 3 14\n"},
                                {"another year", "2023 3 15\n"},
                                {"unreadable", "2024 march 15\n"},
                                {"two numbers", "2024 3\n"}};
  for (const Case& c : cases) {
    WorkingDirectory dir;
    // An empty string stands for no file at all, which is a different case from an empty file.
    if (!c.manual_dat.empty()) tyx::testing::make_file("manual.dat", c.manual_dat);
    StartedFrame f;
    f.start();
    EXPECT_EQ(f.s().frame.manual_editing, 0) << c.what;
    EXPECT_EQ(menu_bar_labels(f.s()), bar) << c.what;
    expect_menu(menu_of(f.s(), "&File"), short_file_menu);
  }
}

TEST(MainWindow, MenusOfTheBarWithTheirStartStates) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  expect_menu(menu_of(s, "&Databuilder"), {{"&File names", -1, -1},
                                           {"&Printing levels and checks", -1, -1},
                                           {"Sy&mmetries", -1, -1},
                                           {"&Electrodes", -1, -1},
                                           {"Se&gments", -1, -1},
                                           {"&Voltages and magnetic fields", -1, -1},
                                           {"Potential and field &information", -1, -1},
                                           {"&Test planes", -1, -1},
                                           {"Setting up ra&ys and space-charge etc", -1, -1},
                                           {"T&racing the rays", -1, -1},
                                           {"A&utomatic focusing options", -1, -1},
                                           {"Foot&notes", -1, -1}});
  // The items above have no grey state of their own, so the grey entry in the bar is what keeps
  // all of them from being used.
  EXPECT_EQ(menu_of(s, "&Databuilder").get("enabled"), "0");
  expect_menu(menu_of(s, "&Run"), {{"&ZY view", -1, -1},
                                   {"X&Y view", -1, -1},
                                   {"Z&X view", -1, -1},
                                   {std::string(21, ' ') + "&All 3 views", -1, -1}});
  expect_menu(menu_of(s, "&Zoom"), {{"&With aspect ratio 1 to 1 -see bottom bar", -1, -1},
                                    {std::string(16, ' ') + "W&ith selected aspect ratio", -1, -1}});
  const gui::Node contour = menu_of(s, "&Contour");
  // Index 6 is read below, so a shorter menu has to stop the test here.
  ASSERT_EQ(contour.children.size(), 8u);
  expect_menu(contour.children[0],
              {{"&Colour", -1, -1}, {"C&ontour", -1, -1}, {std::string(15, ' ') + "&Grid", -1, -1}, {"&Segments", -1, -1}});
  // "Vector" appears for the electric field and the magnetic vector potential, but not for the
  // potential and the ray space charge, so these submenus cannot share one table.
  expect_menu(contour.children[1], {{"&Colour", -1, -1}, {"C&ontour", -1, -1}, {"&Vector", -1, -1}, {"&Grid", -1, -1}});
  expect_menu(contour.children[3], {{"&Colour", -1, -1}, {"C&ontour", -1, -1}, {"&Grid", -1, -1}});
  expect_menu(contour.children[6], {{"&Colour", -1, -1},
                                    {"C&ontour", -1, -1},
                                    {"&Vector", -1, -1},
                                    {std::string(11, ' ') + "&Grid", -1, -1}});
  const std::vector<std::string> contour_labels{"&Potential",        "&Electric field E",
                                                "&Electric displacement D", "R&ay space charge",
                                                "&Current density",  "&Magnetic field",
                                                "&Magnetic vector potential", "&Beam radius"};
  for (std::size_t k = 0; k < contour_labels.size(); ++k) EXPECT_EQ(contour.children[k].label, contour_labels[k]);
  const gui::Node view = menu_of(s, "&View");
  // Grey and check state are independent of each other: Illumination starts grey and yet checked.
  // The three view directions start usable but unchecked, although the View menu as a whole is
  // still grey.
  expect_menu(view, {{"~#&ZY", 1, 0},
                     {"~#X&Y", 1, 0},
                     {"~#Z&X", 1, 0},
                     {"#&Segments", -1, 0},
                     {"#&Rays", -1, 0},
                     {"#&Test plane", -1, 0},
                     {"#&Axes", -1, 0},
                     {"#T&ime markers", -1, 0},
                     {"#Soli&d", -1, 0},
                     {"~#&Illumination", 0, 1},
                     {"~&Set light source", 0, -1},
                     {"&Cut away", -1, -1}});
  // Child 11 is the Cut away submenu. "None" is checked at start, which matches a picture that has
  // not been cut.
  expect_menu(view.children[11], {{"#N&one", -1, 1},
                                  {"#Positive &X", -1, 0},
                                  {"#Positive &Y", -1, 0},
                                  {"#Positive &Z", -1, 0},
                                  {"#N&egative X", -1, 0},
                                  {"#Ne&gative Y", -1, 0},
                                  {"#Neg&ative Z", -1, 0},
                                  {"#Nearest &part", -1, 0}});
  expect_menu(menu_of(s, "&Window"), {{"&Arrange", -1, -1}});
  expect_menu(menu_of(s, std::string(35, ' ') + "&Help"), {{"H&elp on TYX", -1, -1}, {"About", -1, -1}});
  // File, Window and Help are left out because they work from the start, and Databuilder because
  // it is checked above.
  for (const char* grey : {"&Run", "&Zoom", "&Nonzoom", "&Contour", "&2D", "&3D", "&View", "&Palette"}) {
    EXPECT_EQ(menu_of(s, grey).get("enabled"), "0") << grey;
  }
  // Before a file is open only the Open items, Exit, Arrange and Help work.
  EXPECT_FALSE(s.gui.choose_menu(s.windows.main_window, {"&Run", "&ZY view"}));
  EXPECT_FALSE(s.gui.choose_menu(s.windows.main_window, {"&Databuilder", "Sy&mmetries"}));
  EXPECT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
}

TEST(MainWindow, ViewItemsCheckThemselves) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // Sets the grey state directly in place of a real run; with View still grey each choice below
  // would be refused.
  s.menu.view = 1;  // as after a run
  const gui::WindowId main = s.windows.main_window;
  // Menu paths use the label without its "~" and "#" marks. Choosing the item a second time takes
  // the check away again.
  EXPECT_TRUE(s.gui.choose_menu(main, {"&View", "&Rays"}));
  EXPECT_EQ(s.menu.rays, 1);
  EXPECT_TRUE(s.gui.choose_menu(main, {"&View", "&Rays"}));
  EXPECT_EQ(s.menu.rays, 0);
  // Cut away > Positive X after None: only Positive X is checked.
  EXPECT_TRUE(s.gui.choose_menu(main, {"&View", "&Cut away", "Positive &X"}));
  // Taken after the choice, since the node is a copy. The loop covers all eight items, so "None",
  // checked at start, must have been cleared along with the rest.
  const gui::Node cut = menu_of(s, "&View").children[11];
  for (const gui::Node& item : cut.children) {
    EXPECT_EQ(item.get("checked"), item.label == "Positive &X" ? "1" : "0") << item.label;
  }
  EXPECT_TRUE(s.gui.choose_menu(main, {"&View", "&Cut away", "Nearest &part"}));
  // "Nearest part" is the last item of the submenu but sets element 4 of the array, so the array
  // does not follow the order of the menu. The zeros show that Positive X was cleared.
  EXPECT_EQ(s.menu.cut_away, (std::array<int, 8>{0, 0, 0, 0, 1, 0, 0, 0}));
  // View > XY checks itself and clears the other two.
  EXPECT_TRUE(s.gui.choose_menu(main, {"&View", "X&Y"}));
  EXPECT_EQ(s.menu.check_xy, 1);
  // The three directions act as one choice: a single check remains, whichever was set before.
  EXPECT_EQ(s.menu.check_zy + s.menu.check_zx, 0);
  EXPECT_EQ(s.view.view_axes, (std::array<int, 4>{1, 2, 3, 2}));
  // Illumination shares the grey state of the 2D item.
  EXPECT_FALSE(s.gui.choose_menu(main, {"&View", "&Illumination"}));
}

TEST(MainWindow, ArrangePlacesTheWindows) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
  // The box covers x from 0 to 249, and the Graphics window starts at 251.
  EXPECT_EQ(s.gui.geometry(s.windows.info_box), (gui::Rect{0, 0, 250, 250}));
  // The square of 0.6 x 1920 = 1152 pixels does not fit into the frame
  // region of 0.9 x 1920 by 0.75 x 1080 (1728 x 810): the graphics windows
  // beside the information box get the largest square that does with a
  // colour map's scale whole beside it (its area 50 pixels higher than the
  // square, 32 below the Graphics window's top): 810 - 21 - 32 - 50.
  EXPECT_EQ(s.gui.geometry(s.windows.graphics), (gui::Rect{251, 21, 707, 707}));
  // The same square moved 20 pixels right and 1 up, so the edges of both windows stay within
  // reach.
  EXPECT_EQ(s.gui.geometry(s.windows.display3d), (gui::Rect{271, 20, 707, 707}));
  // The stored size must follow the new square.
  EXPECT_EQ(s.windows.width, 707);
  EXPECT_EQ(s.windows.height, 707);
  // 3D is grey before a run: the focus goes to the 3D-Display.
  EXPECT_EQ(s.gui.focused(), s.windows.display3d);
  // Arrange again: the same places and sizes.
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&Window", "&Arrange"}));
  // A second Arrange must not shrink the windows further, so the size has to come from the screen
  // and not from the current windows.
  EXPECT_EQ(s.gui.geometry(s.windows.graphics), (gui::Rect{251, 21, 707, 707}));
  EXPECT_EQ(s.gui.geometry(s.windows.display3d), (gui::Rect{271, 20, 707, 707}));

  // On a screen whose frame region holds the square, it is 0.6 x the width.
  StartedFrame tall;
  // The screen size is set before start(). The frame region becomes 900 x 1200, and the square of
  // 0.6 x 1000 = 600 pixels fits: even the 3D-Display ends at 271 + 600 = 871, below 900, and the
  // height would allow 1200 - 103 = 1097.
  tall.s().gui.set_screen_size({1000, 1600});
  tall.start();
  Tyx3dState& t = tall.s();
  ASSERT_TRUE(t.gui.choose_menu(t.windows.main_window, {"&Window", "&Arrange"}));
  EXPECT_EQ(t.gui.geometry(t.windows.graphics), (gui::Rect{251, 21, 600, 600}));
  EXPECT_EQ(t.gui.geometry(t.windows.display3d), (gui::Rect{271, 20, 600, 600}));
}

TEST(MainWindow, AttachedWindowsRefuseTheUserAndCloseWithTheMainWindow) {
  WorkingDirectory dir;
  StartedFrame f;
  f.start();
  Tyx3dState& s = f.s();
  // request_close tells whether the window was closed. False must leave it open, which is checked
  // below for the Graphics window.
  EXPECT_FALSE(s.gui.request_close(s.windows.graphics));  // from its system menu: it stays
  EXPECT_FALSE(s.gui.request_close(s.windows.info_box));
  EXPECT_FALSE(s.gui.request_close(s.windows.display3d));
  EXPECT_TRUE(s.gui.is_open(s.windows.graphics));
  // The "3D view" tool window is not attached; closing the main window
  // (File > Exit through CLOSE_ALL_DOWN) closes it too.
  s.menu.three_d = 1;
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&3D"}));
  // Without proof that the tool window was open, the empty window list at the end would say
  // nothing about it.
  ASSERT_TRUE(s.gui.is_open(s.view3d.panel.window));
  ASSERT_TRUE(s.gui.choose_menu(s.windows.main_window, {"&File", "E&xit"}));
  EXPECT_TRUE(s.gui.windows().empty());
  // The stored open flags have to be cleared together with the windows, as other code may ask them
  // and not the window layer.
  EXPECT_EQ(s.frame.main_window_open, 0);
  EXPECT_EQ(s.windows.graphics_open, 0);
  EXPECT_EQ(s.windows.display3d_open, 0);
}

TEST(MainWindow, BatchModeOpensTheMainWindowMinimisedAndClosesEverything) {
  WorkingDirectory dir;
  // A data file name passed at the start selects batch mode. The test does not create this file,
  // so the run has to fail.
  StartedFrame f(testing::test_day, "missing.dat");
  f.start();
  Tyx3dState& s = f.s();
  EXPECT_EQ(s.session.flags.batch_mode, 1);
  // The whole run takes place inside start(), so no window may be left when it returns. The
  // failure is reported through the exit code 1 alone.
  EXPECT_TRUE(s.gui.windows().empty());
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_TRUE(s.gui.modal_log().empty());  // no box in batch mode
}

}  // namespace
}  // namespace tyx::frame3d
