/*
 * Checks how colour2d.def becomes the colours used for drawing. LOAD_PALETTE fills the palette
 * record from the file and the working colours from the record; a file it cannot use gives the
 * defaults, a false result and a rewritten file. COPY_TO_PALETTE does only the second step, for a
 * record changed in memory. The lines sent to unit 2 are collected for the failed save.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "frame2d/plots/palette2d.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::plots2d {
namespace {

// Runs in a scratch working directory, where colour2d.def lives.
struct PaletteFixture {
  PaletteFixture() : old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
    session.units.attach_sink(2, [this](std::string_view r) { info += std::string(r) + "\n"; });
  }
  // The body runs before the members are destroyed, so the process has left the directory by the
  // time dir goes.
  ~PaletteFixture() { std::filesystem::current_path(old); }
  std::string file() const { return tyx::testing::file_text("colour2d.def"); }
  tyx::testing::ScratchDir dir;
  std::filesystem::path old;
  Session session;
  PaletteSettings palette;
  WorkingColours colours;
  std::string info;
};

// The count 22 comes first, then sixteen ray colours, test planes 9, contours 2, electrodes 1, two
// more values and the ray colour count 16, each right-justified in 12 columns.
const char* const default_file =
    "          22\n           1\n           2\n           3\n           4\n           5\n           6\n"
    "           7\n           8\n           9\n          10\n          11\n          12\n          13\n"
    "          14\n          15\n          16\n           9\n           2\n           1\n           5\n"
    "          10\n          16\n";

TEST(Palette2d, UnusableFilesGiveTheDefaultsAndAreRewritten) {
  struct Case { const char* name; const char* text; };
  const Case cases[] = {{"missing", nullptr},
                        {"3D palette", "42\n1\n2\n"},
                        {"short", "22\n1\n2\n3\n"},
                        {"text", "22\n1\n2\nred\n"},
                        {"empty", ""}};
  for (const Case& c : cases) {
    PaletteFixture f;
    if (c.text != nullptr) tyx::testing::make_file("colour2d.def", c.text);
    // 7 is not the default, so finding 2 afterwards shows that the load overwrote the colour.
    f.colours.contour_colour = 7;
    EXPECT_FALSE(LOAD_PALETTE(f.session, f.palette, f.colours)) << c.name;
    EXPECT_EQ(f.colours.contour_colour, 2) << c.name;
    EXPECT_EQ(f.file(), default_file) << c.name;
  }
}

TEST(Palette2d, ReadValuesAreLimitedToTheColoursAndTheRotation) {
  PaletteFixture f;
  std::string text = "22\n";
  for (int k = 1; k <= 16; ++k) text += std::to_string(16 - k) + "\n";
  text += "3\n-4\n99\n5\n10\n40\n";  // contour colour -4 and electrode 99 are no colours; count 40
  tyx::testing::make_file("colour2d.def", text);
  EXPECT_TRUE(LOAD_PALETTE(f.session, f.palette, f.colours));
  EXPECT_EQ(f.colours.ray_colours[0], 15);
  EXPECT_EQ(f.colours.test_plane_colour, 3);
  EXPECT_EQ(f.colours.contour_colour, 2);
  EXPECT_EQ(f.colours.electrode_colour, 1);
  EXPECT_EQ(f.colours.ray_colour_count, 16);
  // Ray numbers start at 1 and wrap at the count: 40 was cut to 16, so ray 17 takes the colour of
  // ray 1.
  EXPECT_EQ(f.colours.ray_colour(17), 15);

  // A count below 1 becomes 1 with the first ray colour 8; with 3, rays 1, 4, 7 share a colour.
  f.palette.record[21] = 0;
  // The record keeps the file's order without the leading 22, so index 21 is the ray colour count.
  // A changed record has no effect on the working colours until this copy.
  COPY_TO_PALETTE(f.palette, f.colours);
  EXPECT_EQ(f.colours.ray_colour_count, 1);
  EXPECT_EQ(f.colours.ray_colour(5), 8);
  f.palette.record[21] = 3;
  COPY_TO_PALETTE(f.palette, f.colours);
  EXPECT_EQ(f.colours.ray_colour(1), f.colours.ray_colour(4));
  EXPECT_EQ(f.colours.ray_colour(1), f.colours.ray_colour(7));
  EXPECT_NE(f.colours.ray_colour(1), f.colours.ray_colour(2));
}

TEST(Palette2d, AFailedSaveIsOneInformationLine) {
  PaletteFixture f;
  std::filesystem::create_directory("colour2d.def");  // cannot be written as a file
  EXPECT_FALSE(LOAD_PALETTE(f.session, f.palette, f.colours));
  EXPECT_EQ(f.info, "The palette file colour2d.def could not be written.\n");
  EXPECT_EQ(f.colours.electrode_colour, 1);
}

}  // namespace
}  // namespace tyx::plots2d
