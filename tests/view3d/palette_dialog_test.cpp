// The palette dialogs on the headless window layer, answered by scripts,
// with the palette files in a scratch working directory.
#include "view3d/palette_dialog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/view3d/view3d_harness.hpp"
#include "tests/view3d/working_directory.hpp"
#include "view3d/opengl_colours.hpp"
#include "view3d/opengl_colours_dialog.hpp"
#include "view3d/palette_file.hpp"
#include "view3d/view_controls.hpp"

namespace tyx::view3d {
namespace {

using tyx::testing::file_text;
using tyx::testing::make_file;

// A final newline adds no empty element, so a file of 17 terminated lines gives a size of 17.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) v.push_back(line);
  return v;
}

// Entry k of colour3d.def as written (line k + 1).
int file_entry(int k) { return std::stoi(lines_of(file_text("colour3d.def"))[static_cast<std::size_t>(k)]); }

// The scratch directory is a member, so it is in place before the constructor body runs and stays
// for the whole test. The dialogs use bare file names such as colour3d.def, which therefore
// resolve inside it. The colours are set before they are copied, so that the palette settings and
// the working colours agree when a dialog opens.
struct DialogRun : testing::View3DHarness {
  DialogRun() {
    SET_COLOURS(colours);
    COPY_FROM_PALETTE(colours, palette);
  }
  testing::InScratchDirectory dir;
};

TEST(PaletteDialog, BordersBoxThenSwatchSquareGivesItsColourAndOkWritesTheFile) {
  DialogRun h;
  h.menu.three_d = 0;  // no view shows: the change flags wait for the next redraw
  // The answers are queued first because the dialog is modal and runs inside SET_PALETTE. The
  // click comes after the typed 6 and goes to the same box, so 10 wins. With squares of 40 pixels,
  // eight to a row, x = 50 gives column 50 / 40 = 1 and y = 60 gives row 1, hence 1 x 8 + 1 + 1 =
  // 10.
  h.gui.answer_next("User-defined colour palette").type("Borders", "6").click(swatch_region_id, 50, 60).press("OK");
  SET_PALETTE(h.v);
  EXPECT_EQ(h.palette.entry(35), 10);  // column 2, row 2
  EXPECT_EQ(h.colours.border, 10);
  EXPECT_EQ(file_entry(35), 10);
  // Entry 0 is the count of the values that follow, not a colour.
  EXPECT_EQ(file_entry(0), 42);
  // The flags are kept per group: changing the border colour marks the other colours and leaves
  // the electrode flag at 0.
  EXPECT_EQ(h.plot.view.other_colours_changed, 1);
  EXPECT_EQ(h.plot.view.electrode_colours_changed, 0);
  EXPECT_EQ(h.plot.rebuild_lists, 1);
  // The dialog's pages, swatch and buttons.
  const gui::Node& shown = h.gui.modal_log().back().window;
  for (const char* label : {"Electrode colours", "Ray colours", "Other colours", "Edit the palette", "Edit palette",
                            "Defaults", "Replotted previous rays, during itereations", "Electrode 16", "Ray 13"}) {
    EXPECT_NE(shown.find(label), nullptr) << label;
  }
}

TEST(PaletteDialog, CancelKeepsTheFileButSetsTheChangeFlags) {
  DialogRun h;
  h.menu.three_d = 0;
  // The file is written first so that there is something to compare after Cancel.
  SAVE_PALETTE(h.session, h.palette);
  const std::string before = file_text("colour3d.def");
  h.gui.answer_next().type("Ray 1", "5").press("Cancel");
  SET_PALETTE(h.v);
  EXPECT_EQ(file_text("colour3d.def"), before);
  // Entry 17 is the first ray colour, following the sixteen electrode colours. Cancel puts the
  // typed 5 back to 1 in both the settings and the working colours, yet the ray flag stays set.
  EXPECT_EQ(h.palette.entry(17), 1);
  EXPECT_EQ(h.colours.ray[1], 1);
  EXPECT_EQ(h.plot.view.ray_colours_changed, 1);
  EXPECT_EQ(h.plot.view.electrode_colours_changed, 0);
  EXPECT_EQ(h.plot.view.other_colours_changed, 0);
  // With the 2D view shown the dialog redraws it, which takes the flags.
  h.menu.three_d = 1;
  // The counter runs on over the whole test, so only its increase by one is checked.
  const int drawn = h.plot.plot2d_calls;
  h.gui.answer_next().type("Ray 1", "5").press("Cancel");
  SET_PALETTE(h.v);
  EXPECT_EQ(h.plot.plot2d_calls, drawn + 1);
  EXPECT_EQ(h.plot.view.ray_colours_changed, 0);
}

TEST(PaletteDialog, DefaultsWritesAtOnceEvenWhenCancelled) {
  DialogRun h;
  // Entries 1 and 41 are moved away from their defaults of 1 and 16, then saved and copied to the
  // working colours. File, settings and colours thus all differ from the defaults before the
  // button is pressed, and a result of 1 or 16 can only come from it.
  h.palette.entry(1) = 9;
  h.palette.entry(41) = 3;
  SAVE_PALETTE(h.session, h.palette);
  COPY_TO_PALETTE(h.palette, h.colours);
  h.gui.answer_next().press("Defaults").press("Cancel");
  SET_PALETTE(h.v);
  // The defaults are in the file although the dialog ended with Cancel, so Cancel does not undo
  // this button.
  EXPECT_EQ(file_entry(1), 1);
  EXPECT_EQ(file_entry(41), 16);
  EXPECT_EQ(h.colours.electrode[0], 16);
}

TEST(PaletteDialog, ColouringModeRadiosAndTheRecycleLimits) {
  DialogRun h;
  // The harness starts this at 3. Mode 1 differs both from that and from the 2 which the chosen
  // radio button must store.
  h.builder_colouring = 1;
  h.gui.answer_next().choose("electrode number").type("Enter recycle number", "40").press("OK");
  SET_PALETTE(h.v);
  EXPECT_EQ(h.builder_colouring, 2);
  EXPECT_EQ(h.palette.entry(41), 16);  // the box's limit
}

TEST(PaletteDialog, SwatchSquaresAndOutline) {
  // The canvas holds two rows of eight squares, each 40 x 40. Colours run from 1 to 8 in the upper
  // row and from 9 to 16 in the lower one, so pixel (300, 60) is column 7 of row 1, which is 8 + 7
  // + 1 = 16.
  gui::Canvas canvas(320, 80);
  plots3d::RgbColourTable table = plots3d::default_rgb_colour_table();
  paint_swatch(canvas, table);
  const gui::Image im = canvas.image();
  EXPECT_EQ(im.pixel(20, 20), plots3d::MY_RGB(table, 1));
  EXPECT_EQ(im.pixel(300, 20), plots3d::MY_RGB(table, 8));
  EXPECT_EQ(im.pixel(60, 60), plots3d::MY_RGB(table, 10));
  EXPECT_EQ(im.pixel(300, 60), plots3d::MY_RGB(table, 16));
  EXPECT_EQ(im.pixel(0, 30), gui::colour::black);
  EXPECT_EQ(im.pixel(319, 79), gui::colour::black);
  // The reverse mapping also answers on the outline: (319, 0) is painted black but still counts as
  // square 8, and (0, 79) as square 9.
  EXPECT_EQ(swatch_colour(50, 60), 10);
  EXPECT_EQ(swatch_colour(319, 0), 8);
  EXPECT_EQ(swatch_colour(0, 79), 9);
}

TEST(BaseColours, PaletteFilesGiveTheirTables) {
  using Rgb3 = std::array<int, 3>;
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    Rgb3 colour1;
    Rgb3 colour2;
    int white;
  };
  // Whatever cannot be read keeps its default, component by component. In the line "40 x 60" the
  // 40 is taken, while green and blue stay at 255 and 0, because the 60 behind the letter is not
  // used. Components above 255 are limited to 255.
  const Case cases[] = {
      {"missing", nullptr, {255, 0, 0}, {0, 255, 0}, 1},
      {"two colours only", " 10  20  30\n 40  50  60\n", {10, 20, 30}, {40, 50, 60}, 1},
      {"a letter in the second line", " 10  20  30\n 40   x  60\n", {10, 20, 30}, {40, 255, 0}, 1},
      {"components above 255", "999 256 255\n", {255, 255, 255}, {0, 255, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InScratchDirectory dir;
    if (c.text) make_file("palette.def", c.text);
    plots3d::RgbColourTable table;
    OpenGLColours editable = default_opengl_colours();
    // One read fills two results: the table used for drawing and the colours that the dialog
    // edits.
    READ_OPENGL_COLOURS(table, editable);
    EXPECT_EQ(table.rgb[0], c.colour1);
    EXPECT_EQ(table.rgb[1], c.colour2);
    EXPECT_EQ(table.white_background, c.white);
    // These entries lie beyond the sixteen colours of the file, so they must come out the same in
    // every case.
    EXPECT_EQ(table.rgb[16], (Rgb3{0, 0, 0}));
    EXPECT_EQ(table.rgb[31], (Rgb3{240, 240, 240}));
  }
}

TEST(BaseColours, WriteThenReadIsTheIdentityAndTheFlagZeroIsBlack) {
  testing::InScratchDirectory dir;
  OpenGLColours c = default_opengl_colours();
  // The eighth and the last colour are changed and the flag is set to 0, against a default of 1.
  // An error in the order or number of lines would show in one of them.
  c.rgb[7] = {255, 75, 25};
  c.rgb[15] = {1, 2, 3};
  c.white_background = 0;
  ASSERT_TRUE(write_base_colours(c));
  const std::vector<std::string> lines = lines_of(file_text("palette.def"));
  // Sixteen colour lines are followed by one line for the background flag. Each component is
  // right-aligned in three places with a blank between, and the line index is the colour number
  // less one.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[7], "255  75  25");
  EXPECT_EQ(lines[16], "0");
  plots3d::RgbColourTable table;
  OpenGLColours read = default_opengl_colours();
  READ_OPENGL_COLOURS(table, read);
  EXPECT_EQ(read.rgb, c.rgb);
  EXPECT_EQ(table.white_background, 0);
}

TEST(BaseColours, OkWritesTheSeventeenLinesAndCancelKeepsEverything) {
  DialogRun h;
  // The colour number in the label is padded to two places, hence the two blanks.
  h.gui.answer_next("3D Colours").type("Colour  2 red", "77").press("Cancel");
  SET_OPENGL_PALETTE(h.v);
  EXPECT_FALSE(std::filesystem::exists("palette.def"));
  // Colour 2 is held twice, in the table that is drawn and in the colours that are edited. Cancel
  // must leave both at the default green.
  EXPECT_EQ(h.plot.rgb_colours.rgb[1], (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(h.state.base_colours.rgb[1], (std::array<int, 3>{0, 255, 0}));

  h.gui.answer_next("3D Colours").press("Ok");
  SET_OPENGL_PALETTE(h.v);
  const std::vector<std::string> lines = lines_of(file_text("palette.def"));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[0], "255   0   0");
  EXPECT_EQ(lines[7], "255  75  25");
  EXPECT_EQ(lines[16], "1");

  h.gui.answer_next("3D Colours").type("Colour  2 red", "300").tick("White background", 0).press("Ok");
  SET_OPENGL_PALETTE(h.v);
  EXPECT_EQ(h.plot.rgb_colours.rgb[1], (std::array<int, 3>{255, 255, 0}));  // limited to 255
  EXPECT_EQ(h.plot.rgb_colours.white_background, 0);
  EXPECT_EQ(lines_of(file_text("palette.def"))[1], "255 255   0");
}

TEST(BaseColours, AnUnwritablePaletteDefStillChangesTheColours) {
  DialogRun h;
  // A directory of that name makes the write fail. The dialog still applies the new green
  // component, and exactly one message reaches the information box.
  std::filesystem::create_directory("palette.def");
  h.gui.answer_next("3D Colours").type("Colour  1 green", "128").press("Ok");
  SET_OPENGL_PALETTE(h.v);
  EXPECT_EQ(h.plot.rgb_colours.rgb[0], (std::array<int, 3>{255, 128, 0}));
  EXPECT_EQ(h.info_box, std::vector<std::string>{"The palette file palette.def could not be written."});
}

TEST(BaseColours, EditPaletteInTheThreeDViewRebuildsTheLists) {
  DialogRun h;
  h.add_square(5.0);
  h.show({-6, 6, -6, 6, -6, 6});
  THREE_D(h.v);
  // The square has colour code 1, so exchanging red for blue in colour 1 must turn it blue on the
  // screen.
  h.gui.answer_next("3D Colours").type("Colour  1 red", "0").type("Colour  1 blue", "255").press("Ok");
  COLOUR_CALLBACK(h.v);
  // The call-back has redrawn by the time it returns, so no rebuild is pending, while the
  // electrode flag is still set.
  EXPECT_EQ(h.plot.rebuild_lists, 0);
  EXPECT_EQ(h.plot.view.electrode_colours_changed, 1);
  const gui::Rgb centre = h.picture().pixel(100, 100);
  // Lighting changes the brightness, so limits are tested instead of exact components.
  EXPECT_GT(centre.b, 60);
  EXPECT_LT(centre.r, 40);
}

}  // namespace
}  // namespace tyx::view3d
