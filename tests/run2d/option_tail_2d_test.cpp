// The option lines after tyx2d's step-length line, read by the stretches of
// MAINPR on a state preset as the earlier stretches leave it: the step
// regions and inaccuracies with the accuracy report, the test planes, the
// focus section and the particle lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "common/session.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/run_state_2d.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

using Phase = std::function<void(Session&, Run2DState&)>;

// The stretches run one after another on a file of option lines, with the
// state an earlier stretch leaves: rotational symmetry, printing level p,
// worded output, two applied voltages (100 V, 0 V), a requested charge
// inaccuracy of 0.01 percent, a reference length of 10 mm, a maximum step
// of 2 mm with 5 interpolated points and a final time of 1 ms.
class Tail {
 public:
  // Member initialisers read the current directory into old_ before the body leaves it, so the
  // destructor can go back. The scratch directory has to be current because run() opens tail.dat
  // and ray.out by bare names.
  Tail() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path);
    // Each record sent to the information box is appended with its own newline, so info holds the
    // box as lines of text and expected strings must carry a '\n' after every record. It
    // accumulates over repeated runs of one Tail.
    session.units.attach_sink(channel::info_box, [this](std::string_view r) {
      info += r;
      info += '\n';
    });
    state.plugins.directories = {std::filesystem::path(TYX_BIN_DIR)};
    // Level 0 is high enough for both the voltage echo and the accuracy report; at -1 the report
    // is gone and at -2 the echo as well.
    state.printing_level = 0;
    GeneralOptions& g = state.general;
    g.output_headers = 1;
    // Inaccuracies read from a line are stored multiplied by this factor: 0.0001 (0.01 percent)
    // becomes 3e-4. The preset potential_inaccuracy below is already in that multiplied form.
    g.inaccuracy_factor = 3.0;
    // The floor applies to the value as entered, before the factor: 5e-8 is raised to 1e-7 and
    // then stored as 3e-7.
    g.smallest_inaccuracy = 1.0e-7;
    g.potential_inaccuracy = 3.0e-4;
    AppliedVoltages& a = state.voltages;
    a.voltage_count = 2;
    a.voltage_line_count = 2;
    // Voltages are kept twice, as entered and as currently applied, so a preset has to fill both.
    a.entered_voltage(1) = a.voltage(1) = 100.0;
    a.entered_voltage(2) = a.voltage(2) = 0.0;
    state.voltage_section.largest_voltage = 100.0;
    state.geometry.reference_length = 10.0;
    state.rays.max_step = 2.0;
    state.rays.interpolation_steps = 5;
    state.ray_limits.final_time = 1.0;
  }
  // Units are closed and the old directory restored in the body, thus before any member is
  // destroyed: the scratch directory is no longer the current one when its own destructor runs.
  ~Tail() {
    session.units.close_all();
    std::filesystem::current_path(old_);
  }
  // A copy would share the sink's captured this pointer and the session's user interface with the
  // original, and both destructors would switch directories.
  Tail(const Tail&) = delete;
  Tail& operator=(const Tail&) = delete;

  // The stretches from `first` on (0 the step regions, 1 the test planes,
  // 2 the focus section, 3 the particle lines) to `last` on `text`; false
  // when the run was stopped.
  bool run(const std::string& text, int first = 0, int last = 3) {
    // Array positions are the numbers that first and last refer to, in the order in which the
    // stretches read the file. A test that starts at 2 must therefore supply a text beginning with
    // the focus section and preset what the test planes would have left.
    static const Phase phases[] = {run2d::step_regions_and_inaccuracies, run2d::test_planes, run2d::focus_section,
                                   run2d::particle_section};
    // The input unit is opened with status old, so the file must exist first. Each call writes a
    // new text under the same name, while state keeps what earlier calls left in it.
    make_file(dir.file("tail.dat"), text);
    session.units.open(channel::input_data, "tail.dat", {fio::OpenStatus::old});
    session.units.open(channel::ray_output, "ray.out", {fio::OpenStatus::replace});
    bool completed = true;
    // A refusal ends the loop at once, and the stretches after it do not run. Other exceptions
    // pass through and fail the test, with the units then left to the destructor.
    try {
      for (int k = first; k <= last; ++k) phases[k](session, state);
    } catch (const RunAborted&) {
      completed = false;
    }
    // Closing comes before reading the file back, so that ray_output has everything written,
    // including the message of a stopped run.
    session.units.close(channel::ray_output);
    session.units.close(channel::input_data);
    ray_output = file_text(dir.file("ray.out"));
    return completed;
  }

  // Text of the latest box, or an empty string if none appeared, which lets tests stream it into
  // failure messages without checking first.
  std::string error() const { return ui.errors.empty() ? "" : ui.error_text(ui.errors.size() - 1); }
  std::string pause() const { return ui.pauses.empty() ? "" : ui.pause_text(ui.pauses.size() - 1); }

  // Declaration order matters here: session is built from ui and so must follow it, and dir comes
  // first so that it outlives everything that may still use its files.
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  Run2DState state;
  std::string info;
  std::string ray_output;

 private:
  std::filesystem::path old_;
};

const std::string inaccuracies = "0.0001 0.0001  inaccuracies\n";
// With a count of 0 no plane lines follow, so the next line already belongs to the focus section.
const std::string no_planes = "0                    number of test planes\n";
const std::string no_focus = "n    iterate to focus\n";
const std::string electron = "el   electron\nk    kinetic energies\n";

// ---- step regions, inaccuracies, the accuracy report ----

TEST(OptionTail2d, StepRegions) {
  struct Case {
    const char* what;
    char letter;
    int count, old_form;
    std::string lines;
    bool completes;
    // Smallest positive step among the regions, 1e10 if there is none. Steps 0.3 and 0.2 give 0.2;
    // in the old form 0.4 and -1 give 0.4, as the negative one does not count.
    double smallest;
  };
  // Lettered regions take one line each (initial, final, step), while the old form puts all of
  // them on a single line. The pair "5 2 0" and "5 2 0.1" shows that the order of the limits
  // matters just for a step that is not 0. The refused case still leaves its 0.1 as the smallest
  // step.
  const Case cases[] = {
      {"no regions: the inaccuracy line follows", ' ', 0, 0, "", true, 1e10},
      {"a step of 0 is not checked", 'z', 1, 0, "5 2 0\n", true, 1e10},
      {"positive steps", 't', 2, 0, "0 1 0.3\n1 2 0.2\n", true, 0.2},
      {"old form zz", ' ', 2, 1, "-10 0 0.4 0 10 -1\n", true, 0.4},
      {"final z below initial z", 'z', 1, 0, "5 2 0.1\n", false, 0.1},
  };
  for (const Case& c : cases) {
    Tail tail;
    tail.state.rays.step_region_letter = c.letter;
    tail.state.rays.step_region_count = c.count;
    tail.state.rays.old_z_ranges = c.old_form;
    // The same stretch goes on to the inaccuracy line after the regions, so even the case without
    // regions needs one to complete.
    EXPECT_EQ(tail.run(c.lines + inaccuracies, 0, 0), c.completes) << c.what << tail.error();
    EXPECT_EQ(tail.state.accuracy.smallest_region_step, c.smallest) << c.what;
    if (!c.completes) {
      const std::string message =
          "One of the region in which the maximum step length is changed\nhas final z < initial z.";
      EXPECT_TRUE(contains(tail.error(), message)) << tail.error();
      // A refusal must reach the ray output file as well as the box, since a batch user may look
      // at the file alone.
      EXPECT_TRUE(contains(tail.ray_output, message)) << tail.ray_output;
      continue;
    }
    EXPECT_EQ(contains(tail.info, "The range(s) of "), c.count != 0) << c.what;
  }
  Tail old_form;
  old_form.state.rays.step_region_count = 2;
  old_form.state.rays.old_z_ranges = 1;
  ASSERT_TRUE(old_form.run("-10 0 0.4 0 10 0.5\n" + inaccuracies, 0, 0));
  EXPECT_EQ(old_form.state.rays.step_region_letter, 'z');
  // Region 2 is the triple 0, 10, 0.5, and its second item is the final z. Indices count from 1.
  // The blank letter has become 'z' by now, so later code sees old and new forms alike.
  EXPECT_EQ(old_form.state.accuracy.step_regions(2, 2), 10.0);
  EXPECT_TRUE(contains(old_form.info, "The range(s) of z and the new value(s) are:\n"
                                      " -1.000E+01  0.000E+00  4.000E-01  0.000E+00  1.000E+01  5.000E-01\n"))
      << old_form.info;
}

// A smallest region step below the shortest segment (1 mm here) draws the
// short-step warning; a region step of 1.5 mm does not.
TEST(OptionTail2d, ShortRegionSteps) {
  // Segments of 1 and 2 mm separate the shortest from the longest: 1.5 lies between them and draws
  // no warning, which it would if the longest were the measure.
  for (const double step : {0.5, 1.5}) {
    Tail tail;
    tail.state.geometry.segment_count = 2;
    tail.state.electrodes.segments[1](geometry2d::el::length) = 1.0;
    tail.state.electrodes.segments[2](geometry2d::el::length) = 2.0;
    tail.state.rays.step_region_letter = 'z';
    tail.state.rays.step_region_count = 1;
    // Completion is asserted because the short-step message is a pause, not a refusal: the run
    // goes on after it.
    ASSERT_TRUE(tail.run("0 10 " + std::to_string(step) + "\n" + inaccuracies, 0, 0)) << tail.error();
    EXPECT_EQ(contains(tail.pause(), "The maximum step length that has been specified is very small"), step < 1.0)
        << step;
  }
}

TEST(OptionTail2d, Inaccuracies) {
  struct Case {
    const char* what;
    std::string line;
    double largest_voltage;
    int imported;
    double ray, potential;  // as stored, with the factor 3
    // Expected faster switch. The two accurate near-electrode switches checked below must be its
    // complement, 1 - faster.
    int faster;
    const char* report;  // in the information box
  };
  // Stored values carry the factor 3 but the messages do not. At 20 kV the potential value 1e-4 is
  // cut to 1e-5, reported as 1.0E-03 percent and stored as 3e-5. At the floor, 1e-7 is reported as
  // 0.000010 percent and stored as 3e-7.
  const Case cases[] = {
      {"two values", "0.0001 0.0002", 100.0, 0, 3e-4, 6e-4, 0, ""},
      {"one value and a comment: p = |r|, faster", "-0.0001 faster near electrodes", 100.0, 0, 3e-4, 3e-4, 1, ""},
      {"imported potentials take the faster form", "0.0001 0.0001", 100.0, 1, 3e-4, 3e-4, 1, ""},
      {"r below the floor", "5e-8 0.0001", 100.0, 0, 3e-7, 3e-4, 0,
       "Ray inaccuracy has been reset to\nits lowest allowed value,0.000010 percent"},
      {"20 kV: potentials ten times finer than rays", "0.0001 0.0001", 20000.0, 0, 3e-4, 3e-5, 0,
       "Inaccuracy for potentials and fields =  1.0E-03 percent"},
  };
  for (const Case& c : cases) {
    Tail tail;
    tail.state.voltage_section.largest_voltage = c.largest_voltage;
    tail.state.field_records.import_potentials = c.imported;
    ASSERT_TRUE(tail.run(c.line + "\n", 0, 0)) << c.what << tail.error();
    const RayAccuracy2d& a = tail.state.accuracy;
    EXPECT_NEAR(a.ray_inaccuracy, c.ray, 1e-15) << c.what;
    EXPECT_NEAR(a.potential_inaccuracy, c.potential, 1e-15) << c.what;
    EXPECT_NEAR(tail.state.general.potential_inaccuracy, c.potential, 1e-15) << c.what;
    // Compared exactly, because the threshold has to be the very value kept in the general options
    // and not a separately computed one. A change to one without the other would split the
    // accuracy settings.
    EXPECT_EQ(tail.state.thresholds.e, tail.state.general.potential_inaccuracy) << c.what;
    EXPECT_EQ(a.faster_near_electrodes, c.faster) << c.what;
    EXPECT_EQ(a.accurate_near_electrodes, 1 - c.faster) << c.what;
    EXPECT_EQ(tail.state.field_records.near_electrode_correction, 1 - c.faster) << c.what;
    EXPECT_TRUE(contains(tail.info, c.report)) << c.what << "\n" << tail.info;
    EXPECT_TRUE(tail.ui.pauses.empty()) << c.what;
  }

  // Coarse inaccuracies above 0.00101 give the pause box; 0.001 does not.
  Tail coarse;
  // Completion is expected again: the box asks for confirmation and the run continues, with the
  // question repeated in the ray output file.
  ASSERT_TRUE(coarse.run("0.002 0.0001\n", 0, 0));
  EXPECT_TRUE(contains(coarse.pause(), "One of the requested ray tracing inaccuracies is greater than 0.1percent"));
  EXPECT_TRUE(contains(coarse.ray_output, "Do you really want such an inaccurate calculation?"));
  Tail fine;
  ASSERT_TRUE(fine.run("0.001 0.0001\n", 0, 0));
  EXPECT_TRUE(fine.ui.pauses.empty());
  // A line without a number is a format error, in the box with the line.
  Tail bad;
  EXPECT_FALSE(bad.run("inaccuracies\n", 0, 0));
  EXPECT_TRUE(contains(bad.error(), "The following line in the input data file has a format error:\ninaccuracies"));
}

TEST(OptionTail2d, VoltageEchoAndAccuracyReport) {
  Tail tail;
  ASSERT_TRUE(tail.run(inaccuracies, 0, 0));
  // The whole report is compared, so wording, spacing and order are all fixed. The percentages
  // come from the entered 0.0001 (times 100 is 1.0E-02), not from the stored 3e-4.
  const std::string report =
      "Voltages (number and value):\n"
      "    1       100.000000    2         0.000000\n"
      "Accuracy of ray tracing will be partly controlled by\n"
      "the requested maximum step length,   2.0000E+00mm\n"
      "There will be 5 extra interpolated points within each step\n"
      "Final time= 1.000E+00\n"
      "Inaccuracy for ray tracing =  1.0E-02 percent\n"
      "Inaccuracy for potentials and fields =  1.0E-02 percent\n"
      "\n"
      "The use of the highest accuracies for the potential and field evaluations\n"
      "and for the ray tracing are usually only justified when\n"
      "the geometry is simple,\n"
      "the number of segments (including reflections) is large,\n"
      "and the segments have been well chosen.\n"
      "An exception is the simulation of x-ray tubes and other\n"
      "cathode systems with large anode voltages,\n"
      "when the highest accuracy for potentials might be required.\n"
      "\n"
      "A * at beginning of a line indicates accurately calculated values\n"
      "A blank indicates interpolated values\n";
  EXPECT_EQ(tail.info, report);
  // With headers on, the ray output file receives the same text as the box, line for line.
  EXPECT_EQ(tail.ray_output, report);

  // Bare numbers in the ray output file without headers; a step time still
  // ends with "mm"; the finest inaccuracies bring the advice.
  Tail bare;
  // Without headers the file lists one voltage per line and nothing else, where the box puts two
  // on a line; the box keeps its full wording.
  bare.state.general.output_headers = 0;
  bare.state.rays.step_is_length = 0;
  ASSERT_TRUE(bare.run("0.0001 0.00001\n", 0, 0));
  EXPECT_EQ(bare.ray_output, "    1       100.000000\n    2         0.000000\n");
  EXPECT_TRUE(contains(bare.info, "the requested maximum step time,   2.0000E+00mm\n"));
  EXPECT_TRUE(contains(bare.info, "and for the ray tracing are usually only justified when"));

  // Level -1 echoes the voltages only; level -2 writes neither.
  for (int level : {-1, -2}) {
    // A new Tail per level is needed, as info would otherwise still contain the text of the level
    // before.
    Tail quiet;
    quiet.state.printing_level = level;
    ASSERT_TRUE(quiet.run(inaccuracies, 0, 0));
    EXPECT_EQ(contains(quiet.info, "Voltages (number and value):"), level == -1);
    EXPECT_FALSE(contains(quiet.info, "Accuracy of ray tracing"));
  }
}

// ---- test planes and the scattering options ----

TEST(OptionTail2d, TestPlaneCounts) {
  // Count 0 with scattering: the name line is still read, no plane line.
  Tail scattering;
  // Running on into the focus section proves that the name line was consumed. Had it been left
  // unread, that section would take "foil.dat" for its answer instead of the "n" line.
  ASSERT_TRUE(scattering.run("0   S     test planes, scattering\nfoil.dat  scattering data file\n" + no_focus, 1, 2))
      << scattering.error();
  EXPECT_EQ(scattering.state.test_planes.scattering_on, 1);
  // File names are kept blank-padded to a fixed 128 characters, here 8 plus 120, so comparisons
  // need the blanks or a substr.
  EXPECT_EQ(scattering.state.scatter_block.scatter_file_name, std::string("foil.dat") + std::string(120, ' '));
  EXPECT_FALSE(contains(scattering.info, "Ray data will be given"));
  EXPECT_TRUE(contains(scattering.info, "Scattering version.  File name is \nfoil.dat"));

  // Plane i is z = i, which makes the last stored constant tell which line it came from. 25 is the
  // largest count accepted.
  std::string planes25 = "25                   test planes\n";
  for (int i = 1; i <= 25; ++i) planes25 += "0 1 " + std::to_string(i) + "\n";
  Tail many;
  ASSERT_TRUE(many.run(planes25 + no_focus, 1, 2)) << many.error();
  EXPECT_EQ(many.state.test_planes.count, 25);
  EXPECT_EQ(many.state.test_planes.planes[24][2], 25.0);
  EXPECT_TRUE(contains(many.info, "Ray data will be given at test planes that have been specified by\n     a*r + b*z = c\n"));

  Tail too_many;
  // One plane line is enough for a count of 26, because the refusal comes from the count itself.
  // Had that line been read, b of the first plane would be 1 instead of the 0 checked below.
  EXPECT_FALSE(too_many.run("26                   test planes\n0 1 1\n", 1, 1));
  EXPECT_TRUE(contains(too_many.error(), "Maximum allowed number of test planes is 25"));
  EXPECT_EQ(too_many.state.test_planes.planes[0][1], 0.0);  // no plane line read

  Tail letter;
  EXPECT_FALSE(letter.run("x                    test planes\n", 1, 1));
  EXPECT_TRUE(contains(letter.error(), "format error:\nx                    test planes"));
  // The file gets the heading alone, while the faulty line itself is shown in the box.
  EXPECT_EQ(letter.ray_output, "A line in the input data file has a format error:\n");
}

TEST(OptionTail2d, PlaneForms) {
  struct Case {
    std::string line;
    std::array<double, 3> first;
    // Item 10 of a plane's record, which holds the crossing setting: -0.1 when the multiple
    // crossing option is not given.
    double code;
  };
  // A plane along one axis is divided by its remaining coefficient: 0 2 10 becomes 0 1 5. In 2
  // 1e-6 8 the tiny b is dropped to 0 and the rest halved, giving 1 0 4. An oblique plane such as
  // 1 1 3 keeps its numbers.
  const Case cases[] = {
      {"1 0 5", {1, 0, 5}, -0.1},
      {"0 2 10", {0, 1, 5}, -0.1},
      {"1 1 3", {1, 1, 3}, -0.1},
      {"2 1e-6 8", {1, 0, 4}, -0.1},
  };
  for (const Case& c : cases) {
    Tail tail;
    tail.state.geometry_kind = 'p';
    ASSERT_TRUE(tail.run("2                    test planes\n" + c.line + "\n0 2 10\n", 1, 1)) << c.line << tail.error();
    const auto& p = tail.state.test_planes.planes;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(p[0][static_cast<std::size_t>(j)], c.first[static_cast<std::size_t>(j)]) << c.line;
    EXPECT_EQ(p[0][10], c.code);
    // Only the first plane is put into its standard form.
    EXPECT_EQ(p[1][1], 2.0) << c.line;
    // For geometry kind 'p' the plane equation is printed with x; the default rotational case
    // prints r.
    EXPECT_TRUE(contains(tail.info, "     a*x + b*z = c\n"));
  }
  Tail crossings;
  ASSERT_TRUE(crossings.run("2    m               test planes, multiple crossings\n0 1 5 3\n0 1 6 1\n", 1, 1));
  // With the option on, a fourth number n on the plane line is stored as 0.1 - n: 3 gives -2.9 and
  // 1 gives -0.9. A tolerance is used since these values are computed.
  EXPECT_NEAR(crossings.state.test_planes.planes[0][10], -2.9, 1e-12);
  EXPECT_NEAR(crossings.state.test_planes.planes[1][10], -0.9, 1e-12);

  // a = b = 0: the box shows the faulty line and the line before it.
  Tail zero;
  EXPECT_FALSE(zero.run("2                    test planes\n0 1 5   first\n0 0 5   second\n", 1, 1));
  EXPECT_EQ(zero.error(),
            "a and b of test plane are both zero.\n"
            "Search for \"test plane...\" in the Help menu.\n"
            "Last 2 data lines are:\n"
            "0 1 5   first\n"
            "0 0 5   second");
  // The file's version names the plane by number, which the box leaves out in favour of the two
  // data lines.
  EXPECT_TRUE(contains(zero.ray_output, "a and b of test plane  2 are both zero.")) << zero.ray_output;
}

TEST(OptionTail2d, FarPlaneAndOptions) {
  // The limit is exclusive: 990000 itself is still an ordinary plane, and 1e6 is a far one.
  for (const double c : {1.0e6, 990000.0}) {
    Tail tail;
    ASSERT_TRUE(tail.run("1                    test plane\n0 1 " + std::to_string(c) + "\n", 1, 1));
    const int expected = c > 990000.0 ? 1 : 0;
    EXPECT_EQ(tail.state.test_planes.far_plane, expected) << c;
    const std::vector<int>& flags = tail.state.test_planes.ray_slot_flags;
    EXPECT_EQ(static_cast<int>(flags.size()), 3000);
    // All 3000 ray slots must carry the flag, not just those of rays in use.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), expected), 3000) << c;
  }

  struct Case {
    std::string line;
    int start, negative;
  };
  // A negative start such as -5 is stored as iteration 1000 with the negative flag set, so the
  // entered number itself is not kept as the start; 0 stays 0 without the flag.
  const Case cases[] = {{"1   Tm s       -5     stochastic", 1000, 1}, {"1   Tm s       0      stochastic", 0, 0}};
  for (const Case& c : cases) {
    Tail tail;
    tail.state.printing_level = 2;
    // Line order is part of the format: the count with its option letters, the number of the stop
    // plane, the plane lines, and last the scattering file's name. The plane line has its fourth
    // number because multiple crossings are on.
    ASSERT_TRUE(tail.run(c.line + "\n1   stop plane\n0 1 5 2\ngas.dat   the scattering data  file\n", 1, 1))
        << tail.error();
    const TestPlanes2d& t = tail.state.test_planes;
    EXPECT_EQ(t.stochastic_on, 1);
    EXPECT_EQ(t.scattering_on, 1);
    EXPECT_EQ(t.stochastic_start, c.start);
    EXPECT_EQ(t.stochastic_negative_start, c.negative);
    EXPECT_EQ(t.stop_at_plane, 1);
    EXPECT_EQ(t.stop_plane, 1);
    EXPECT_EQ(tail.state.scatter_block.scatter_file_name.substr(0, 8), "gas.dat ");
    EXPECT_TRUE(contains(tail.info, "The stochastic option is activated\nstarting at iteration number" +
                                        fio::write("(I3)", c.start)));
    EXPECT_TRUE(contains(tail.ray_output, "The stochastic option is activated.\n"));
    EXPECT_TRUE(contains(tail.info, "The multiple crossing option is activated."));
  }

  Tail limit;
  ASSERT_TRUE(limit.run("0     l 250          limit of the displayed crossings\n", 1, 1)) << limit.error();
  EXPECT_EQ(limit.state.test_planes.crossing_display_limit, 250);
  EXPECT_EQ(limit.state.test_planes.scattering_on, 0);

  // A stop plane that is not one of the planes would index past them.
  Tail stop;
  EXPECT_FALSE(stop.run("1      s\n3\n0 1 5\n", 1, 1));
  EXPECT_TRUE(contains(stop.error(), "is not one of the  1 test planes."));
}

// ---- the focus section ----

// A focus iteration of one variable voltage with centre line `centre` and
// constraint lines `constraints` after the test planes z = 5 and z = 8.
std::string focus_text(const std::string& variables, const std::string& centre,
                       const std::string& considered = "2\n", const std::string& constraints = "0 0\n") {
  // The text begins at the test planes, so it must be run from stretch 1. After the "y" come the
  // variables (a count, then a number and an excursion each), the centre, the number of rays
  // considered, tolerance and iterations, distance and penalty, and the constraints. The default
  // "0 0" asks for no voltage and no angle constraints. Refusal cases may leave centre empty when
  // the run stops before reading it.
  return "2                    test planes\n0 1 5\n0 1 8\ny     iterate to focus\n" + variables + centre + considered +
         "0.001 10   tolerance and iterations\n1.0 2.0   maximum distance and penalty\n" + constraints;
}

TEST(OptionTail2d, FocusIteration) {
  Tail tail;
  tail.state.geometry.reference_length = 100.0;
  // The centre z = 5.00001 is off the plane z = 5 by 1e-5, near enough to be moved onto it,
  // whereas the 5.1 used in the refusals below is not.
  ASSERT_TRUE(tail.run(focus_text("1\n1 50\n", "s 1 5.00001\n", "2\n", "1 1\nupper 1 500 2\n1 1 2.0 0.1\n"), 1, 2))
      << tail.error();
  const FocusSettings& f = tail.state.focus;
  EXPECT_EQ(tail.state.focus_run.iteration_switch, 1);
  EXPECT_EQ(f.variable_count, 1);
  EXPECT_EQ(f.excursions(1), 50.0);
  EXPECT_EQ(f.centre_kind, 's');
  // Moved onto z = 5, in every ray slot, as (r, 0, z).
  for (int ray : {1, 3000}) {
    EXPECT_EQ(f.focus_centres(1, ray), 1.0);
    EXPECT_EQ(f.focus_centres(2, ray), 0.0);
    EXPECT_EQ(f.focus_centres(3, ray), 5.0);
  }
  EXPECT_EQ(f.trial_limit, 10);
  // The flag starts as the negated iteration limit, here -10.
  EXPECT_EQ(f.focus_trial_flag, -10);
  EXPECT_EQ(f.voltage_limits(1).kind, "upper");
  EXPECT_NEAR(f.voltage_limits(1).voltage, 1.01, 1e-12);
  // Entered direction numbers 1 and 1 are normalised to unit length, so each becomes 1/sqrt(2),
  // with 0 in the middle component.
  EXPECT_NEAR(f.angle_direction[0], std::sqrt(0.5), 1e-12);
  EXPECT_EQ(f.angle_direction[1], 0.0);
  EXPECT_NEAR(f.angle_direction[2], std::sqrt(0.5), 1e-12);
  EXPECT_TRUE(contains(tail.info, "Applied voltages are:\n    1:  1.0000E+02     2:  0.0000E+00\n")) << tail.info;

  // Ranges 1-4 and 5-10 with given centres on the two planes.
  Tail ranges;
  // Each range line gives first ray, last ray, r and z. Rays 4 and 5 sit on either side of the
  // boundary, so an off-by-one in filling the slots would show. All 10 rays are considered, the
  // most this centre line permits.
  ASSERT_TRUE(ranges.run(focus_text("1\n2 10\n", "S 10\n1 4 2 5\n5 10 3 8\n", "10\n"), 1, 2)) << ranges.error();
  EXPECT_EQ(ranges.state.focus.focus_centres(3, 4), 5.0);
  EXPECT_EQ(ranges.state.focus.focus_centres(3, 5), 8.0);
  EXPECT_EQ(ranges.state.focus.focus_centres(1, 10), 3.0);

  // Free ranges are counted.
  Tail free_ranges;
  // Ranges under T have no centre coordinates, just first and last ray; the groups are counted up
  // to the announced total of 6 rays.
  ASSERT_TRUE(free_ranges.run(focus_text("1\n1 10\n", "T 6\n1 2\n3 6\n"), 1, 2)) << free_ranges.error();
  EXPECT_EQ(free_ranges.state.focus.group_count, 2);
  EXPECT_EQ(free_ranges.state.focus.group_last(2), 6);

  // Stepping: no iteration.
  Tail stepping;
  // Although the answer starts with "y", the "s" after it selects stepping: the iteration switch
  // and the trial limit must stay 0, or an iteration would run too.
  ASSERT_TRUE(stepping.run(no_planes + "ys    stepping\n1 3 100 50\n", 1, 2)) << stepping.error();
  EXPECT_EQ(stepping.state.focus_run.step_count, 3);
  EXPECT_EQ(stepping.state.focus_run.step_increment, 50.0);
  EXPECT_EQ(stepping.state.focus_run.iteration_switch, 0);
  EXPECT_EQ(stepping.state.focus.trial_limit, 0);
}

TEST(OptionTail2d, FocusRefusals) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Tail presets two voltages, so 3 variables, or a variable numbered 3, are already too many.
  // Other cases lie just past a limit: 3001 rays for 3000 slots, 5 considered out of 4 focused, 8
  // voltage constraints for 7, and a second range starting at ray 4 when the first ended there.
  const Case cases[] = {
      {"m > n", focus_text("3\n", ""), "Number of variable voltages for the focus iteration\nis greater than the number of voltages."},
      {"a variable out of range", focus_text("1\n3 10\n", ""), "iteration is out of range."},
      {"a variable numbered 0", focus_text("1\n0 10\n", ""), "iteration is out of range."},
      {"an 's' centre off the plane", focus_text("1\n1 10\n", "s 1 5.1\n"),
       "In more detail: the value of a*r+b*z-c is  1.0E-01, which is non-zero,\nwhere a,b,c ="},
      {"an 'S' centre off the plane, with its values", focus_text("1\n1 10\n", "S 4\n1 4 2 5.1\n"),
       "In more detail: the value of a*r+b*z-c is  1.0E-01, which is non-zero,\nwhere a,b,c ="},
      {"a constraint on voltage 5 of 2", focus_text("1\n1 10\n", "f\n", "2\n", "1 0\nupper 5 500 2\n"),
       "The voltage number of a voltage constraint for focussing      5\nis out of range: it must be from 1 to   2"},
      {"a negative iteration limit", replaced(focus_text("1\n1 10\n", "f\n"), "0.001 10", "0.001 -1"),
       "The maximum number of focus iterations can be from 0 to 99999."},
      {"overlapping 'S' ranges", focus_text("1\n1 10\n", "S 10\n1 4 2 5\n4 10 3 8\n"),
       "The range of rays to be focussed is      4 to     10\nOne of these numbers is incorrect."},
      {"'S' beyond the ray slots", focus_text("1\n1 10\n", "S 3001\n"),
       "The number of rays to be focussed is   3001\nwhich is greater than the maximum allowed   3000"},
      {"more rays considered than focused", focus_text("1\n1 10\n", "S 4\n1 4 2 5\n", "5\n"),
       "The number of rays to be considered for the focus is      5"},
      {"one ray considered", focus_text("1\n1 10\n", "f\n", "1\n"), "At least 2 rays must used for optimising the focus."},
      {"8 voltage constraints", focus_text("1\n1 10\n", "f\n", "2\n", "8 0\n"), "Too many voltage constraints (maximum is 7)"},
      {"2 angle constraints", focus_text("1\n1 10\n", "f\n", "2\n", "0 2\n"), "Too many angle constraints (maximum is 1)"},
      {"a constraint kind Upper", focus_text("1\n1 10\n", "f\n", "2\n", "1 0\nUpper 1 500 2\n"),
       " Wrong letter for type of constraint.\nSearch for \"focusing...\" in the Help menu.\nLast data line is:\nUpper 1 500 2"},
      {"zero direction cosines", focus_text("1\n1 10\n", "f\n", "2\n", "0 1\n0 0 2.0 0.1\n"),
       "Direction cosines for constraints are all zero or small."},
      {"a wrong centre letter", focus_text("1\n1 10\n", "q 1 5\n"),
       "Wrong letter used in specifying type of centre of focus.\nSearch for \"focus\" in the Help menu.\n"
       "Last data line is:\nq 1 5"},
      {"a stepped voltage out of range", no_planes + "ys\n3 3 100 50\n", "Voltage number is out of range for the stepping option"},
  };
  for (const Case& c : cases) {
    Tail tail;
    EXPECT_FALSE(tail.run(c.text, 1, 2)) << c.what;
    EXPECT_TRUE(contains(tail.error(), c.message)) << c.what << "\n" << tail.error();
  }

  // Without a test plane an 's' centre never lies on one.
  Tail no_plane;
  // With no plane to compare against, the message shows the large value 1.0E+10 in place of a real
  // distance.
  EXPECT_FALSE(no_plane.run(no_planes + "y\n1\n1 10\ns 0 5\n", 1, 2));
  EXPECT_TRUE(contains(no_plane.error(), "the value of a*r+b*z-c is  1.0E+10"));

  // m = 21 with magnetic field elements (no check against n); the zero
  // total charge; a sixth magnetic number with T = 5.
  Tail many;
  // Magnetic elements add variables beyond the applied voltages, so the comparison with their
  // number is skipped and 21 runs into the fixed maximum of 20 instead.
  many.state.magnetic.scale.magnetic_field_present = 'y';
  EXPECT_FALSE(many.run(focus_text("21\n", ""), 1, 2));
  EXPECT_TRUE(contains(many.error(), "Number of variable voltages > maximum allowed, 20"));
  Tail zero_charge;
  zero_charge.state.electrodes.charge.zero_total_charge = 'y';
  EXPECT_FALSE(zero_charge.run(focus_text("1\n", ""), 1, 2));
  EXPECT_TRUE(contains(zero_charge.error(), "The \"zero total charge\" option must be disabled"));
}

TEST(OptionTail2d, MagneticVariables) {
  Tail tail;
  AppliedVoltages& a = tail.state.voltages;
  // With 5 voltage lines, variable numbers 6 to 9 mean the magnetic scale factors 1 to 4. Number 7
  // is thus factor 2 (2.5) and number 9 factor 4 (4.5).
  a.voltage_line_count = 5;
  a.voltage_count = 5;
  MagneticScale& m = tail.state.magnetic.scale;
  m.magnetic_field_present = 'y';
  m.scale_factor = {1.5, 2.5, 3.5, 4.5, 1.0};
  ASSERT_TRUE(tail.run(focus_text("2\n7 0.1\n9 0.2\n", "f\n"), 1, 2)) << tail.error();
  EXPECT_EQ(m.magnetic_variable_count, 2);
  EXPECT_EQ(m.magnetic_variables_used, 1);
  EXPECT_EQ(a.voltage(7), 2.5);
  EXPECT_EQ(a.voltage(9), 4.5);
  // Slots follow the order of entry, not the factor's number: 9 was listed second and so has slot
  // 2.
  EXPECT_EQ(m.magnetic_variable_slot(9), 2);

  Tail beyond;
  beyond.state.voltages.voltage_line_count = 5;
  beyond.state.voltages.voltage_count = 5;
  beyond.state.magnetic.scale.magnetic_field_present = 'y';
  // Number 10 is 5 + 5, one past the fourth scale factor.
  EXPECT_FALSE(beyond.run(focus_text("1\n10 0.1\n", "f\n"), 1, 2));
  EXPECT_TRUE(contains(beyond.error(), "in a focus iteration is out of range."));

  // A fifth magnetic variable (a factor listed twice) would overrun the
  // four slots of the scale factors.
  Tail fifth;
  fifth.state.voltages.voltage_line_count = 5;
  fifth.state.voltages.voltage_count = 5;
  fifth.state.magnetic.scale.magnetic_field_present = 'y';
  EXPECT_FALSE(fifth.run(focus_text("5\n6 0.1\n7 0.1\n8 0.1\n9 0.1\n6 0.2\n", "f\n"), 1, 2));
  EXPECT_TRUE(contains(fifth.error(), "in a focus iteration is out of range.")) << fifth.error();
  // The count stays at 4, so the refusal must come before the fifth variable is counted or stored.
  EXPECT_EQ(fifth.state.magnetic.scale.magnetic_variable_count, 4);
}

TEST(OptionTail2d, FreeFocusReflections) {
  struct Case {
    std::string plane;
    int x_symmetry, z_symmetry;
    const char* refused_axis;  // nullptr: accepted
  };
  // A plane is refused if it crosses the symmetry plane in use. 1 1 5 meets x = 0 at z = 5, and 0
  // 1 5 (z = 5) crosses x = 0 everywhere along its length at that z. Against z = 0 the roles swap:
  // z = 5 stays clear and x = 5 crosses it.
  const Case cases[] = {
      {"1 0 5", 1, 0, nullptr},  // x = 5 lies clear of the x = 0 plane
      {"1 1 5", 1, 0, "x"},
      {"0 1 5", 1, 0, "x"},
      {"0 1 5", 0, 1, nullptr},
      {"1 0 5", 0, 1, "z"},
  };
  for (const Case& c : cases) {
    Tail tail;
    tail.state.geometry_kind = 'p';
    tail.state.geometry.symmetry = {c.x_symmetry, c.z_symmetry};
    // The text is written out here because focus_text fixes its two planes, while this check looks
    // at the first plane.
    const bool done = tail.run("1\n" + c.plane + "\ny\n1\n1 10\nf\n2\n0.001 10\n1 2\n0 0\n", 1, 2);
    EXPECT_EQ(done, c.refused_axis == nullptr) << c.plane << tail.error();
    if (c.refused_axis != nullptr) {
      EXPECT_TRUE(contains(tail.error(), std::string(c.refused_axis) + "=0 reflection plane passes through first test plane,"))
          << tail.error();
    }
  }
  // Rotational symmetry needs no check.
  Tail rotational;
  // Both symmetries and an oblique plane are set, a combination that geometry kind 'p' would
  // refuse.
  rotational.state.geometry.symmetry = {1, 1};
  EXPECT_TRUE(rotational.run("1\n1 1 5\ny\n1\n1 10\nf\n2\n0.001 10\n1 2\n0 0\n", 1, 2)) << rotational.error();
}

// Two variable voltages and an iteration limit of n.
std::string replaced_iterations(int n) {
  std::string text = focus_text("2\n1 10\n2 10\n", "f\n");
  // The trailing blank keeps the match to the whole number 10. If focus_text changed its tolerance
  // line, find would return npos and replace would throw instead of leaving the limit unchanged.
  const std::string from = "0.001 10 ";
  text.replace(text.find(from), from.size(), "0.001 " + std::to_string(n) + " ");
  return text;
}

TEST(OptionTail2d, FewIterationsWarning) {
  Tail few;
  // Two variables call for at least 4 iterations, so 3 draws the warning but does not stop the
  // run. A limit of 0 is also below 4 and yet gives none.
  ASSERT_TRUE(few.run(replaced_iterations(3), 1, 2)) << few.error();
  EXPECT_TRUE(contains(few.pause(), "chosen is less than twice the number of variable voltages,    2"));
  Tail none;
  ASSERT_TRUE(none.run(replaced_iterations(0), 1, 2)) << none.error();
  EXPECT_TRUE(none.ui.pauses.empty());
}

// ---- the particle lines ----

TEST(OptionTail2d, Particles) {
  Tail other;
  other.state.printing_level = 1;
  // The leading comment line is skipped: lines are passed over until one starts with el, co or va.
  // For co the next line gives the charge and mass numbers.
  ASSERT_TRUE(other.run("a comment\nco   another particle\n1 1   charge and mass numbers\nk\n", 3, 3)) << other.error();
  const ParticleSettings& p = other.state.particle;
  // Charge over mass is the electron's value divided by 1822.858, the mass of one atomic unit in
  // electron masses, which gives about 9.6486e7.
  EXPECT_NEAR(p.charge_to_mass, 1.758805e11 / 1822.858, 1.0);
  EXPECT_NEAR(p.charge_to_mass, 9.6486e7, 1e3);
  EXPECT_NEAR(other.state.particle_constants.particle_mass, 1.6605e-27, 1e-31);
  EXPECT_NEAR(p.cathode_factor_1, 3.935194e-12, 1e-18);
  EXPECT_EQ(p.charge_sign, 1.0);
  // 1e10 is what a "k" line leaves here; a "t" line stores its own potential instead.
  EXPECT_EQ(p.energy_potential, 1.0e10);
  EXPECT_TRUE(contains(other.info, "Particle has mass number (atomic weight) 1.000E+00\ncharge number  1.000E+00"));

  Tail neutral;
  // Charge 0 is accepted with a nonzero mass. The ratio becomes 0, but the sign stays 1, so the
  // sign cannot be used to recognise a neutral particle.
  ASSERT_TRUE(neutral.run("co\n0 4\nk\n", 3, 3));
  EXPECT_EQ(neutral.state.particle.charge_to_mass, 0.0);
  EXPECT_EQ(neutral.state.particle.cathode_factor_1, 0.0);
  EXPECT_EQ(neutral.state.particle.charge_sign, 1.0);

  Tail electron_line;
  // Two letters decide the particle, so "else" counts as an electron line. The ratio is negative
  // for the electron, and its mass number is 1/1822.858.
  ASSERT_TRUE(electron_line.run("else, a comment\nk\n", 3, 3));
  EXPECT_EQ(electron_line.state.particle.charge_to_mass, -1.758805e11);
  EXPECT_EQ(electron_line.state.particle.mass_number, 0.0005485890837355406);

  struct Refusal {
    std::string text;
    char region_letter;
    const char* message;
  };
  const Refusal refusals[] = {
      {"va\nk\n", 'n', "Cannot use the variable mass option together with the\noption to change step lengths according to the energy."},
      {"co\n1 0\nk\n", ' ', "Mass of particle is zero."},
      {"k    no particle line\n", ' ', "Cannot find a line that starts with el or co or va\nSearch for \"masses\" in the Help menu."},
  };
  for (const Refusal& r : refusals) {
    Tail tail;
    // This letter stands for the step region option read by an earlier stretch; 'n' conflicts with
    // the variable mass, while 't' and 'z' are accepted below.
    tail.state.rays.step_region_letter = r.region_letter;
    EXPECT_FALSE(tail.run(r.text, 3, 3)) << r.text;
    EXPECT_TRUE(contains(tail.error(), r.message)) << tail.error();
  }
  for (const char letter : {'t', 'z'}) {
    Tail variable;
    variable.state.rays.step_region_letter = letter;
    ASSERT_TRUE(variable.run("va\nk\n", 3, 3)) << letter;
    EXPECT_EQ(variable.state.particle.variable_mass, 1);
  }
}

TEST(OptionTail2d, EnergyLines) {
  struct Case {
    std::string line;
    int x_switch;
    double potential;
  };
  // An "x" after the first letter turns the energy check off, and for "t" the potential then
  // follows it. Leading blanks do not matter, as the last case shows.
  const Case cases[] = {
      {"k   kinetic", 0, 1e10}, {"k x kinetic", 1, 1e10}, {"t -100 total", 0, -100.0}, {"t x 1500 total", 1, 1500.0},
      {"   t 20", 0, 20.0},
  };
  for (const Case& c : cases) {
    Tail tail;
    // The particle line must come first, since the same stretch looks for it before it reads the
    // energy line.
    ASSERT_TRUE(tail.run("el\n" + c.line + "\n", 3, 3)) << c.line << tail.error();
    EXPECT_EQ(tail.state.particle.energy_check_off, c.x_switch) << c.line;
    EXPECT_EQ(tail.state.particle.energy_potential, c.potential) << c.line;
  }
}

}  // namespace
}  // namespace tyx::run2d_testing
