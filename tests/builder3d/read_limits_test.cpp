// The counts of a data file that no run can take are refused when the file
// is read, with the line that holds them and the limit; and the reading
// notes when it passed over or misread part of the file, which a batch run
// then refuses to run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/builder3d/electrode_test_support.hpp"

namespace tyx::builder3d::electrode_tests {
namespace {

// One electrode entry of the given type word (its type line on line 9 of
// the file, its subdivision line on `subdivision_line_number`).
struct EntryCase {
  const char* name;
  std::string entry;
  int subdivision_line_number;
  bool refused;
  const char* reason;  // a phrase of the refusal
};

std::string sphere(const std::string& subdivision) {
  return "spherical electrode          ball\n"
         "10 0 0 0    radius, centre of sphere\n"
         "0 0 -8    centre of 1st bounding circle\n"
         "0 0 9    centre of 2nd bounding circle\n"
         "  1  1  numbers of 2 applied voltages (can be same)\n" +
         subdivision + "\ncolour    1\n";
}

std::string cylinder(const std::string& subdivision) {
  return "cylindrical electrode        tube\n"
         "5 0 0 0  radius, centre of 1st end\n"
         "0 0 100  centre of 2nd end\n"
         "  1  1  numbers of 2 applied voltages (can be same)\n" +
         subdivision + "\ncolour    1\n";
}

std::string plate(const std::string& subdivision) {
  return "rez  rectangle, z=constant   plate\n"
         "0  z value of plane\n"
         "-20 -20      x,y of 1st end of diagonal\n"
         "20 20      x,y of 2nd end of diagonal\n"
         "  1  1  numbers of 2 applied voltages (can be same)\n" +
         subdivision + "\ncolour    1\n";
}

std::string triangle(const std::string& subdivision) {
  return "triangle                     flat\n"
         "0 0 0    corner 1\n"
         "10 0 0    corner 2\n"
         "0 10 0    corner 3\n"
         "  1  1  numbers of 2 applied voltages (can be same)\n" +
         subdivision + "\ncolour    1\n";
}

class SubdivisionLimits : public BuilderOnFile, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SubdivisionLimits, NumbersBeyondARunAreRefusedWithTheirLine) {
  const EntryCase& c = GetParam();
  const int opened = open_text(data_file(c.entry));
  if (!c.refused) {
    EXPECT_EQ(opened, 1) << (ui.warnings.empty() ? std::string() : ui.warnings[0]);
    EXPECT_TRUE(ui.warnings.empty());
    return;
  }
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(builder.file_open);
  ASSERT_EQ(ui.warnings.size(), 1u);
  const std::string& w = ui.warnings[0];
  EXPECT_EQ(w.rfind("Error, line " + std::to_string(c.subdivision_line_number) + " of the data file data.dat", 0),
            0u)
      << w;
  EXPECT_NE(w.find(c.reason), std::string::npos) << w;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SubdivisionLimits,
    ::testing::Values(
        EntryCase{"SphereAtTheLimit", sphere(" 3000          number of subdivisions into triangles"), 14, false, ""},
        EntryCase{"SphereAMillion", sphere("1000000          number of subdivisions into triangles"), 14, true,
                  "at most 3000"},
        // The magnitude of the smallest int has no int: refused, and the
        // line after it (a colour line) is not blamed.
        EntryCase{"SphereSmallestInt", sphere("-2147483648          number of subdivisions into triangles"), 14,
                  true, "at most 3000 (-3000 when it asks for"},
        EntryCase{"CylinderRings", cylinder("100000   16      total nr of subdivs and 0,   or subdivs along and around axis"),
                  13, true, "at most 3000"},
        EntryCase{"CylinderAround", cylinder("20   3001      total nr of subdivs and 0,   or subdivs along and around axis"),
                  13, true, "at most 3000"},
        EntryCase{"PlateSides", plate(" 999    999      total nr of subdivs and 0, or subdivs in  x and y directions"),
                  14, false, ""},
        EntryCase{"PlateSideOf1000", plate(" 1000    8      total nr of subdivs and 0, or subdivs in  x and y directions"),
                  14, true, "at most 999 parts"},
        EntryCase{"PlateLargestInt",
                  plate(" 2147483647    8      total nr of subdivs and 0, or subdivs in  x and y directions"), 14,
                  true, "at most 999 parts"},
        EntryCase{"PlateTotal", plate(" 3001    0      total nr of subdivs and 0, or subdivs in  x and y directions"),
                  14, true, "can be at most 3000"},
        EntryCase{"TriangleTooFine", triangle("4096         number of subdivisions"), 14, true, "at most 3000"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// A file whose potentials-and-fields section holds `request` and the lines
// after it; the request line is line 24.
std::string with_field_request(const std::string& request) {
  return header_lines() + sphere(" 64          number of subdivisions into triangles") +
         "end of electrode information\n"
         "0     -1 0.5    final nmbr segs, nmbr steps, weight\n"
         "1e-07               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n"
         "end of segment information\n"
         "0.0000000E+00       earth\n"
         "1.0000000E+02       lens\n"
         "-2.5000000E+02      deflector\n"
         "n      no more magnetic fields from menu\n" +
         request + "n n n        no more potentials and fields along a line\nno ray information\n";
}

struct RequestCase {
  const char* name;
  std::string request;
  int count_line_number;  // 25 for a grid, 27 for a line or arc
  bool refused;
  const char* reason;
};

class FieldRequestLimits : public BuilderOnFile, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(FieldRequestLimits, GridsAndLinesBeyondWhatCanBeWrittenAreRefusedWithTheirLine) {
  const RequestCase& c = GetParam();
  const int opened = open_text(with_field_request(c.request));
  if (!c.refused) {
    EXPECT_EQ(opened, 1) << (ui.warnings.empty() ? std::string() : ui.warnings[0]);
    return;
  }
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0].rfind("Error, line " + std::to_string(c.count_line_number) +
                                     " of the data file data.dat cannot be read:",
                                 0),
            0u)
      << ui.warnings[0];
  EXPECT_NE(ui.warnings[0].find(c.reason), std::string::npos) << ui.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FieldRequestLimits,
    ::testing::Values(
        RequestCase{"GridOfHundredsOfPoints", "y n n    gd\n100 100 10    counts\n0 0 0 1 1 1\n1e-5\n", 25, false, ""},
        RequestCase{"GridAxisHuge", "y n n    gd\n1 2147483647 1    counts\n0 0 0 1 1 1\n1e-5\n", 25, true,
                    "from 0 to 9999 points along each axis"},
        RequestCase{"GridAxisNegative", "y n n    gd\n1 1 -2147483648    counts\n0 0 0 1 1 1\n1e-5\n", 25, true,
                    "from 0 to 9999 points along each axis"},
        RequestCase{"GridTooManyInAll", "y n n    gd\n1000 1000 11    counts\n0 0 0 1 1 1\n1e-5\n", 25, true,
                    "at most 10000000 points in all"},
        RequestCase{"PlaneGridAxis", "y n n    xd\n10000 3    counts\n0 1 1\n1e-5\n", 25, true,
                    "from 0 to 9999 points along each axis"},
        RequestCase{"LineOfMaximumPoints", "y n n   line\n-5 0 0\n5 1 0\n99999   number of points\n1e-6\n", 27, false,
                    ""},
        RequestCase{"LineOfMorePoints", "y n n   line\n-5 0 0\n5 1 0\n100000   number of points\n1e-6\n", 27, true,
                    "from 0 to 99999 points"},
        RequestCase{"LineOfLargestInt", "y n n   line\n-5 0 0\n5 1 0\n2147483647   number of points\n1e-6\n", 27,
                    true, "from 0 to 99999 points"},
        RequestCase{"ArcOfMorePoints", "y n n   arc\n20 0 0\n0 40 0\n9999c 0 0 0   number of points\n1e-5\n", 27,
                    false, ""}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

struct MisreadCase {
  const char* name;
  std::string file;
  bool incomplete;
};

class IncompleteReading : public BuilderOnFile, public ::testing::WithParamInterface<MisreadCase> {};

TEST_P(IncompleteReading, PassedOverOrMisreadLinesAreNoted) {
  const MisreadCase& c = GetParam();
  ASSERT_EQ(open_text(c.file), 1);
  EXPECT_EQ(builder.read_incomplete, c.incomplete) << (ui.warnings.empty() ? std::string() : ui.warnings[0]);
  EXPECT_EQ(!ui.warnings.empty(), c.incomplete);
}

const std::string sphere_64 = sphere(" 64          number of subdivisions into triangles");

INSTANTIATE_TEST_SUITE_P(
    Files, IncompleteReading,
    ::testing::Values(
        MisreadCase{"Complete", data_file(sphere_64), false},
        // A misspelt type word: the entry is passed over.
        MisreadCase{"TypeWordMisspelt", data_file("sfherical" + sphere_64.substr(9) + sphere_64), true},
        // A voltage line given twice: the subdivision line is taken for the
        // colour line, which is missing, and the lines after are passed over.
        MisreadCase{"VoltageLineTwice",
                    data_file("spherical electrode          ball\n"
                              "10 0 0 0    radius, centre of sphere\n"
                              "0 0 -8    centre of 1st bounding circle\n"
                              "0 0 9    centre of 2nd bounding circle\n"
                              "  1  1  numbers of 2 applied voltages (can be same)\n"
                              "  1  1  numbers of 2 applied voltages (can be same)\n"
                              " 64          number of subdivisions into triangles\n"
                              "colour    1\n" +
                              sphere_64),
                    true},
        // The colour line alone is missing: the next type line is read
        // again, so only the colour is misread.
        MisreadCase{"ColourLineMissing",
                    data_file(sphere_64.substr(0, sphere_64.find("colour")) + sphere_64), true},
        // Stretch lines of a type that has no stretching are left out.
        MisreadCase{"StretchLinesOfAnEvenDisc",
                    data_file("edi  evenly-divided disc     marked\n"
                              "6 0 0 0    radius, centre of disc\n"
                              "0 0 1    any other point on axis\n"
                              "  1  1  numbers of 2 applied voltages (can be same)\n"
                              "24         x number of subdivisions\n"
                              "1.5    stretching factor\n"
                              "0 0 0    1st end\n"
                              "0 0 1    2nd end\n"
                              "0 0 0    mid-point\n"
                              "colour    1\n"),
                    true}),
    [](const ::testing::TestParamInfo<MisreadCase>& info) { return std::string(info.param.name); });

// A voltage line of a time-dependent file with three values, a number that
// no wave form has: the line is not read as the file means it.
TEST_F(BuilderOnFile, VoltageLineOfNoFormIsNotedAsMisread) {
  std::string text = data_file(sphere_64);
  const std::string count_line = "3     number of different voltages (time-independent)\n";
  ASSERT_NE(text.find(count_line), std::string::npos);
  text.replace(text.find(count_line), count_line.size(), "3    s   number of different voltages, time dependence\n");
  const std::string earth = "0.0000000E+00       earth\n";
  text.replace(text.find(earth), earth.size(), "0 100 2.5 0  earth\n");
  const std::string lens = "1.0000000E+02       lens\n";
  text.replace(text.find(lens), lens.size(), "0 100 2.5  lens\n");
  const std::string deflector = "-2.5000000E+02      deflector\n";
  text.replace(text.find(deflector), deflector.size(), "-50 25.5 0.001 1.5707963  deflector\n");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.read_incomplete);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0].rfind("The number of applied voltages on a line must be either:", 0), 0u) << ui.warnings[0];
}

}  // namespace
}  // namespace tyx::builder3d::electrode_tests
