// A main window with menus and attached windows, described through the
// window layer and checked on the headless backend: captions, styles, the
// frame region, labels with their leading blanks, grey and check states and
// how they follow the program's variables, appended menu items, attached
// windows that refuse the user and close with the main window. (The menu
// tables of tyx3d itself are checked by the frame's tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui.hpp"
#include "tests/platform/sample_windows.hpp"

namespace tyx::gui {
namespace {

using testing::SampleState;

std::vector<std::string> labels_of(const Node& n) {
  std::vector<std::string> out;
  for (const Node& c : n.children) out.push_back(c.kind == "separator" ? "|" : c.label);
  return out;
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.set_screen_size({1920, 1080});
    testing::open_sample_windows(gui, s);
  }
  Node menu(const std::string& label) {
    const Node tree = gui.snapshot(s.main_window);
    const Node* bar = tree.find("", "menu_bar");
    EXPECT_NE(bar, nullptr);
    if (bar) {
      for (const Node& n : bar->children) {
        if (n.label == label) return n;
      }
    }
    ADD_FAILURE() << "no menu " << label;
    return {};
  }
  Gui gui;
  SampleState s;
};

TEST_F(MainWindow, WindowsCaptionsAndAttachment) {
  const std::vector<std::string> captions{testing::main_caption, testing::text_caption, testing::opengl_caption,
                                          testing::drawing_caption};
  const Node all = gui.snapshot();
  ASSERT_EQ(all.children.size(), captions.size());
  for (std::size_t k = 0; k < captions.size(); ++k) EXPECT_EQ(all.children[k].label, captions[k]);
  const Node& main = all.children[0];
  EXPECT_EQ(main.get("style"), "no_border,maximise");
  EXPECT_EQ(main.get("frame"), "1728x810");  // 0.9 and 0.75 of a 1920 x 1080 screen
  EXPECT_EQ(main.get("keep_open"), "-1");
  EXPECT_EQ(all.children[1].get("style"), "no_border,no_maxbox");
  EXPECT_EQ(all.children[3].get("style"), "no_maxbox");
  for (std::size_t k = 1; k < captions.size(); ++k) EXPECT_EQ(all.children[k].get("attached_to"), testing::main_caption);
  const Node* region = all.children[3].find("", "graphics_region");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->get("id"), "122");
  EXPECT_EQ(region->get("width"), "873");  // INT(0.7 x INT(0.65 x 1920))
  EXPECT_EQ(all.children[2].find("", "opengl_region")->get("height"), "873");
  const Node* status = main.find("", "status_box");
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->children.size(), 2u);
  EXPECT_EQ(status->children[1].get("width"), "80");
  EXPECT_EQ(gui.focused(), s.main_window);
}

TEST_F(MainWindow, MenusKeepTheirLabelsAndAppendedItems) {
  const Node tree = gui.snapshot(s.main_window);
  EXPECT_EQ(labels_of(*tree.find("", "menu_bar")),
            (std::vector<std::string>{"&File", "&Tools", "&Run", "&View", "&2D", std::string(35, ' ') + "&Help"}));
  EXPECT_EQ(labels_of(menu("&File")), (std::vector<std::string>{"&Open", "&Close", "|", "E&xit"}));
  EXPECT_EQ(labels_of(menu("&Tools")), (std::vector<std::string>{"&First tool", "&Second tool"}));
  EXPECT_EQ(labels_of(menu("&Run")), (std::vector<std::string>{"&ZY view", std::string(21, ' ') + "&All 3 views"}));
  EXPECT_EQ(menu("&File").children[0].get("enabled"), "1");
  EXPECT_EQ(menu("&File").children[1].get("enabled"), "0");
  EXPECT_EQ(menu("&File").children[3].state.count("enabled"), 0u);  // no grey state
  EXPECT_EQ(menu("&Tools").get("enabled"), "0");
  EXPECT_EQ(menu("&View").children[1].get("checked"), "1");
}

TEST_F(MainWindow, StatesFollowTheVariablesTheyAreBoundTo) {
  // Grey items and items under a grey menu cannot be chosen.
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&Run", "&ZY view"}));
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&File", "&Close"}));
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&Tools", "&Second tool"}));
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&File", "&Open"}));
  EXPECT_EQ(s.calls, (std::vector<std::string>{"OPEN"}));

  // The program writes the states and has the menu refreshed.
  s.run = 1;
  s.tools_menu = 1;
  s.open_file = 0;
  gui.refresh();
  EXPECT_EQ(menu("&File").children[0].get("enabled"), "0");
  EXPECT_EQ(menu("&Run").get("enabled"), "1");
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&Tools", "&Second tool"}));
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&Run", std::string(21, ' ') + "&All 3 views"}));
  EXPECT_EQ(s.calls.back(), "ALL3");

  // The toggles flip their checks; a radio-like group checks one item.
  s.view = 1;
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Rays"}));
  EXPECT_EQ(s.rays, 1);
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Cut away", "Positive &X"}));
  const Node cut = menu("&View").children[2];
  for (const Node& item : cut.children) {
    EXPECT_EQ(item.get("checked"), item.label == "Positive &X" ? "1" : "0") << item.label;
  }
  // An item that shares the grey state of another.
  EXPECT_FALSE(gui.choose_menu(s.main_window, {"&View", "&Illumination"}));
  s.two_d = 1;
  EXPECT_TRUE(gui.choose_menu(s.main_window, {"&View", "&Illumination"}));
  EXPECT_EQ(s.illumination, 0);
}

TEST_F(MainWindow, AttachedWindowsRefuseTheUserAndCloseWithTheMainWindow) {
  EXPECT_FALSE(gui.request_close(s.drawing));  // from its system menu: it stays
  EXPECT_FALSE(gui.request_close(s.text_window));
  EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "REFUSE_CLOSE"), 2);
  EXPECT_TRUE(gui.is_open(s.drawing));
  // The text window shows what is written on its channel.
  auto sink = gui.text_sink(testing::text_channel);
  sink(" TYX3D run of test3d01.dat");
  EXPECT_EQ(gui.text_of(testing::text_channel), " TYX3D run of test3d01.dat");
  // The status lines are shown again when the program updates them.
  s.status_lines[0] = "Select Databuilder to build data, Run to run file:";
  gui.update(s.status_lines[0]);
  EXPECT_EQ(gui.snapshot(s.main_window).find("", "status")->get("value"), s.status_lines[0]);
  // Closing the main window asks its closure call-back, then takes the rest along.
  EXPECT_FALSE(gui.request_close(s.main_window));  // the recorder returns 1: stay
  EXPECT_EQ(s.calls.back(), "CLOSE_ALL");
  s.main_window_open = 0;
  gui.update(s.main_window_open);
  EXPECT_TRUE(gui.windows().empty());
  EXPECT_EQ(s.drawing_open, 0);
  EXPECT_EQ(s.opengl_open, 0);
}

}  // namespace
}  // namespace tyx::gui
