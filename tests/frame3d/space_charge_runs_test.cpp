// Runs of a space-charge-limited cathode with its iterations, through the
// program: on the headless desktop (the file opened for running as it
// stands, the Run command, the completion box) and in batch. The fixture,
// tests/data/frame3d/diode_iterations.dat, is a planar diode of 20 mm plates
// 2 mm apart at 1000 V, 4 x 4 segments a plate, whose lower plate is a
// thermionic cathode (kT 0.1 eV, one ray from each of its 16 segments, the
// charge in tubes) iterated 3 times after its first pass; its
// charge-inaccuracy line keeps the charge matrix ('x' in column 18).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame3d/message_boxes.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"
#include "tests/support/cathode_summary.hpp"
#include "tests/support/posted_steps.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::frame3d {
namespace {

using testing::StartedFrame;
using testing::WorkingDirectory;
using tyx::testing::cathode_iteration_reports;
using tyx::testing::file_text;
using tyx::testing::make_file;

const std::string matrix_letter_line = "1e-07            x  0.001      Q inacc";
const std::string without_the_letter = "1e-07               0.001      Q inacc";

// The fixture's text, with `from` replaced by `to` where they differ.
std::string diode_text(const std::string& from = "", const std::string& to = "") {
  std::string text = file_text(testing::fixture("diode_iterations.dat").string());
  if (from.empty()) return text;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The file `name` opened for running as it stands (File > Open for running
// and editing voltages) and run by the program's own run driver from the
// Run menu, on the headless desktop; `during` is polled at every yield of
// the run's window layer until it returns false.
struct DesktopRun {
  explicit DesktopRun(const std::string& name, std::function<bool(Tyx3dState&)> during = {}) {
    make_file("manual.dat", "2024 3 15\n");  // every File item
    f.start();
    s().run_driver = mainpr_run_driver();
    f.selector.replies = {name};
    EXPECT_TRUE(s().gui.choose_menu(s().windows.main_window, {"&File", "&Open for running and editing voltages"}));
    if (during) tyx::testing::post_until_done(s().gui, [this, during] { return during(s()); });
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(s().gui.choose_menu(s().windows.main_window, {"&Run", "&ZY view"}));
    ::testing::internal::GetCapturedStdout();
  }
  Tyx3dState& s() { return f.s(); }
  bool error_box_shown() {
    for (const gui::ModalRecord& box : s().gui.modal_log()) {
      if (box.window.label == error_caption) return true;
    }
    return false;
  }
  StartedFrame f;
};

// Stop in ray 3 of the pass that the status line calls "space-charge run
// 2 of 3" (the third pass): the completion box, the information box and the
// ray output file name the pass; the two passes before it are reported as
// cathode iterations 1 and 2, and the cut pass is ended as a ray set that
// Stop cut short (the stop line, then the pass's summaries), with no
// iteration report of its own: no "Information on cathode iteration", no
// beam brightness, no "Next cathode iteration:" and no note on the
// temperature limit, which only the last iteration gives.
TEST(SpaceChargeRuns, StopInsideALaterPassNamesThePassAndReportsNoIteration) {
  WorkingDirectory dir;
  make_file("diode.dat", diode_text());
  // Status line 2 names the pass and the ray from the ray's start; Stop is
  // pressed at its first drawn step.
  DesktopRun run("diode.dat", [](Tyx3dState& s) {
    const gui::WindowId w = s.gui.find_window(ray_tracing_caption);
    if (!w || s.status_lines[1].rfind("space-charge run   2 of   3, ray   3 of  16", 0) != 0) return true;
    s.gui.press(w, "St&op");
    return false;
  });
  Tyx3dState& s = run.s();
  const std::string line = "Ray tracing stopped by the user after ray 3 of 16 in space-charge run 2 of 3.";
  EXPECT_EQ(s.run_results.tracing_stopped, 1);
  EXPECT_FALSE(run.error_box_shown());
  ASSERT_FALSE(s.gui.modal_log().empty());
  EXPECT_NE(s.gui.modal_log().back().window.find(line), nullptr);
  for (const std::string& text : {s.gui.text_of(channel::info_box), file_text("diode.ray")}) {
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    const std::vector<std::string> before = cathode_iteration_reports(text.substr(0, at));
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].rfind("Information on cathode iteration   1\n", 0), 0u) << before[0];
    EXPECT_EQ(before[1].rfind("Information on cathode iteration   2\n", 0), 0u) << before[1];
    EXPECT_NE(before[1].find("Next cathode iteration:"), std::string::npos) << before[1];
    const std::string after = text.substr(at + line.size());
    EXPECT_NE(after.find("Summary information on rays at 2nd test plane (for cathodes):"), std::string::npos);
    for (const char* part : {"cathode iteration", "Beam brightness", "Next cathode", "Maximum current density"})
      EXPECT_EQ(after.find(part), std::string::npos) << part << " in\n" << after;
  }
}

// The fixture with 2 passes (one iteration after the first pass) and
// without the letter that keeps the charge matrix for the recomputed
// surface charges: run as it stands on the desktop and in batch (whose
// data builder writes the file as it reads it, without the letter), it
// gives the cathode iterations and the Inverse matrix file of the same file
// with the letter, digit for digit and byte for byte: the matrix is formed
// and kept at the first recomputation. Neither run names a corrupted file,
// shows an error box or deletes the side files. The second iteration rests
// on the recomputed surface charges: its current differs from the first.
TEST(SpaceChargeRuns, CathodeFileWithoutTheMatrixLetterRunsAsWithIt) {
  const std::string one_iteration = "1000 0.5 1 ";
  struct Results {
    std::vector<std::string> reports;
    std::string matrix;
  };
  const auto batch_run = [](const std::string& text) {
    WorkingDirectory dir;
    make_file("diode.dat", text);
    EXPECT_EQ(tyx::testing::run_tyx3d("diode.dat"), 0) << file_text("stderr.txt");
    EXPECT_EQ(file_text("stderr.txt").find("corrupted"), std::string::npos) << file_text("stderr.txt");
    return Results{cathode_iteration_reports(file_text("diode.ray")), file_text("diode.yyy")};
  };
  const std::string kept = diode_text("1000 0.5 3 ", one_iteration);
  std::string formed = kept;
  ASSERT_NE(formed.find(matrix_letter_line), std::string::npos);
  formed.replace(formed.find(matrix_letter_line), matrix_letter_line.size(), without_the_letter);

  const Results reference = batch_run(kept);
  ASSERT_EQ(reference.reports.size(), 2u);
  const auto current_line = [](const std::string& report) { return report.substr(report.find('\n') + 1, 70); };
  EXPECT_NE(current_line(reference.reports[0]), current_line(reference.reports[1]));
  // The LU factors of the 32 segments' matrix, each column with its pivot.
  EXPECT_EQ(reference.matrix.size(), 32u * 33u * 8u);

  const Results batch = batch_run(formed);
  EXPECT_EQ(batch.reports, reference.reports);
  EXPECT_TRUE(batch.matrix == reference.matrix);

  WorkingDirectory dir;
  make_file("diode.dat", formed);
  DesktopRun run("diode.dat");
  Tyx3dState& s = run.s();
  EXPECT_FALSE(run.error_box_shown());
  EXPECT_EQ(s.gui.text_of(channel::info_box).find("corrupted"), std::string::npos);
  for (const char* side : {"diode.pro", "diode.yxx", "diode.yyy"}) EXPECT_TRUE(std::filesystem::exists(side)) << side;
  EXPECT_EQ(cathode_iteration_reports(file_text("diode.ray")), reference.reports);
  EXPECT_TRUE(file_text("diode.yyy") == reference.matrix);
  // As after a run that kept the matrix: the Run command sees space charge.
  EXPECT_EQ(s.run_results.space_charge_matrix, 1);
}

}  // namespace
}  // namespace tyx::frame3d
