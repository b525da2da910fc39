// Hand-written spellings of the rays part: the builder reads each line as
// the run driver and the ray tracer read it, and either writes a file that
// the run reads the same way (the builder's own form, or the line as given),
// or refuses the file with the line named; it never takes a missing number
// from an earlier line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder3d/data_builder.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::lines_of;
using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

std::string rays_fixture_text(const std::string& name) {
  return read_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "rays" / (name + ".dat"));
}

// `text` with its first line that begins with `start` replaced by
// `replacement` (which may hold several lines, or none).
std::string replaced(const std::string& text, const std::string& start, const std::string& replacement) {
  // `at` stands at the beginning of a line each time round, so `start` is not found in the middle
  // of a line.
  std::size_t at = 0;
  for (;;) {
    if (text.compare(at, start.size(), start) == 0) break;
    at = text.find('\n', at);
    // An edit whose line is not in the fixture ends the test with this error, so a variant cannot
    // pass without its change.
    if (at == std::string::npos) throw std::runtime_error("no line begins with " + start);
    ++at;
  }
  const std::size_t end = text.find('\n', at);
  std::string out = text.substr(0, at);
  // A replacement is given without its last line end, which is added here. An empty one adds
  // nothing, so the line disappears together with its line end.
  if (!replacement.empty()) out += replacement + "\n";
  out += text.substr(end + 1);
  return out;
}

// The 1-based number of the first line of `text` that begins with `start`.
int line_number_of(const std::string& text, const std::string& start) {
  const std::vector<std::string> lines = lines_of(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The match is on the beginning of the line, and the first match counts, so the text looked
    // for must not begin an earlier line as well.
    if (lines[k].compare(0, start.size(), start) == 0) return static_cast<int>(k) + 1;
  }
  return 0;
}

// Only the beginning of the line is needed to find it, but the whole line is replaced, comment
// included; words to be kept must be repeated in the replacement.
struct Edit {
  std::string start;        // the line that is changed
  std::string replacement;  // what stands there in the hand-written file
};

enum class Outcome {
  builder_form,    // written as the fixture: the same records, in the builder's own form
  kept,            // written as the hand-written file
  written,         // written with `expected` in place of the changed line
  refused,         // refused, naming the line
};

// One row of the table below. The last two members have defaults, so a row gives them only when
// its outcome needs them.
struct Variant {
  const char* name;
  const char* fixture;
  std::vector<Edit> edits;
  Outcome outcome;
  std::vector<Edit> expected{};  // for `written`: edits of the fixture that give the written file
  const char* refused_line = nullptr;  // for `refused`: the line named (else the last line put in)
};

// The edits are made in order, each on the result of the one before, so a later edit also sees
// lines put in by an earlier one. `text` is a copy, and the caller's string stays as it was.
std::string apply(std::string text, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) text = replaced(text, e.start, e.replacement);
  return text;
}

// Gives each variant its own directory and builder, so a refused file cannot affect the next
// variant.
class HandWritten : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }
  ScopedWorkDir dir;
  // Stands before the builder because members are made in the order of declaration and the builder
  // is given this object; it records the warnings that the test reads.
  RecordingBuilderUi ui;
  DataBuilder builder{ui};
  BuilderSettings settings;
};

TEST_P(HandWritten, IsReadAsTheRunReadsItOrRefusedNamingTheLine) {
  const Variant& v = GetParam();
  const std::string original = rays_fixture_text(v.fixture);
  const std::string text = apply(original, v.edits);
  // Guards against an edit that puts back what was there, which would make the variant a test of
  // the plain fixture.
  ASSERT_NE(text, original);
  write_file("hand.dat", text);
  const int opened = HOST_FO(builder, settings, CurrentDataFile{"hand.dat", 8});
  if (v.outcome == Outcome::refused) {
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The refusal is expected for the last line of the last edit. With "0 40    minimum and
    // maximum rho\nx y   direction" that is "x y   direction": the text after the last line end,
    // or the whole replacement when it has none.
    const std::string& edited = v.edits.back().replacement;
    const std::string first_line =
        v.refused_line != nullptr ? std::string(v.refused_line)
                                  : edited.substr(edited.rfind('\n') == std::string::npos ? 0 : edited.rfind('\n') + 1);
    // Counted in the edited text, because lines put in by the edits shift the numbers of those
    // after them.
    const int number = line_number_of(text, first_line);
    // The warning must give the number and the file name, and then the text of the line itself, so
    // that the user can find it.
    EXPECT_NE(ui.warnings[0].find("line " + std::to_string(number) + " of the data file hand.dat"), std::string::npos)
        << ui.warnings[0];
    EXPECT_NE(ui.warnings[0].find(first_line), std::string::npos) << ui.warnings[0];
    // Nothing is written for a refused file, so the checks on the output are skipped.
    return;
  }
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  const std::string written = read_file("scratch.tmp");
  switch (v.outcome) {
    // Equality with the unchanged fixture shows that the other spelling gave the same records:
    // nothing of the edit is left in the output.
    case Outcome::builder_form: EXPECT_EQ(written, original); break;
    case Outcome::kept: EXPECT_EQ(written, text); break;
    // Refused variants have returned already, so only `written` arrives here. Its expected text is
    // made from the fixture and not from the hand-written file.
    default: EXPECT_EQ(written, apply(original, v.expected)); break;
  }
}

const char* const set = "set_cartesian_polar";
const char* const mesh = "rayinfo_mesh_markers_regions_helical";
const char* const cylinder = "cyl_edge_random_pupil_controlled";
const char* const thermionic = "the_temperature_electrodes";
const char* const focus = "focus_auto_specified";
// The full text of the fixture's line, since some variants put it back after a line of their own
// as well as searching for it.
const char* const direction_line = "+ y   direction of time, stop when ray first hits an electrode";
const char* const inaccuracy_line =
    "0.0001 1e-05  fractional inaccuracies for (1) ray tracing and (2) potentials and fields";
const char* const keyword = "set of single rays:";
const char* const first_ray = "0 0 0.5 0 0 1 10 0.001";

// Each row is a test named after its first member, so the names must be unique and hold only
// letters and digits. Example of `written`: the ray numbers 0.123456789 and 10.00000001 come back
// as 0.12345679 and 10, with eight digits. An empty text in `expected` removes a line: when the
// letter q leaves the tube option off, the "0.1  fraction" line that belongs to it goes too.
INSTANTIATE_TEST_SUITE_P(
    RaysPart, HandWritten,
    ::testing::Values(
        // Comments before the keyword are passed over as the tracer passes
        // them over; a comment beginning "no" is not taken as no rays (the
        // lines before the start line and the particle line:
        // ray_info_search_test.cpp).
        Variant{"NoteBeforeTheKeyword", set, {{keyword, "note: the rays follow\nset of single rays:"}},
                Outcome::builder_form},
        Variant{"CommentBeginningNoBeforeTheKeyword", set, {{keyword, "no comment\nset of single rays:"}},
                Outcome::builder_form},
        Variant{"DisKeywordForACylindricalBeam", cylinder, {{"cylindrical beam", "dis, disc beam"}},
                Outcome::builder_form},
        Variant{"LeadingBlanksOnARayLine", set, {{first_ray, "   0 0 0.5 0 0 1 10 0.001"}}, Outcome::builder_form},
        Variant{"CommasBetweenNumbers", set, {{"-25 25     minimum and maximum x(mm) of rays", "-25,25 x"}},
                Outcome::builder_form},
        Variant{"ZeroVelocityRangeWidensAllThree", set,
                {{"-1e+10 1e+10    minimum and maximum vx", "-1e6 1e6"},
                 {"-1e+10 1e+10    minimum and maximum vy", "-1e6 1e6"},
                 {"-1e+10 1e+10    minimum and maximum vz", "0 0"}},
                Outcome::builder_form},
        Variant{"StartLineInOtherWords", set, {{"start of ray", "start of the rays"}}, Outcome::builder_form},
        Variant{"CapitalEnergyLetterIsKinetic", set, {{"k kinetic", "K"}}, Outcome::builder_form},
        Variant{"CapitalMinmaxLetterIsNotRead", set, {{"p    'n/p/m/a'", "p  X"}}, Outcome::builder_form},
        Variant{"LeadingBlanksBeforeTheMethodLetter", set, {{"d      direct", "   d direct"}}, Outcome::builder_form},
        Variant{"CrossingNumberZeroIsTheFirstCrossing", set, {{direction_line, "+ Y  0"}}, Outcome::builder_form},
        Variant{"ViewAndPictureOnTheFirstFieldOfViewLine", mesh,
                {{"-25 25    minimum and maximum x(mm) of screen", "-25 25 x  view=zx file=run1.bmp"},
                 {"-5 15    min, max z", "-5 15"}},
                Outcome::builder_form},
        // Carried as given.
        Variant{"ColourLineOfASet", set,
                {{keyword, "set of single rays: col\n2 3 4   colour count and colours"}}, Outcome::kept},
        Variant{"PhaseSpaceLetter", set,
                {{"1             nr test", "1      p      nr test planes,mult cross,iter foc,phase spc,scatt,quant,"
                                        "stp_tst"}},
                Outcome::kept},
        Variant{"StochasticStartBelowMinusOne", "sc_mesh_stochastic_density",
                {{"1       S s", "1       S s         -2  nr test planes,mult cross,iter foc,phase spc,scatt,stoch,"
                                "quant,stp_tst,start itn"}},
                Outcome::kept},
        Variant{"DisplayLimitAboveTheBuildersMaximum", "test_letters_stochastic",
                {{"3      pSlfqs500", "3      pSlfqs99999  -5   nr test planes,mult cross,iter foc,phase spc,scatt,"
                                     "quant,stp_tst,beam pts,stoch,start itn"}},
                Outcome::kept},
        Variant{"DisplayLimitZero", "test_letters_stochastic",
                {{"3      pSlfqs500", "3      pSlfqs0      -5   nr test planes,mult cross,iter foc,phase spc,scatt,"
                                     "quant,stp_tst,beam pts,stoch,start itn"}},
                Outcome::kept},
        Variant{"FieldInaccuracyZero", set,
                {{inaccuracy_line, "0.0001 0  fractional inaccuracies for (1) ray tracing and (2) potentials and "
                                   "fields"}},
                Outcome::kept},
        Variant{"FieldEmissionWithVariableMassHasNoParticleLine", "fie_move_away",
                {{"el  ", "va       'el' for electron; or 'co' or 'va' for other particles"}}, Outcome::kept},
        Variant{"StarKeywordOfPreviousRays", "rayinfo_previous_keyword", {{"non ", "*** previous rays"}},
                Outcome::kept},
        Variant{"NthCrossingWithActiveSegments", mesh,
                {{"+ Ys 3 1 100", "+ Ys 3 1 200  dir of time, stop at nth crossing, n, active segment range"}},
                Outcome::kept},
        Variant{"ConstantMultiplication", "secondaries_backward_time",
                {{"poisson distribution", "constant multiplication factor"}}, Outcome::kept},
        Variant{"NoElectrodeTestKeepsItsNumber", set,
                {{direction_line, "+ n  3 direction of time, stop at nth crossing, n"}}, Outcome::kept},
        Variant{"DistanceLineWithoutALetter", set,
                {{direction_line, std::string("0 40    minimum and maximum rho (=sqrt(x^2+y^2))\n") + direction_line}},
                Outcome::kept},
        // Read as the run reads them, written in the builder's form.
        Variant{"MeshWithOneSpacing", set, {{"d      direct", "  m 0.5 one spacing for x, y and z"}}, Outcome::written,
                {{"d      direct", "m  0.5 0.5 0.5  direct (d), or mesh (m) method and spacing in x,y and z directions"}}},
        Variant{"OneInaccuracyAndAComment", set, {{inaccuracy_line, "0.0005 both inaccuracies"}}, Outcome::written,
                {{inaccuracy_line,
                  "0.0005 0.0005  fractional inaccuracies for (1) ray tracing and (2) potentials and fields"}}},
        Variant{"SingleRaysKeepEightDigits", set, {{first_ray, "0.123456789 0 0.5 0 0 1 10.00000001 0.001"}},
                Outcome::written, {{first_ray, "0.12345679 0 0.5 0 0 1 10 0.001            x,y,z,vx,vy,vz,eV,I"}}},
        Variant{"CapitalDistanceLetterIsNoLetter", mesh, {{"a sx", "a Sx"}}, Outcome::written,
                {{"a sx", "a  x  'n/p/m/a' = 'nearlyzero/partial/most/all' print level, rho/rad, output minmax ray "
                          "coords"},
                 {"0 30    minimum and maximum radius", "0 30    minimum and maximum rho (=sqrt(x^2+y^2))"}}},
        Variant{"TubeLetterOtherThanUVWLeavesTheOptionOff", "sc_tubes_proportional_iteration",
                {{"Y   zv", "Y   zq calc space-chrgs"}}, Outcome::written,
                {{"Y   zv", "Y     calculate space-charges"}, {"0.1  fraction", ""}}},
        // Refused, with the line named.
        Variant{"CapitalMethodLetter", set, {{"d      direct", "D      direct"}}, Outcome::refused},
        Variant{"CapitalPrintingLetter", set, {{"p    'n/p/m/a'", "P    printing"}}, Outcome::refused},
        Variant{"PreviousRaysWithOutputAfter", set, {{"start of ray", "previous                  output"}},
                Outcome::refused},
        Variant{"RayLineWithAMissingNumber", set, {{first_ray, "0 0 0.5 0 0 1 10"}}, Outcome::refused},
        Variant{"RayLineWithText", set, {{first_ray, "0 0 abc 0 0 1 10 0.001"}}, Outcome::refused},
        Variant{"OneInaccuracyAndNothingAfterIt", set, {{inaccuracy_line, "0.0005"}}, Outcome::refused},
        Variant{"DirectionWithoutSign", set,
                {{direction_line, std::string("0 40    minimum and maximum rho\nx y   direction")}}, Outcome::refused},
        Variant{"UnknownCylinderDistribution", cylinder, {{"f        c", "q        c  12345"}}, Outcome::refused},
        Variant{"UnknownRectangleDistribution", "rec_nonrandom_plane", {{"non-random distribution", "x random"}},
                Outcome::refused},
        Variant{"PulsedOwnRayFile", set, {{keyword, "Pwn, pulsed own ray data"}}, Outcome::refused},
        Variant{"RepeatAsTheFirstSet", set, {{keyword, "repeat space charge option"}}, Outcome::refused},
        Variant{"CapitalInsideLetter", thermionic, {{"i  0 0 -5", "I  0 0 -5"}}, Outcome::refused},
        Variant{"CathodeCountLineEndingAfterTheMainValue", thermionic, {{"-1 1500", "-1 0.02"}}, Outcome::refused},
        Variant{"WorkFunctionWithoutRichardsonConstant", thermionic, {{"-1 1500", "-1 1500 2.5 temperature"}},
                Outcome::refused},
        Variant{"CrossingNumberNotWhole", "set_pulsed_variable_mass", {{"0 0 1 5 2", "0 0 1 5 1.5"}},
                Outcome::refused},
        Variant{"UnknownSecondaryEnergyLetter", "secondaries_backward_time", {{"nc 10 5 1", "nx 10 5 1"}},
                Outcome::refused},
        Variant{"MoreThanTwentyVariedVoltages", focus, {{"2     focus data", "21 voltages"}}, Outcome::refused},
        Variant{"CapitalConstraintWord", focus, {{"upper 1 150", "Upper 1 150 2"}}, Outcome::refused},
        Variant{"MoreThanTwentyConstraints", focus, {{"2 1      Number", "21 1 limits"}}, Outcome::refused},
        Variant{"UnknownFocusCentreLetter", focus, {{"s 0 0 9", "q 0 0 9"}}, Outcome::refused},
        Variant{"PolarRayOfARepeatElement", "sc_tubes_regions_repeat_elements",
                {{"1 1 0.5 0 0 1 10 0.001", "z 10 0 1 1 0.5 10 0.001"}}, Outcome::refused}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// ---- cases that need more than a line changed ------------------------------------

class HandWrittenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    int n = 3000;
    ASSERT_TRUE(HOST_INIT(builder, n));
  }
  // Returns what HOST_FO returns, without checking it, because some tests expect 1 and others the
  // 0 of a refusal.
  int open_text(const std::string& text) {
    write_file("hand.dat", text);
    return HOST_FO(builder, settings, CurrentDataFile{"hand.dat", 8});
  }
  ScopedWorkDir dir;
  RecordingBuilderUi ui;
  // Takes a reference to `ui`, which therefore has to be declared above it.
  DataBuilder builder{ui};
  BuilderSettings settings;
};

TEST_F(HandWrittenFile, MoreThanTwentyFocusPointsAreRefused) {
  std::string points;
  // Makes the lines "1 1 0 0 9" to "21 21 0 0 9", one more than the twenty that are accepted.
  for (int k = 1; k <= 21; ++k) points += std::to_string(k) + " " + std::to_string(k) + " 0 0 9\n";
  std::string text = rays_fixture_text("focus_multiple_points");
  text = replaced(text, "S 2 ", "S 21 rays");
  // The first point's line gives way to all 21. The last line end is cut off because replaced()
  // adds one, and a blank line would otherwise stand in the list.
  text = replaced(text, "1 1 0 0 9", points.substr(0, points.size() - 1));
  // Takes out the fixture's own second point, so that the number of lines agrees with the count of
  // 21. The new line "2 2 0 0 9" does not match this longer beginning.
  text = replaced(text, "2 2 1.25", "");
  EXPECT_EQ(open_text(text), 0);
  ASSERT_EQ(ui.warnings.size(), 1u);
  // The warning names the twenty-first point, the first one over the limit, and not the line with
  // the count.
  EXPECT_NE(ui.warnings[0].find("21 21 0 0 9"), std::string::npos) << ui.warnings[0];
}

TEST_F(HandWrittenFile, RepeatSetKeepsAllItsRays) {
  std::string rays;
  // Each x differs, from 0 to 1.499, so a lost ray can be told from a repeated one. std::to_string
  // writes six decimals, which the builder shortens, for example "1.499000" to "1.499".
  for (int k = 0; k < 1500; ++k) rays += std::to_string(k * 0.001) + " 0 0.5 0 0 1 10 0.001\n";
  std::string text = rays_fixture_text("sc_tubes_regions_repeat_elements");
  text = replaced(text, "1 1 0.5 0 0 1 10 0.001", rays.substr(0, rays.size() - 1));
  ASSERT_EQ(open_text(text), 1);
  // Element 1 is the second set, whose single ray was replaced by the 1500.
  EXPECT_EQ(builder.repeats.list[1].ray_count(), 1500);
  ASSERT_EQ(HOST_TEMP_FILE(builder, settings), 1);
  const std::string written = read_file("scratch.tmp");
  // The last ray followed at once by the end line of its set shows that the end of a long set is
  // not cut off in the written file.
  EXPECT_NE(written.find("1.499 0 0.5 0 0 1 10 0.001   x,y,z,vx,vy,vz,eV,I\nlast of this set"), std::string::npos);
}

TEST_F(HandWrittenFile, SetEndingWithTheFileIsReportedAndKeepsItsRays) {
  const std::string text = rays_fixture_text("set_cartesian_polar");
  // Cuts just before the line that closes the set, so the file ends after a complete ray line.
  const std::string cut = text.substr(0, text.find("last of this set"));
  // A file that ends too early is still opened, unlike one with a line that cannot be read;
  // partial_read and the warning tell that it was not complete.
  ASSERT_EQ(open_text(cut), 1);
  EXPECT_TRUE(builder.partial_read);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Premature end-of-file while reading a set of rays.\nAre you using a 2D data file?");
  // All five rays read before the end are still in the list, the same number as from the whole
  // file.
  EXPECT_EQ(builder.sources.trajectories.list.number(), 5);
}

TEST_F(HandWrittenFile, PrematureEndInsideTheRayInformation) {
  const std::string text = rays_fixture_text("set_cartesian_polar");
  // The direction line and everything after it are missing, so the end comes inside the ray
  // information and the warning names that part, not the set of rays.
  const std::string cut = text.substr(0, text.find("+ y   direction"));
  ASSERT_EQ(open_text(cut), 1);
  EXPECT_TRUE(builder.partial_read);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Premature end-of-file reading ray information.\nAre you using a 2D data file?");
}

TEST_F(HandWrittenFile, NoParticleLineBeforeTheEndIsReported) {
  const std::string text = rays_fixture_text("set_cartesian_polar");
  const std::string cut = text.substr(0, text.find("el  "));
  // Neither added line begins with el, co or va, so the search for the particle line runs on to
  // the end of the file.
  ASSERT_EQ(open_text(cut + "first\nsecond\n"), 1);
  EXPECT_TRUE(builder.partial_read);
  // Two warnings in a fixed order: first the unknown particle type, then the report that no line
  // with a valid beginning was found.
  ASSERT_EQ(ui.warnings.size(), 2u);
  EXPECT_EQ(ui.warnings[0], "Error, unknown particle type.\nShould be 'co', 'va' or 'el'.\n");
  EXPECT_NE(ui.warnings[1].find("no line begins with el, co or va"), std::string::npos);
}

TEST_F(HandWrittenFile, NearAxisOptionIsTheLineTheRunTakesForIt) {
  // A line that begins with "o" but not "opti" is the first potentials and
  // fields line, which cannot be read.
  std::string text = read_file(testing::fixture("front_sinusoidal.dat"));
  // The unchanged file is opened first to show that its option line is recognised, so the refusal
  // below can only come from the changed word.
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(builder.nearaxis.on);
  ASSERT_EQ(HOST_FC(builder, settings), 0);
  text = replaced(text, "option for improving", "ocean of near-axis options");
  EXPECT_EQ(open_text(text), 0);
}

}  // namespace
}  // namespace tyx::builder3d
