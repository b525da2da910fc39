// The lines that name the data file of the user routine in a run with
// user-supplied time dependence, and the word that tells the user routine
// whether the name has changed since the previous such run.
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

class UserTimeDependence : public ::testing::Test {
 protected:
  // The plates file with the given time-dependence letter (' ', 's' or 't'),
  // two voltage lines and `after` between the voltage lines and the
  // magnetic field section.
  static std::string plates_with(char letter, const std::vector<std::string>& after) {
    std::string text = fixture_text("plates.dat");
    const std::string header = letter == 't'   ? "2    t User-defined time dependence, through custom3d.dll"
                               : letter == 's' ? "2    s   number of different voltages, time dependence"
                                               : "2     number of different voltages (time-independent)";
    text = with_line(text, 6, header);
    // Time-dependent voltages need the zero-total-charge option off.
    text = with_line(text, line_number(text, "1e-07"),
                     "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc");
    if (letter == 's') {
      text = with_line(text, line_number(text, "1.0000000E+02"), "100 5 1e-3 0");
      text = with_line(text, line_number(text, "0.0000000E+00"), "0 0 0 0");
    }
    return with_lines_inserted(text, line_number(text, "n      no more magnetic"), after);
  }

  bool run(const std::string& text) { return s.run_text("plates.dat", text); }
  const UserRoutineBlock& block() const { return s.state->user_block; }

  WorkingDirectory dir;
  RunDriverSession s;
};

const char* const z_line = "z user-defined time dependence";

TEST_F(UserTimeDependence, NameLineGivesTheNameUpToItsFirstBlank) {
  ASSERT_TRUE(run(plates_with('t', {z_line, "volts.dat name of data file for user-defined time dependence"})))
      << s.error_text();
  EXPECT_EQ(block().user_file_1, "volts.dat");
  EXPECT_EQ(block().user_file_2, "volts.dat");
  EXPECT_EQ(block().value(752), 1.1);
}

TEST_F(UserTimeDependence, WithoutTheZLineTheNameIsClock3dAndTheLineGoesToTheMagneticSection) {
  ASSERT_TRUE(run(plates_with('t', {}))) << s.error_text();
  EXPECT_EQ(block().user_file_1, "clock3d.dat");
  EXPECT_EQ(block().value(752), 1.1);
  // A capital Z is not the marker: the magnetic field section reads it.
  EXPECT_FALSE(run(plates_with('t', {"Z user-defined time dependence", "volts.dat name"})));
  EXPECT_EQ(s.error_text(),
            "An incorrect letter appears in the data file for the type of magnetic field.\n"
            "Has the wrong number of applied voltages been entered by manual editing?");
  EXPECT_EQ(block().user_file_1, "clock3d.dat");
}

TEST_F(UserTimeDependence, NameLinesOfEveryForm) {
  const std::string long_name(128, 'q');
  const struct {
    std::string name_line;
    std::string name;
  } rows[] = {
      {"my clock.dat with a blank inside", "my"},
      {" volts.dat starting with a blank", ""},
      {long_name, long_name},
      {long_name + "x beyond column 128", long_name},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(run(plates_with('t', {z_line, row.name_line}))) << row.name_line << "\n" << s.error_text();
    EXPECT_EQ(block().user_file_1, row.name) << row.name_line;
  }
}

TEST_F(UserTimeDependence, NameChangedWordTellsASecondRunOfTheSameName) {
  const auto with_name = [&](const std::string& name) { return plates_with('t', {z_line, name + " data file"}); };
  ASSERT_TRUE(run(with_name("volts.dat"))) << s.error_text();
  EXPECT_EQ(block().value(752), 1.1);
  ASSERT_TRUE(run(with_name("volts.dat"))) << s.error_text();
  EXPECT_EQ(block().value(752), -2.0);
  ASSERT_TRUE(run(with_name("other.dat"))) << s.error_text();
  EXPECT_EQ(block().value(752), 1.1);
  EXPECT_EQ(block().user_file_2, "other.dat");
  // A run without user time dependence leaves the remembered name alone.
  ASSERT_TRUE(run(plates_with(' ', {}))) << s.error_text();
  ASSERT_TRUE(run(with_name("other.dat"))) << s.error_text();
  EXPECT_EQ(block().value(752), -2.0);
}

// An all-blank name is a name of its own: the first run of the program with
// it is told that the name has changed, the second that it has not.
TEST_F(UserTimeDependence, FirstRunWithAnAllBlankNameIsANewName) {
  ASSERT_TRUE(run(plates_with('t', {z_line, " blank name"}))) << s.error_text();
  EXPECT_EQ(block().value(752), 1.1);
  ASSERT_TRUE(run(plates_with('t', {z_line, " blank name"}))) << s.error_text();
  EXPECT_EQ(block().value(752), -2.0);
}

TEST_F(UserTimeDependence, OtherRunsReadNoSuchLinesAndLoadNoUserLibrary) {
  for (const char letter : {' ', 's'}) {
    EXPECT_FALSE(run(plates_with(letter, {z_line, "volts.dat name"}))) << letter;
    EXPECT_EQ(s.error_text(),
              "An incorrect letter appears in the data file for the type of magnetic field.\n"
              "Has the wrong number of applied voltages been entered by manual editing?")
        << letter;
    EXPECT_EQ(block().user_file_1, "") << letter;
  }
  EXPECT_EQ(s.test_services->loadlib_calls, 0);
  // A 't' run loads it once, before its voltage lines.
  ASSERT_TRUE(run(plates_with('t', {z_line, "volts.dat name"}))) << s.error_text();
  EXPECT_EQ(s.test_services->loadlib_calls, 1);
}

// A file that ends right after the voltage lines of a 't' run, or after the
// z line, gives the format-error stop.
TEST_F(UserTimeDependence, FileEndingAfterTheVoltageLinesIsAFormatError) {
  for (const std::vector<std::string>& after : {std::vector<std::string>{}, std::vector<std::string>{z_line}}) {
    std::string text = plates_with('t', after);
    text = text.substr(0, text.find("n      no more magnetic"));
    EXPECT_FALSE(run(text));
    ASSERT_FALSE(s.ui.errors.empty());
    EXPECT_EQ(trimmed(s.ui.errors.front()(1)), "The following line in the input data file has a format error:");
  }
}

// Without a user library the user routine for the voltages cannot be
// called: a potential requested at a time of a 't' run stops the run
// instead of using voltages of no time at all.
TEST_F(UserTimeDependence, VoltagesOfTheUserRoutineWithoutItsLibraryStopTheRun) {
  std::string text = plates_with('t', {z_line, "volts.dat name"});
  text = with_field_section(text,
                            "y n n 0.5 ms potentials along a line\n0 0 1\n0 0 4\n2\n1e-5\n"
                            "n n n        no more potentials and fields along a line\n");
  EXPECT_FALSE(run(text));
  // No custom3d library is found: the glue stops the run naming the entry
  // and the library instead of going on with the voltages the block held.
  EXPECT_EQ(s.error_text().rfind("Unable to call the dll function\nusercode of custom3d", 0), 0u) << s.error_text();
}

}  // namespace
}  // namespace tyx::run3d_testing
