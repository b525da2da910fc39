// The overlap test before the charge solution, its error reports, and the
// hand-over to the Restart message and the data-file rewrite.
#include <algorithm>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/pair_progress.hpp"
#include "geometry3d/restart_message.hpp"
#include "geometry3d/segment_check_geometry.hpp"
#include "geometry3d/subdivision_rewrite.hpp"

namespace tyx {

namespace {

// The nearness factor for the number of segments is the square of the
// factor for their size. A factor beyond the capacity of the segment table
// could only overflow it (two segments with one centre would give an
// infinite one), so it is held there.
constexpr double largest_segment_factor = 3000.0;

constexpr const char* red_lines =
    "%bf%tc[red]Do the 2 electrodes cross, or are they close and parallel,\n"
    "or do they converge with a small angle between them?%tc[black]%`bf\n";

std::string pair_line(const char* lead, const checks::CheckSegment& s) {
  return fio::write("(A,A,' segment of electrode ',I4)", lead, checks::type_word(s.code), s.electrode);
}

// The report of a touching or crossing pair.
[[noreturn]] void report_overlap(Session& session, const SegmentTable& segments, const OverlapFindings& f,
                                 const OverlapTestSettings& settings) {
  const checks::CheckSegment si = checks::check_segment(segments[f.i]);
  const checks::CheckSegment sj = checks::check_segment(segments[f.j]);
  std::string text;
  if (f.line == 1 && settings.dielectric_present == 0) {
    text = pair_line("A ", si) + "\n" + pair_line(" is too close to a ", sj) +
           "\n(and either segment might have been reflected in a symmetry plane)."
           "\n(Triangles at disc edges can extend outside the edge or overlap each other.)"
           "\nSee Help for the criteria used.\n" +
           red_lines +
           "This test can be disabled -see Help- but this is DANGEROUS\n"
           "and the tests should be re-enabled later.\n";
  } else if (f.line == 1) {
    text =
        "Dielectrics are in use, so a test has been applied to find if any pairs\n"
        "of segments are too close to each other (because they must not touch).\n" +
        pair_line("A ", si) + "\n" + pair_line("is too close to a ", sj) +
        "\n(and either segment might have been reflected in a symmetry plane)."
        "\nSee Help for the criteria used.\n" +
        fio::write("('Either increase the separation (try ',E9.2,') or decrease the accuracy')", f.line_length) +
        "\nused for the dielectric evaluations (at end of \"Tracing the rays\").\n" + red_lines;
  } else {
    text = pair_line("A ", si) + "\n" + pair_line("crosses a ", sj) +
           "\n(and either segment might have been reflected in a symmetry plane)."
           "\nSee Help for the criteria used."
           "\n(Triangles at disc edges can extend outside the edge or overlap each other.)"
           "\nThis test can be disabled -see Help- but this is DANGEROUS"
           "\nand the tests should be re-enabled later.\n" +
           red_lines;
  }
  text += "Coordinates of corners (before reflections) are:";
  checks::append_corner_lines(text, si);
  checks::append_corner_lines(text, sj);
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void TEST_OVERLAP(Session& session, const SegmentTable& segments, int n, const std::string& data_file_name,
                  const OverlapTestSettings& settings, SubdivisionMemory& memory) {
  session.flags.abort_run = 0;
  if (n <= 1) return;
  checks::PairProgress progress(session, "Checking overlaps", "Checking that no segments coincide or overlap", n);
  const OverlapFindings f = find_overlaps(segments, n, settings, [&progress](int i) { progress.segment_done(i); });

  if (f.near_count > 0) {
    // A pair too near: the Restart message. A touching or crossing pair
    // found in the same pass is not reported.
    const double F = std::min(f.factor * f.factor, largest_segment_factor);
    memory.adjusted_electrode = f.near.large_electrode;
    memory.overlap_factor = F;
    MessageLines lines;
    write_nearness_warning(session, segments, n, f.near, F, lines);
    STOP_MESSAGE3(session, lines, memory);
    if (session.flags.quickview_rerun != 0 && memory.restart_letter == 'd') {
      memory.adjusted_electrode = f.near.small_electrode;
      memory.overlap_factor = 1.0 / F;
    }
    abort_run_now(session);
  }
  if (session.flags.quickview_rerun != 0) {
    // The repeated run of an automatic change passes the nearness test:
    // the changed numbers go into the data file and the run stops.
    const int last_electrode = checks::check_segment(segments[n]).electrode;
    enter_changed_subdivision_numbers(session, memory, n, last_electrode, data_file_name, settings.builder_holds_data);
  }
  if (f.line > 0) report_overlap(session, segments, f, settings);
}

}  // namespace tyx
