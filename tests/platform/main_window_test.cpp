// The tyx3d main window described through the window layer, checked on the
// headless backend against the program's menu tables: captions, labels
// (with their leading blanks), grey and check states and how they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui.hpp"
#include "tests/platform/tyx3d_windows.hpp"

namespace tyx::gui {
namespace {

using testing::MainWindowState;

// One row of a menu table: the label as the menu format writes it ("~" for
// an item with a grey state, "#" for one with a check state, "|" for a
// separator), and the start values of its states (-1: no such state).
struct MenuRow {
  std::string format_label;
  int enabled;
  int checked;
};

// Compares the items of one menu with the rows of its table, in order.
void expect_menu(const Node& menu, const std::vector<MenuRow>& rows) {
  ASSERT_EQ(menu.children.size(), rows.size()) << "menu " << menu.label;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Node& item = menu.children[k];
    const MenuRow& row = rows[k];
    if (row.format_label == "|") {
      EXPECT_EQ(item.kind, "separator") << "row " << k << " of " << menu.label;
      continue;
    }
    std::string label = row.format_label;
    bool has_grey = false;
    bool has_check = false;
    while (!label.empty() && (label[0] == '~' || label[0] == '#')) {
      (label[0] == '~' ? has_grey : has_check) = true;
      label.erase(0, 1);
    }
    EXPECT_EQ(item.label, label) << "row " << k << " of " << menu.label;
    EXPECT_EQ(item.state.count("enabled") == 1, has_grey) << label;
    EXPECT_EQ(item.state.count("checked") == 1, has_check) << label;
    if (has_grey) {
      EXPECT_EQ(item.get("enabled"), std::to_string(row.enabled)) << label;
    }
    if (has_check) {
      EXPECT_EQ(item.get("checked"), std::to_string(row.checked)) << label;
    }
  }
}

std::vector<std::string> top_labels(const Node& bar) {
  std::vector<std::string> out;
  for (const Node& n : bar.children) out.push_back(n.label);
  return out;
}

class MainWindow : public ::testing::Test {
 protected:
  void open(bool manual_editing) {
    gui.set_screen_size({1920, 1080});
    testing::open_tyx3d_windows(gui, s, manual_editing);
  }
  const Node& bar() {
    tree = gui.snapshot(s.main_window);
    const Node* b = tree.find("", "menu_bar");
    EXPECT_NE(b, nullptr);
    return *b;
  }
  const Node& menu(const std::string& label) {
    const Node& b = bar();
    for (const Node& n : b.children) {
      if (n.label == label) return n;
    }
    ADD_FAILURE() << "no menu " << label;
    return b;
  }
  Gui gui;
  MainWindowState s;
  Node tree;
};

TEST_F(MainWindow, WindowsCaptionsAndAttachment) {
  open(true);
  const std::vector<std::string> captions{"TYX3D", "Information (copy in ray file) -ctrl+c to copy", "3D-Display",
                                          "Graphics"};
  const Node all = gui.snapshot();
  ASSERT_EQ(all.children.size(), captions.size());
  for (std::size_t k = 0; k < captions.size(); ++k) EXPECT_EQ(all.children[k].label, captions[k]);
  const Node& main = all.children[0];
  EXPECT_EQ(main.get("style"), "no_border,maximise");
  EXPECT_EQ(main.get("frame"), "1728x810");  // 0.9 and 0.75 of a 1920 x 1080 screen
  EXPECT_EQ(main.get("keep_open"), "-1");
  EXPECT_EQ(all.children[1].get("style"), "no_border,no_maxbox");
  EXPECT_EQ(all.children[3].get("style"), "no_maxbox");
  for (std::size_t k = 1; k < captions.size(); ++k) EXPECT_EQ(all.children[k].get("attached_to"), "TYX3D");
  // Both graphics windows are INT(0.7 x INT(0.65 x 1920)) = 873 pixels square.
  const Node* region = all.children[3].find("", "graphics_region");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->get("id"), "122");
  EXPECT_EQ(region->get("width"), "873");
  EXPECT_EQ(all.children[2].find("", "opengl_region")->get("height"), "873");
  // The status box holds the two 80-character status lines.
  const Node* status = main.find("", "status_box");
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->children.size(), 2u);
  EXPECT_EQ(status->children[1].get("width"), "80");
  EXPECT_EQ(gui.focused(), s.main_window);
}

TEST_F(MainWindow, MenuBarInBothFileVariants) {
  open(true);
  const std::vector<std::string> manual{"&File", "&Databuilder", "&Edit", "&Run", "&Zoom", "&Nonzoom", "&Contour",
                                        "&2D", "&3D", "&View", "V&oltages", "&Window", "&Palette",
                                        std::string(35, ' ') + "&Help"};
  EXPECT_EQ(top_labels(bar()), manual);
  expect_menu(menu("&File"), {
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
                             });
  expect_menu(menu("&Edit"), {{"&Copy", -1, -1}, {"Cu&t", -1, -1}, {"&Paste", -1, -1}, {"&Find", -1, -1}});
  EXPECT_EQ(menu("&Edit").get("enabled"), "0");
  EXPECT_EQ(menu("V&oltages").get("enabled"), "0");

  gui.close(s.main_window);
  EXPECT_TRUE(gui.windows().empty());
  MainWindowState short_state;
  s = short_state;
  open(false);
  const std::vector<std::string> plain{"&File", "&Databuilder", "&Run", "&Zoom", "&Nonzoom", "&Contour", "&2D",
                                       "&3D", "&View", "&Window", "&Palette", std::string(35, ' ') + "&Help"};
  EXPECT_EQ(top_labels(bar()), plain);
  expect_menu(menu("&File"), {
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
                             });
}

TEST_F(MainWindow, MenusOfTheBarWithTheirStartStates) {
  open(true);
  expect_menu(menu("&Databuilder"), {{"&File names", -1, -1},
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
  EXPECT_EQ(menu("&Databuilder").get("enabled"), "0");
  expect_menu(menu("&Run"), {{"&ZY view", -1, -1},
                             {"X&Y view", -1, -1},
                             {"Z&X view", -1, -1},
                             {std::string(21, ' ') + "&All 3 views", -1, -1}});
  expect_menu(menu("&Zoom"), {{"&With aspect ratio 1 to 1 -see bottom bar", -1, -1},
                              {std::string(16, ' ') + "W&ith selected aspect ratio", -1, -1}});
  const Node& contour = menu("&Contour");
  ASSERT_EQ(contour.children.size(), 8u);
  expect_menu(contour.children[0],
              {{"&Colour", -1, -1}, {"C&ontour", -1, -1}, {std::string(15, ' ') + "&Grid", -1, -1}, {"&Segments", -1, -1}});
  expect_menu(contour.children[6], {{"&Colour", -1, -1},
                                    {"C&ontour", -1, -1},
                                    {"&Vector", -1, -1},
                                    {std::string(11, ' ') + "&Grid", -1, -1}});
  EXPECT_EQ(contour.children[3].label, "R&ay space charge");
  EXPECT_EQ(contour.children[7].label, "&Beam radius");
  const Node& view = menu("&View");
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
  expect_menu(view.children[11], {{"#N&one", -1, 1},
                                  {"#Positive &X", -1, 0},
                                  {"#Positive &Y", -1, 0},
                                  {"#Positive &Z", -1, 0},
                                  {"#N&egative X", -1, 0},
                                  {"#Ne&gative Y", -1, 0},
                                  {"#Neg&ative Z", -1, 0},
                                  {"#Nearest &part", -1, 0}});
  expect_menu(menu("&Window"), {{"&Arrange", -1, -1}});
  expect_menu(menu(std::string(35, ' ') + "&Help"), {{"H&elp on TYX", -1, -1}, {"About", -1, -1}});
  for (const char* grey : {"&Run", "&Zoom", "&Nonzoom", "&Contour", "&2D", "&3D", "&View", "&Palette"}) {
    EXPECT_EQ(menu(grey).get("enabled"), "0") << grey;
  }
}

TEST_F(MainWindow, StatesFollowTheCommandsThatSetThem) {
  open(true);
  // Before a file is open only the Open items, Exit, Arrange and Help work.
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&Run", "&ZY view"}));
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&Window", "&Arrange"}));
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&File", "O&pen for running and databuilding"}));
  EXPECT_EQ(s.calls, (std::vector<std::string>{"ARRANGE", "DATA_BUILDER_OPEN"}));

  // What opening a file for the data builder sets (the frame writes the
  // words and has the menu refreshed).
  s.run = 1;
  s.data_file = {0, 0, 1, 1, 1, 1};
  s.open_running = 0;
  s.open_manual = 0;
  gui.refresh();
  expect_menu(menu("&File"), {
                                 {"~&Open for running and editing voltages", 0, -1},
                                 {"~&Close", 0, -1},
                                 {"|", -1, -1},
                                 {"~O&pen for running and databuilding", 0, -1},
                                 {"~Close &data builder", 1, -1},
                                 {"~Sa&ve (data builder file)", 1, -1},
                                 {"~Save As (data &builder file)", 1, -1},
                                 {"|", -1, -1},
                                 {"~Cop&y graphics to clipboard", 0, -1},
                                 {"|", -1, -1},
                                 {"~&Print graphics", 0, -1},
                                 {"|", -1, -1},
                                 {"~Ope&n for manual editing", 0, -1},
                                 {"~&Close", 0, -1},
                                 {"~&Save", 0, -1},
                                 {"~Save &As", 0, -1},
                                 {"|", -1, -1},
                                 {"E&xit", -1, -1},
                             });
  EXPECT_EQ(menu("&Databuilder").get("enabled"), "1");
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&Databuilder", "Sy&mmetries"}));
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&Run", std::string(21, ' ') + "&All 3 views"}));
  EXPECT_EQ(s.calls.back(), "ALL3VIEW_CALLBACK");

  // A completed run enables View; the toggles flip their checks.
  s.view = 1;
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Rays"}));
  EXPECT_EQ(s.rays, 1);
  // Choosing Cut away > Positive X after None: only Positive X is checked.
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Cut away", "Positive &X"}));
  const Node& cut = menu("&View").children[11];
  for (const Node& item : cut.children) {
    EXPECT_EQ(item.get("checked"), item.label == "Positive &X" ? "1" : "0") << item.label;
  }
  // Illumination shares the grey state of the 2D item.
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&View", "&Illumination"}));
  s.two_d = 1;
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Illumination"}));
  EXPECT_EQ(s.illumination, 0);
}

TEST_F(MainWindow, AttachedWindowsRefuseTheUserAndCloseWithTheMainWindow) {
  open(true);
  EXPECT_FALSE(gui.request_close(s.graphics));  // from its system menu: it stays
  EXPECT_FALSE(gui.request_close(s.info_box));
  EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "CLOSURE_CONTROL"), 2);
  EXPECT_TRUE(gui.is_open(s.graphics));
  // The information box shows what is written on channel 2.
  auto sink = gui.text_sink(testing::info_channel);
  sink(" TYX3D run of test3d01.dat");
  EXPECT_EQ(gui.text_of(testing::info_channel), " TYX3D run of test3d01.dat");
  // The status lines are shown again when the program updates them.
  s.status_lines[0] = "Select Databuilder to build data, Run to run file:";
  gui.update(s.status_lines[0]);
  EXPECT_EQ(gui.snapshot(s.main_window).find("", "status")->get("value"), s.status_lines[0]);
  // Closing the main window asks its closure call-back, then takes the rest along.
  EXPECT_FALSE(gui.request_close(s.main_window));  // the recorder returns 1: stay
  EXPECT_EQ(s.calls.back(), "CLOSE_ALL_DOWN");
  s.main_window_open = 0;
  gui.update(s.main_window_open);
  EXPECT_TRUE(gui.windows().empty());
  EXPECT_EQ(s.graphics_open, 0);
  EXPECT_EQ(s.display3d_open, 0);
}

}  // namespace
}  // namespace tyx::gui
