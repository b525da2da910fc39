// The start-up files of the working directory and their defaults:
// maxlines.dat, palette.def, the splash counters, and the command line of an
// interactive start.
#include <gtest/gtest.h>

#include "frame3d/startup.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::file_text;
using tyx::testing::make_file;

// A lone limit counts for nothing: "200" alone gives 5000 and 75000, not 200 and 75000. The
// accepted text line limit has to reach the frame, the windows and the builder alike, so one
// number is looked up in three places.
TEST(StartupFiles, MaxlinesDatGivesBothLimitsOrBothDefaults) {
  struct Case {
    const char* content;  // nullptr: no file
    int text_lines;
    int ray_lines;
  };
  // The third row shows how freely the pair may be written: a comma after 200, the second number
  // on the next line and words behind it still give 200 and 3000.
  const std::vector<Case> cases{{nullptr, 5000, 75000},
                                {"200 3000\n", 200, 3000},
                                {"200,\n3000 =limits\n", 200, 3000},
                                {"200\n", 5000, 75000},  // one number: both defaults
                                {"many lines\n", 5000, 75000},
                                {"", 5000, 75000}};
  for (const Case& c : cases) {
    // A new directory for each case keeps one case's file from being read by the next. It is
    // declared before the frame, so it is also destroyed after it.
    WorkingDirectory dir;
    // A null pointer makes no file at all, while "" makes an empty one; both must end in the
    // defaults.
    if (c.content) make_file("maxlines.dat", c.content);
    StartedFrame f;
    f.start();
    // A std::string must not be built from a null pointer, so the case without a file gets a name
    // of its own.
    const std::string what = c.content ? c.content : "(none)";
    EXPECT_EQ(f.s().frame.text_window_lines, c.text_lines) << what;
    EXPECT_EQ(f.s().frame.ray_line_limit, c.ray_lines) << what;
    EXPECT_EQ(f.s().gui.text_window_line_limit(), c.text_lines) << what;
    EXPECT_EQ(f.s().builder_settings.word[4], c.text_lines) << what;  // maximum lines for the builder
    EXPECT_EQ(f.s().builder_settings.word[1], 1) << what;             // dielectric electrodes allowed
  }
}

// Colour n stands at index n - 1. Each block has its own directory and frame, so no palette
// carries over.
TEST(StartupFiles, PaletteDefOrTheBuiltInColoursWithTheGreyRamp) {
  {
    WorkingDirectory dir;
    StartedFrame f;
    f.start();
    const plots3d::RgbColourTable& t = f.s().plot.rgb_colours;
    EXPECT_EQ(t.rgb[7], (std::array<int, 3>{255, 75, 25}));  // colour 8
    EXPECT_EQ(t.rgb[16], (std::array<int, 3>{0, 0, 0}));     // colour 17
    // The grey ramp rises by 16 per colour from black at index 16: index 17 holds 16, and index 31
    // holds 15 * 16 = 240.
    EXPECT_EQ(t.rgb[31], (std::array<int, 3>{240, 240, 240}));
    EXPECT_EQ(t.white_background, 1);
  }
  {
    WorkingDirectory dir;
    std::string palette;
    for (int k = 1; k <= 16; ++k) palette += " 10  20 " + std::to_string(100 + k) + "\n";
    make_file("palette.def", palette + "0\n");
    StartedFrame f;
    f.start();
    const plots3d::RgbColourTable& t = f.s().plot.rgb_colours;
    EXPECT_EQ(t.rgb[0], (std::array<int, 3>{10, 20, 101}));
    EXPECT_EQ(t.rgb[15], (std::array<int, 3>{10, 20, 116}));
    // The sixteen colours of the file end at index 15; the grey ramp behind them stays as built
    // in.
    EXPECT_EQ(t.rgb[17], (std::array<int, 3>{16, 16, 16}));
    // The 0 after the sixteenth colour switches the white background off; without a file, or with
    // one that ends early, it stays 1.
    EXPECT_EQ(t.white_background, 0);
  }
  {
    // Ends after two colours: the rest keep the built-in values.
    WorkingDirectory dir;
    make_file("palette.def", "  1   2   3\n  4   5   6\n");
    StartedFrame f;
    f.start();
    const plots3d::RgbColourTable& t = f.s().plot.rgb_colours;
    EXPECT_EQ(t.rgb[1], (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(t.rgb[2], (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(t.white_background, 1);
  }
}

// The single character is still stored as the run file name, but the start is no batch run and the
// main window opens.
TEST(StartupFiles, OneCharacterCommandLineStartsInteractively) {
  WorkingDirectory dir;
  StartedFrame f(testing::test_day, "x");
  f.start();
  EXPECT_EQ(f.s().session.flags.batch_mode, 0);
  EXPECT_EQ(f.s().data_file.run_file_name, "x");
  EXPECT_TRUE(f.s().gui.is_open(f.s().windows.main_window));
}

// A newline at the end of the file adds no empty entry, so the size of the result is the number of
// lines written.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(file_text(path));
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// std::stoi skips leading blanks and ignores what follows the number, so column widths are not
// checked here; a line without a number throws and fails the test.
int integer(const std::string& line) { return std::stoi(line); }

TEST(StartupFiles, FirstStartWritesTheCounterFiles) {
  WorkingDirectory dir;
  StartedFrame f;
  // Both switches must be set before start(), which acts on them.
  f.quiet_start = false;
  f.show_tips = true;
  f.start();
  // The tips box showed tip 1.
  ASSERT_FALSE(f.s().gui.modal_log().empty());
  EXPECT_EQ(f.s().gui.modal_log().back().window.label, "TYX - tips");
  const auto splash = file_lines("splash.ini");
  ASSERT_EQ(splash.size(), 3u);
  EXPECT_EQ(integer(splash[0]), 1);
  EXPECT_EQ(integer(splash[1]), 0);
  EXPECT_EQ(splash[2], "  2024     3");  // the current year and month in 2I6
  EXPECT_EQ(integer(file_lines("splash2.ini").at(0)), 2);  // tip 1 was on show
  const auto splash3 = file_lines("splash3.ini");
  ASSERT_EQ(splash3.size(), 1u);
  std::istringstream flags(splash3[0]);
  // If the line held one number only, b would keep its -1 and the check below would fail.
  int a = -1;
  int b = -1;
  flags >> a >> b;
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

// Both numbers go up by one per start, and the limits apply before the step: 100 becomes 0 and is
// stored as 1, tip 223 becomes 1 and is stored as 2. Negative tip numbers just count up, and the
// batch start takes 300 to 301 without going back to 1.
TEST(StartupFiles, WelcomeCountAndTipNumberAdvance) {
  struct Case {
    const char* what;
    std::string splash;
    std::string splash2;
    std::string command_line;
    int count_after;
    int tip_after;
  };
  const std::vector<Case> cases{
      {"count 99", "99\n0\n  2020     1\n", "5\n", "", 100, 6},
      {"count 100 reads as 0", "100\n0\n  2020     1\n", "222\n", "", 1, 223},
      {"count -1", "-1\n0\n  2020     1\n", "223\n", "", 0, 2},  // tip above 222 starts at 1
      {"tips switched off", "3\n0\n  2020     1\n", "-98\n", "", 4, -97},
      {"batch start", "7\n0\n  2020     1\n", "300\n", "missing.dat", 8, 301},
  };
  for (const Case& c : cases) {
    WorkingDirectory dir;
    make_file("splash.ini", c.splash);
    make_file("splash2.ini", c.splash2);
    // No missing.dat is made in the directory: the counters advance even though the file named
    // does not exist.
    StartedFrame f(testing::test_day, c.command_line);
    f.start();
    const auto splash = file_lines("splash.ini");
    ASSERT_GE(splash.size(), 3u) << c.what;
    EXPECT_EQ(integer(splash[0]), c.count_after) << c.what;
    EXPECT_EQ(splash[2], "  2020     1") << c.what;  // kept as it was
    EXPECT_EQ(integer(file_lines("splash2.ini").at(0)), c.tip_after) << c.what;
  }
}

TEST(StartupFiles, CathodeCountdownAndTheFourthLineSurviveTheStart) {
  WorkingDirectory dir;
  // All five lines differ, so each line kept can be told from the one dropped.
  make_file("splash.ini", "4\n7\n  2020     1\n  2021     2\n  1999     9\n");
  StartedFrame f;
  f.start();
  const auto splash = file_lines("splash.ini");
  ASSERT_EQ(splash.size(), 4u);  // lines after the fourth are not kept
  EXPECT_EQ(integer(splash[0]), 5);
  EXPECT_EQ(integer(splash[1]), 7);  // the countdown of the cathode box goes on
  EXPECT_EQ(splash[3], "  2021     2");
}

}  // namespace
}  // namespace tyx::frame3d
