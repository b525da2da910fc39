// The side files and the failures of the 2D charge matrix: the binary file
// and the Inverse matrix file record by record, the processed-data-file
// lines, the singular matrix, a cancelled solution, the view-only shortcut,
// the right-hand sides of a voltage gradient and the time line.
#include "fields2d/charge_matrix_2d.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"
#include "fields3d/charge_progress_window.hpp"
#include "fields3d/lu_decomposition.hpp"
#include "tests/fields3d/plain_crout_lu.hpp"

namespace tyx::fields2d {
namespace {

using testing::arc;
using testing::ChargeRun2d;
using testing::line;

// N = 2 segments and 3 voltage numbers: 1 + 50 + 6 = 57 records, N first,
// then each segment's 25 elements, then the charges voltage by voltage.
TEST(ChargeFiles2d, BinaryFileHoldsSegmentsThenChargesByVoltage) {
  ChargeRun2d run('c', 1, 0, 1e-4);
  run.add(line(2.0, -1.0, 2.0, 1.0, 1, 1));
  run.add(line(4.0, -1.0, 4.0, 1.0, 1, 3));
  const int n = run.solve(3, -1, "some/dir/run.yxx");
  ASSERT_EQ(n, 2);
  double x = 0.0;
  ASSERT_TRUE(run.record(channel::binary, 1, x));
  EXPECT_EQ(x, 2.0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 25; ++j) {
      ASSERT_TRUE(run.record(channel::binary, 1 + 25 * (i - 1) + j, x));
      EXPECT_EQ(x, run.electrodes.segments[i](j));
    }
  for (int v = 1; v <= 3; ++v)
    for (int i = 1; i <= 2; ++i) {
      ASSERT_TRUE(run.record(channel::binary, 51 + 2 * (v - 1) + i, x));
      EXPECT_EQ(x, run.charge.unit_charges(i, v));
    }
  EXPECT_FALSE(run.record(channel::binary, 58, x));
  // Voltage 2 is carried by no segment; voltage 3 makes the outer segment
  // positive and the inner one negative.
  EXPECT_EQ(run.charge.unit_charges(1, 2), 0.0);
  EXPECT_GT(run.charge.unit_charges(2, 3), 0.0);
  EXPECT_LT(run.charge.unit_charges(1, 3), 0.0);
  EXPECT_EQ(run.processed, (std::vector<std::string>{"    2 =number of segments; information on them:",
                                                     "Unit charges have been put in binary file :",
                                                     "some/dir/run.yxx"}));
  // The bar is shown against 23 N records but never past the end.
  const test::ProgressRecord& w = run.ui.windows.back();
  EXPECT_EQ(w.caption, "Writing to binary file");
  EXPECT_EQ(w.statuses.back(), "Saving charge information into binary file");
  for (const double f : w.fractions) EXPECT_LE(f, 1.0);
  EXPECT_TRUE(w.closed);
}

// A binary file that cannot be written stops the run with a message naming
// it; nothing passes for a complete file.
TEST(ChargeFiles2d, UnwritableBinaryFileIsAnError) {
  ChargeRun2d run('c', 1, 0, 1e-4);
  run.session.units.close(channel::binary);
  run.add(line(2.0, -1.0, 2.0, 1.0, 4));
  EXPECT_THROW(run.solve(), RunAborted);
  ASSERT_EQ(run.ui.error_texts.size(), 1u);
  EXPECT_NE(run.ui.error_texts[0].find("The program could not write to the file named"), std::string::npos);
  EXPECT_EQ(run.session.flags.abort_run, 1);
}

// The Inverse matrix file of the last stage: n blocks of n + 1 records, each
// ended by its pivot + 0.1; with the space-charge switch 'x' the blocks are
// the columns of the LU factors, with the inverse switch 'i' the rows of the
// improved inverse, which then gives the charges.
TEST(ChargeFiles2d, InverseMatrixFileHoldsFactorsOrImprovedInverse) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    ChargeRun2d run('c', 1, 1, 1e-5);
    run.open_direct(channel::inverse_matrix, "run.yyy");
    run.electrodes.charge.space_charge_matrix = keep ? 1 : 0;
    run.electrodes.charge.improve_inverse = keep ? 0 : 1;
    run.general.output_headers = 0;
    run.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 6, 1));
    run.add(line(5.0, 0.5, 5.0, 4.0, 5, 2));
    const int n = run.solve(2, 0);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(run.charge.inverse_ready, keep ? 0 : 1);

    std::vector<double> A(static_cast<std::size_t>(n) * n);
    ASSERT_TRUE(build_charge_matrix_2d(run.field, A, n, {}));
    std::vector<double> lu = A;
    std::vector<int> pivot(static_cast<std::size_t>(n));
    ASSERT_TRUE(test::plain_crout_lu(lu, n, n, pivot));
    std::vector<double> block(static_cast<std::size_t>(n) * n);
    long long k = 1;
    double x = 0.0;
    for (int i = 0; i < n; ++i) {
      for (int r = 0; r < n; ++r) {
        ASSERT_TRUE(run.record(channel::inverse_matrix, k++, x));
        block[static_cast<std::size_t>(r) + static_cast<std::size_t>(i) * n] = x;
      }
      ASSERT_TRUE(run.record(channel::inverse_matrix, k++, x));
      EXPECT_EQ(x, pivot[static_cast<std::size_t>(i)] + 0.1);
    }
    EXPECT_EQ(k - 1, static_cast<long long>(n) * (n + 1));
    EXPECT_FALSE(run.record(channel::inverse_matrix, k, x));
    if (keep) {
      for (std::size_t m = 0; m < lu.size(); ++m) EXPECT_NEAR(block[m], lu[m], 1e-12 * std::fabs(lu[m]) + 1e-300);
      continue;
    }
    // Block i is row i of the inverse.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int m = 0; m < n; ++m)
          s += block[static_cast<std::size_t>(m) + static_cast<std::size_t>(i) * n] *
               A[static_cast<std::size_t>(m) + static_cast<std::size_t>(j) * n];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10);
      }
    // The report reaches the ray output file at printing level 0, as bare
    // numbers without headings.
    EXPECT_NE(run.info_text().find("Improving the inverse matrix has resulted in the following"), std::string::npos);
    ASSERT_FALSE(run.ray_output.empty());
    bool numbers = false;
    for (const std::string& r : run.ray_output) numbers = numbers || (r.size() == 27 && r.find("E-") != std::string::npos);
    EXPECT_TRUE(numbers) << run.ray_text();
    // The charges come from the inverse and are those of the factors.
    std::vector<double> b(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
      b[static_cast<std::size_t>(i - 1)] = unit_voltage_at_middle(run.electrodes.segments[i], 1);
    test::plain_lu_solve(lu, n, n, pivot, b);
    for (int i = 1; i <= n; ++i)
      EXPECT_NEAR(run.charge.unit_charges(i, 1), b[static_cast<std::size_t>(i - 1)],
                  1e-9 * std::fabs(b[static_cast<std::size_t>(i - 1)]));
  }
}

// The inverse switch in a stage other than the last forms no inverse.
TEST(ChargeFiles2d, InverseIsFormedInTheLastStageOnly) {
  ChargeRun2d run('c', 1, 1, 1e-5);
  run.electrodes.charge.improve_inverse = 1;
  run.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 8));
  const int n = run.subdivide();
  CALC_CHARGE(run.matrix, n, 1, 0, 0);
  EXPECT_EQ(run.charge.inverse_ready, 0);
  EXPECT_EQ(run.info_text().find("Improving the inverse"), std::string::npos);
}

// A segment in the plane z = 0 of voltage anti-symmetry is cancelled by its
// own image: its row is zero and the factorisation stops with the 2D text.
// In batch mode the run ends with exit code 1.
TEST(ChargeFiles2d, ZeroRowGivesSingularMatrix) {
  for (const int batch : {0, 1}) {
    SCOPED_TRACE(batch);
    ChargeRun2d run('c', 1, -1, 1e-4);
    run.session.flags.batch_mode = batch;
    run.add(line(1.0, 0.0, 3.0, 0.0, 1));
    run.add(line(2.0, 2.0, 4.0, 2.0, 1));
    const int n = run.subdivide();
    int exit_code = -1;
    try {
      CALC_CHARGE(run.matrix, n, 1, 0, 1);
    } catch (const RunAborted& e) {
      exit_code = e.exit_code;
    }
    EXPECT_EQ(exit_code, batch);
    if (batch == 0) {
      EXPECT_EQ(run.session.flags.abort_run, 1);
    }
    const std::string text =
        "\nSingular matrix.\n"
        "Are 2 electrodes or segments superimposed?\n"
        "Or does an electrode cross a plane of symmetry?\n"
        "Or has an inaccuracy of 0.1 been requested for the charge evaluation\n"
        "(which triggers a fast approximation that sometimes gives a singular matrix)?\n";
    EXPECT_NE(run.info_text().find(text), std::string::npos) << run.info_text();
    EXPECT_NE(run.ray_text().find("Singular matrix."), std::string::npos);
    if (batch == 0) {
      ASSERT_EQ(run.ui.error_texts.size(), 1u);
      EXPECT_NE(run.ui.error_texts[0].find("Singular matrix.\nAre 2 electrodes"), std::string::npos);
      EXPECT_EQ(run.ui.error_texts[0].find("dielectric"), std::string::npos);
    }
    EXPECT_TRUE(run.ui.windows.back().closed);
  }
}

// Closing the calculation window while the rows are built or the matrix is
// factorised stops the run without a box and leaves "spoil file" at the top
// of the processed data file; closing it afterwards changes nothing. (On one
// thread: the rows' progress is shown by the first thread, and with several
// it may have had none of the rows before the last.)
TEST(ChargeFiles2d, ClosingTheWindowCancelsAndSpoilsTheProcessedDataFile) {
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  for (const char* status : {"Setting up calculation", "Solving equation"}) {
    SCOPED_TRACE(status);
    ChargeRun2d run('c', 1, 1, 1e-5);
    const std::string processed = run.dir.file("run.dat");
    tyx::testing::make_file(processed, "line one\nline two\n");
    run.session.units.detach_sink(channel::processed_data);
    ASSERT_EQ(run.session.units.open(channel::processed_data, processed), fio::IoStat::ok);
    run.ui.close_status = status;
    run.ui.close_after_updates = 0;
    run.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 64));
    const int n = run.subdivide();
    EXPECT_THROW(CALC_CHARGE(run.matrix, n, 1, 0, 1), RunAborted);
    EXPECT_EQ(run.session.flags.abort_run, 1);
    EXPECT_EQ(run.session.flags.charge_cancel, 1);
    EXPECT_TRUE(run.ui.error_texts.empty());
    const test::ProgressRecord& w = run.ui.windows.back();
    EXPECT_EQ(w.caption, "Calculating surface charges");
    EXPECT_TRUE(w.closed_by_user);
    EXPECT_TRUE(w.closed);
    run.session.units.close(channel::processed_data);
    EXPECT_EQ(tyx::testing::file_text(processed), "spoil file\n");
  }
  ChargeRun2d done('c', 1, 1, 1e-4);
  done.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 4));
  const int n = done.subdivide();
  CALC_CHARGE(done.matrix, n, 1, 0, 1);
  EXPECT_EQ(done.session.flags.charge_progress, 1.01);
  EXPECT_EQ(CLOSE_CALCULATION(done.session), 0);
  EXPECT_EQ(done.session.flags.charge_cancel, 0);
  omp_set_num_threads(threads);
}

// A requested inaccuracy of 100 percent solves nothing: every unit charge
// is 1.0 and no window opens; the voltage-edit re-run request is withdrawn.
TEST(ChargeFiles2d, HundredPercentInaccuracySetsUnitCharges) {
  ChargeRun2d run('c', 1, 1, 1.0);
  VoltageEditFlags edit;
  edit.rerun_request = 1;
  run.matrix.voltage_edit = &edit;
  run.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 5));
  const int n = run.subdivide();
  const std::size_t windows = run.ui.windows.size();
  CALC_CHARGE(run.matrix, n, 2, 0, 1);
  for (int v = 1; v <= 2; ++v)
    for (int i = 1; i <= n; ++i) EXPECT_EQ(run.charge.unit_charges(i, v), 1.0);
  EXPECT_EQ(run.ui.windows.size(), windows);
  EXPECT_EQ(edit.rerun_request, 0);
  EXPECT_TRUE(run.info_box.empty());
}

// A segment from voltage 1 at p1 to voltage 2 at p2 whose middle lies
// halfway: 0.5 V for each unit voltage; one voltage number: 1 V or 0 V.
TEST(ChargeFiles2d, GradientRightHandSideIsLinear) {
  geometry2d::SegmentRecord s{};
  s(geometry2d::el::mid_point) = 3.0;
  s(geometry2d::el::mid_point + 1) = 7.0;
  s(geometry2d::el::first_voltage) = 1.1;
  s(geometry2d::el::second_voltage) = 2.1;
  s(geometry2d::el::first_application) = 5.0;
  s(geometry2d::el::second_application) = 9.0;
  s(geometry2d::el::application_direction) = 2.1;
  EXPECT_DOUBLE_EQ(unit_voltage_at_middle(s, 1), 0.5);
  EXPECT_DOUBLE_EQ(unit_voltage_at_middle(s, 2), 0.5);
  EXPECT_EQ(unit_voltage_at_middle(s, 3), 0.0);
  s(geometry2d::el::application_direction) = 1.1;  // along r: the middle at r = 3 is before p1
  EXPECT_DOUBLE_EQ(unit_voltage_at_middle(s, 1), 1.5);
  s(geometry2d::el::second_voltage) = 1.1;
  EXPECT_EQ(unit_voltage_at_middle(s, 1), 1.0);
}

// The time of the solution: seconds below an hour, hours and minutes above,
// three empty lines after it; the bare numbers without headings.
TEST(ChargeFiles2d, SolutionTimeIsReported) {
  struct Case {
    double seconds;
    int headers;
    std::string info;
    std::string ray;
  };
  for (const Case& c : {Case{2.54, 1, "Total time for calculating surface charges is     2.5 secs\n\n\n\n",
                             "Total time for calculating surface charges is     2.5 secs\n\n\n\n"},
                        Case{3725.0, 0, "Total time for calculating surface charges is  1 hours  2 minutes\n\n\n\n",
                             "  1  2\n"}}) {
    ChargeRun2d run('c', 1, 1, 1e-4);
    run.general.output_headers = c.headers;
    run.add(arc(0.0, 3.0, 3.0, 0.0, 0.0, 0.0, 4));
    const int n = run.subdivide();
    int calls = 0;
    run.matrix.clock = [&] { return calls++ == 0 ? 100.0 : 100.0 + c.seconds; };
    CALC_CHARGE(run.matrix, n, 1, -1, 0);
    EXPECT_EQ(run.info_text(), c.info);
    EXPECT_EQ(run.ray_text(), c.ray);
  }
}

// The solve with the factors starts at the first right-hand-side value that
// is not zero after the row exchanges, and so scales: a right-hand side of
// values far below 1e-20 has the solution of the unit-sized one times its
// scale, and leading zeros give the solution of the full sums.
TEST(ChargeFiles2d, BackSubstitutionDoesNotDropTinyValues) {
  const std::vector<double> M{4.0, 1.0, 2.0, 1.0, 5.0, 1.0, 2.0, 1.0, 6.0};  // by columns
  std::vector<double> lu = M;
  std::vector<int> pivot(3);
  ASSERT_EQ(crout_lu_factorise(lu, 3, 3, pivot, nullptr), LuOutcome::factorised);
  for (const std::vector<double>& b0 : {std::vector<double>{1.0, 2.0, 3.0}, std::vector<double>{0.0, 0.0, 3.0}}) {
    std::vector<double> x = b0, tiny = b0;
    for (double& v : tiny) v *= 1e-25;
    LUBKSB(lu, 3, 3, pivot, x);
    LUBKSB(lu, 3, 3, pivot, tiny);
    for (int i = 0; i < 3; ++i) {
      double r = -b0[static_cast<std::size_t>(i)];
      for (int j = 0; j < 3; ++j) r += M[static_cast<std::size_t>(i + 3 * j)] * x[static_cast<std::size_t>(j)];
      EXPECT_NEAR(r, 0.0, 1e-14);
      EXPECT_NEAR(tiny[static_cast<std::size_t>(i)], 1e-25 * x[static_cast<std::size_t>(i)], 1e-38);
    }
  }
}

}  // namespace
}  // namespace tyx::fields2d
