// The overlap test of tyx2d: its messages, the Restart message and the
// hand-over of an automatic change to the electrode reader and the rewrite
// of the data file.
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry3d/pair_progress.hpp"
#include "geometry3d/restart_message.hpp"
#include "geometry3d/subdivision_rewrite.hpp"

namespace tyx::geometry2d {

namespace {

// Runs the overlap scan over the segment table and turns its findings into messages. A nearness
// finding is handled first: the long warning goes to those of the ray output and the information
// box that are open, the short one to the Restart message, and the electrode and factor for an
// automatic change are left in the subdivision memory of the records. Only without such a finding
// does control reach the rewrite of the data file for a repeated run, and after that the report of
// a crossing or too-close pair. The findings hold segment numbers that index the same table, so
// the table must not change between scan and report.
void write_to_info_and_ray_output(Session& session, const std::string& text) {
  for (int unit : {channel::ray_output, channel::info_box}) {
    if (session.units.is_open(unit)) session.units.write(unit, text);
  }
}

std::string ends_line_2d(const SegmentRecord& r) {
  // The 1P scale factor stays in force for the rest of the format and puts one digit before the
  // decimal point: 0.0125 is written as 1.250E-02.
  return fio::write("('(',1P,E10.3,',',E10.3,')  ,  (',1P,E10.3,',',E10.3,')')", r(el::first_end),
                    r(el::first_end + 1), r(el::second_end), r(el::second_end + 1));
}

// The full warning for the information box and the ray output file. Each
// line is its own record, so the factor is written unscaled.
std::string long_nearness_warning(const SegmentTable& segments, const OverlapFindings2d& f) {
  using fio::write;
  std::string t = "Warning, a small segment is near a much larger one:\n";
  // The larger segment is written first, as l1, whatever the order of the two in the table; the
  // advice about 2*l1 below relies on this.
  t += write("('Segment number ',I4,' from electrode number ',I4,' has length l1=',1P,E11.3)", f.large,
             f.large_electrode, f.large_length) + "\n";
  t += write("('Segment number ',I4,' from electrode number ',I4,' has length l2=',1P,E11.3)", f.small,
             f.small_electrode, f.small_length) + "\n";
  t += write("('The distance between their centres is d=',1P,E11.3)", f.distance) + "\n";
  t += "Is the second segment in a critical region?\n"
       "Remember that the Surface Charge Method makes the approximation that the charge\n"
       "distributions on the segments are uniform.  Therefore the potential distribution\n"
       "within about 2*l1 of the larger segment is not accurate, except at the centre of\n"
       "the segment.  (But the potentials are of course very accurate further away.)\n";
  t += write("('Can correct by increasing number of segments for electrode ',I4)", f.large_electrode) + "\n";
  // With a 1P earlier in the same format, F6.2 would show ten times the value, 25.00 for a factor
  // of 2.5.
  t += write("('or decreasing number for electrode ',I4,' by factor >=',F6.2)", f.small_electrode, f.change_factor) +
       "\n";
  t += "(Or it might be better to change the concentration of segments\n"
       "at one end of one of these two electrodes.)\n"
       "To view these segments disable or modify the test temporarily\n"
       "and use the option to create spaces between segments.\n"
       "And then restore the test -it is VERY UNWISE not to do this.\n";
  t += write("('Segment numbers ',I4,' and ',I4,' have ends, before reflections, at (r,z) =')", f.large, f.small) +
       "\n";
  t += ends_line_2d(segments[f.large]) + "\n" + ends_line_2d(segments[f.small]);
  return t;
}

std::string short_nearness_warning(const OverlapFindings2d& f, int n) {
  using fio::write;
  std::string t =
      "Warning, a small segment is near a much larger one.\n"
      "This is not advisable, especially if the segments are in a critical region.\n"
      "Please see detailed information given in the information box.\n"
      "Or look at nearness tests in Help.\n";
  // Both remedies reduce the ratio of the two lengths: more segments shorten the large ones, fewer
  // segments lengthen the small ones.
  t += write("('Correct this by increasing the number of segments for electrode ',I4)", f.large_electrode) + "\n";
  t += write("('or decreasing the number for electrode ',I4,' by a factor >=',F6.2)", f.small_electrode,
             f.change_factor) + "\n";
  t += "(or change the concentration parameter p of one of  the electrodes)\n";
  t += write("('The present total number of segments is',I5)", n) + "\n";
  t += "%tc[red]To change the numbers automatically click on the relevant box below\n"
       "%tc[black](Note that for automatic changes:\n"
       "(1) if the data file is not already in the format produced by\n"
       "       Open data builder, Save\n"
       "%tc[red]    then the operation will have to be carried out twice,%tc[black]\n"
       "(2) small changes might require repeated operations, and\n"
       "(3) it might be better to put an uneven distribution of segments\n"
       "    on one of these two electrodes.)";
  return t;
}

// Needs a finding with i and j set, since both index the table, whose segments count from 1. The
// function must not return, so the stop message has to remain its last step.
[[noreturn]] void report_overlap_2d(Session& session, const SegmentTable& segments, const OverlapFindings2d& f,
                                    char geometry_kind) {
  const bool planar = geometry_kind == 'p';
  const char* at = planar ? "at (x,z) = (" : "at (r,z) = (";
  const SegmentRecord& a = segments[f.i];
  const SegmentRecord& b = segments[f.j];
  // One format serves both segments; the A takes the (x,z) or (r,z) label, and the single 1P
  // covers all four numbers.
  const fio::Format ends("(A,1P,E10.3,',',E10.3,'),  (',E10.3,',',E10.3,')')");
  std::string t =
      fio::write("('A segment (derived from electrode number',I4,') that has ends')", whole(a(el::position)));
  // These are the ends of segment i as the scan reflected them, so they can differ in sign from
  // the table. Segment j is never reflected in the scan, and its ends are therefore read straight
  // from the table below.
  t += "\n" + fio::write(ends, at, f.image_ends[0], f.image_ends[1], f.image_ends[2], f.image_ends[3]) + "\n";
  // When the pair test reports both a crossing and a too-close pair, near is set and the wording
  // is "too close".
  t += fio::write("(A,I4,') that has ends')",
                  f.near ? "is too close to the segment (derived from electrode"
                         : "crosses the segment (derived from electrode",
                  whole(b(el::position)));
  t += "\n" + fio::write(ends, at, b(el::first_end), b(el::first_end + 1), b(el::second_end), b(el::second_end + 1));
  t += "\n(and either might have been reflected).";
  if (f.near || !planar) t += "\n(or do they overlap?)";
  t += "\nUse more subdivisions for these electrodes.";
  t += planar && f.near ? "\n Then use option to" : "\nThen use option to";
  t += " \"Create gaps to see individual electrodes\"\nin the \"View\" menu.";
  if (f.near) {
    t += "\nThe criterion of closeness is that the perpendicular of length s/4"
         "\nfrom the centre of one segment of length s crosses the other segment.";
  }
  t += "\n(The test can be disabled -see Help- but this is DANGEROUS"
       "\nand the test should be re-enabled later.)";
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, t);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

// The order of the steps matters: scan, nearness warning, rewrite of the data file, overlap
// report. Each later step relies on the earlier ones not having ended the run.
void TEST_OVERLAP(Session& session, ElectrodeInputRecords& records, int n, const std::string& data_file_name,
                  const ReflectionSigns& signs, int printing_level, int builder_holds_data) {
  // Cleared before the early return, so that a flag left by an earlier step does not survive a
  // call with one segment or none.
  session.flags.abort_run = 0;
  if (n <= 1) return;
  const SegmentTable& segments = records.segments;
  SubdivisionMemory& memory = records.auto_subdivision;
  OverlapScan2d scan;
  scan.image_count = image_counts_2d(records.geometry_kind, signs);
  // Printing level -1 switches the nearness comparison off even when the records ask for it; the
  // crossing and too-close pair test still runs.
  scan.nearness_test = records.overlap.nearness_test != 0 && printing_level >= 0 ? 1 : 0;
  scan.nearness_factor = records.overlap.nearness_factor;

  OverlapFindings2d f;
  {
    // The inner block ends the lifetime of the progress object before any message is written.
    checks::PairProgress progress(session, "Checking overlaps", "Checking that no segments coincide or overlap", n);
    f = find_overlaps_2d(segments, n, scan, [&progress](int i) { progress.segment_done(i); });
  }

  // The count rises each time a pair beats the worst ratio so far, so it is not the number of near
  // pairs; the other fields describe the worst pair seen. It can be above zero even when the scan
  // stopped early at a crossing.
  if (f.near_count > 0) {
    // A small segment near a much larger one: the Restart message. A fault
    // found in the same scan is left for a later run.
    memory.adjusted_electrode = f.large_electrode;
    // The factor is at least 1.05. With nearness factor 1, lengths 10 and 1 and centres 4 apart,
    // log10(10/1) = 1 and d/L = 0.4, which gives 1/0.4 = 2.5.
    memory.change_factor = f.change_factor;
    write_to_info_and_ray_output(session, long_nearness_warning(segments, f));
    MessageLines lines;
    CLEAR_S(lines);
    lines.set_records(1, short_nearness_warning(f, n));
    STOP_MESSAGE3(session, lines, memory, records.users_equations_present != 0);
    // The memory was filled for an increase on the large electrode. The letter d selects a
    // decrease on the small one instead, so both the electrode and the factor are replaced, the
    // factor by its inverse: 2.5 becomes 0.4.
    if (session.flags.quickview_rerun != 0 && memory.restart_letter == 'd') {
      memory.adjusted_electrode = f.small_electrode;
      memory.change_factor = 1.0 / f.change_factor;
    }
    // Reached with or without a requested rerun: a nearness finding never lets this run go on to
    // the charge solution.
    abort_run_now(session);
  }
  if (session.flags.quickview_rerun != 0) {
    // The repeated run of an automatic change passes: the numbers in use go
    // into the data file and the run ends with the box that reports them.
    const int last_electrode = whole(segments[n](el::position));
    enter_changed_subdivision_numbers(session, memory, n, last_electrode, data_file_name, builder_holds_data,
                                      ElectrodeLineForms::tyx2d);
  }
  // i stays 0 unless the pair test stopped the scan, so a scan without findings returns to the
  // caller here.
  if (f.i > 0) report_overlap_2d(session, segments, f, records.geometry_kind);
}

}  // namespace tyx::geometry2d
