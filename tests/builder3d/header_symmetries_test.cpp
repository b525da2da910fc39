// The header lines and the reflection and ray symmetries.
#include <gtest/gtest.h>

#include "builder3d/header_section.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::lines_of;

// One header's parts, passed together through read_header and write_header. They live as long as
// the struct, so a test can read a text, change a field and write the result. write() returns the
// header split into lines, so index 0 is the title, 3 the printing line, 5 the voltage line, 6 the
// consistency line and 7 the inscribing line.
struct Header {
  header_info header;
  symmetry_info symmetry;
  voltage_class voltages;
  BuilderSettings settings;
  RecordingBuilderUi ui;

  // Each call makes its own cursor, so line numbers in the notes start again at 1. The parts are
  // not reset first: a test that must show that reading clears a value sets that value beforehand.
  ReadResult read(const std::string& text) {
    LineCursor cursor(text);
    const ReadResult result = read_header(cursor, header, symmetry, voltages, settings, ui);
    // Copied out here because the cursor is local to this call; the notes of an earlier read are
    // replaced.
    notes = cursor.misread_notes();
    return result;
  }
  std::vector<std::string> notes;  // the lines noted as misread
  std::vector<std::string> write() {
    std::string out;
    write_header(out, header, symmetry, voltages, settings);
    return lines_of(out);
  }
};

std::string header_text(const std::string& line4, const std::string& line6 = "0     number",
                        const std::string& line7 = "0.001  20    0   allowed") {
  return "Title\ntemp.dat name\nray.dat  name\n" + line4 + "\n0 0 0 0   voltage\n" + line6 + "\n" + line7 + "\na\n";
}

TEST(HeaderTitle, PrefixFollowsTheNoHeadersAndCommasFlags) {
  struct Case {
    const char* held;
    bool no_headers;
    bool commas;
    const char* written;
  };
  // A new prefix is put before the title, as "nhc" or as "nh" and a blank. A prefix already held
  // is changed in place: "nhc My lens" without commas loses the c to a blank and gives "nh", two
  // blanks and the title, while dropping "nh" leaves the title's leading blank. Commas alone still
  // need the full "nhc", and "nhMy lens" gets no extra blank.
  for (const Case& c : {Case{"My lens", true, true, "nhcMy lens"}, Case{"My lens", true, false, "nh My lens"},
                        Case{"nhc My lens", true, false, "nh  My lens"}, Case{"nh My lens", false, false, " My lens"},
                        Case{"nh My lens", false, true, "nhc My lens"}, Case{"nhMy lens", true, false, "nhMy lens"}}) {
    Header h;
    h.header.title = c.held;
    h.header.no_headers = c.no_headers;
    h.header.commas = c.commas;
    EXPECT_EQ(h.write()[0], c.written) << c.held;
  }
  Header h;
  ASSERT_EQ(h.read("nhcMy lens\n" + header_text("p").substr(6)), ReadResult::ok);
  EXPECT_TRUE(h.header.no_headers);
  EXPECT_TRUE(h.header.commas);
  // Unticking no headers while commas stays ticked still writes nhc.
  h.header.no_headers = false;
  EXPECT_EQ(h.write()[0], "nhcMy lens");
}

TEST(HeaderPrintingLine, LettersComeFromTheirColumns) {
  struct Case {
    const char* line;
    bool partial;
    bool all;
    bool cumulative;
    int colouring;
  };
  // The level stands in column 1, the c for cumulative in column 3 and the colouring letter in
  // column 8: v gives 1, e gives 2, i gives 3. The line "a" ends before column 8 and gets
  // colouring 1. The levels N and m set neither level_partial nor level_all.
  for (const Case& c : {Case{"p c    v  n/p/m/a", true, false, true, 1}, Case{"p      v  n/p/m/a", true, false, false, 1},
                        Case{"N c    e  n/p/m/a", false, false, true, 2}, Case{"m      i", false, false, false, 3},
                        Case{"a", false, true, false, 1}}) {
    Header h;
    ASSERT_EQ(h.read(header_text(c.line)), ReadResult::ok);
    EXPECT_EQ(h.header.level_partial, c.partial) << c.line;
    EXPECT_EQ(h.header.level_all, c.all) << c.line;
    EXPECT_EQ(h.header.cumulative, c.cumulative) << c.line;
    EXPECT_EQ(h.settings.word[colouring_mode_word], c.colouring) << c.line;
  }
}

// N, the level n with the rays numbered as the run reads it, is kept; a
// letter the run does not take, and a reflection symmetry other than 0, 1
// or -1, which the builder would write otherwise, are noted.
TEST(HeaderPrintingLine, NIsKeptAndOtherLettersAreNoted) {
  Header h;
  ASSERT_EQ(h.read(header_text("N c    e  n/p/m/a")), ReadResult::ok);
  // N sets two flags together. Both are needed for the writer to put the capital letter back.
  EXPECT_TRUE(h.header.level_nearly_zero);
  EXPECT_TRUE(h.header.level_numbered);
  EXPECT_TRUE(h.notes.empty());
  EXPECT_EQ(h.write()[3], "N c    e  n/p/m/a for print level, cumulative, colour electrodes");

  Header x;
  // A misread line does not stop the reading: the result is still ok, and the complaint is found
  // only in the notes, under the line's number and its full text.
  ASSERT_EQ(x.read(header_text("x      v  n/p/m/a")), ReadResult::ok);
  ASSERT_EQ(x.notes.size(), 1u);
  EXPECT_EQ(x.notes[0], "Line 4: x      v  n/p/m/a\n  The printing level is n, N, p, m or a in column 1; the data "
                        "builder\n  would write a.");

  Header symmetric;
  std::string text = header_text("p      v  n/p/m/a");
  text.replace(text.find("0 0 0 0   voltage"), 17, "0 0 1000 0   voltage");
  ASSERT_EQ(symmetric.read(text), ReadResult::ok);
  ASSERT_EQ(symmetric.notes.size(), 1u);
  EXPECT_NE(symmetric.notes[0].find("Line 5: 0 0 1000 0   voltage\n  A voltage reflection symmetry is 0, 1 or -1"),
            std::string::npos)
      << symmetric.notes[0];
}

TEST(HeaderVoltageLine, NumberInColumnOneLetterInColumnSix) {
  Header h;
  h.voltages.list.alloc(3000);
  voltages v;
  v.sinusoidal = 1;
  for (int k = 0; k < 7; ++k) h.voltages.list.add(v);
  h.voltages.mode = TimeDependence::sinusoidal_or_line_section;
  // The written 7 is the number of voltages added to the list; header_count is not set here. Four
  // blanks after the single digit bring the letter to column 6.
  EXPECT_EQ(h.write()[5], "7    s   number of different voltages, time dependence");
  h.voltages.mode = TimeDependence::user_defined;
  EXPECT_EQ(h.write()[5], "7    t User-defined time dependence, through custom3d.dll");

  // Reading puts the count of the line into header_count. With two digits three blanks are enough
  // to reach column 6, and the letter is taken in either case.
  for (const char* line : {"12   S", "12   s   number"}) {
    ASSERT_EQ(h.read(header_text("p", line)), ReadResult::ok);
    EXPECT_EQ(h.voltages.header_count, 12);
    EXPECT_EQ(h.voltages.mode, TimeDependence::sinusoidal_or_line_section);
  }
  ASSERT_EQ(h.read(header_text("p", "3    T")), ReadResult::ok);
  EXPECT_EQ(h.voltages.mode, TimeDependence::user_defined);
  // Five blanks follow the 3, so the n of "number" falls in column 7. Column 6 is blank, which
  // means constant voltages.
  ASSERT_EQ(h.read(header_text("p", "3     number of different voltages")), ReadResult::ok);
  EXPECT_EQ(h.voltages.mode, TimeDependence::constant);
}

TEST(HeaderConsistencyLine, TwoNumbersLeaveAllowOutsideZero) {
  Header h;
  // Set to 1 first, so that the 0 found below must come from the reading of a line whose third
  // item is a word and not a number.
  h.header.allow_outside = 1;
  ASSERT_EQ(h.read(header_text("p", "0     n", "0.002 15  allowed consistency error")), ReadResult::ok);
  EXPECT_DOUBLE_EQ(h.header.consistency_error, 0.002);
  EXPECT_DOUBLE_EQ(h.header.side_length_ratio, 15);
  EXPECT_EQ(h.header.allow_outside, 0u);
  EXPECT_EQ(h.write()[6], "0.002  15    0   allowed consistency error, side/length ratio check, allow outside zs");
  // The plus sign inside the exponent belongs to the number: 2.0E+01 is read as one value, 20.
  ASSERT_EQ(h.read(header_text("p", "0     n", "0.002 2.0E+01  with an exponent sign")), ReadResult::ok);
  EXPECT_DOUBLE_EQ(h.header.side_length_ratio, 20);
}

TEST(HeaderInscribing, FirstCharacterChoosesTheCorrection) {
  Header h;
  std::string text = header_text("p");
  // The text ends in "a" and a newline, so the second character from the end is the inscribing
  // letter. With x none of the three choices is set, and the writer falls back to a.
  text[text.size() - 2] = 'x';
  ASSERT_EQ(h.read(text), ReadResult::ok);
  EXPECT_FALSE(h.header.inscribe_always || h.header.inscribe_sometimes || h.header.inscribe_never);
  EXPECT_EQ(h.write()[7], "a  apply inscribing correction (a/s/n=always/sometimes/never)");
}

TEST(HeaderReading, FileEndingInTheHeaderStopsTheReading) {
  Header h;
  // The text ends after its second line. The reader reports this through its result and a warning
  // to the user, not by an exception.
  EXPECT_EQ(h.read("Title\ntemp.dat name\n"), ReadResult::stopped);
  EXPECT_EQ(h.ui.warnings.at(0), "Premature end-of-file while reading electrodes.\nAre you using a 2D data file?");
}

// Symmetry settings as they stand after the choices were made: 1 is symmetric, -1 antisymmetric
// and 0 none, for the yz, zx, xy and x=y planes in that order.
symmetry_info choices(int yz, int zx, int xy, int diagonal) {
  symmetry_info s;
  s.plane_value = {yz, zx, xy, diagonal};
  set_voltage_choices(s);
  // The numbers are zeroed once the choices are set, so a line written from the result has to get
  // its values from the choices.
  s.plane_value = {};
  return s;
}

TEST(SymmetryLine, PlainAndHexagonalForms) {
  symmetry_info s = choices(1, -1, 0, 0);
  std::string out;
  write_symmetry_line(out, s);
  EXPECT_EQ(out, "1 -1 0 0   voltage reflection symmetries in x,y,z,x=y planes\n");
  // In the hexagonal form each number is right-aligned in three columns. Four of them take 12
  // characters, a blank follows, and the letter stands at index 13: h for antisymmetric, H
  // otherwise.
  s.forced_hexagonal = true;
  s.antisymmetric_sixfold = true;
  out.clear();
  write_symmetry_line(out, s);
  EXPECT_EQ(out, "  1 -1  0  0 h   voltage refln syms in x,y,z,x=y planes, force hexagonal antisym\n");
  EXPECT_EQ(out[13], 'h');

  // Forcing hexagonal symmetry without touching the sign box writes H.
  symmetry_info plain;
  // The n behind the numbers is not a hexagonal letter, so the flag stays off until the test sets
  // it.
  read_symmetry_line(FileLine{"1 0 0 0 n", 5}, plain);
  EXPECT_TRUE(plain.voltage[0].symmetric);
  EXPECT_FALSE(plain.forced_hexagonal);
  plain.forced_hexagonal = true;
  out.clear();
  write_symmetry_line(out, plain);
  EXPECT_EQ(out[13], 'H');
}

TEST(SymmetryLine, ReadingSetsTheChoicesAndTheHexagonalFlags) {
  // One object takes all three lines, so each reading must also undo the last one: H clears the
  // antisymmetric sign box that h had set, and a line without the letter clears forced_hexagonal.
  symmetry_info s;
  read_symmetry_line(FileLine{"  1 -1  0  1 h   voltage refln syms", 5}, s);
  EXPECT_TRUE(s.forced_hexagonal && s.antisymmetric_sixfold && s.antisymmetric_sign_box);
  EXPECT_TRUE(s.voltage[1].antisymmetric);
  read_symmetry_line(FileLine{"  1  1  0  1 H", 5}, s);
  EXPECT_TRUE(s.forced_hexagonal && s.symmetric_sixfold);
  EXPECT_FALSE(s.antisymmetric_sign_box);
  // A 2 matches none of the three choices, so all three are off for that plane and it is written
  // as 0.
  read_symmetry_line(FileLine{"2 1 0 0   voltage reflection", 5}, s);
  EXPECT_FALSE(s.forced_hexagonal);
  EXPECT_FALSE(s.voltage[0].none || s.voltage[0].symmetric || s.voltage[0].antisymmetric);
  std::string out;
  write_symmetry_line(out, s);
  EXPECT_EQ(out.substr(0, 7), "0 1 0 0");
}

TEST(RaySymmetries, PlanesWithoutVoltageSymmetryAreClearedWithAWarning) {
  RecordingBuilderUi ui;
  symmetry_info s = choices(1, 0, -1, 0);
  std::string out;
  write_symmetry_line(out, s);
  s.ray = {true, true, true, false};
  out.clear();
  // Writing also changes s: the ray symmetry of the zx plane, which has no voltage symmetry, is
  // cleared in the settings as well as in the text.
  write_symmetries(out, s, false, ui);
  EXPECT_EQ(out, "1 0 1 0    symmetries of rays in yz,zx,xy and x=y planes\n");
  EXPECT_EQ(ui.warnings, std::vector<std::string>{"Warning, ray symmetries were greater than\nvoltage reflection "
                                                  "symmetries.\nThe ray symmetries have been altered."});
  EXPECT_FALSE(s.ray[1]);
  EXPECT_TRUE(s.ray[2]);  // an antisymmetric plane keeps its ray symmetry
}

// A ray-symmetries line the run reads is noted when the builder would write
// it otherwise: numbers other than 0 or 1 (the builder writes 1), and ray
// symmetries in planes without voltage symmetry (cleared); a ray symmetry
// of an antisymmetric plane is written as read (the run then says why it
// refuses it).
TEST(RaySymmetries, LinesWrittenOtherwiseThanReadAreNoted) {
  const struct {
    const char* line;
    std::array<int, 4> planes;
    const char* note;  // a phrase of the note; none when nullptr
  } cases[] = {
      {"1 1 0 0    symmetries of rays", {1, 1, 0, 0}, nullptr},
      {"1 0 1 0    symmetries of rays", {1, 0, -1, 0}, nullptr},
      {"2 0 0 0    symmetries of rays", {1, 1, 0, 0}, "four whole numbers, each 0 or 1; the data builder\n  would write 1 0 0 0."},
      {"-1 0 0 0    symmetries of rays", {1, 1, 0, 0}, "would write 1 0 0 0."},
      {"1 1 0 0    symmetries of rays", {1, 0, 0, 0}, "A ray symmetry needs the voltages to be reflected in its plane"},
      {"0 0 1 0 n  symmetries of rays", {0, 0, 0, 0}, "A ray symmetry needs the voltages to be reflected in its plane"},
  };
  for (const auto& c : cases) {
    symmetry_info s = choices(c.planes[0], c.planes[1], c.planes[2], c.planes[3]);
    // choices() returns plane_value zeroed, so the voltage numbers are put back before the check.
    s.plane_value = c.planes;
    const FileLine line{c.line, 64};
    read_symmetries(line, s, false);
    // This cursor only collects the notes. The number 64 in them comes from the FileLine handed to
    // the check, not from a position in a text.
    LineCursor cursor("");
    check_ray_symmetries(cursor, line, s);
    if (c.note == nullptr) {
      EXPECT_TRUE(cursor.misread_notes().empty()) << c.line;
      continue;
    }
    ASSERT_EQ(cursor.misread_notes().size(), 1u) << c.line;
    // rfind with start 0 finds the phrase only at the very beginning, so the note must open with
    // the line's number and text.
    EXPECT_EQ(cursor.misread_notes()[0].rfind("Line 64: " + std::string(c.line), 0), 0u) << cursor.misread_notes()[0];
    EXPECT_NE(cursor.misread_notes()[0].find(c.note), std::string::npos) << cursor.misread_notes()[0];
  }
}

TEST(RaySymmetries, CompoundingLetterStandsInColumnNine) {
  RecordingBuilderUi ui;
  symmetry_info s = choices(1, 0, 0, 0);
  std::string out;
  write_symmetry_line(out, s);
  s.ray = {true, false, false, false};
  s.compounding_disabled = true;
  out.clear();
  write_symmetries(out, s, true, ui);
  EXPECT_EQ(out, "1 0 0 0 n  symmetries of rays in yz,zx,xy and x=y planes, not compounded\n");
  symmetry_info back = choices(1, 0, 0, 0);
  // A FileLine holds its text without the line end, so the newline is cut off. The object read
  // into starts without the compounding flag, which must therefore come from the letter n.
  read_symmetries(FileLine{out.substr(0, out.size() - 1), 1}, back, true);
  EXPECT_TRUE(back.compounding_disabled);
  EXPECT_EQ(back.ray, (std::array<bool, 4>{true, false, false, false}));
}

}  // namespace
}  // namespace tyx::builder3d
