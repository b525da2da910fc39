// The geometry reuse decision: an unchanged input data file reloads its
// segments and charges from the processed data file and the binary file;
// a change anywhere in the electrode or segment-information lines solves
// again.
#include <filesystem>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// Both headings are sought in the information box. The checks count on the box holding the text of
// the latest run alone: after a solving run, the reload that follows must leave the new-electrodes
// heading absent.
constexpr const char* new_geometry = "Reading information on new electrodes and subdividing them into segments:";
constexpr const char* reloaded = "Segment information read from processed data files:";

class GeometryReuse : public ::testing::Test {
 protected:
  bool solved_again() const { return s.info_box.find(new_geometry) != std::string::npos; }
  bool reloaded_geometry() const { return s.info_box.find(reloaded) != std::string::npos; }

  // Members are built in this order and destroyed in reverse, so the working directory is there
  // before the session starts and goes after the session has ended.
  WorkingDirectory dir;
  RunDriverSession s;
  // The unedited fixture text. Tests derive their variants as copies and leave this one as it is,
  // so it can be run again as the reference within a test.
  std::string plates = fixture_text("plates.dat");
};

TEST_F(GeometryReuse, SecondRunOfAnUnchangedFileReloadsSegmentsAndCharges) {
  // The first run has no earlier output to compare with, so it has to solve. It leaves behind the
  // processed data file and the binary file that the second run reads.
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  EXPECT_TRUE(solved_again());
  const int n = s.state->values.number_of_segments;
  ASSERT_EQ(n, 32);
  // A copy, since the table itself is overwritten below. It counts from 0 while the segment table
  // is indexed from 1, hence the i - 1 in the comparison.
  const std::vector<SegmentRecord> segments(s.state->segments.records.begin(),
                                            s.state->segments.records.begin() + n);
  const double reference_length = s.state->values.general_reference_length;

  // Whatever the tables held, the reload fills them again.
  for (SegmentRecord& r : s.state->segments.records) r = SegmentRecord{};
  // The filler is -1 and not 0 because half of the expected values are 0: an entry the reload
  // failed to write would pass unnoticed if it had been zeroed here.
  for (double& q : s.state->unit_charges.q) q = -1.0;

  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  EXPECT_TRUE(reloaded_geometry());
  EXPECT_FALSE(solved_again());
  // The counter runs over the life of the session, so 1 after two runs means that the second run
  // made no charge solution.
  EXPECT_EQ(s.test_services->segchrg_calls, 1);
  EXPECT_EQ(s.state->values.number_of_segments, n);
  EXPECT_EQ(s.state->values.number_of_voltages, 2);
  EXPECT_EQ(s.state->voltages.voltage_count, 2);
  EXPECT_EQ(s.state->values.general_reference_length, reference_length);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(s.state->segments[i].v, segments[static_cast<std::size_t>(i - 1)].v) << "segment " << i;
    for (int k = 1; k <= 2; ++k) {
      // Each segment has a unit charge in the column of its own voltage and 0 in the other. A
      // segment with voltage 2, for instance, must read 0 for k = 1 and unit_charge(i, 2) for k =
      // 2.
      const int v = static_cast<int>(s.state->segments[i](seg::voltage1));
      EXPECT_EQ(s.state->unit_charges(i, k), v == k ? TestServices::unit_charge(i, k) : 0.0);
    }
  }
  EXPECT_EQ(s.state->charge_options.zero_total_charge, 'y');
  EXPECT_NEAR(s.state->general.charge_inaccuracy, 1e-7, 1e-20);
  // A run without rays ends with the field inaccuracy of its quick view.
  EXPECT_NEAR(s.state->general.potential_inaccuracy, 3e-4, 1e-18);
  EXPECT_EQ(s.state->field.conductor_segments, n);
  // The voltages are read on after the reload, as after a new solution.
  EXPECT_EQ(s.state->voltages.entered_voltage(1), 100.0);
}

TEST_F(GeometryReuse, OnlyTheTypeWordOfAnElectrodeLineAndTheColourNumberMayChange) {
  // Line positions follow the layout of a rectangle: type, plane, two ends of the diagonal,
  // voltage numbers. The voltage numbers therefore stand four lines below the type word.
  const int type_line = line_number(plates, "rez");
  const int plane_line = type_line + 1;
  const int numbers_line = type_line + 4;
  const int inaccuracy_line = line_number(plates, "1e-07");
  struct Case {
    int line;
    std::string text;
    bool solved_again;
  };
  // The comparison goes by text and not by value: 0.0 in place of 0 is the same plane, yet it
  // solves again, and so does a reworded remark on that line. In the last case 19 characters and
  // 60 blanks fill columns 1 to 79, so the added words begin in column 80, where differences no
  // longer count.
  const std::vector<Case> cases{
      {type_line, "rez  another comment", false},
      {type_line, "rez", false},
      {plane_line, "0.0  z value of plane", true},
      {plane_line, "0  z value of the plane", true},
      {numbers_line, "  1  1  numbers of 2 applied voltages", true},
      {inaccuracy_line, "1e-06               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc", true},
      {plane_line, "0  z value of plane" + std::string(60, ' ') + "beyond column 79", false},
  };
  for (const Case& c : cases) {
    // Running the plain file first puts its copy into the processed data file, so every case is
    // compared with the same text, whatever the case before it left there.
    ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
    ASSERT_TRUE(s.run_text("plates.dat", with_line(plates, c.line, c.text))) << c.text << s.error_text();
    EXPECT_EQ(solved_again(), c.solved_again) << c.text;
    EXPECT_EQ(reloaded_geometry(), !c.solved_again) << c.text;
  }
}

// The seventh character decides: "disc, e" and "disc, u" agree in the first six and differ in the
// letter that tells even from uneven division. Here the copy inside the processed data file is
// edited, so that a rectangle's solution can stand in for a disc's.
TEST_F(GeometryReuse, DiscAndConeLinesCompareTheirUnevenDivisionLetter) {
  // A copy that begins with "dis": the first seven characters count.
  const std::string copy_line = "disc, even radial division   comment";
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  std::string processed = file_text("plates.pro");
  const std::string first_type = "rez  rectangle, z=constant   lower plate";
  processed.replace(processed.find(first_type), first_type.size(), copy_line);
  for (const auto& [input, solved] :
       std::vector<std::pair<std::string, bool>>{{"disc, even other comment", false}, {"disc, uneven radial", true}}) {
    // The edited copy is put back for each input, because a run that solves again replaces the
    // processed data file with its own.
    make_file("plates.pro", processed);
    const std::string text = with_line(plates, line_number(plates, "rez"), input);
    make_file("plates.dat", text);
    // The result is left unasserted. The lines after the type word are still those of a rectangle,
    // and what matters is which heading the run printed.
    s.run("plates.dat");
    EXPECT_EQ(solved_again(), solved) << input;
  }
}

TEST_F(GeometryReuse, LinesRemovedBeforeTheSectionEndAreAChange) {
  const int end_line = line_number(plates, "end of segment information");
  const std::string with_extra = with_lines_inserted(plates, end_line, {"a further line of the section"});
  // The longer file is solved first, so its copy has one line more than the next input. The
  // comparison must notice that the section of the input ends early, although every line before
  // that point agrees.
  ASSERT_TRUE(s.run_text("plates.dat", with_extra)) << s.error_text();
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  EXPECT_TRUE(solved_again());
  // And the copy now matches the shorter file.
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  EXPECT_TRUE(reloaded_geometry());
}

TEST_F(GeometryReuse, ChangedColourNumberKeepsTheGeometryAndColoursItsSegments) {
  const std::string custom = with_line(plates, 4, "p      i  custom colours");
  ASSERT_TRUE(s.run_text("plates.dat", custom)) << s.error_text();
  // The colour entry has a fractional part, as the 5.1 and 2.1 below show; the cast keeps the
  // colour number alone.
  EXPECT_EQ(static_cast<int>(s.state->segments[1](seg::colour)), 1);
  const std::string recoloured = with_line(custom, line_number(custom, "colour    1"), "colour    5");
  ASSERT_TRUE(s.run_text("plates.dat", recoloured)) << s.error_text();
  EXPECT_TRUE(reloaded_geometry());
  // The reload takes the colour from the new input and not from the stored segments: 1 becomes 5
  // on the first plate, while the last segment, on the other plate, keeps its 2.
  EXPECT_EQ(s.state->segments[1](seg::colour), 5.1);
  EXPECT_EQ(s.state->segments[32](seg::colour), 2.1);
}

TEST_F(GeometryReuse, SegmentInformationSectionOfAnyLengthReloads) {
  const int end_line = line_number(plates, "end of segment information");
  std::vector<std::string> filler;
  for (int k = 0; k < 30; ++k) filler.push_back("a line of the segment information section the reader passes over");
  // Thirty extra lines shift everything after the section. The voltages 100 and 0 come out right
  // only if the reload goes on reading behind the end line, however many lines came before it.
  const std::string text = with_lines_inserted(plates, end_line, filler);
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_TRUE(reloaded_geometry());
  EXPECT_EQ(s.state->voltages.entered_voltage(1), 100.0);
  EXPECT_EQ(s.state->voltages.entered_voltage(2), 0.0);
}

TEST_F(GeometryReuse, SpoiledProcessedDataFileAndQuickViewRerunSolveAgain) {
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  // A processed data file without a matching copy is no error: the run treats the geometry as new
  // and succeeds.
  make_file("plates.pro", "spoil file\n");
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  EXPECT_TRUE(solved_again());

  // The repeated run of an automatic change of subdivision numbers: the
  // unchanged file is subdivided again; the segments pass the overlap test,
  // so the charge solution enters the numbers in the data file and ends the
  // cycle and the run.
  s.session.flags.quickview_rerun = 1;
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_TRUE(solved_again());
  EXPECT_EQ(s.session.flags.quickview_rerun, 0);
  // The first 68 characters are the first sentence of the message; the rest is not compared.
  EXPECT_EQ(s.error_text().substr(0, 68), "Some of the numbers of subdivisions have been changed automatically.");
}

TEST_F(GeometryReuse, ProcessedDataFileCutShortIsDeletedWithTheSideFiles) {
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  const std::string processed = file_text("plates.pro");
  // The cut falls just before the end mark of the segments. Unlike the spoiled file, which leads
  // to a new solution, this one fails the run with a message.
  make_file("plates.pro", processed.substr(0, processed.find("end of segments")));
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_EQ(s.error_text(),
            "A fault has been encountered in reading the processed data file,\n"
            "which has now been deleted.  Please run the program again\n"
            "And apologies -it has not been possible to tell you before now.\n"
            "Have you edited the electrode data but forgotten to change\n"
            "the name of the processed data file?");
  // The side files must go together with the processed data file, so that nothing of the broken
  // set is left for the next run, which then solves from the start.
  for (const char* name : {"plates.pro", "plates.yxx", "plates.yzz", "plates.yyy"}) {
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
  }
  EXPECT_NE(file_text("plates.ray").find("A fault has been encountered in reading the processed data file,"),
            std::string::npos);
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  EXPECT_TRUE(solved_again());
}

TEST_F(GeometryReuse, BinaryFileShorterThanTheSummaryPromisesIsAFault) {
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  // The processed data file stays whole, so the input still matches and the reload begins; the
  // fault shows up when the charges are read. The binary file is resized to 8 * 84 * 10 = 6720
  // bytes.
  std::filesystem::resize_file("plates.yxx", 8 * 84 * 10);
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_EQ(s.ui.errors.front()(1).substr(0, 71),
            "A fault has been encountered in reading one of the binary output files.");
  EXPECT_FALSE(std::filesystem::exists("plates.pro"));
  EXPECT_FALSE(std::filesystem::exists("plates.yxx"));
  ASSERT_FALSE(s.ui.progress.empty());
  EXPECT_EQ(s.ui.progress.back()->caption, "Reading binary file");
  // The progress display must be closed on the failing path too, not just after a complete read.
  EXPECT_TRUE(s.ui.progress.back()->closed);
}

TEST_F(GeometryReuse, ReloadKeepsTheSegmentOptionsOfTheSolution) {
  const int line = line_number(plates, "1e-07");
  // The four letters fill columns 15 to 18 of the line, after the 14 characters of "1e-07" and its
  // blanks. The first is the zero-total-charge option, the second the improved inverse and the
  // fourth the space charge. So "n  x" gives zero total charge 'n', no improvement and space
  // charge 1, while four blanks give 'y', 0 and 0.
  struct Case {
    std::string letters;
    char zero_total_charge;
    int space_charge;
  };
  for (const Case& c : {Case{"n  x", 'n', 1}, Case{"    ", 'y', 0}, Case{" i  ", 'y', 0}}) {
    const std::string text =
        with_line(plates, line, "1e-07         " + c.letters + "  0.002      Q inacc,non-0 total Q,improve matrix");
    ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
    // Whatever the run before left, the reload restores the options.
    s.state->general.dielectric_inaccuracy = 0.05;
    ASSERT_TRUE(s.run("plates.dat")) << c.letters << s.error_text();
    EXPECT_TRUE(reloaded_geometry()) << c.letters;
    // 0.002 differs from the 0.05 planted before the reload, so the value can have come only from
    // the reloading run.
    EXPECT_EQ(s.state->general.dielectric_inaccuracy, 0.002) << c.letters;
    EXPECT_EQ(s.state->charge_options.zero_total_charge, c.zero_total_charge) << c.letters;
    EXPECT_EQ(s.state->switches.space_charge_active, c.space_charge) << c.letters;
    EXPECT_EQ(s.state->charge_options.improve_inverse, c.letters[1] == 'i' ? 1 : 0) << c.letters;
  }
}

TEST_F(GeometryReuse, ImprovedInverseCannotBeReloadedForSpaceCharge) {
  const std::string text = with_line(plates, line_number(plates, "1e-07"),
                                     "1e-07          i x  0.001      Q inacc,non-0 total Q,improve matrix");
  // The same options pass when the charges are solved; the refusal belongs to the reload. The
  // first run must therefore succeed for the second to reach it.
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_EQ(s.error_text(),
            "The space-charge option cannot be combined with\n"
            "the option to improve the inverse matrix (which is\n"
            "intended only for extrememly accurate calculations).");
}

TEST_F(GeometryReuse, QuickViewInaccuracyMakesAViewOnlyRun) {
  const int line = line_number(plates, "1e-07");
  // The two values lie on either side of the limit: 1.0 already makes the run view-only, 0.999
  // does not.
  for (const auto& [value, view_only] : std::vector<std::pair<std::string, int>>{{"1.0", 1}, {"0.999", 0}}) {
    const std::string text =
        with_line(plates, line, fixed_width(value, 10) + "          0.001      Q inacc,non-0 total Q");
    ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
    // The flag is checked after this second run, so it is the reload that has to set it from the
    // inaccuracy.
    ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
    EXPECT_TRUE(reloaded_geometry());
    EXPECT_EQ(s.session.flags.view_only_run, view_only) << value;
  }
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

// The plates with a third, interface rectangle between them.
std::string plates_with_interface(const std::string& plates, const std::vector<std::string>& voltage_lines) {
  // The interface is put behind the two plates, so its segments come last: 2 by 2 subdivisions
  // give 4 segments, numbered 33 to 36 after the plates' 32.
  std::vector<std::string> lines{"rez  rectangle, z=constant   interface", "2.5  z value of plane",
                                 "-10 -10      x,y of 1st end of diagonal", "10 10      x,y of 2nd end of diagonal"};
  // The voltage lines belong between the diagonal and the subdivisions. Their number depends on
  // the kind of interface, three for a dielectric and two for a Neumann one, so the caller
  // supplies them.
  lines.insert(lines.end(), voltage_lines.begin(), voltage_lines.end());
  lines.push_back(" 2    2      total nr of subdivs and 0, or subdivs in  x and y directions");
  lines.push_back("colour    3");
  return with_lines_inserted(plates, line_number(plates, "end of electrode information"), lines);
}

TEST_F(GeometryReuse, InterfacesFoundInTheCopyAreFlaggedOnTheReloadPath) {
  const std::vector<std::string> dielectric_lines{
      " -1 -2    -1 for dielectric interface, -2(+2) for ref pt in(out)side", "  1.000   4.000    dielectric constants",
      "0 0 1  reference point"};
  const std::vector<std::string> neumann_lines{" -1 -2  3  3            neumann interface", "0 0 1  reference point"};
  // Interfaces need the zero-total-charge option off (letter n).
  const std::string no_zero_total = "1e-07         n     0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc";
  const auto with_interface = [&](const std::vector<std::string>& lines) {
    const std::string text = plates_with_interface(plates, lines);
    return with_line(text, line_number(text, "1e-07"), no_zero_total);
  };
  const std::string dielectric = with_interface(dielectric_lines);
  const std::string neumann = with_interface(neumann_lines);
  // Shared by both kinds of interface. Of the 36 segments 32 count as conductor segments, the 4 of
  // the interface being left out; the Neumann flag is the one value that differs.
  const auto expect_interfaces_flagged = [&](int neumann_expected) {
    EXPECT_TRUE(reloaded_geometry());
    EXPECT_EQ(s.state->switches.dielectric_or_neumann, 1);
    EXPECT_EQ(s.state->switches.neumann_present, neumann_expected);
    EXPECT_EQ(s.state->builder_settings.word[builder3d::dielectric_present_word], 1);
    // The field evaluation sees the interfaces as after a new solution.
    EXPECT_EQ(s.state->geometry.dielectric_present, 1);
    EXPECT_EQ(s.state->geometry.near_surface_correction, 0);
    EXPECT_EQ(s.state->field.conductor_segments, 32);
    EXPECT_EQ(s.state->values.number_of_segments, 36);
  };

  ASSERT_TRUE(s.run_text("plates.dat", dielectric)) << s.error_text();
  // The solving run has set this word already. Clearing it makes the check depend on the reload
  // finding the interface in the copy.
  s.state->builder_settings.word[builder3d::dielectric_present_word] = 0;
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  expect_interfaces_flagged(0);

  // The charge solution refuses Neumann interfaces: they need the overlap
  // checks off, which interfaces do not allow.
  EXPECT_FALSE(s.run_text("plates.dat", neumann));
  EXPECT_EQ(s.error_text(),
            "The options to check for overlaps or nearness of segments\n"
            "cannot be used when neumann interfaces are present.\n"
            "To disable them, go to \\databuilder\\segment and charge options");
  // A processed data file whose copy holds a Neumann interface (here the
  // solved dielectric one with the Neumann lines put into its copy) is
  // reloaded with the Neumann surfaces flagged.
  ASSERT_TRUE(s.run_text("plates.dat", dielectric)) << s.error_text();
  const std::string processed = file_text("plates.pro");
  const int first = line_number(processed, dielectric_lines[0]);
  // The line found must lie inside the copy of the input, since that is the part the next run
  // compares.
  ASSERT_LT(first, line_number(processed, "end of copy of input data file"));
  // Three dielectric lines go out and two Neumann lines come in at the same place, which makes the
  // copy agree with the Neumann input. The run then reloads and never reaches the charge solution
  // that refused it above.
  make_file("plates.pro", with_lines_inserted(with_lines_removed(processed, first, 3), first, neumann_lines));
  ASSERT_TRUE(s.run_text("plates.dat", neumann)) << s.error_text();
  expect_interfaces_flagged(1);

  // The improved inverse is refused with interfaces.
  const std::string improved = with_line(dielectric, line_number(dielectric, "1e-07"),
                                         "1e-07         ni    0.001      Q inacc,non-0 total Q,improve matrix");
  // The solving run accepts this combination; the refusal comes when the unchanged file is
  // reloaded.
  ASSERT_TRUE(s.run_text("plates.dat", improved)) << s.error_text();
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_EQ(s.error_text(), "The option to improve the matrix inverse\ncannot be used with dielectric interfaces.");
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

TEST_F(GeometryReuse, TinyDielectricInaccuracyRecalculatesWithNeighboursOnTheReload) {
  const std::string text = with_line(plates, line_number(plates, "1e-07"),
                                     "1e-07               1e-11      Q inacc,non-0 total Q,improve matrix,import,diel inacc");
  ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
  // With the test services the solving run makes no separate call for neighbours. The reload has
  // to make that call itself, which brings the count from 0 to 1.
  EXPECT_EQ(s.test_services->neighbour_calls, 0);
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  EXPECT_TRUE(reloaded_geometry());
  EXPECT_EQ(s.state->charge_options.dielectric_recalculation, 1);
  EXPECT_EQ(s.test_services->neighbour_calls, 1);
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

TEST_F(GeometryReuse, ForcedSixFoldSymmetryReachesTheFieldEvaluationBothWays) {
  const std::string text = with_line(plates, 5, "  0  0  0  0 H   voltage refln syms in x,y,z,x=y planes, force hexagonal sym");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(s.run_text("plates.dat", text)) << s.error_text();
    EXPECT_EQ(reloaded_geometry(), run == 1);
    EXPECT_EQ(s.state->geometry.reflection.six_fold_code, 6);
    // A sixth of a full turn, 2 pi / 6 = 1.0472 radians.
    EXPECT_NEAR(s.state->geometry.reflection.sector_angle, 6.283185307179586 / 6.0, 1e-15);
  }
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

TEST_F(GeometryReuse, CountsBeyondTheTablesInTheSummaryAreAFaultOfTheProcessedDataFile) {
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  std::string processed = file_text("plates.pro");
  const std::string counts = "   2   =number of voltages, time dependence";
  ASSERT_NE(processed.find(counts), std::string::npos);
  // The replacement has the same length, with 600 right-aligned where the 2 stood, so the columns
  // of the summary stay in place and the count alone is wrong.
  processed.replace(processed.find(counts), counts.size(), " 600   =number of voltages, time dependence");
  make_file("plates.pro", processed);
  EXPECT_FALSE(s.run("plates.dat"));
  EXPECT_EQ(s.ui.errors.front()(1).substr(0, 64), "A fault has been encountered in reading the processed data file,");
  // The fault does not repeat: the same input now solves as if there were no earlier result.
  ASSERT_TRUE(s.run("plates.dat")) << s.error_text();
  EXPECT_TRUE(solved_again());
}

}  // namespace
}  // namespace tyx::run3d_testing

namespace tyx::run3d_testing {
namespace {

// With the program's own routines: the plates with an interface between
// them, recalculated (dielectric inaccuracy 1e-11). The neighbours of the
// linear charge model are found after the solution and again after the
// reload; the potentials along a line set the model up from the charges of
// the run, but its inaccuracy, never below 1e-7, keeps it switched off.
TEST(DielectricReload, NeighboursAreFoundAgainAfterTheReload) {
  WorkingDirectory dir;
  RunDriverSession s(true);
  std::string text = plates_with_interface(
      fixture_text("plates.dat"),
      {" -1 -2    -1 for dielectric interface, -2(+2) for ref pt in(out)side", "  1.000   4.000    dielectric constants",
       "0 0 1  reference point"});
  text = with_line(text, line_number(text, "1e-07"),
                   "1e-07         n     1e-11      Q inacc,non-0 total Q,improve matrix,import,diel inacc");
  // One line becomes six, the last of which is again an "n n n" line, so the reading goes on from
  // there as in the fixture.
  text = with_line(text, line_number(text, "n n n"),
                   "y n n        potentials along a line\n0 0 1\n0 0 4\n4\n1e-6\nn n n        no more");
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload);
    // The table is emptied before each pass; otherwise the neighbours found by the solving run
    // could pass for those of the reload.
    s.state->field.eval.neighbours = NeighbourTable{};
    ASSERT_TRUE(reload ? s.run("plates.dat") : s.run_text("plates.dat", text)) << s.error_text();
    EXPECT_EQ(s.info_box.find("Segment information read from processed data files:") != std::string::npos, reload);
    EXPECT_EQ(s.state->charge_options.dielectric_recalculation, 1);
    const int n = s.state->values.number_of_segments;
    ASSERT_EQ(n, 36);
    const NeighbourTable& t = s.state->field.eval.neighbours;
    ASSERT_EQ(t.segment_count, n);
    // Each interface segment (33..36) has the other three of its electrode.
    for (int i = 33; i <= 36; ++i) {
      int others = 0;
      // Slots with a distance of 1e9 or more count as empty and are skipped. The filled ones must
      // name segments from 33 up, so a plate segment among the neighbours fails the test. With 4
      // segments on the interface, each has 4 - 1 = 3 others.
      for (int a = 1; a <= NeighbourTable::entries_per_segment; ++a) {
        const int j = t.entry(i, a).segment;
        if (t.entry(i, a).distance < 1.0e9) {
          EXPECT_GE(j, 33);
          ++others;
        }
      }
      EXPECT_EQ(others, 3) << i;
    }
    // The count shows that the linear charge model was set up in this pass, although the model
    // stays switched off.
    EXPECT_EQ(s.state->field.eval.linear_charges.segment_count, n);
    EXPECT_EQ(s.state->field.eval.linear_charges_on, 0);
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
