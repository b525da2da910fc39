// The start-up of tyx2d: the counters of splash.ini and splash2.ini, the
// reset of splash3.ini, maxlines.dat and manual.dat, on a headless start
// with an injected date.
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::Frame2D;
using testing::modal_captions;
using testing::WorkingDirectory2D;
using tyx::testing::file_text;
using tyx::testing::make_file;

// The integers of a start-up file, read in free form.
std::vector<int> integers_of(const std::string& path) {
  std::vector<int> out;
  std::istringstream in(file_text(path));
  // Extraction stops at the first token that is not an integer, so text such as "junk" gives an
  // empty vector. Comparing the whole vector therefore checks how many numbers were written as
  // well as their values.
  int v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

bool shown(Tyx2dState& s, const std::string& caption) {
  const std::vector<std::string> c = modal_captions(s);
  return std::find(c.begin(), c.end(), caption) != c.end();
}

TEST(Startup2D, WelcomeCountOfSplashIni) {
  struct Case {
    const char* splash;  // nullptr: no file
    bool boxes;
    int written;
  };
  // The count goes up by one per start: 99 is written back as 100, and 100 starts over at 1.
  // Negative counts rise too (-100 to -99, -1 to 0) but show no boxes. Unreadable text acts like a
  // missing file.
  const std::vector<Case> cases{{nullptr, true, 1}, {"99\n7\n", true, 100}, {"100\n0\n", true, 1},
                                {"-100\n0\n", false, -99}, {"-1\n0\n", false, 0}, {"junk\n", true, 1}};
  for (const Case& c : cases) {
    // Each case needs its own directory, because the start rewrites the counter files and the next
    // case would read them.
    WorkingDirectory2D dir;
    if (c.splash) make_file("splash.ini", c.splash);
    make_file("splash2.ini", "-5\n");
    Frame2D f;
    f.quiet = false;
    f.start();
    // A std::string must not be built from a null pointer, so the case without a file gets a label
    // of its own.
    const std::string what = c.splash ? c.splash : "(none)";
    EXPECT_EQ(shown(f.s(), frame3d::welcome_caption), c.boxes) << what;
    EXPECT_EQ(shown(f.s(), frame3d::citation_caption), c.boxes) << what;
    // Line 2 always comes back as 0.
    EXPECT_EQ(integers_of("splash.ini"), (std::vector<int>{c.written, 0})) << what;
    EXPECT_EQ(integers_of("splash3.ini"), std::vector<int>{0}) << what;
  }
}

TEST(Startup2D, TickingTheWelcomeBoxWritesMinus99) {
  WorkingDirectory2D dir;
  make_file("splash.ini", "5\n0\n");
  make_file("splash2.ini", "-5\n");
  Frame2D f;
  f.quiet = false;
  // The answer has to be queued before start(), which is where the box comes up. The tick
  // overrides the count: 5 becomes -99, not 6.
  f.s().gui.answer_next(frame3d::welcome_caption).tick(frame3d::welcome_check_label);
  f.start();
  EXPECT_EQ(integers_of("splash.ini"), (std::vector<int>{-99, 0}));
}

TEST(Startup2D, TipCounterOfSplash2Ini) {
  // The stand-in tip box shows the tip asked for; 209 is the last tip that
  // the start-up asks for.
  const std::vector<std::pair<const char*, int>> cases{{"209\n", 210}, {"210\n", 2}, {"-98\n", -97}, {"x\n", 2}};
  // A negative counter moves up by one, -98 to -97. Both 210, which is past the last tip, and
  // unreadable text come back as 2.
  for (const auto& [content, written] : cases) {
    WorkingDirectory2D dir;
    make_file("splash.ini", "-50\n0\n");
    make_file("splash2.ini", content);
    Frame2D f;
    f.start();
    EXPECT_EQ(integers_of("splash2.ini"), std::vector<int>{written}) << content;
  }
}

TEST(Startup2D, MaxlinesDatMissingOrBadGivesBothDefaults) {
  // The two numbers count only as a pair: with "20000" alone, the readable first value is dropped
  // too and both defaults apply.
  const std::vector<std::tuple<const char*, int, int>> cases{
      {nullptr, 5000, 75000}, {"20000 1000000\n", 20000, 1000000}, {"20000\n", 5000, 75000}, {"bad\n", 5000, 75000}};
  for (const auto& [content, text_lines, ray_lines] : cases) {
    WorkingDirectory2D dir;
    if (content) make_file("maxlines.dat", content);
    Frame2D f;
    f.start();
    const std::string what = content ? content : "(none)";
    EXPECT_EQ(f.s().frame.text_window_lines, text_lines) << what;
    EXPECT_EQ(f.s().frame.ray_line_limit, ray_lines) << what;
    // The limit must also reach the GUI, not just the frame state.
    EXPECT_EQ(f.s().gui.text_window_line_limit(), text_lines) << what;
  }
}

TEST(Startup2D, ManualDatOfTodaySetsManualEditing) {
  // The order is year, month, day, separated by blanks or commas. Another day or an incomplete
  // date leaves editing off.
  const std::vector<std::pair<const char*, int>> cases{
      {"2025 6 30\n", 1}, {"2025,6,30\n", 1}, {"2025 6 29\n", 0}, {"2025 6\n", 0}};
  for (const auto& [content, expected] : cases) {
    WorkingDirectory2D dir;
    make_file("manual.dat", content);
    Frame2D f;
    f.start();
    EXPECT_EQ(f.s().frame.manual_editing, expected) << content;
    EXPECT_EQ(f.s().menu_states.open_manual_enabled, expected) << content;
  }
}

TEST(Startup2D, StartValuesOfAnInteractiveStart) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  Tyx2dState& s = f.s();
  EXPECT_EQ(s.session.flags.batch_mode, 0);
  EXPECT_EQ(s.session.flags.run_control, -1);
  EXPECT_EQ(s.view.mouse_disabled, 1);
  EXPECT_EQ(s.windows.width, 700);  // 0.7 of the screen height
  EXPECT_EQ(s.windows.height, 700);
  // The search text starts as 30 blanks, so a comparison with an empty string would fail.
  EXPECT_EQ(s.editor.find_text, std::string(30, ' '));
  EXPECT_EQ(s.menu_states.show_time_markers, 1);
  EXPECT_TRUE(s.gui.is_open(s.windows.main_window));
  EXPECT_TRUE(s.gui.is_open(s.windows.graphics));
}

}  // namespace
}  // namespace tyx::frame2d
