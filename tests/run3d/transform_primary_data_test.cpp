// The primary-data transform on small electrode sections: a rotation of
// 90 degrees about z maps (1, 0, 0) to (0, 1, 0) exactly, a rotated plane
// rectangle becomes a general one with its corners, records outside the
// range are copied whole, and a refused transform leaves the data file
// byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "run3d/transform_primary_data.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// Eight header lines, `records`, the end line and a line after it.
std::string data_file(const std::vector<std::string>& records) {
  // The header must keep its eight lines: the tests find the first electrode record at index 8 of
  // the file's lines.
  std::vector<std::string> lines{"Title of the data",       "t.pro processed", "t.ray ray output",
                                 "p      v  print level",   "0 0 0 0   symmetries", "2     voltages",
                                 "0.001  20    0   consistency", "a  inscribing"};
  lines.insert(lines.end(), records.begin(), records.end());
  // The line after the end line shows whether the rest of the file is carried over too.
  lines.insert(lines.end(), {"end of electrode information", "0     -1 0.5    final nmbr segs, nmbr steps, weight"});
  return joined(lines);
}

// The corner lines are at offsets 1 to 3 of the record. A transform writes them anew as bare
// numbers, so their trailing words disappear, while the type line and the voltage line come back
// unchanged.
const std::vector<std::string> triangle{"tri  triangle   a comment kept only when not transformed",
                                        "1 0 0   first corner", "0 2 0   second corner", "0 0 3   third corner",
                                        "  1  1  numbers of 2 applied voltages", " 4    subdivisions"};
// A rectangle in a plane of constant z, given by that z and one diagonal. Its two voltages differ
// and are tied to z values, which matters when the record is turned.
const std::vector<std::string> plane_rectangle{"rez  rectangle, z=constant", "5  z value of plane",
                                               "-10 -20      x,y of 1st end of diagonal",
                                               "10 20      x,y of 2nd end of diagonal",
                                               "  1  2  numbers of 2 applied voltages", "0 5   z of the two voltages",
                                               " 4    4      subdivisions"};

// A number as the transform writes it, 13 characters wide. Coordinates are compared as text, so a
// rounding residue such as 6E-17 in place of 0 makes a test fail.
std::string e(double x) { return fio::write("(1P,E13.5)", x); }

// Gives each test its own working directory, user interface and session. `ui` has to stay declared
// before `session`, which is built from it.
class Transform : public ::testing::Test {
 protected:
  // Writes the data file afresh before each call, so a second call in one test starts from the
  // given text and not from the first result. The settings are passed by reference because the
  // transform writes back to them, for example the rotation flag.
  bool transform(const std::string& text, TransformSettings& t) {
    make_file("data.dat", text);
    return TRANSFORM_PRIMARY_DATA(session, t, "data.dat");
  }
  WorkingDirectory dir;
  RecordingUserInterface ui;
  Session session{ui};
};

TEST_F(Transform, QuarterTurnAboutZIsExact) {
  TransformSettings t;
  t.first_electrode = 1;
  t.last_electrode = 1;
  t.rotation_z = 90.0;
  ASSERT_TRUE(transform(data_file(triangle), t)) << ui.error_text();
  const std::vector<std::string> lines = lines_of(file_text("data.dat"));
  EXPECT_EQ(lines[8], triangle[0]);
  EXPECT_EQ(lines[9], e(0.0) + e(1.0) + e(0.0));
  // A quarter turn takes (x, y) to (-y, x), so the corner (0, 2, 0) lands on (-2, 0, 0).
  EXPECT_EQ(lines[10], e(-2.0) + e(0.0) + e(0.0));
  EXPECT_EQ(lines[11], e(0.0) + e(0.0) + e(3.0));
  EXPECT_EQ(lines[12], triangle[4]);
  EXPECT_EQ(t.rotation_flag, 1);
  // No work file may be left behind after a successful transform.
  EXPECT_FALSE(std::filesystem::exists("trans_uvw.dat"));
}

TEST_F(Transform, ScaleShiftAndTheRecordsOutsideTheRange) {
  TransformSettings t;
  t.first_electrode = 2;
  t.last_electrode = 2;
  t.scale_factor = 2.0;
  t.shift_z = 1.0;
  std::vector<std::string> records = triangle;
  // The colour line stands between the two triangles but is not counted as an electrode: number 2
  // is still the second triangle.
  records.push_back("colour    1");
  records.insert(records.end(), triangle.begin(), triangle.end());
  const std::string before = data_file(records);
  ASSERT_TRUE(transform(before, t)) << ui.error_text();
  std::vector<std::string> expected = lines_of(before);
  expected[16] = e(2.0) + e(0.0) + e(1.0);
  expected[17] = e(0.0) + e(4.0) + e(1.0);
  expected[18] = e(0.0) + e(0.0) + e(7.0);
  EXPECT_EQ(file_text("data.dat"), joined(expected));
}

TEST_F(Transform, RotatedPlaneRectangleBecomesAGeneralRectangle) {
  TransformSettings t;
  t.first_electrode = 1;
  t.last_electrode = 1;
  t.rotation_z = 90.0;
  ASSERT_TRUE(transform(data_file(plane_rectangle), t)) << ui.error_text();
  const std::vector<std::string> lines = lines_of(file_text("data.dat"));
  // The type line is replaced whole, without its old words. Four corner lines take the place of
  // the plane and the two diagonal ends, so the lines after them move down by one: the voltages
  // are now at 13.
  EXPECT_EQ(lines[8], "rec");
  // Corners (x1, y1), (x2, y1), (x2, y2), (x1, y2) at z = 5, turned.
  EXPECT_EQ(lines[9], e(20.0) + e(-10.0) + e(5.0));
  EXPECT_EQ(lines[10], e(20.0) + e(10.0) + e(5.0));
  EXPECT_EQ(lines[11], e(-20.0) + e(10.0) + e(5.0));
  EXPECT_EQ(lines[12], e(-20.0) + e(-10.0) + e(5.0));
  EXPECT_EQ(lines[13], plane_rectangle[4]);
  // The z values of the two voltages are left alone by a turn about z.
  EXPECT_EQ(lines[14], e(0.0) + e(5.0));
}

TEST_F(Transform, RotatedRectangleInAnXPlane) {
  TransformSettings t;
  t.last_electrode = 1;
  t.rotation_z = 90.0;
  const std::vector<std::string> rex{"rex  rectangle, x=constant", "2  x value of plane", "1 3   y,z of 1st end",
                                     "4 6   y,z of 2nd end", "  1  1  voltages", " 4    4      subdivisions"};
  ASSERT_TRUE(transform(data_file(rex), t)) << ui.error_text();
  const std::vector<std::string> lines = lines_of(file_text("data.dat"));
  EXPECT_EQ(lines[8], "rec");
  // Corners (X, y1, z1), (X, y1, z2), (X, y2, z2), (X, y2, z1), turned.
  EXPECT_EQ(lines[9], e(-1.0) + e(2.0) + e(3.0));
  EXPECT_EQ(lines[10], e(-1.0) + e(2.0) + e(6.0));
  EXPECT_EQ(lines[11], e(-4.0) + e(2.0) + e(6.0));
  EXPECT_EQ(lines[12], e(-4.0) + e(2.0) + e(3.0));
  // Without a rotation it stays a rex record, scaled.
  t.rotation_z = 1e-10;
  // A turn of 1e-10 degrees counts as none. The same settings object is used again, so what the
  // first call left in it must not make this one a rotation.
  t.scale_factor = 2.0;
  ASSERT_TRUE(transform(data_file(rex), t)) << ui.error_text();
  const std::vector<std::string> kept = lines_of(file_text("data.dat"));
  EXPECT_EQ(kept[8], rex[0]);
  // The plane's position is scaled as well, 2 x 2 = 4, and the first end (1, 3) becomes (2, 6).
  EXPECT_EQ(kept[9], e(4.0));
  EXPECT_EQ(kept[10], e(2.0) + e(6.0));
}

TEST_F(Transform, RefusedTransformsLeaveTheFileAsItWas) {
  struct Case {
    std::string name;
    std::vector<std::string> records;
    double rotation_x;
    std::string message;
  };
  std::vector<std::string> clipped{"sph  sphere", "5 0 0 0", "0 0 5", "0 0 -5", "  1  1  voltages",
                                   "-4   subdivisions", "clip 1", "clip 2", "1", "clip line"};
  std::vector<std::string> unknown = triangle;
  unknown[0] = "Hollow electrode";
  // The rectangle is refused because its voltages are given at z values, and a turn about x tilts
  // the direction in which they vary. Its empty message stands for the opening words filled in
  // below.
  const std::vector<Case> cases{
      {"unknown type", unknown, 0.0,
       "The electrode record 1 of type \"Hol\" cannot be transformed:\nHollow electrode"},
      {"clipping", clipped, 0.0, "clipping lines not allowed"},
      {"two voltages turned about x", plane_rectangle, 30.0, ""},
      {"short file", {triangle[0], triangle[1]}, 0.0, "The input data file ends before the end of its electrode section."},
  };
  for (const Case& c : cases) {
    TransformSettings t;
    t.last_electrode = 1;
    t.rotation_x = c.rotation_x;
    std::string text = data_file(c.records);
    // data_file would add an end line, so this case builds its own text, which stops inside the
    // first electrode. It is picked by name: renaming the case means changing this test too.
    if (c.name == "short file") text = joined({"1", "2", "3", "4", "5", "6", "7", "8", triangle[0], triangle[1]});
    // The user interface is shared by all cases of the loop. Without this the check of the opening
    // words would still see the first case's message.
    ui.errors.clear();
    EXPECT_FALSE(transform(text, t)) << c.name;
    EXPECT_EQ(file_text("data.dat"), text) << c.name;
    const std::string expected =
        c.message.empty() ? "You have asked for a rotation about the x or y axis of an" : c.message;
    // rfind from position 0 asks whether the text starts with `expected`; what follows may vary,
    // apart from the closing sentence checked next.
    EXPECT_EQ(ui.error_text().rfind(expected, 0), 0u) << c.name << "\n" << ui.error_text();
    EXPECT_NE(ui.error_text().find("The data file has not been changed."), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
