/*
 * Checks how the palette settings travel between memory and their text files, each test working in
 * a scratch directory. Loading either takes the file's values or falls back to the defaults and
 * writes those back, and it fills both the settings and the working colours. The expected contents
 * are kept as plain number lists, turned into text for input and parsed back for comparison.
 * Reports to the information box are collected, so that silence can be tested as well as messages.
 */
#include "view3d/palette_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/recording_ui.hpp"
#include "tests/view3d/working_directory.hpp"

namespace tyx::view3d {
namespace {

using tyx::testing::file_text;
using tyx::testing::make_file;

// The lines of colour3d.def as numbers (blanks around them dropped).
std::vector<long> numbers_of(const std::string& text) {
  // A line that does not start with a number makes std::stol throw, which fails the calling test.
  std::vector<long> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) v.push_back(std::stol(line));
  return v;
}

// Index 0 is the count of the 42 values after it. Indices 1 to 16 hold the electrode colours, 17
// to 32 the ray colours, 33 to 40 the other colours, and 41 and 42 the electrode and ray recycle
// numbers.
const std::vector<long> default_file = {42, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        15, 16, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 4,  5,  6,  7,  8,  9,  10, 11, 16, 16};

// The count line "  42" with its newline is five characters long, and the case that replaces the
// first line relies on this when it cuts at 5.
std::string file_of(const std::vector<long>& values) {
  std::string s;
  for (long v : values) s += "  " + std::to_string(v) + "\n";
  return s;
}

// The user interface is declared before the session because the session is built from it. The sink
// keeps a pointer to this object, so a run must stay where it was constructed.
struct PaletteRun {
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  std::vector<std::string> info_box;
  PaletteSettings palette;
  RayColours colours;
  PaletteRun() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
  }
};

TEST(PaletteFile, UnusableFilesGiveTheDefaultsWrittenBackSilently) {
  // Thirty lines are the count and 29 values, so the file breaks off among the ray colours.
  std::vector<long> short_file(default_file.begin(), default_file.begin() + 30);
  std::vector<long> wrong_count = default_file;
  wrong_count[0] = 41;
  struct Case {
    const char* name;
    bool present;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"short", true, file_of(short_file)},
      {"first value not 42", true, file_of(wrong_count)},
      {"first line not a number", true, "forty-two\n" + file_of(default_file).substr(5)},
      {"a value not an integer", true, file_of(short_file) + "abc\n" + file_of(default_file).substr(0, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InScratchDirectory dir;
    if (c.present) make_file("colour3d.def", c.text);
    PaletteRun run;
    // A value that is no default shows that the settings in memory are reset too, not just the
    // file.
    run.palette.entry(1) = 99;
    // False means that the file was not usable, even though the defaults were then written
    // successfully.
    EXPECT_FALSE(LOAD_PALETTE(run.session, run.palette, run.colours));
    EXPECT_EQ(numbers_of(file_text("colour3d.def")), default_file);
    EXPECT_EQ(run.palette.entry(1), 1);
    EXPECT_EQ(run.colours.electrode[0], 16);
    EXPECT_EQ(run.colours.test_plane, 4);
    EXPECT_TRUE(run.info_box.empty());
    EXPECT_TRUE(run.ui.errors.empty() && run.ui.pauses.empty());
  }
}

TEST(PaletteFile, AGoodFileIsReadAndWriteThenReadIsTheIdentity) {
  testing::InScratchDirectory dir;
  std::vector<long> values = default_file;
  values[41] = 5;  // electrode recycle number
  values[42] = 0;  // ray recycle number 0: one ray colour, B(1) = 2
  values[33] = 12;  // test plane
  make_file("colour3d.def", file_of(values) + "trailing text is never read\n");
  PaletteRun run;
  ASSERT_TRUE(LOAD_PALETTE(run.session, run.palette, run.colours));
  EXPECT_EQ(run.colours.electrode[0], 5);
  // Recycle number 0 becomes a count of 1 in the working colours. The settings keep the 0, which
  // is why the file saved below still equals the input.
  EXPECT_EQ(run.colours.ray[0], 1);
  EXPECT_EQ(run.colours.ray[1], 2);
  EXPECT_EQ(run.colours.test_plane, 12);
  // With five colours in use the codes wrap: code 5 gives 5, code 6 gives 1 and code 7 gives 2.
  for (int code = 1; code <= 7; ++code) EXPECT_EQ(electrode_colour(run.colours, code), (code - 1) % 5 + 1);

  ASSERT_TRUE(SAVE_PALETTE(run.session, run.palette));
  EXPECT_EQ(numbers_of(file_text("colour3d.def")), values);
  PaletteRun again;
  ASSERT_TRUE(LOAD_PALETTE(again.session, again.palette, again.colours));
  EXPECT_EQ(again.palette.palette, run.palette.palette);
}

TEST(PaletteFile, AnUnwritableFileKeepsTheColoursAndSaysSoOnce) {
  testing::InScratchDirectory dir;
  std::filesystem::create_directory("colour3d.def");  // a directory cannot be replaced by the file
  PaletteRun run;
  EXPECT_FALSE(LOAD_PALETTE(run.session, run.palette, run.colours));
  EXPECT_EQ(run.colours.electrode[0], 16);
  EXPECT_EQ(run.info_box, std::vector<std::string>{"The palette file colour3d.def could not be written."});
}

TEST(PaletteFile, TheTwoDimensionalPaletteHasItsOwnFileAndCount) {
  testing::InScratchDirectory dir;
  PaletteRun run;
  // The vector holds the colours alone; the writer puts the count in front. Its 22 values
  // therefore make 23 lines, with the count first and the value 21 + 1 = 22 last.
  std::vector<int> values(palette_entries_2d);
  for (int k = 0; k < palette_entries_2d; ++k) values[static_cast<std::size_t>(k)] = k + 1;
  ASSERT_TRUE(write_palette_file(run.session, palette_file_2d, values));
  const std::vector<long> lines = numbers_of(file_text("colour2d.def"));
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], 22);
  EXPECT_EQ(lines[22], 22);
}

}  // namespace
}  // namespace tyx::view3d
