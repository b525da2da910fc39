#include "fields3d/charge_solution_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "charge_test_support.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/side_files.hpp"
#include "geometry3d/processed_data_file.hpp"

namespace tyx {
namespace {

constexpr const char* terminator = "end of segment information";

// One run of the charge-solution driver over the octant of a sphere (four
// segments, three planes of symmetry): the segment information section is
// the input data file, the processed data file ends with its trailer line
// E1, and the binary file is empty.
struct DriverRun {
  test::TemporaryDirectory dir;
  std::unique_ptr<test::ChargeRun> r = std::make_unique<test::ChargeRun>();
  int nprim = 0;
  int nfinal = 0;
  std::array<int, 4> planes{1, 1, 1, 0};
  int printing_level = 1;
  int voltages = 1;

  explicit DriverRun(const std::string& section, int per_octant = 4) {
    test::write_file(dir.file("in.dat"), section + terminator + "\n");
    test::write_file(dir.file("run.dat"), "end of segments\n");
    Session& s = r->session;
    EXPECT_EQ(s.units.open(channel::input_data, dir.file("in.dat")), fio::IoStat::ok);
    EXPECT_EQ(s.units.open(channel::processed_data, dir.file("run.dat")), fio::IoStat::ok);
    std::string line;
    s.units.read_record(channel::processed_data, line);
    fio::OpenOptions direct;
    direct.access = fio::Access::direct;
    EXPECT_EQ(s.units.open(channel::binary, dir.file("run.yxx"), direct), fio::IoStat::ok);
    EXPECT_EQ(s.units.open(channel::inverse_matrix, dir.file("run.yyy"), direct), fio::IoStat::ok);
    EXPECT_EQ(s.units.open(channel::ray_output, dir.file("ray.out")), fio::IoStat::ok);
    r->set_planes(planes);
    nfinal = r->sphere(2.0, per_octant, true);
    nprim = r->nprim;
  }

  // Runs SEGCHRG; returns the error box text, or "" when the run went
  // through (the next input line must then be the terminator).
  std::string run() {
    try {
      SEGCHRG(r->ctx, printing_level, nfinal, nprim, nfinal, planes, voltages, 2.0, "in.dat");
    } catch (const RunAborted&) {
      EXPECT_EQ(r->ui.error_texts.size(), 1u);
      return r->ui.error_texts.empty() ? "?" : r->ui.error_texts[0];
    }
    std::string next;
    EXPECT_EQ(r->session.units.read_record(channel::input_data, next), fio::IoStat::ok);
    EXPECT_EQ(next, terminator);
    return "";
  }
  std::string pauses() const {
    std::string t;
    for (const auto& p : r->ui.pause_texts) t += p + "\n";
    return t;
  }
};

// The requested inaccuracy as used: values strictly between the lowest
// allowed value and 0.1 become the lowest value; 0.1 and more stay; below
// the lowest value a positive one is raised to it and a negative one lowers
// it (never below a hundredth of it).
TEST(ChargeSolutionDriver, RequestedInaccuracyBecomesTheWorkingValue) {
  struct Case {
    const char* entered;
    double used;
    double lowest;
    const char* message;  // "" when none
  };
  const Case cases[] = {
      {"0.001", 1e-7, 1e-7, ""},
      {"0", 1e-7, 1e-7, "The inaccuracy has been reset to the lowest allowed value,  1.0E-05percent"},
      {"0.1", 0.1, 1e-7, ""},
      {"0.5", 0.5, 1e-7, ""},
      {"-1e-8", 1e-8, 1e-8, ""},
      {"-1e-10", 1e-9, 1e-9, "The inaccuracy has been reset to the lowest allowed value,  1.0E-07percent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    DriverRun d(std::string("    0  1 1.0\n") + c.entered + "\n");
    ASSERT_EQ(d.run(), "");
    const GeneralOptions& g = d.r->records.general;
    EXPECT_DOUBLE_EQ(g.potential_inaccuracy, 3.0 * c.used);
    EXPECT_DOUBLE_EQ(g.smallest_inaccuracy, c.lowest);
    EXPECT_EQ(d.r->info_text().find("The inaccuracy has been reset") != std::string::npos, *c.message != '\0');
    if (*c.message != '\0') {
      EXPECT_NE(d.r->info_text().find(c.message), std::string::npos);
    }
  }
}

// The letters of the first line and of the inaccuracy line set the options.
TEST(ChargeSolutionDriver, OptionLettersAndTheirLimits) {
  {
    DriverRun d("    0  0 1.0  ya-2.5\n0.02\n0.001         ni  1.0E-3\n");
    ASSERT_EQ(d.run(), "");
    const SegmentOptions& o = d.r->charge.segment_options;
    EXPECT_EQ(o.overlap_checks, 1);
    EXPECT_DOUBLE_EQ(o.nearness_factor, 0.1);
    EXPECT_EQ(o.aspect_weighting, 1);
    EXPECT_DOUBLE_EQ(o.wt_aspect, 2.5);
    EXPECT_NE(d.pauses().find("You have modified the nearness factor for overlapping tests,"), std::string::npos);
    const FieldRecords& rec = d.r->records;
    EXPECT_EQ(rec.charge_options.zero_total_charge, 'n');
    EXPECT_EQ(rec.charge_options.improve_inverse, 1);
    EXPECT_EQ(rec.charge_options.space_charge_matrix, 0);
    EXPECT_DOUBLE_EQ(rec.general.dielectric_inaccuracy, 1e-3);
    EXPECT_EQ(rec.charge_options.dielectric_recalculation, 0);
  }
  {
    // 'x' disables the overlap tests (with a warning at printing level p);
    // 'x' in column 18 keeps the matrix; without a number after it the
    // dielectric inaccuracy stays 0.001; an aspect weight above 3 becomes 3.
    DriverRun d("    0  1 1.0  xa4.0\n1e-5             x\n");
    d.printing_level = 0;
    ASSERT_EQ(d.run(), "");
    const SegmentOptions& o = d.r->charge.segment_options;
    EXPECT_EQ(o.overlap_checks, 0);
    EXPECT_EQ(o.nearness_checks, 0);
    EXPECT_DOUBLE_EQ(o.wt_aspect, 3.0);
    EXPECT_NE(d.pauses().find("You have disabled the checks for overlapping segments,"), std::string::npos);
    EXPECT_NE(d.r->info_text().find("Parameter for weighting aspect ratios during subdivision\n"
                                    "has been reset to its maximum value, 3.0"),
              std::string::npos);
    EXPECT_EQ(d.r->records.charge_options.space_charge_matrix, 1);
    EXPECT_EQ(d.r->records.charge_options.zero_total_charge, 'y');
    EXPECT_DOUBLE_EQ(d.r->records.general.dielectric_inaccuracy, 0.001);
  }
  {
    // The dielectric inaccuracy after the letter x of column 18, as the data
    // builder writes the line, is read.
    DriverRun d("    0  1 1.0\n1e-5          n  x  0.002      Q inacc,non-0 total Q,improve matrix\n");
    ASSERT_EQ(d.run(), "");
    EXPECT_EQ(d.r->records.charge_options.space_charge_matrix, 1);
    EXPECT_DOUBLE_EQ(d.r->records.general.dielectric_inaccuracy, 0.002);
  }
  {
    // With dielectric or neumann surfaces column 15 is ignored; a plane of
    // voltage anti-symmetry switches off the zero total charge; a
    // dielectric inaccuracy below the trigger asks for the recalculation.
    DriverRun d("    0  1 1.0  x\n1e-5              1e-12\n");
    d.r->geometry.dielectric_present = 1;
    d.planes = {1, -1, 1, 0};
    d.r->set_planes(d.planes);
    ASSERT_EQ(d.run(), "");
    EXPECT_EQ(d.r->charge.segment_options.overlap_checks, 1);
    EXPECT_TRUE(d.r->ui.pause_texts.empty());
    EXPECT_EQ(d.r->records.charge_options.zero_total_charge, 'n');
    EXPECT_EQ(d.r->records.charge_options.dielectric_recalculation, 1);
    EXPECT_NE(d.r->info_text().find("You have put  1.00E-12 for the inaccuracy of dielectric calculations,\n"
                                    "which is <  2.00E-10, the trigger value for the recalculation procedure"),
              std::string::npos);
  }
}

// Stages: 12 are 9; a negative number sets no_top_up; the charge weighting
// is kept between 0.1 and 3.0 in an adaptive run. With the final number
// equal to the initial one every stage solves the same segments, the
// inaccuracy falling from stage to stage to the requested one.
TEST(ChargeSolutionDriver, AdaptiveStagesWithUnchangedSegments) {
  {
    DriverRun d("    4 12 5.0\n0.001\n");
    d.printing_level = 0;
    ASSERT_EQ(d.run(), "");
    const std::string info = d.r->info_text();
    EXPECT_NE(info.find("has been reset to its maximum value, 3.0"), std::string::npos);
    EXPECT_NE(info.find(" 9 stages so that the total number of segments becomes    4"), std::string::npos);
    EXPECT_NE(info.find("Stage 1, with number of segments =    4 and inaccuracy =  5.00E+00percent"),
              std::string::npos);
    EXPECT_NE(info.find("Stage 9, with number of segments =    4 and inaccuracy =  1.00E-05percent"),
              std::string::npos);
    EXPECT_DOUBLE_EQ(d.r->charge.segment_options.wtchrg, 3.0);
  }
  {
    DriverRun d("    4 -3 0.05\n0.001\n");
    d.printing_level = 0;
    ASSERT_EQ(d.run(), "");
    EXPECT_EQ(d.r->charge.segment_options.no_top_up, 1);
    EXPECT_NE(d.r->info_text().find("Stage 3,"), std::string::npos);
    EXPECT_EQ(d.r->info_text().find("Stage 4,"), std::string::npos);
    EXPECT_NE(d.r->info_text().find("subdivision is less than 0.1, so it has been reset to 0.1"), std::string::npos);
    EXPECT_DOUBLE_EQ(d.r->charge.segment_options.wtchrg, 0.1);
  }
}

// A final number above the initial one: in one stage every subdivision
// number is scaled once (4 to 64); in two stages the segments of the first
// stage are cut according to their charges, in powers of two, to at most
// the final number. Either way the sphere's charge is that of the finer
// subdivision.
TEST(ChargeSolutionDriver, MoreSegmentsByRescalingOrByAdaptiveStages) {
  for (const int stages : {1, 2}) {
    SCOPED_TRACE(stages);
    DriverRun d(fio::write("(I5,I3,A)", 64, stages, " 1.0") + "\n0.001\n");
    ASSERT_EQ(d.nfinal, 4);
    ASSERT_EQ(d.run(), "");
    const int n = d.nfinal;
    EXPECT_EQ(d.r->records.import.ordinary_segments, n);
    double q = 0.0;
    for (int i = 1; i <= n; ++i) q += d.r->charge.unit_charges(i, 1);
    EXPECT_NEAR(8.0 * q * 8.987552e9 / 2.0, 1.0, 0.015);
    const std::string info = d.r->info_text();
    if (stages == 1) {
      EXPECT_EQ(n, 64);
      EXPECT_NE(info.find("Number of segments has been changed from the initial number,     4\n"
                          "to the final number requested by the User,    64"),
                std::string::npos);
    } else {
      EXPECT_GT(n, 32);
      EXPECT_LE(n, 64);
      EXPECT_NE(info.find("Stage 1, with number of segments =    4"), std::string::npos);
      EXPECT_NE(info.find(fio::write("(A,I4)", "Stage 2, with number of segments = ", n)), std::string::npos);
    }
  }
}

TEST(ChargeSolutionDriver, RefusedSegmentInformation) {
  struct Case {
    const char* name;
    std::string section;
    std::string error;
  };
  test::TemporaryDirectory files;
  test::write_file(files.file("q.dat"), "1.0e-12\n");
  const Case cases[] = {
      {"too many segments", "3001  1 1.0\n0.001\n",
       "Final number of segments is too large: 3001\nSearch for \"maximum...\" in the Help menu."},
      {"fewer than initial", "    2  1 1.0\n0.001\n",
       "The final number of segments cannot be less than the initial number\n"},
      {"concentration in one stage", "    0  1 -1.0\n0.001\n",
       "The option to concentrate segment subdivisions has been called,\n"
       "but this is allowed only with adaptive segmentation."},
      {"imported charges with the improved inverse",
       "    0  1 1.0\n0.001         niq\n   3   1  1.0\n" + files.file("q.dat") + "\n",
       "The option to import charges of selected segment cannot\nbe used together with:\n"},
      {"import file missing", "    0  1 1.0\n0.001         n y\n" + files.file("none.dat") + "\n",
       "The program calls the file named\n" + files.file("none.dat") +
           "\nbut this does not exist or is in use by another program"},
      {"not a number", "    0  1 1.0\n1.e-x\n",
       "The following line in the input data file has a format error:\n1.e-x"},
      {"missing numbers", "  abc\n", "The following line in the input data file has a format error:\n  abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun d(c.section);
    const std::string error = d.run();
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
  {
    DriverRun d("    4  2 1.0\n0.001\n");
    d.r->geometry.dielectric_present = 1;
    EXPECT_EQ(d.run(), "Adaptive segmentation cannot be used when there are dielectric interfaces.");
  }
  {
    DriverRun d("    8  1 1.0\n0.001\n");
    d.r->geometry.stretch.any_stretched = 1;
    EXPECT_EQ(d.run(), "The number of segments cannot be changed\nwhen any of the electrodes have been stretched");
  }
}

// A run whose geometry is unchanged restores segments and charges from the
// binary file, with the shape the segment summary gives: exactly what the
// solution wrote.
TEST(ChargeSolutionDriver, UnchangedGeometryReadsBackTheSameCharges) {
  DriverRun first("    0  1 1.0\n0.001\n", 64);
  first.voltages = 2;
  ASSERT_EQ(first.run(), "");
  ASSERT_EQ(first.nfinal, 64);
  Session& s1 = first.r->session;
  s1.units.close(channel::processed_data);
  s1.units.close(channel::binary);

  test::ChargeRun second;
  Session& s2 = second.session;
  ASSERT_EQ(s2.units.open(channel::processed_data, first.dir.file("run.dat")), fio::IoStat::ok);
  SegmentSummary summary;
  ASSERT_EQ(read_segment_summary(s2, summary), fio::IoStat::ok);
  EXPECT_EQ(summary.number_of_segments, 64);
  EXPECT_EQ(summary.number_of_voltages, 2);
  fio::OpenOptions direct;
  direct.access = fio::Access::direct;
  ASSERT_EQ(s2.units.open(channel::binary, first.dir.file("run.yxx"), direct), fio::IoStat::ok);
  int conductors = 0;
  int linear = 0;
  BinaryFileContents c{second.segments,       second.solids, second.charge.unit_charges, second.records.import,
                       second.records.charge_options, conductors,    linear};
  const BinaryFileShape shape{summary.number_of_segments, summary.number_of_voltages, summary.imports_charges(),
                              summary.ordinary_segments};
  ASSERT_EQ(read_binary_file(s2, shape, c), fio::IoStat::ok);
  for (int i = 1; i <= 64; ++i) {
    EXPECT_EQ(second.segments[i].v, first.r->segments[i].v);
    for (int v = 1; v <= 2; ++v) EXPECT_EQ(second.charge.unit_charges(i, v), first.r->charge.unit_charges(i, v));
  }
  EXPECT_EQ(second.records.charge_options.potential_offset, 0.0);
  EXPECT_EQ(conductors, 64);
  EXPECT_EQ(linear, 64);
  EXPECT_EQ(second.records.import.ordinary_segments, 64);
  // The sphere's charge, over the eight octants.
  double q = 0.0;
  for (int i = 1; i <= 64; ++i) q += second.charge.unit_charges(i, 1);
  EXPECT_NEAR(8.0 * q * 8.987552e9 / 2.0, 1.0, 0.01);
}

}  // namespace
}  // namespace tyx

namespace tyx {
namespace {

int windows_named(const test::RecordingUserInterface& ui, const std::string& caption) {
  int count = 0;
  for (const test::ProgressRecord& w : ui.windows) count += w.caption == caption ? 1 : 0;
  return count;
}

// With a dielectric inaccuracy below the trigger the solution is followed
// by the neighbour search and the recalculation. With imported charges the
// recalculation rebuilds the import charge set from the imported charges as
// the solution scaled them (x 1000 and the scale factor), not from an
// empty work area. A run that only shows the electrodes solves nothing,
// and recalculates nothing either.
TEST(ChargeSolutionDriver, DielectricRecalculationFollowsTheSolution) {
  test::TemporaryDirectory files;
  const std::string imports = files.file("q.dat");
  test::write_file(imports, "1.0e-13\n-2.0e-13\n");
  DriverRun d("    0  1 1.0\n1e-7          n q 1e-11\n   2   2  0.5\n" + imports + "\n");
  ASSERT_EQ(d.run(), "");
  EXPECT_EQ(d.r->records.charge_options.dielectric_recalculation, 1);
  EXPECT_EQ(windows_named(d.r->ui, "Improving dielectric calculation"), 1);
  EXPECT_EQ(windows_named(d.r->ui, "Recalculating surface charges for dielectrics"), 1);
  EXPECT_DOUBLE_EQ(d.r->charge.unit_charges(3, 2), 1.0e-13 * 1000.0 * 0.5);
  EXPECT_DOUBLE_EQ(d.r->charge.unit_charges(4, 2), -2.0e-13 * 1000.0 * 0.5);
  EXPECT_NE(d.r->charge.unit_charges(1, 2), 0.0);
  EXPECT_EQ(d.r->records.eval.neighbours.segment_count, 2);

  DriverRun view("    0  1 1.0\n0.999             1e-11\n");
  ASSERT_EQ(view.run(), "");
  EXPECT_EQ(view.r->session.flags.view_only_run, 1);
  EXPECT_EQ(windows_named(view.r->ui, "Recalculating surface charges for dielectrics"), 0);
  for (int i = 1; i <= view.nfinal; ++i) EXPECT_EQ(view.r->charge.unit_charges(i, 1), 1.0);
}

}  // namespace
}  // namespace tyx
