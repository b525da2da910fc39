// Reloading the segments and charges of an unchanged geometry from the
// segment summary at the end of the processed data file and from the binary
// file, as the charge solution of an earlier run wrote them.
#include <cmath>
#include <memory>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/untrusted_reals.hpp"
#include "common/whole_numbers.hpp"
#include "fields3d/side_files.hpp"
#include "run3d/input_lines.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit3 = channel::processed_data;
constexpr int unit7 = channel::ray_output;
constexpr int unit8 = channel::binary;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The next line of the processed data file; a missing one is the
// processed-data-file fault.
std::string summary_line(Session& session, Run3DState& state) {
  std::string line;
  if (session.units.read_record(unit3, line) != fio::IoStat::ok) PROCESSED_FILE_FAULT(session, state);
  return line;
}

template <fio::InputVariable... T>
void summary_values(Session& session, Run3DState& state, std::string_view text, T&... targets) {
  if (fio::read_list(text, targets...) != fio::IoStat::ok) PROCESSED_FILE_FAULT(session, state);
}

template <fio::InputVariable... T>
void summary_values_from_file(Session& session, Run3DState& state, T&... targets) {
  if (fio::read_list(session.units.source(unit3), targets...) != fio::IoStat::ok) PROCESSED_FILE_FAULT(session, state);
}

constexpr double largest_segment_radius = 1.0e10;

// Whether a segment record read back from the binary file is one that the
// subdivision could have made: every value finite, and every whole number
// that the field routines use as a code or an index within its table.
bool segment_is_sound(const SegmentRecord& s, int voltage_count) {
  for (int k = 1; k <= SegmentRecord::size; ++k) {
    if (!std::isfinite(s(k))) return false;
  }
  // A segment's radius (mm) is a length of the geometry: below the 1e10 mm
  // that stands for an infinite radius of curvature, as the field routines'
  // near-surface search takes it to be.
  if (!(s(seg::radius) >= 0.0 && s(seg::radius) < largest_segment_radius)) return false;
  constexpr int largest_whole = 1000000000;  // colours and field numbers: any whole number an int holds
  const int rule = whole_between(s(seg::quadrature_rule), 5, 9) ? whole(s(seg::quadrature_rule)) : 0;
  if (!whole_between(s(seg::type_code), 1, 8) || !whole_between(s(seg::curvature_row), 1, CurvatureTable::max_rows) ||
      !(rule == 5 || rule == 6 || rule == 7 || rule == 9) || !whole_between(s(seg::projection_axis1), 1, 3) ||
      !whole_between(s(seg::projection_axis2), 1, 3) ||
      !whole_between(s(seg::gradient_direction), -largest_whole, largest_whole) ||
      !whole_between(s(seg::electrode_number), 0, ElectrodeColours::max_electrodes) ||
      !whole_between(s(seg::colour), -largest_whole, largest_whole) ||
      !whole_between(s(seg::field_number1), -largest_whole, largest_whole) ||
      !whole_between(s(seg::field_number2), -largest_whole, largest_whole)) {
    return false;
  }
  // An interface's -1 and -2 or +2; a conductor's two voltage numbers and
  // the axis along which its voltage varies.
  if (whole_between(s(seg::voltage1), -1, -1)) return std::fabs(std::fabs(s(seg::voltage2)) - 2.1) < 0.5;
  return whole_between(s(seg::voltage1), 1, voltage_count) && whole_between(s(seg::voltage2), 1, voltage_count) &&
         whole_between(s(seg::gradient_direction), 1, 3);
}

// The same for a solid electrode: its kind (a sphere, cylinder or cone, made
// negative when hollow), its voltage number and its electrode number.
bool solid_is_sound(const SolidElectrodeRecord& r, int voltage_count) {
  for (int k = 1; k <= SolidElectrodeRecord::size; ++k) {
    if (!std::isfinite(r(k))) return false;
  }
  const double kind = std::fabs(r(solid::kind));
  return whole_between(kind, 1, 3) && whole_between(r(solid::voltage_number), 1, voltage_count) &&
         whole_between(r(solid::electrode_number), 0, ElectrodeColours::max_electrodes);
}

// The binary file read record by record from record 1, as untrusted
// (common/untrusted_reals.hpp): a value that is not a finite number within
// its range, or a whole number out of its range, is a fault of the file like
// a record beyond its end.
class BinaryReader {
 public:
  BinaryReader(Session& session, Run3DState& state)
      : session_(session), state_(state), in_(side_file_source(session, unit8)) {}
  double next() {
    double value = 0.0;
    if (!in_.real(value)) BINARY_FILE_FAULT(session_, state_);
    return value;
  }
  int next_whole(int low, int high) {
    int n = 0;
    if (!in_.whole(low, high, n)) BINARY_FILE_FAULT(session_, state_);
    return n;
  }

 private:
  Session& session_;
  Run3DState& state_;
  UntrustedReals in_;
};

void report_segment_count(Session& session, Run3DState& state) {
  const MainprValues& v = state.values;
  const FileNames& f = state.file_names;
  const std::string names = fixed_text(f.processed_name, 128) + "\n" + fixed_text(f.binary_name, 128);
  const std::string count = fio::write("(A,I5)", "Number of segments is", v.number_of_segments);
  const std::string worded = "Segment information read from processed data files:\n" + names + "\n" + count;
  session.units.write(unit2, worded);
  if (v.printing_level >= 0) {
    session.units.write(unit7, state.general.output_headers == 1
                                   ? worded
                                   : "\n" + names + "\n" + fio::write("(I5)", v.number_of_segments));
  }
  if (state.switches.symmetry_in_use == 1) {
    int total = v.number_of_segments;
    for (int p = 0; p < 4; ++p)
      if (v.reflection_symmetry[static_cast<std::size_t>(p)] != 0) total *= 2;
    static const fio::Format after("(/,'Total number of segments after reflections is',I6,/)");
    static const fio::Format bare("(/,I5,/)");
    session.units.write(unit2, after, total);
    if (v.printing_level >= 0) session.units.write(unit7, state.general.output_headers == 1 ? after : bare, total);
  }
}

// The unit charge sets listed for capacitance calculations (printing level a).
void list_unit_charges(Session& session, Run3DState& state) {
  const MainprValues& v = state.values;
  const GeneralOptions& g = state.general;
  const bool titles_to_file = g.output_headers == 1;
  const std::string title = "\n\nFor capacitance calculations:";
  session.units.write(unit2, title);
  if (titles_to_file) session.units.write(unit7, title);

  static const fio::Format row("(I5,3(1P,E11.3),2(E16.7))");
  static const fio::Format comma_row("(I5,3(',',1P,E10.3),2(',',E14.7))");
  for (int k = 1; k <= v.number_of_voltages; ++k) {
    const std::string heading =
        fio::write("('value of voltage number',I4,' is 1, while all others are 0)')", k) +
        "\nnumber and middle coordinates of segment, charge, cumulative charge:";
    session.units.write(unit2, heading);
    if (titles_to_file) session.units.write(unit7, heading);
    double cumulative = 0.0;
    for (int i = 1; i <= v.number_of_segments; ++i) {
      const double q = state.unit_charges(i, k) / 1000.0;
      cumulative += q;
      const SegmentRecord& s = state.segments[i];
      session.units.write(unit7, g.comma_output == 1 ? comma_row : row, i, s(seg::centre), s(seg::centre + 1),
                          s(seg::centre + 2), q, cumulative);
      session.units.write(unit2, row, i, s(seg::centre), s(seg::centre + 1), s(seg::centre + 2), q, cumulative);
    }
  }
  session.units.write(unit7, "\n");
  session.units.write(unit2, "\n");
}

}  // namespace

void reload_segments_and_charges(Session& session, Run3DState& state) {
  MainprValues& v = state.values;
  GeneralOptions& g = state.general;
  ChargeOptions& c = state.charge_options;
  ImportOptions& imp = state.import_options;

  // 1. The summary follows the primary-segment records and their trailer.
  std::string line;
  do {
    line = summary_line(session, state);
  } while (!starts_with(line, "end of seg"));
  do {
    line = summary_line(session, state);
  } while (columns(line, 17, 26) != "reflection");
  line = as_line_buffer(line, 72);

  // 2. Reflection symmetries.
  SymmetryArray& s = v.reflection_symmetry;
  summary_values(session, state, line, s[0], s[1], s[2], s[3]);
  for (int p = 0; p < 4; ++p) {
    if (s[static_cast<std::size_t>(p)] < -1 || s[static_cast<std::size_t>(p)] > 1) PROCESSED_FILE_FAULT(session, state);
  }
  const bool any = s[0] != 0 || s[1] != 0 || s[2] != 0;
  state.switches.symmetry_in_use = any ? 1 : 0;
  s[4] = any ? 1 : 0;
  if (s[1] == 1 && s[2] == 1) s[5] = 1;
  if (s[0] == 1 && s[2] == 1) s[6] = 1;
  if (s[0] == 1 && s[1] == 1) s[7] = 1;
  ReflectionSymmetry& r = state.geometry.reflection;
  const char six_fold = column(line, 14);
  r.six_fold_code = six_fold == 'h' ? -6 : (six_fold == 'H' ? 6 : 0);
  if (r.six_fold_code != 0) {
    r.full_turn = 6.283185307179586;
    r.sector_angle = r.full_turn / 6.0;
  }
  for (int p = 0; p < 4; ++p) r.set_plane(p, s[static_cast<std::size_t>(p)]);

  // 3. The charge options line.
  const std::string options = as_line_buffer(summary_line(session, state), 120);
  double e = 0.0;
  summary_values(session, state, columns(options, 1, 14), e);
  g.charge_inaccuracy = e;
  if (e < g.smallest_inaccuracy) {
    e = std::max(e, 0.01 * g.smallest_inaccuracy);
    g.smallest_inaccuracy = e;
  }
  session.flags.view_only_run = e > 0.999 ? 1 : 0;
  g.charge_inaccuracy = e;
  g.potential_inaccuracy = e * g.inaccuracy_factor;
  g.potential_inaccuracy_saved = g.potential_inaccuracy;

  // 4. to 6. Zero total charge, improvement of the inverse, space-charge matrix.
  c.zero_total_charge = column(options, 15) == 'n' ? 'n' : 'y';
  c.improve_inverse = column(options, 16) == 'i' ? 1 : 0;
  if (c.improve_inverse == 1 && state.switches.dielectric_or_neumann == 1) {
    c.improve_inverse = 0;
    stop_with_message(session, state,
                      "The option to improve the matrix inverse\ncannot be used with dielectric interfaces.");
  }
  const char import_letter = column(options, 17);
  const bool keep_matrix = column(options, 18) == 'x';
  c.space_charge_matrix = keep_matrix ? 1 : 0;
  state.switches.space_charge_active = keep_matrix ? 1 : 0;
  v.space_charge_switch = keep_matrix ? 1 : 0;

  // 7. Imports.
  imp.import_potentials = import_letter == 'y' ? 1 : 0;
  imp.import_charges = import_letter == 'q' ? 1 : 0;
  if (imp.import_charges == 1) {
    summary_values_from_file(session, state, imp.ordinary_segments, imp.selected_segments, imp.import_scale);
  }
  if (import_letter == 'y' || import_letter == 'q') {
    c.zero_total_charge = 'n';
    imp.import_file_name = first_word(as_line_buffer(summary_line(session, state), 128));
    session.units.close(channel::imported_potentials);
    // The imported data must exist: a missing file is never created empty.
    if (session.units.open(channel::imported_potentials, imp.import_file_name, {fio::OpenStatus::old}) !=
        fio::IoStat::ok) {
      open_failure_stop(session, state, imp.import_file_name);
    }
    imp.import_file_open = 1;
    state.field.import_grid.print_level = v.printing_level;
  }

  // 8. The dielectric inaccuracy: the number the charge solution wrote in
  // columns 20 to 29 (read from column 19, past the option letters).
  double dielectric = 0.0;
  if (fio::read_list(columns(options, 19, 80), dielectric) != fio::IoStat::ok || dielectric < 0.0 || dielectric > 0.1) {
    dielectric = 0.001;
  }
  g.dielectric_inaccuracy = dielectric;
  c.dielectric_recalculation = state.field.eval.recalculation_trigger > dielectric ? 1 : 0;

  // 9. The improved inverse is not kept for space-charge passes.
  if (c.improve_inverse == 1 && keep_matrix) {
    stop_with_message(session, state,
                      "The space-charge option cannot be combined with\n"
                      "the option to improve the inverse matrix (which is\n"
                      "intended only for extrememly accurate calculations).");
  }

  // 10. Number of segments.
  summary_values_from_file(session, state, v.number_of_segments);
  if (v.number_of_segments > limits3d::max_segments) {
    stop_with_message(session, state, fio::write("(A,I5)", "Too many segments, the maximum number is ",
                                                 limits3d::max_segments));
  }
  if (v.number_of_segments < 0) PROCESSED_FILE_FAULT(session, state);
  if (imp.import_charges == 1 && (imp.ordinary_segments < 0 || imp.ordinary_segments > v.number_of_segments)) {
    PROCESSED_FILE_FAULT(session, state);
  }

  // 11. Report.
  report_segment_count(session, state);

  // 12. and 13. The segment block and the solid electrodes.
  std::unique_ptr<ProgressWindow> progress =
      session.ui->open_progress("Reading binary file", "Reading segment information from binary file", [] { return 1; });
  BinaryReader binary(session, state);
  const int n = v.number_of_segments;
  const int step = std::max(1, n / 25);
  for (int i = 1; i <= n; ++i) {
    SegmentRecord& seg_record = state.segments[i];
    for (int k = 1; k <= SegmentRecord::size; ++k) seg_record(k) = binary.next();
    if (i % step == 0) progress->set_fraction(static_cast<double>(i) / n);
  }
  SolidElectrodes& solids = state.electrode_records.solid_electrodes;
  const int m = binary.next_whole(0, SolidElectrodes::max_solids);
  solids.count = m;
  for (int k = 1; k <= m; ++k) {
    for (int j = 1; j <= SolidElectrodeRecord::size; ++j) solids[k](j) = binary.next();
  }

  // 14. The middle lines of the summary.
  summary_values_from_file(session, state, v.general_reference_length);
  v.electrode_stretched = column(summary_line(session, state), 1) == 'y' ? 1 : 0;
  state.geometry.stretch.any_stretched = v.electrode_stretched;
  summary_line(session, state);
  {
    const std::string counts = as_line_buffer(summary_line(session, state), 120);
    std::string letter;
    if (fio::read("(I4,1X,A1)", counts, v.number_of_voltages, letter) != fio::IoStat::ok) {
      PROCESSED_FILE_FAULT(session, state);
    }
    if (v.number_of_voltages < 0 || v.number_of_voltages > limits3d::max_voltages) PROCESSED_FILE_FAULT(session, state);
    state.voltages.time_dependence_letter = letter.empty() ? ' ' : letter[0];
    state.geometry.time_dependence = state.voltages.time_dependence_letter;
    state.voltages.voltage_count = v.number_of_voltages;
  }
  // The records read back name voltages, codes and table rows; one that
  // does not is a fault of the binary file, never an index.
  for (int i = 1; i <= n; ++i) {
    if (!segment_is_sound(state.segments[i], v.number_of_voltages)) BINARY_FILE_FAULT(session, state);
  }
  for (int k = 1; k <= m; ++k) {
    if (!solid_is_sound(solids[k], v.number_of_voltages)) BINARY_FILE_FAULT(session, state);
  }

  // 15. The charge block.
  const int nv = v.number_of_voltages;
  progress->set_status("Reading charge information from binary file");
  progress->set_fraction(0.0);
  if (imp.import_charges == 0) {
    for (int k = 1; k <= nv; ++k) {
      for (int i = 1; i <= n; ++i) state.unit_charges(i, k) = binary.next();
      progress->set_fraction(static_cast<double>(k) / std::max(1, nv));
    }
  } else {
    const int no = imp.ordinary_segments;
    for (int k = 1; k <= nv + 1; ++k) {
      for (int i = 1; i <= no; ++i) state.unit_charges(i, k) = binary.next();
      progress->set_fraction(static_cast<double>(k) / (nv + 1));
    }
    for (int i = no + 1; i <= n; ++i) state.unit_charges(i, nv + 1) = binary.next();
  }
  c.zero_charge_offset = binary.next();
  c.potential_offset = c.zero_charge_offset;
  if (imp.import_charges == 1) {
    imp.import_corrections.assign(static_cast<std::size_t>(imp.ordinary_segments), 0.0);
    for (double& correction : imp.import_corrections) correction = binary.next();
    for (int k = 1; k <= nv; ++k) imp.import_voltage_flags(k) = binary.next_whole(0, 1);
  }
  state.field.conductor_segments = binary.next_whole(0, n);
  state.charge.linear_charge_segments = binary.next_whole(0, n);
  imp.ordinary_segments = binary.next_whole(0, n);

  // 16. The zero-voltage flags.
  static const fio::Format flag_format("(I10)");
  for (int k = 1; k <= nv; ++k) {
    int flag = 0;
    if (fio::read(flag_format, summary_line(session, state), flag) != fio::IoStat::ok) {
      PROCESSED_FILE_FAULT(session, state);
    }
    state.charge.zero_voltage_flag(k) = flag;
  }

  // 17.
  progress.reset();
  if (c.dielectric_recalculation == 1) state.services->SETUP_NEIGHBOURS(session, state, n);

  // 18.
  if (v.printing_level == 2) list_unit_charges(session, state);
}

}  // namespace tyx::mainpr
