// The neighbouring routines that the run driver calls through
// `RunDriverServices`:
// - the electrode division is the segment geometry's (the axial electrodes
//   are divided; the polygons and user-equation electrodes are still handed
//   to the electrode reader's stand-in, which writes no primary segments);
// STAND-INS until the real ones replace them:
// - SEGCHRG reads the segment-information section and its options as the
//   charge solution does, but solves nothing: every unit charge is zero. It
//   writes the segment summary and the binary file in the layout that a run
//   with unchanged geometry reads back, so that the reuse of a geometry
//   works end to end;
// - SETUP_NEIGHBOURS and LOADLIB do nothing.
#include <algorithm>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/segment_geometry_division.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {

constexpr int unit4 = channel::input_data;
constexpr int unit8 = channel::binary;

// Writes one real number at the given record and moves the caller's counter on by one, so
// successive calls fill consecutive records. A failed write goes to the stop message before the
// counter moves.
void write_binary_value(Session& session, Run3DState& state, long long& record, double value) {
  if (session.units.write_real(unit8, record, value) != fio::IoStat::ok) {
    stop_with_message(session, state,
                      "The binary file could not be written:\n" + state.file_names.binary_name +
                          "\nIs the disk full, or is the file in use by another program?");
  }
  ++record;
}

// The options of the segment-information section, as the charge solution
// reads them. Leaves channel 4 on the terminator line, not yet read.
void read_segment_information(Session& session, Run3DState& state, SegmentSummary& summary) {
  GeneralOptions& g = state.general;
  ChargeOptions& c = state.charge_options;
  ImportOptions& imp = state.import_options;

  const std::string first = read_input_line(session, state, 80);
  // The first two numbers are read because they stand before the weight in the list; here the
  // weight alone is used, to tell whether another line follows.
  double final_count = 0.0;
  double steps = 0.0;
  double weight = 0.0;
  read_line_values(session, state, first, final_count, steps, weight);
  // These optional lines have to be consumed in this order even though their contents are not
  // used. If one were left, it would be taken for the options line below.
  if (column(first, 15) == 'y') read_input_line(session, state, 80);  // nearness factor
  if (weight < 0.0) read_input_line(session, state, 80);              // concentration

  const std::string options = read_input_line(session, state, 120);
  double e = 0.0;
  // Only columns 1 to 14 hold the number; the option letters start at column 15.
  read_line_values(session, state, columns(options, 1, 14), e);
  // A request below the smallest inaccuracy lowers that limit, but to no less than a hundredth of
  // its former value. With a limit of 1e-4, a request of 1e-5 is accepted and becomes the new
  // limit, while a request of 0 gives 1e-6.
  if (e < g.smallest_inaccuracy) {
    e = std::max(e, 0.01 * g.smallest_inaccuracy);
    g.smallest_inaccuracy = e;
  }
  // An inaccuracy above 0.999 marks a view-only run; 0.999 itself does not. The flag is copied to
  // the builder settings so that both agree.
  session.flags.view_only_run = e > 0.999 ? 1 : 0;
  state.builder_settings.word[builder3d::view_only_run_word] = session.flags.view_only_run;
  g.charge_inaccuracy = e;
  g.potential_inaccuracy = e * g.inaccuracy_factor;

  c.zero_total_charge = column(options, 15) == 'n' ? 'n' : 'y';
  c.improve_inverse = column(options, 16) == 'i' ? 1 : 0;
  const char import_letter = column(options, 17);
  const bool keep_matrix = column(options, 18) == 'x';
  // One letter sets three switches in different records, which have to stay in step.
  c.space_charge_matrix = keep_matrix ? 1 : 0;
  state.switches.space_charge_active = keep_matrix ? 1 : 0;
  state.values.space_charge_switch = keep_matrix ? 1 : 0;
  // A failed read or a value outside 0 to 0.1 falls back to 0.001. The value is set again after
  // the test because an out-of-range number has by then replaced the default; an entry of 0.2, for
  // instance, ends as 0.001.
  double dielectric = 0.001;
  if (fio::read_list(columns(options, 19, 80), dielectric) != fio::IoStat::ok || dielectric < 0.0 ||
      dielectric > 0.1) {
    dielectric = 0.001;
  }
  g.dielectric_inaccuracy = dielectric;
  c.dielectric_recalculation = state.field.eval.recalculation_trigger > dielectric ? 1 : 0;

  imp.import_potentials = import_letter == 'y' ? 1 : 0;
  imp.import_charges = import_letter == 'q' ? 1 : 0;
  // The 'q' choice has an extra line, with two segment counts and a scale, which comes before the
  // file name and must be read first.
  if (imp.import_charges == 1) {
    read_input_values(session, state, imp.ordinary_segments, imp.selected_segments, imp.import_scale);
  }
  if (import_letter == 'y' || import_letter == 'q') {
    // An import overrides the letter of column 15: the total charge is then not made zero.
    c.zero_total_charge = 'n';
    imp.import_file_name = first_word(read_input_line(session, state, 128));
    // The channel is closed first in case it is still connected to another file. The file must
    // already exist, or the run goes to the open-failure stop.
    session.units.close(channel::imported_potentials);
    if (session.units.open(channel::imported_potentials, imp.import_file_name, {fio::OpenStatus::old}) !=
        fio::IoStat::ok) {
      open_failure_stop(session, state, imp.import_file_name);
    }
    imp.import_file_open = 1;
  }

  // Filled last, so that the summary records the values in force after the adjustments above, not
  // those entered.
  summary.relative_inaccuracy = e;
  summary.zero_total_charge = c.zero_total_charge;
  summary.improve_inverse = c.improve_inverse == 1 ? 'i' : ' ';
  summary.import_choice = import_letter == 'y' || import_letter == 'q' ? import_letter : ' ';
  summary.keep_matrix = keep_matrix ? 'x' : ' ';
  summary.dielectric_inaccuracy = dielectric;
  summary.ordinary_segments = imp.ordinary_segments;
  summary.selected_segments = imp.selected_segments;
  summary.import_scale = imp.import_scale;
  summary.import_file_name = imp.import_file_name;
}

}  // namespace

// The division is made at the first call and kept; later calls return the same object, whatever
// state they are given.
ElectrodeDivision& StandInRunDriverServices::electrode_division(Run3DState& state) {
  if (!division_) division_ = std::make_unique<SegmentGeometryDivision>(state.electrode_records, state.geometry);
  return *division_;
}

// The options must be read before anything is written, since they decide the layout of the binary
// file. The unit charges are set next, then the summary head, the binary values and the rest of
// the summary follow in that order. The segment count is read but not changed.
void StandInRunDriverServices::SEGCHRG(Session& session, Run3DState& state, int, int, int&,
                                       int& number_of_segments, const SymmetryArray& symmetry,
                                       int number_of_voltages, double general_reference_length,
                                       const std::string&) {
  SegmentSummary summary;
  read_segment_information(session, state, summary);

  const int n = number_of_segments;
  const int nv = number_of_voltages;
  solve_unit_charges(session, state, n, nv);

  for (int p = 0; p < 4; ++p) summary.plane_codes[static_cast<std::size_t>(p)] = symmetry[static_cast<std::size_t>(p)];
  summary.six_fold_code = state.geometry.reflection.six_fold_code;
  summary.number_of_segments = n;
  summary.general_reference_length = general_reference_length;
  summary.electrodes_stretched = state.geometry.stretch.any_stretched;
  summary.inscribing_used = state.geometry.inscribing_used;
  summary.number_of_voltages = nv;
  summary.time_dependence = state.geometry.time_dependence;
  summary.zero_voltage_flags.assign(static_cast<std::size_t>(nv), 0);
  write_summary_head(session, summary);

  // The file has no index: a value is found by its position alone. Value k of segment i is at
  // record (i - 1) * size + k, and everything after the segments follows on from there, so an
  // added or dropped write would move all later values.
  long long record = 1;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= SegmentRecord::size; ++k) write_binary_value(session, state, record, state.segments[i](k));
  const SolidElectrodes& solids = state.electrode_records.solid_electrodes;
  // Counts are stored as real numbers with 0.1 added, so that cutting off the fraction gives the
  // right whole number even after rounding: 3 is written as 3.1.
  write_binary_value(session, state, record, solids.count + 0.1);
  for (int s = 1; s <= solids.count; ++s)
    for (int j = 1; j <= SolidElectrodeRecord::size; ++j) write_binary_value(session, state, record, solids[s](j));
  const ImportOptions& imp = state.import_options;
  // The charges have two layouts. Without imported charges there is one full set per voltage. With
  // them, the ordinary segments have one set more, and the remaining segments appear in that extra
  // set alone. For 2 voltages, 10 segments and 8 ordinary ones, that is 20 values against 3 * 8 +
  // 2 = 26.
  if (imp.import_charges == 0) {
    for (int k = 1; k <= nv; ++k)
      for (int i = 1; i <= n; ++i) write_binary_value(session, state, record, state.unit_charges(i, k));
  } else {
    for (int k = 1; k <= nv + 1; ++k)
      for (int i = 1; i <= imp.ordinary_segments; ++i)
        write_binary_value(session, state, record, state.unit_charges(i, k));
    for (int i = imp.ordinary_segments + 1; i <= n; ++i)
      write_binary_value(session, state, record, state.unit_charges(i, nv + 1));
  }
  write_binary_value(session, state, record, state.charge_options.zero_charge_offset);
  // Imported charges add a further block of zeros, one for each ordinary segment and one for each
  // voltage: 8 + 2 = 10 records in the same example.
  if (imp.import_charges == 1) {
    for (int i = 1; i <= imp.ordinary_segments; ++i) write_binary_value(session, state, record, 0.0);
    for (int k = 1; k <= nv; ++k) write_binary_value(session, state, record, 0.0);
  }
  // Counts the unbroken run of segments from the first whose voltage1 is positive. It stops at the
  // first that is not, so positive ones further on are not counted. The bound is tested first,
  // which keeps the index within the n segments.
  int conducting = 0;
  while (conducting < n && state.segments[conducting + 1](seg::voltage1) > 0.0) ++conducting;
  write_binary_value(session, state, record, conducting + 0.1);
  write_binary_value(session, state, record, 0.1);  // no linear charges
  // Without imported charges all segments count as ordinary, so n is written.
  write_binary_value(session, state, record, (imp.import_charges == 1 ? imp.ordinary_segments : n) + 0.1);
  session.units.flush(unit8);

  write_summary_middle(session, summary);
  write_summary_flags(session, summary);
  for (int k = 1; k <= nv; ++k) state.zero_voltage_flags(k) = 0;
  state.import_options.conducting_segments = conducting;
  if (imp.import_charges == 0) state.import_options.ordinary_segments = n;
}

// Clears one set more than there are voltages, because the imported-charge layout also writes set
// nv + 1. It has to run before the binary values are written.
void StandInRunDriverServices::solve_unit_charges(Session& session, Run3DState& state, int n, int nv) {
  // No charges are solved: every unit charge is zero.
  for (int k = 1; k <= nv + 1; ++k)
    for (int i = 1; i <= n; ++i) state.unit_charges(i, k) = 0.0;
  session.units.write(channel::info_box,
                      "(The charge solution is not yet part of this program: all segment charges are zero.)");
}

// Leaves the neighbour table in the field records as it is.
void StandInRunDriverServices::SETUP_NEIGHBOURS(Session&, Run3DState&, int) {}

// Loads no library and, unlike the LOADLIB of ProgramRunDriverServices, binds no USERBC routine to
// the magnetic field services.
void StandInRunDriverServices::LOADLIB(Session&, Run3DState&) {}

}  // namespace tyx
