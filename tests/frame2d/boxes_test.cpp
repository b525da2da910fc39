// The box that describes a supplied data file, and the ray table's text.
#include <gtest/gtest.h>

#include "frame2d/boxes.hpp"
#include "frame2d/frame_tracer_window_2d.hpp"
#include "frame2d/commands.hpp"
#include "tests/frame2d/frame2d_test_support.hpp"

namespace tyx::frame2d {
namespace {

using testing::Frame2D;
using testing::WorkingDirectory2D;

// Collects the texts so that a test can compare a line by its zero-based index.
std::vector<std::string> texts(const std::vector<ExampleLine2D>& lines) {
  std::vector<std::string> out;
  for (const ExampleLine2D& l : lines) out.push_back(l.text);
  return out;
}

// Each name goes through example_key_2d and then example_box_lines, which can give no lines at
// all, the no_row_line text, or the lines of a row.
TEST(ExampleFiles2D, NamesGiveTheirRowsOrNoBox) {
  struct Case {
    const char* name;
    const char* first_line;  // nullptr: no box
    bool closing;
  };
  // The folder counts as well as the file name: LENS.DAT under C:\TESTS gets a box with
  // no_row_line, while LENS.dat under /data gets none. Letter case does not matter, and a longer
  // name such as OLDTYX2D.DAT still reaches the tyx2d.dat row. VEDA2Z7.DAT, with a single digit,
  // finds no row.
  const std::vector<Case> cases{
      {"C:\\DATA\\VEDA2Z05.DAT", "File veda2z05.dat, the 5th example file.", true},
      {"c:\\data\\veda2z05.dat", "File veda2z05.dat, the 5th example file.", true},
      {"VEDA2Z11.DAT", "File veda2z11.dat, the 11th example file.", false},
      {"veda2z33.dat", "File veda2z33.dat, the 33nd example file.", true},
      {"TEST2D26.DAT", no_row_line, true},
      {"VEDA2Z50.DAT", no_row_line, true},
      {"VEDA2Z7.DAT", no_row_line, true},
      {"/data/LENS.dat", nullptr, false},
      {"SHAP2D01.DAT", nullptr, false},
      {"C:\\TESTS\\LENS.DAT", no_row_line, true},
      {"C:\\TESTS\\VEDA2Z01.DAT", "File veda2z01.dat, the 1st example file.", true},
      {"C:\\XMPL\\TYX2D.DAT", "\"Standard\" data file tyx2d.dat, that contains all the \"notes\".", true},
      {"OLDTYX2D.DAT", "\"Standard\" data file tyx2d.dat, that contains all the \"notes\".", true},
      {"TEST3D01.DAT", "Test file test2d01.dat, the 1st benchmark test.", true},
      {"test2d22.dat", "Test file test2d22.dat, the 22nd benchmark test.", true},
  };
  for (const Case& c : cases) {
    const auto lines = example_box_lines(example_key_2d(c.name));
    // A null first_line expects an empty optional, so the loop must move on before front() and
    // back() read through it.
    if (c.first_line == nullptr) {
      EXPECT_FALSE(lines.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_EQ(lines->front().text, c.first_line) << c.name;
    // Comparing two booleans also checks the false case: the box of VEDA2Z11.DAT must end with
    // some text other than closing_line.
    EXPECT_EQ(lines->back().text == closing_line, c.closing) << c.name;
  }
}

TEST(ExampleFiles2D, RowsKeepTheirColoursAndEmptyLines) {
  const auto v11 = example_box_lines(example_key_2d("VEDA2Z11.DAT"));
  ASSERT_TRUE(v11);
  EXPECT_EQ(v11->back().text, "The beam waist is approximately at the correct position.");
  EXPECT_TRUE(v11->back().blank_after);
  // Indexes count from 0 with the headline at 0. Checking two neighbouring lines of different
  // colour makes a colour shifted by one line show up.
  EXPECT_EQ((*v11)[3].text, "The beam current is put at the maximum theoretical value");
  EXPECT_EQ((*v11)[3].colour, gui::colour::blue);
  EXPECT_EQ((*v11)[2].colour, gui::colour::red);
  const auto t01 = example_box_lines(example_key_2d("TEST2D01.DAT"));
  ASSERT_TRUE(t01);
  EXPECT_FALSE(t01->front().blank_after);  // test2d01's headline has no empty line after it
  EXPECT_EQ(texts(*t01)[6], "A ray is started with the median energy along the median path.");
  EXPECT_EQ((*t01)[6].colour, gui::colour::blue);
}

TEST(ExampleFiles2D, BoxLeavesTheCallersNameAsChosen) {
  WorkingDirectory2D dir;
  Frame2D f;
  f.start();
  std::string name = "c:\\data\\veda2z05.dat";
  TESTFILE_BOX(f.s(), name);
  EXPECT_EQ(name, "c:\\data\\veda2z05.dat");
  // back() on an empty log is undefined, so the test stops here if no box was shown.
  ASSERT_FALSE(f.s().gui.modal_log().empty());
  EXPECT_EQ(f.s().gui.modal_log().back().window.label, example_box_caption_2d);
  // The count is taken after the first box, so the comparison below measures the second call
  // alone, which must add no window.
  const std::size_t shown = f.s().gui.modal_log().size();
  TESTFILE_BOX(f.s(), "/data/LENS.dat");
  EXPECT_EQ(f.s().gui.modal_log().size(), shown);
}

// Lines are padded to 40 characters. 12.5 is printed in fixed form but 0.5 with an exponent, and
// the potl,V line has its label without a number. The counter counts from 1, so 9 means that t[8]
// is written next.
TEST(RayTable2D, PrntTrjLinesAndFields) {
  WorkingDirectory2D dir;
  Frame2D f;
  Tyx2dState& s = f.s();
  PRNT_TRJ(s, {12.5, 0.5, 0.0, -250.0, 1.0, 1.0e10, 99.99999});
  const auto& t = s.ray_table.lines;
  EXPECT_EQ(t[0], "direct method of ray tracing            ");
  EXPECT_EQ(t[1], "   r,mm  =       12.5000                ");
  EXPECT_EQ(t[2], "    z    =    5.0000E-01                ");
  EXPECT_EQ(t[3], "  vr,m/s =    0.0000E+00                ");
  EXPECT_EQ(t[4], "   vz    =   -2.5000E+02                ");
  EXPECT_EQ(t[6], " potl,V  =                              ");
  EXPECT_EQ(s.ray_table.line, 9);
}

// The switch to an exponent lies lower than in PRNT_TRJ: 0.5 stays fixed here and 0.05 does not.
TEST(RayTable2D, PrntTrj2FieldsAndVoltageLines) {
  struct Case {
    double value;
    const char* field;  // the 11 characters after the label
  };
  const std::vector<Case> cases{{12.5, "    12.5000"}, {0.5, "     0.5000"}, {0.05, "  5.000E-02"},
                                {1e10, "  1.000E+10"}, {0.0, "  0.000E+00"}};
  WorkingDirectory2D dir;
  Frame2D f;
  Tyx2dState& s = f.s();
  for (const Case& c : cases) {
    PRNT_TRJ2(s, {c.value, 0, 0, 0, 0, 0, 0}, {});
    // The label takes the first 10 characters, so the number field starts at index 10.
    EXPECT_EQ(s.ray_table.lines[0].substr(10, 11), c.field) << c.value;
    EXPECT_EQ(s.ray_table.lines[5], std::string("Focus optimization voltages:") + std::string(12, ' '));
    EXPECT_EQ(s.ray_table.lines[6], std::string(40, ' '));
    EXPECT_EQ(s.ray_table.line, 17);
  }
  // 25 variable voltages: the first 20, two to a line, from line 6.
  s.run.variable_voltage_count = 25;
  // voltages is indexed by the voltage number itself, leaving element 0 unused, while
  // variable_voltage is a zero-based list of those numbers.
  std::vector<double> voltages(30, 0.0);
  for (int k = 1; k <= 25; ++k) {
    s.run.variable_voltage[static_cast<std::size_t>(k - 1)] = k;
    voltages[static_cast<std::size_t>(k)] = 10.0 * k;
  }
  // The offset is added to each printed voltage: number 1 gives 10 + 0.5 = 10.5, and number 19
  // gives 190 + 0.5, printed as 1.905E+02.
  s.run.voltage_offset = 0.5;
  PRNT_TRJ2(s, {1, 2, 3, 4, 0, 0, 0}, voltages);
  EXPECT_EQ(s.ray_table.lines[4], std::string("Focus optimization voltages:") + std::string(12, ' '));
  EXPECT_EQ(s.ray_table.lines[5], "  1    10.5000  2    20.5000            ");
  EXPECT_EQ(s.ray_table.lines[14], " 19  1.905E+02 20  2.005E+02            ");
  EXPECT_EQ(s.ray_table.line, 16);
}

// The ray table through the tracer's window: each point rewrites lines 1
// to 8 and leaves the counter at 9; a stop line of the step tests goes to
// the counter and blanks the lines below it; the raise at a ray end moves
// the counter without writing; the two spacing lines four points after a
// stop blank the stop line and the one below it.
TEST(RayTable2D, TracerWindowKeepsTheStopLinesBelowThePoint) {
  WorkingDirectory2D dir;
  Frame2D f;
  Tyx2dState& s = f.s();
  FrameTracerWindow2D w(s);
  // t is a reference to the table, so it shows what each later call writes.
  const auto& t = s.ray_table.lines;
  const std::string blank(40, ' ');
  w.PRNT_TRJ(RayPoint2D{1.0, 2.0, 0.0, 5.0e5, 100.0, 0.0, 1.0e-6}, 1);
  EXPECT_EQ(s.ray_table.line, 9);
  s.ray_table.lines[11] = "left from before";
  w.write_ray_status("     z > upper limit");
  EXPECT_EQ(t[8], "     z > upper limit" + std::string(20, ' '));
  EXPECT_EQ(t[11], blank);
  EXPECT_EQ(s.ray_table.line, 10);
  w.advance_ray_table(3);
  EXPECT_EQ(s.ray_table.line, 13);
  // The next ray's points leave the stop line where it is.
  w.PRNT_TRJ(RayPoint2D{1.5, 2.5, 0.0, 5.0e5, 100.0, 0.0, 2.0e-6}, 0);
  EXPECT_EQ(s.ray_table.line, 9);
  EXPECT_EQ(t[1], "   r,mm  =        1.5000                ");
  EXPECT_EQ(t[8], "     z > upper limit" + std::string(20, ' '));
  // The counter is back at 9, so the two empty lines fall on t[8] and t[9] and leave it at 11.
  w.write_ray_status("");
  w.write_ray_status("");
  EXPECT_EQ(t[8], blank);
  EXPECT_EQ(t[9], blank);
  EXPECT_EQ(s.ray_table.line, 11);
  // Past line 20 nothing is written.
  w.advance_ray_table(30);
  w.write_ray_status("Ray   1 hit a stop test plane");
  for (int k = 10; k < 20; ++k) EXPECT_EQ(t[static_cast<std::size_t>(k)], blank) << k + 1;
}

}  // namespace
}  // namespace tyx::frame2d
