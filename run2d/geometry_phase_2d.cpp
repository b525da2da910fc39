// The geometry and charge phase of tyx2d's run driver: the processed-data
// check, the electrode and segment-information sections, the reflection
// images, then either the segments and unit charges read back from the
// binary file (geometry unchanged) or the subdivision and charge solution,
// the totals after reflections and the batch segment dump.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/untrusted_reals.hpp"
#include "fields2d/planar_reference_length.hpp"
#include "fields2d/reflection_images_2d.hpp"
#include "geometry2d/electrode_ends.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry2d/segment_options_reader.hpp"
#include "run2d/binary_reload_2d.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

namespace el = geometry2d::el;

// The binary-file fault: the four files of the geometry deleted (so that
// the next run solves again), the input data file closed, the run ended.
[[noreturn]] void binary_file_fault_2d(Session& session, Run2DState& state) {
  const std::string text =
      "Some information is missing or has been corrupted\n"
      "in one of the binary output files.\n"
      "Program terminated.\n"
      " -And apologies -it was not possible to you before now.\n"
      "Have you edited the electrode data but forgotten to change\n"
      "the name of the processed data file?\n"
      "The processed data and all the binary files have been deleted.\n"
      "Please run again.";
  write_info(session, text);
  stop_after_file_fault(session, state.message_lines, text, state.electrodes.import.import_file_open != 0);
}

// A charge solution that is not a finite number is no result: the run
// stops, naming the first such charge, rather than evaluating NaN.
void stop_unless_charges_finite(Session& session, Run2DState& state) {
  // The voltage loop is the outer one, so the charge named is the first in voltage order. With bad
  // charges at segment 7 of voltage 1 and at segment 2 of voltage 2, the message names segment 7
  // and voltage 1. Both indices count from 1.
  for (int v = 1; v <= state.geometry.voltage_count; ++v) {
    for (int i = 1; i <= state.geometry.segment_count; ++i) {
      // isfinite is false for NaN and for both infinities, so a charge that overflowed is caught
      // as well.
      if (std::isfinite(state.charge.unit_charges(i, v))) continue;
      stop_with_message(session, state.message_lines,
                        fio::write("('The charge solution gave a charge that is not a finite number,',/,"
                                   "'for segment',I5,' and voltage number',I4,', so the run has been stopped.')",
                                   i, v) +
                            "\nDo electrodes cross or touch, or lie on the axis?");
    }
  }
}

// The capacitance listing of the reuse path (printing level 2).
void list_unit_charges(Session& session, const Run2DState& state) {
  const int n = state.geometry.segment_count;
  const bool headed = state.general.output_headers == 1;
  const bool commas = state.general.comma_output == 1;
  // The information output gets these records in either case; the ray output gets them only when
  // headers are wanted, so that an unheaded file holds bare numbers.
  const auto both_if_headed = [&](std::string_view records) {
    if (headed) write_ray_output(session, records);
    write_info(session, records);
  };
  both_if_headed("\n\nFor capacitance calculations:");
  // The three formats take the same five items in the same order, so one OutList per segment
  // serves whichever is chosen. The box row prints the single charge with 3 decimals and only the
  // cumulative one with 7.
  static const fio::Format file_row("(I5,1P,2E11.3,2E16.7)");
  static const fio::Format comma_row("(I5,1P,2(',',E10.3),2(',',E14.7))");
  static const fio::Format box_row("(I5,1P,3E11.3,E16.7)");
  for (int v = 1; v <= state.geometry.voltage_count; ++v) {
    const std::string sentence = fio::write("('value of voltage number',I4,' is 1, while all others are 0')", v);
    write_ray_output(session, headed ? sentence : fio::write("(I4)", v));
    write_info(session, sentence);
    if (headed) {
      std::string heading = "number and middle coordinates of segment, charge, cumulative charge:";
      if (state.geometry_kind == 'p') heading += "\nFor planar symmetry the charge is given per unit length (mm).";
      write_ray_output(session, heading);
      write_info(session, heading);
    }
    // The sum starts again for each voltage, so the last row of a block is the total charge for
    // that voltage. Stored charges of 2000 and -500 give q = 2 and -0.5, and c = 2 and then 1.5.
    double c = 0.0;
    for (int i = 1; i <= n; ++i) {
      const geometry2d::SegmentRecord& s = state.electrodes.segments[i];
      const double q = state.charge.unit_charges(i, v) / 1000.0;
      c += q;
      const fio::OutList row(i, s(el::mid_point), s(el::mid_point + 1), q, c);
      write_ray_output(session, fio::write(commas ? comma_row : file_row, row));
      write_info(session, fio::write(box_row, row));
    }
  }
  write_ray_output(session, "\n\n");
  write_info(session, "\n\n");
}

// Fills the segments and unit charges from the binary file in place of SEGCHRG. The electrode
// count, symmetry kind, system size and stretching are handed to the reload along with the arrays,
// so geometry_and_charges must have set them before it calls this.
void reuse_binary_file(Session& session, Run2DState& state) {
  GeometryPhase2d& g = state.geometry;
  const std::unique_ptr<ProgressWindow> window =
      session.ui->open_progress("Reading binary file", "Reading segment information from binary file", [] { return 1; });
  const BinaryReload2d loaded =
      reload_binary_file_2d(session, channel::binary, g.voltage_count, state.electrodes.segments,
                            state.charge.unit_charges, [&](double fraction, bool charges) {
                              // The charge stage is recognised by its first report, the one with
                              // fraction exactly 0, so the status text changes there and not at
                              // each later step.
                              if (charges && fraction == 0.0) window->set_status("Reading charge information from binary file");
                              window->set_fraction(fraction);
                            },
                            {.electrode_count = g.electrode_count,
                             .rotational = state.geometry_kind != 'p',
                             .system_size = g.system_size,
                             .stretched = state.electrodes.stretch[0].stretched == 'y'});
  // The fault routine does not return, so the lines below run only after a complete reload and the
  // segment count is never taken from a failed one.
  if (!loaded.ok) binary_file_fault_2d(session, state);
  g.segment_count = loaded.segment_count;
  g.reused = 1;

  const std::string names = fixed_text(state.file_names.processed_name, name_width) + "\n" +
                            fixed_text(state.file_names.binary_name, name_width);
  write_info(session, "Segment information read from processed data files    " + names +
                          fio::write("(/'Number of segments is',I5)", g.segment_count));
  if (state.printing_level >= 0) {
    if (state.general.output_headers == 1) {
      write_ray_output(session, "Segment information read from processed data files    " + names +
                                    fio::write("(/'Number of segments before reflections is',I5)", g.segment_count));
    } else {
      write_ray_output(session, names + fio::write("(/I5)", g.segment_count));
    }
  }
  // The listing belongs to level 2 exactly: the test is for equality, not for a minimum level. It
  // needs the segment count set above.
  if (state.printing_level == 2) list_unit_charges(session, state);
}

// Each reflection doubles the count, but the first symmetry flag counts only in planar geometry.
// With 100 segments and both flags set, the total is 400 for planar symmetry and 200 otherwise.
// The stored segment_count stays that of the unreflected segments.
void write_totals(Session& session, const Run2DState& state) {
  const GeometryPhase2d& g = state.geometry;
  int total = g.segment_count;
  if (g.symmetry[0] != 0 && state.geometry_kind == 'p') total *= 2;
  if (g.symmetry[1] != 0) total *= 2;
  write_info(session, fio::write("(/'Total number of segments after reflections is',I6/)", total));
  write_ray_output(session, state.general.output_headers == 1
                                ? fio::write("(/'Total number of segments after reflections is',I6/)", total)
                                : fio::write("(/I5/)", total));
}

// Writes the segments before reflections, one record each. Nothing is written unless the dump was
// asked for and its unit is open; the printing level has no say here.
void write_segment_dump(Session& session, const Run2DState& state) {
  if (state.segment_dump != 1 || !session.units.is_open(channel::segment_dump_2d)) return;
  static const fio::Format straight("(I5,1X,1P,4E12.5)");
  static const fio::Format curved("(I5,1X,1P,6E12.5)");
  for (int i = 1; i <= state.geometry.segment_count; ++i) {
    const geometry2d::SegmentRecord& s = state.electrodes.segments[i];
    // The kind of segment is stored as a real in item 1, so it is split at 1.5 rather than
    // compared for equality. A value of 1 gives the four-number straight record, a value of 2 the
    // six-number curved one.
    if (s(1) < 1.5) {
      session.units.write(channel::segment_dump_2d, straight, i, s(2), s(3), s(4), s(5));
    } else {
      session.units.write(channel::segment_dump_2d, curved, i, s(2), s(3), s(4), s(5), s(6), s(7));
    }
  }
}

}  // namespace

// The order of the steps matters: the electrode data come first, then the images and reference
// lengths that depend on them, then the inaccuracies and thresholds, and only then the charges,
// reloaded or solved. The totals and the dump come last because both branches settle
// segment_count.
void geometry_and_charges(Session& session, Run2DState& state, std::string_view shown_file_name) {
  GeometryPhase2d& g = state.geometry;
  geometry2d::ElectrodeInputRecords& e = state.electrodes;
  const bool planar = state.geometry_kind == 'p';

  geometry2d::start_processed_data_file(session, state.geometry_kind, g.primary_data_unchanged);

  geometry2d::READ_PRIMARY(session, e, state.printing_level, g.voltage_count, g.reference_length,
                           g.primary_data_unchanged, g.segment_count, g.electrode_count, g.symmetry);
  // The field evaluation and the electrode records keep their own copies of the voltage count. The
  // field's copy is set again after READ_MORE and after SEGCHRG, which are both handed
  // g.voltage_count, so that it cannot lag behind.
  state.field->voltage_count = g.voltage_count;
  e.voltage_count = g.voltage_count;
  // Kept apart because segment_count is replaced or passed on for subdivision later, while
  // READ_MORE and SEGCHRG still need the count as first read.
  g.initial_segment_count = g.segment_count;

  state.field_records.images = fields2d::reflection_images_2d(g.symmetry[0], g.symmetry[1], !planar);

  // ENDS must run before the reference lengths are formed, since they are computed from this
  // extent. The resulting G serves both as the system size checked by the reload and as the
  // solution's far distance; H goes to the kernels as well as to the geometry record.
  double extent = 0.0;
  geometry2d::ENDS(session, e, g.symmetry, g.electrode_count, extent, state.printing_level);
  const fields2d::PlanarReferenceLength reference = fields2d::planar_reference_length(extent, planar);
  g.system_size = reference.G;
  g.planar_constant = reference.H;
  state.kernels.H = reference.H;
  state.solution->far_distance = reference.G;

  geometry2d::READ_MORE(session, e, g.primary_data_unchanged, g.initial_segment_count, g.final_segment_count,
                        g.steps, g.weight, g.voltage_count, g.symmetry, state.printing_level);
  state.field->voltage_count = g.voltage_count;

  GeneralOptions& general = state.general;
  // The charges are held to the requested inaccuracy and the potentials to three times it: a
  // request of 0.001 gives 0.001 for charges and 0.003 for potentials.
  general.charge_inaccuracy = e.requested_inaccuracy;
  general.smallest_inaccuracy = e.lowest_allowed_inaccuracy;
  general.inaccuracy_factor = 3.0;
  general.potential_inaccuracy = e.requested_inaccuracy * general.inaccuracy_factor;
  fields2d::EVAL_THRESHOLDS(general, state.thresholds);
  // Read back after EVAL_THRESHOLDS, so the working value is whatever that call leaves in place.
  // The copy in field_inaccuracy is also what lens_step restores potential_inaccuracy from once
  // the lens evaluation has changed it.
  g.working_inaccuracy = general.potential_inaccuracy;
  general.field_inaccuracy = g.working_inaccuracy;

  if (g.primary_data_unchanged == 1) {
    reuse_binary_file(session, state);
  } else {
    state.solution->builder_holds_data = state.builder_holds_data;
    try {
      fields2d::SEGCHRG(*state.solution, state.printing_level, g.electrode_count, g.segment_count, g.symmetry,
                        g.voltage_count, g.initial_segment_count, g.final_segment_count, state.file_names.binary_name,
                        g.steps, g.weight, std::string(shown_file_name));
      // Checked inside the try, so that an abort raised for a bad charge also passes through the
      // handler below and spoils the processed data file.
      stop_unless_charges_finite(session, state);
    } catch (const RunAborted&) {
      // A run that stops before the segment summary (a segment refused by
      // the subdivision, a charge solution that failed) leaves a file whose
      // echo matches the input data file; the next run would report its
      // missing summary instead of what stopped this one. Spoiled, it makes
      // the next run read the electrodes again.
      if (session.units.is_open(channel::processed_data)) spoil_processed_data_file(session);
      // The same abort goes on to the caller; swallowing it would let the run continue to the
      // totals without usable charges.
      throw;
    }
    state.field->voltage_count = g.voltage_count;
    // Only the solving branch reports the count here, as reuse_binary_file has already written its
    // own.
    if (state.printing_level >= 0) {
      write_ray_output(session, state.general.output_headers == 1
                                    ? fio::write("('Number of segments before reflections is',I5)", g.segment_count)
                                    : fio::write("(I5)", g.segment_count));
    }
  }
  // Imported potentials: from here on the grid answers first where it
  // covers a point (its file is read at the first use).
  fields2d::PointFieldRecords2d& records = state.field_records;
  records.import_potentials = e.import.import_potentials;
  if (records.import_potentials == 1) {
    records.import_grid.file_name = e.import.import_file_name;
    records.import_grid.print_level = state.printing_level;
    // The request for a fresh reading is handed over once and then cleared in the electrode
    // records, so a later pass does not ask for it again unless the flag has been set anew.
    records.import_grid.fresh_reading = e.import_read_at_first_use;
    e.import_read_at_first_use = 0;
  }
  if (state.printing_level >= 0) write_totals(session, state);
  write_segment_dump(session, state);
}

}  // namespace tyx::run2d
