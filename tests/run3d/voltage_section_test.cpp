// The voltage section: constant, related and oscillating voltage lines with
// their checks.
#include <cstdlib>

#include "builder_scratch.hpp"
#include "run_driver_harness.hpp"
#include "tests/support/voltage_texts.hpp"

namespace tyx::run3d_testing {
namespace {

class VoltageSection : public ::testing::Test {
 protected:
  // The plates file with `count` voltages of the given time dependence
  // (' ', 's' or 't'), the given voltage lines and segment-option letters.
  std::string plates_with(int count, char letter, const std::vector<std::string>& voltage_lines,
                          const std::string& letters = "n   ") {
    std::string text = plates;
    std::string header = fixed_width(std::to_string(count), 3);
    header += letter == 's' ? "  s   number of different voltages, time dependence"
                            : (letter == 't' ? "  t User-defined time dependence, through custom3d.dll"
                                             : "   number of different voltages (time-independent)");
    text = with_line(text, 6, header);
    text = with_line(text, line_number(text, "1e-07"),
                     "1e-07         " + letters + "  0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc");
    const int first = line_number(text, "end of segment information") + 1;
    text = with_lines_removed(text, first, 2);
    return with_lines_inserted(text, first, voltage_lines);
  }

  bool run(const std::string& text) { return s.run_text("plates.dat", text); }
  std::string first_error_line() const { return s.ui.errors.empty() ? "" : trimmed(s.ui.errors.front()(1)); }

  WorkingDirectory dir;
  RunDriverSession s;
  std::string plates = fixture_text("plates.dat");
};

TEST_F(VoltageSection, ConstantVoltagesAndTheRayTracingWindowPosition) {
  ASSERT_TRUE(run(plates_with(2, ' ', {"-2500.5             anode", "30                  0.3 0.2"}))) << s.error_text();
  const AppliedVoltages& a = s.state->voltages;
  EXPECT_EQ(a.voltage_count, 2);
  EXPECT_EQ(a.voltage_line_count, 2);
  EXPECT_EQ(a.voltage(1), -2500.5);
  EXPECT_EQ(a.voltage(2), 30.0);
  EXPECT_EQ(trimmed(a.voltage_text(1)), "anode");
  EXPECT_EQ(s.state->ray_options.max_abs_voltage, 2500.5);
  EXPECT_EQ(s.state->output.tracing_window_x, 0.3);
  EXPECT_EQ(s.state->output.tracing_window_y, 0.2);

  // A text that holds no pair of numbers gives 0 and 0; a number that runs
  // on past column 20 is read whole, with the text after it.
  ASSERT_TRUE(run(plates_with(2, ' ', {"100", "-0.0000000000000012345 upper plate"}))) << s.error_text();
  EXPECT_EQ(s.state->output.tracing_window_x, 0.0);
  EXPECT_EQ(s.state->output.tracing_window_y, 0.0);
  EXPECT_EQ(s.state->voltages.voltage(2), -0.0000000000000012345);
  EXPECT_EQ(trimmed(s.state->voltages.voltage_text(2)), " upper plate");
  // A word that is no number as a whole leaves the value to columns 1 to 20.
  ASSERT_TRUE(run(plates_with(2, ' ', {"100", "12.50000000000000000volts"}))) << s.error_text();
  EXPECT_EQ(s.state->voltages.voltage(2), 12.5);
  EXPECT_EQ(trimmed(s.state->voltages.voltage_text(2)), "volts");
}

// Voltages of 1 to 17 significant digits, both signs, with exponents, as a
// user enters them: the data builder reads the file and writes its working
// copy, keeping every digit, and the run of that copy takes each voltage
// as written there, which is the voltage entered. (Cut at column 20, the
// 17-digit ones were no number, and a third written 3.333333333333333E-01
// would have been 3.33.)
TEST_F(VoltageSection, TheRunTakesEveryVoltageAsTheBuilderWritesIt) {
  const std::vector<std::string> entered = tyx::testing::voltage_texts_of_every_length();
  std::vector<std::string> lines{"100                 lower plate", "0                   upper plate"};
  for (const std::string& text : entered) lines.push_back(text + " table");
  make_file("entered.dat", plates_with(static_cast<int>(lines.size()), ' ', lines));
  ASSERT_TRUE(builder_writes_scratch("entered.dat"));
  ASSERT_TRUE(s.run("scratch.tmp")) << s.error_text();
  const std::string written = file_text("scratch.tmp");
  const std::vector<std::string> written_lines = lines_of(written);
  const int first = line_number(written, "end of segment information") + 3;
  ASSERT_EQ(s.state->voltages.voltage_count, static_cast<int>(lines.size()));
  for (std::size_t k = 0; k < entered.size(); ++k) {
    const std::string& line = written_lines.at(static_cast<std::size_t>(first - 1) + k);
    const double value = std::strtod(entered[k].c_str(), nullptr);
    EXPECT_EQ(std::strtod(line.c_str(), nullptr), value) << line;
    EXPECT_EQ(s.state->voltages.voltage(static_cast<int>(k) + 3), value) << line;
    const std::string text = trimmed(s.state->voltages.voltage_text(static_cast<int>(k) + 3));
    EXPECT_EQ(text.substr(text.find_first_not_of(' ')), "table") << line;
  }
}

// A derived voltage written with all its digits keeps its sources and
// factors in the text after it.
TEST_F(VoltageSection, DerivedVoltageWithAllItsDigitsKeepsItsSources) {
  ASSERT_TRUE(run(plates_with(4, ' ',
                              {"1.0000000000000002E+11 3 4 4 0.5 0.5 0", "1e11                3 3 4 1 0 -1",
                               "1000                source", "200                 source"})))
      << s.error_text();
  EXPECT_EQ(s.state->voltages.voltage_count, 2);
  EXPECT_EQ(s.state->voltages.voltage(1), 600.0);
  EXPECT_EQ(s.state->voltages.voltage(2), 800.0);
}

TEST_F(VoltageSection, DerivedVoltagesAreSumsOfSourceVoltagesTimesTheirFactors) {
  ASSERT_TRUE(run(plates_with(4, ' ',
                              {"1e11                3 4 4 0.5 0.5 0", "1e11                3 3 4 1 0 -1",
                               "1000                source", "200                 source"})))
      << s.error_text();
  const AppliedVoltages& a = s.state->voltages;
  EXPECT_EQ(a.voltages_related, 1);
  EXPECT_EQ(a.voltage_count, 2);
  EXPECT_EQ(a.voltage_line_count, 4);
  EXPECT_EQ(a.voltage(1), 600.0);
  EXPECT_EQ(a.voltage(2), 800.0);
  EXPECT_EQ(a.entered_voltage(3), 1000.0);
  EXPECT_EQ(s.state->ray_options.max_abs_voltage, 800.0);
}

TEST_F(VoltageSection, RulesOfRelatedVoltagesStopTheRun) {
  struct Case {
    int count;
    char letter;
    std::vector<std::string> lines;
    std::string letters;
    std::string message;
  };
  const std::string derived = "1e11                3 3 3 1 0 0";
  const std::vector<Case> cases{
      {3, ' ', {"100", derived, "50"}, "n   ",
       "The first voltage that is related to others is not the first voltage,"},
      {4, ' ', {"1e11                4 4 4 1 0 0", "50", "1e11                4 4 4 1 0 0", "60"}, "n   ",
       "The voltages that are related to others must all be at"},
      {3, ' ', {derived, "1e11                3 3 3 1 0 0", "50"}, "    ",
       "The option to make the total charge zero cannot"},
      {3, ' ', {"1e11                3 3 0 1 0 0", "1e11                3 3 3 1 0 0", "50"}, "n   ",
       "Voltage number    1 is related to voltage number    0"},
      {3, ' ', {"1e11                3 4 3 1 0 0", "1e11                3 3 3 1 0 0", "50"}, "n   ",
       "Voltage number    1 is related to voltage number    4"},
      {3, ' ', {derived, "50", "60"}, "n   ", "Voltage number    2 is appled to electrode number    2"},
      {2, 't', {"1e11                2 2 2 1 0 0", "0"}, "n   ",
       "Time-dependent voltages cannot be combined with related voltages"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(run(plates_with(c.count, c.letter, c.lines, c.letters))) << c.message;
    EXPECT_EQ(first_error_line(), c.message);
    EXPECT_NE(s.info_box.find(c.message), std::string::npos) << c.message;
  }
  // The second line of R6 starts with a blank.
  ASSERT_FALSE(run(plates_with(3, ' ', {"1e11                3 4 3 1 0 0", derived, "50"})));
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), " which is out of range.");
}

TEST_F(VoltageSection, OscillatingVoltageLines) {
  struct Case {
    std::string line;
    double code;
    std::array<double, 4> values;  // V, slots 1, 2 and 9
    std::string message;           // "" when accepted
  };
  const std::vector<Case> cases{
      {"100 5 1e-3 0  comment", 1.1, {100, 5, 1e-3, 0}, ""},
      {"100 5 6 7 8 1 2 3 4 10 0.5 99", 2.1, {100, 5, 6, 10}, ""},
      {"100 0 0 0", 1.1, {100, 0, 1e10, 0}, ""},
      {"100 0 0 0 0 1 2 3 4 0 0", 2.1, {100, 0, 0, 1e10}, ""},
      {"100 5 0 0", 0, {}, "Invalid data entered for oscillating voltage, number    1"},
      {"100 5 -1 0", 0, {}, "Invalid data entered for oscillating voltage, number    1"},
      {"100 0 0 7 0 1 2 3 4 0 0", 0, {}, "Invalid data entered for oscillating voltage, number    1"},
      {"2e8 0 0 0", 0, {}, "Voltages greater than 1.E8 are not allowed."},
      {"1e11 0 0 0", 0, {}, "Voltages greater than 1.E8 are not allowed."},
      {"100 5 1e-6 0", 0, {}, "The period of oscillation of voltage number    1"},
      {"100 5", 0, {}, "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    const bool ok = run(plates_with(2, 's', {c.line, "0 0 0 0"}));
    EXPECT_EQ(ok, c.message.empty()) << c.line << s.error_text();
    if (!ok) {
      EXPECT_EQ(first_error_line(), c.message) << c.line;
      continue;
    }
    const AppliedVoltages& a = s.state->voltages;
    EXPECT_EQ(a.oscillation(11, 1), c.code) << c.line;
    EXPECT_EQ(a.voltage(1), c.values[0]) << c.line;
    EXPECT_EQ(a.oscillation(1, 1), c.values[1]) << c.line;
    EXPECT_EQ(a.oscillation(2, 1), c.values[2]) << c.line;
    EXPECT_EQ(a.oscillation(9, 1), c.values[3]) << c.line;
  }
  // The quasi-static check prints the wavelength in mm for periods in ms:
  // 1e-6 ms is a wavelength of 300 mm, below 100 times the general reference
  // length of the 20 mm square plates (twice the geometric mean of their
  // half-diagonals, 28.3 mm).
  ASSERT_FALSE(run(plates_with(2, 's', {"100 5 1e-6 0", "0 0 0 0"})));
  EXPECT_EQ(trimmed(s.ui.errors.front()(3)), "The wavelength is  3.00E+02mm, which is less");
  EXPECT_EQ(trimmed(s.ui.errors.front()(5)), "for the present system,  2.83E+01mm");
}

TEST_F(VoltageSection, UnreadableVoltageLineIsReportedAsAFormatError) {
  EXPECT_FALSE(run(plates_with(2, ' ', {"1O0.0               lower plate", "0"})));
  EXPECT_EQ(s.error_text(),
            "The following line in the input data file has a format error:\n1O0.0               lower plate");
  const std::vector<std::string> ray = lines_of(file_text("plates.ray"));
  EXPECT_EQ(ray.back(), "A line in the input data file has a format error:");
  EXPECT_EQ(s.info_box.find("format error"), std::string::npos);
}

TEST_F(VoltageSection, NonZeroVoltageOnAPlaneOfAntiSymmetryIsWarnedOf) {
  for (const auto& [level, warned] : std::vector<std::pair<std::string, bool>>{{"m", true}, {"p", false}}) {
    const std::string text = with_line(plates_with(2, ' ', {"100", "0"}), 4, level + "      v");
    ASSERT_TRUE(run(text)) << s.error_text();
    // The charge solution marks voltage 1: one of its segments touches a
    // plane of voltage anti-symmetry. Its flag comes back with the reload.
    std::string processed = file_text("plates.pro");
    const std::string flags_follow = "=number of voltages, time dependence\n";
    const std::size_t flags = processed.rfind(flags_follow);
    ASSERT_NE(flags, std::string::npos) << processed;
    processed.replace(flags + flags_follow.size(), 10, "         1");
    make_file("plates.pro", processed);
    ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
    EXPECT_EQ(s.state->charge.zero_voltage_flag(1), 1);
    EXPECT_EQ(s.ui.pauses.size(), warned ? 1u : 0u) << level;
    if (warned) {
      EXPECT_EQ(s.ui.pause_text(),
                " WARNING:\n"
                "Voltage number    1 is non-zero ( 1.0000E+02) and is\n"
                "applied to a segment that touches a plane of voltage\n"
                "antisymmetry. So there is the danger of very large\n"
                "charges on segments near to the plane, perhaps leading\n"
                "to large errors.\n"
                "Search for \"touching electrodes...\" in the Help menu");
    }
  }
}

TEST_F(VoltageSection, ZeroTotalChargeCannotBeUsedWithTimeDependentVoltages) {
  EXPECT_FALSE(run(plates_with(2, 's', {"100 5 1e-3 0", "0 0 0 0"}, "    ")));
  EXPECT_EQ(s.error_text(),
            "The \"zero total charge\" option must be disabled\n"
            "when the voltages are time dependent.\n"
            "Go to \\databuilder\\segments\\advanced options.");
}

TEST_F(VoltageSection, UserTimeDependenceLoadsTheUserLibrary) {
  ASSERT_TRUE(run(plates_with(2, 't', {"0", "-1500", "z user-defined time dependence",
                                       "myclock.dat name of data file for user-defined time dependence"})))
      << s.error_text();
  EXPECT_EQ(s.test_services->loadlib_calls, 1);
  EXPECT_EQ(s.state->user_block.value(2), 2.1);
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

// The voltage re-run of the frame's voltage editing: while it is asked for,
// the edited voltages stand in for the lines' values (derived voltages
// included), as long as the file has as many; without the request, or with
// another count, the lines' values hold.
TEST_F(VoltageSection, EditedVoltagesStandInForTheLinesWhileTheRerunIsAsked) {
  const std::string two = plates_with(2, ' ', {"-2500.5             anode", "30                  0.3 0.2"});
  s.state->voltage_edit_flags = {1, {-100.0, 7.5}};
  ASSERT_TRUE(run(two)) << s.error_text();
  EXPECT_EQ(s.state->voltages.voltage(1), -100.0);
  EXPECT_EQ(s.state->voltages.voltage(2), 7.5);
  EXPECT_EQ(s.state->ray_options.max_abs_voltage, 100.0);
  EXPECT_EQ(s.state->voltage_edit_flags.rerun_request, 1);  // kept for the next run

  s.state->voltage_edit_flags = {1, {-100.0, 7.5, 3.0}};
  ASSERT_TRUE(run(two)) << s.error_text();
  EXPECT_EQ(s.state->voltages.voltage(1), -2500.5);

  s.state->voltage_edit_flags = {0, {-100.0, 7.5}};
  ASSERT_TRUE(run(two)) << s.error_text();
  EXPECT_EQ(s.state->voltages.voltage(2), 30.0);
}

}  // namespace
}  // namespace tyx::run3d_testing
