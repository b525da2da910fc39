// Round trips of the 2D data builder: values typed into its dialogs and
// lines written by hand, saved and read back. Each case names the lines the
// saved file must hold in full; the saved file read again gives the values
// back, and saving it once more changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor2d_support.hpp"

namespace tyx::builder2d {
namespace {

using builder3d::testing::has_line;
using testing::EditorBench2d;
using testing::read_file;
using testing::ScopedWorkDir;
using testing::with_change;

struct LineChange {
  std::string from;
  std::string to;
};

struct RoundTrip {
  const char* name;
  const char* fixture;              // under tests/data/builder2d/rays/
  std::vector<LineChange> changes;  // hand-written lines in place of the fixture's
  std::function<void(EditorBench2d&)> edit;  // the dialogs, when any
  std::vector<std::string> expected;         // lines of the saved file, in full
  std::function<void(const DataBuilder2d&)> read_back;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

constexpr const char* repeat_editor = "Edit space charge repeat elements";
constexpr const char* stochastic_dialog = "Stochastic scattering option";
constexpr const char* stochastic_field = "Iteration number at which stochastic scattering is switched on";

void type_stochastic_start(EditorBench2d& b, const char* value) {
  b.gui.answer_next(stochastic_dialog).type(stochastic_field, value);
  ASSERT_EQ(get_stochastic_radius(b.editors), 1);
}

const std::vector<RoundTrip>& round_trips() {
  static const std::vector<RoundTrip> cases = {
      // The single-ray dialog of a non-meridional set has its vphi field, so
      // the energy typed is the energy written (not the vphi).
      {"NonMeridionalRepeatSet",
       "space_charge_mesh_stochastic.dat",
       {},
       [](EditorBench2d& b) {
         ASSERT_EQ(edit_space_charge(b.editors), 1);
         const gui::WindowId editor = b.gui.find_window(repeat_editor);
         ASSERT_TRUE(editor);
         EXPECT_EQ(b.editors.space_charge_text,
                   "single ray (intended for manual editing of a set, see Help)\n"
                   "rays are non-meridional, so vphi is included.\n"
                   "1 -9 0 1 5 10 0.001      r,z,vr,vphi,vz,eV,I\n");
         b.gui.answer_next("Single rays").type("Energy(eV)", "555");
         ASSERT_TRUE(b.gui.press(editor, "Edit"));
         const gui::Node* vphi = b.gui.modal_log().back().window.find("vphi", "real_field");
         EXPECT_NE(vphi, nullptr);
         ASSERT_TRUE(b.gui.press(editor, "OK"));
       },
       {"non-meridional set of single rays", "1 -9 0 1 5 555 0.001      r,z,vr,vphi,vz,eV,I",
        "last of this set of rays"},
       [](const DataBuilder2d& b) {
         ASSERT_EQ(b.repeat_elements.list.number(), 1);
         const auto& ray = b.repeat_elements.list[0].rays.at(0);
         EXPECT_EQ(ray[4], 5);    // vphi
         EXPECT_EQ(ray[5], 555);  // energy
         EXPECT_EQ(ray[6], 0.001);
       }},
      // The run reads the start iteration from columns 16 to 19.
      {"StartIterationOfFourDigits",
       "space_charge_mesh_stochastic.dat",
       {},
       [](EditorBench2d& b) { type_stochastic_start(b, "9999"); },
       {"2   T  s       9999nr test planes,stochastic,mult cross,stop at tstpln,start itn"},
       [](const DataBuilder2d& b) { EXPECT_EQ(b.tests.options.stochastic_start, 9999); }},
      // A fifth digit cannot be entered: the field holds at most 9999.
      {"StartIterationRefusesAFifthDigit",
       "space_charge_mesh_stochastic.dat",
       {},
       [](EditorBench2d& b) {
         type_stochastic_start(b, "12345");
         EXPECT_EQ(b.builder.tests.options.stochastic_start, 9999);
       },
       {"2   T  s       9999nr test planes,stochastic,mult cross,stop at tstpln,start itn"},
       [](const DataBuilder2d& b) { EXPECT_EQ(b.tests.options.stochastic_start, 9999); }},
      // n in column 5 of a zero-energy cathode's keyword line: no
      // space-charge iterations, as the run reads it.
      {"ZeroEnergyCathodeWithoutIterations",
       "zer_variable_particles.dat",
       {{"zero initial kinetic energy from surface", "zer n  no iterations, hand-written"}},
       {},
       {"zer no iterations -ie zero kinetic energy with no iterations"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.ray_sources.kind, "zer");
         EXPECT_TRUE(b.ray_sources.no_iterations);
       }},
      // x in column 17 of the inaccuracy line, with space charge off in the
      // ray part.
      {"InaccuracyLineKeepsItsSpaceChargeLetter",
       "zer_variable_particles.dat",
       {{"1e-07              charge inacc", "1e-07           x  charge inacc"}},
       {},
       {"1e-07           x  charge inacc, non-zero tot Q, improve matrix, space-chrg, import",
        "n     calculate space-charges? "},
       [](const DataBuilder2d& b) {
         EXPECT_FALSE(b.space_charge_on);
         EXPECT_TRUE(b.segment.space_charge_letter);
       }},
      // Type lines that end after the symbols or the type word: no blank is
      // added for a comment they do not have.
      {"TypeLineEndingAfterItsSymbols",
       "zer_variable_particles.dat",
       {{"straight electrode   ***cathode", "straight electrode   ***"}},
       {},
       {"straight electrode   ***", "straight electrode   ***anode"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.electrodes[0].comment, "");
         EXPECT_EQ(b.electrodes[1].comment, "anode");
       }},
      {"TypeLinesWithoutSymbols",
       "zer_variable_particles.dat",
       {{"straight electrode   ***cathode", "straight electrode"},
        {"straight electrode   ***anode", "straight electrode anode"}},
       {},
       {"straight electrode      ", "straight electrode      anode"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.header.comment_symbols, "   ");
         EXPECT_EQ(b.electrodes[0].comment, "");
         EXPECT_EQ(b.electrodes[1].comment, "anode");
       }},
      // A voltage comment that begins before column 21 keeps its first
      // letters.
      {"VoltageCommentBeforeColumn21",
       "zer_variable_particles.dat",
       {{"1000                anode voltage", "1000              anode voltage"}},
       {},
       {"1000                anode voltage"},
       [](const DataBuilder2d& b) { EXPECT_EQ(b.voltages.list[1].comment, "anode voltage"); }},
      // The run reads the d of column 3 (keep low-current rays) with space
      // charge off too.
      {"OffSpaceChargeLineKeepsItsD",
       "zer_variable_particles.dat",
       {{"n     calculate space-charges? ", "n d   calculate space-charges? "}},
       {},
       {"n d   calculate space-charges? ", "0 0     symmetries of rays in r=0 (or x=0) and z=0 planes"},
       [](const DataBuilder2d& b) {
         EXPECT_FALSE(b.space_charge_on);
         EXPECT_TRUE(b.space_charge.keep_low_current_rays);
       }},
      // A cathode without space charge: the run reads no ray-symmetries line
      // after the space-charge line, and the iteration lines standing there
      // are kept where they are, without a ray-symmetries line put before
      // them.
      {"CathodeIterationLinesAfterTheOffLine",
       "the_variable_particles.dat",
       {{"0 0     symmetries of rays in r=0 (or x=0) and z=0 planes",
         "iterate previous cathode rays\n1 0.5 3    final max current density, damping factor, nmbr of iterations"}},
       {},
       {"n     calculate space-charges? ", "iterate previous cathode rays"},
       [](const DataBuilder2d& b) {
         EXPECT_FALSE(b.symmetries_read);
         EXPECT_TRUE(b.symmetries_line_absent);
         EXPECT_EQ(b.footnote.rfind("iterate previous cathode rays\n1 0.5 3    final max", 0), 0u) << b.footnote;
       }},
      // n in column 5 of the keyword lines of sets, beams and lens
      // coefficients: no space-charge iterations, as the run reads it.
      {"SetKeywordKeepsItsN",
       "space_charge_zu.dat",
       {{"set of single rays: ", "set n  hand-written set"}},
       {},
       {"set no iterations -ie set of single rays: "},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.ray_sources.kind, "set");
         EXPECT_TRUE(b.ray_sources.no_iterations);
       }},
      {"PulsedNonKeywordKeepsItsNAndItsPlot",
       "non_pulsed_plot.dat",
       {{"Pon meridional set of single rays, plot", "Pon n                              plot"}},
       {},
       {"Pon no iterations, meridional set, plot r*cos(phi) and z instead of usual r and z"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.ray_sources.kind, "non");
         EXPECT_TRUE(b.ray_sources.pulsed_beam);
         EXPECT_TRUE(b.ray_sources.plot_rcosphi);
         EXPECT_TRUE(b.ray_sources.no_iterations);
       }},
      {"PulsedBeamKeywordKeepsItsN",
       "bea_pulsed_uniform_variable_particles.dat",
       {{"Peam source of rays", "Pea n  hand-written beam"}},
       {},
       {"Pea no iterations -ie pulsed beam source of rays"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.ray_sources.kind, "bea");
         EXPECT_TRUE(b.ray_sources.no_iterations);
       }},
      {"LensCoefficientKeywordKeepsItsN",
       "coe.dat",
       {{"coefficients, aberration - definition of rays", "coe n  hand-written"}},
       {},
       {"coe no iterations -ie coefficients, aberration - definition of rays"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.ray_sources.kind, "coe");
         EXPECT_TRUE(b.ray_sources.no_iterations);
       }},
      // An electrode end with more digits than eight keeps them.
      {"ElectrodeEndKeepsItsDigits",
       "zer_variable_particles.dat",
       {{"5 10 r and z of second end", "5.123456789 10.000000001 r and z of second end"}},
       {},
       {"5.123456789 10.000000001 r and z of second end"},
       [](const DataBuilder2d& b) {
         EXPECT_EQ(b.electrodes[1].second_end, (std::array<double, 2>{5.123456789, 10.000000001}));
       }},
  };
  return cases;
}

class BuilderRoundTrip2d : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BuilderRoundTrip2d, SavedLinesReadBackAsTyped) {
  const RoundTrip& c = GetParam();
  ScopedWorkDir dir;
  std::string text = testing::fixture_text(std::string("rays/") + c.fixture);
  for (const LineChange& change : c.changes) text = with_change(text, change.from, change.to);
  std::string saved;
  {
    EditorBench2d b;
    ASSERT_EQ(b.open("input.dat", text), 1);
    if (c.edit) c.edit(b);
    EXPECT_EQ(b.gui.pending_answers(), 0u);
    ASSERT_TRUE(b.save_as("saved.dat"));
    saved = read_file("saved.dat");
    EXPECT_TRUE(b.ui.warnings.empty()) << b.ui.warnings.front();
  }
  for (const std::string& line : c.expected) EXPECT_TRUE(has_line(saved, line)) << line << "\n" << saved;
  EditorBench2d again;
  ASSERT_EQ(again.open("again.dat", saved), 1);
  c.read_back(again.builder);
  ASSERT_TRUE(again.save_as("resaved.dat"));
  EXPECT_EQ(read_file("resaved.dat"), saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderRoundTrip2d, ::testing::ValuesIn(round_trips()),
                         [](const auto& info) { return std::string(info.param.name); });

// A start iteration that runs past column 19 would reach the run cut short:
// the file is refused with its line named.
TEST(BuilderRoundTrip2d, StartIterationOfFiveDigitsRefusesTheFile) {
  const char* const written = "2   T  s       7   nr test planes";
  struct Case {
    const char* line;
  };
  const Case cases[] = {
      {"2   T  s       12345 nr test planes"},  // columns 16 to 20
      {"2   T  s      12345  nr test planes"},  // columns 15 to 19
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedWorkDir dir;
    EditorBench2d b;
    const std::string text =
        with_change(testing::fixture_text("rays/space_charge_mesh_stochastic.dat"), written, c.line);
    EXPECT_EQ(b.open("input.dat", text), 0);
    ASSERT_EQ(b.ui.warnings.size(), 1u);
    EXPECT_EQ(b.ui.warnings[0], std::string("Error, line 48 of the data file input.dat cannot be read:\n") + c.line +
                                    ",stochastic,mult cross,stop at tstpln,start itn\n"
                                    "The iteration at which the stochastic option starts has at most four digits, in "
                                    "columns 16 to 19.\nThe file has not been opened.");
  }
}

// The check box of "Potentials and Fields" that repeats the output after
// ray tracing: shown with space charge only, saved as the a of the
// trace-rays line, put back by Cancel.
TEST(PotentialsAndFields2d, SpaceChargeRunsCanRepeatTheOutputAfterRayTracing) {
  ScopedWorkDir dir;
  EditorBench2d b;
  ASSERT_EQ(b.open("input.dat", testing::fixture_text("rays/space_charge_zu.dat")), 1);
  ASSERT_TRUE(b.builder.ray_settings.repeat_field_output);
  b.gui.answer_next("Potentials and Fields").tick("", 0).press("&OK");
  ASSERT_EQ(edit_alongline(b.editors), 1);
  const gui::Node& window = b.gui.modal_log().back().window;
  EXPECT_NE(window.find("You are using space-charge and so can "), nullptr);
  EXPECT_NE(window.find("repeat this output after ray tracing:"), nullptr);
  EXPECT_NE(window.find("(There is another opportunity after tracing, in the contour menu.)"), nullptr);
  ASSERT_TRUE(b.save_as("off.dat"));
  EXPECT_TRUE(has_line(read_file("off.dat"), "y      trace rays (y/n)? "));

  b.gui.answer_next("Potentials and Fields").tick("", 1).press("&Cancel");
  ASSERT_EQ(edit_alongline(b.editors), 1);
  EXPECT_FALSE(b.builder.ray_settings.repeat_field_output);

  b.gui.answer_next("Potentials and Fields").tick("", 1).press("&OK");
  ASSERT_EQ(edit_alongline(b.editors), 1);
  ASSERT_TRUE(b.save_as("on.dat"));
  EXPECT_TRUE(has_line(read_file("on.dat"), "y a    trace rays (y/n)? "));

  // Without space charge the window has no such box.
  EditorBench2d plain;
  ASSERT_EQ(plain.open("plain.dat", testing::fixture_text("rays/zer_variable_particles.dat")), 1);
  ASSERT_FALSE(plain.builder.space_charge_on);
  plain.gui.answer_next("Potentials and Fields").press("&OK");
  ASSERT_EQ(edit_alongline(plain.editors), 1);
  const gui::Node& without = plain.gui.modal_log().back().window;
  EXPECT_EQ(without.find("repeat this output after ray tracing:"), nullptr);
  EXPECT_EQ(without.find("", "check_box"), nullptr);
}

// The note on negative values of the step-region dialog names the step time
// when the maximum step is a time.
TEST(StepRegions2d, NegativeStepNoteFollowsTheStepLimit) {
  for (const bool times : {false, true}) {
    ScopedWorkDir dir;
    EditorBench2d b;
    ray_info& r = b.builder.rays;
    r.limit_times = times ? 1 : 0;
    r.region_letter = times ? 't' : 'z';
    r.region_count = 1;
    b.gui.answer_next("Option for changing maximum step length");
    ASSERT_EQ(get_change_dlmax(b.editors), 1);
    const gui::Node& window = b.gui.modal_log().back().window;
    const char* note = times ? "If a step time is negative the region is ignored."
                             : "If a step length is negative the region is ignored.";
    const char* other = times ? "If a step length is negative the region is ignored."
                              : "If a step time is negative the region is ignored.";
    EXPECT_NE(window.find(note), nullptr) << times;
    EXPECT_EQ(window.find(other), nullptr) << times;
    EXPECT_EQ(window.find("The program automatically smooths the changes."), nullptr);
  }
}

}  // namespace
}  // namespace tyx::builder2d
