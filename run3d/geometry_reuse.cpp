// The geometry reuse decision. The top of the processed data file holds a
// copy of the electrode and segment-information lines from which its
// segments and charges were made; the present input data file is compared
// with it line by line. Unchanged lines reload the segments and charges
// (geometry_reload.cpp); any change writes a new copy, reads and subdivides
// the electrodes and solves the charges again.
#include <array>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_reader.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit3 = channel::processed_data;
constexpr int unit4 = channel::input_data;
constexpr int unit7 = channel::ray_output;
constexpr std::size_t compared_width = copied_line_width;  // 79

enum class Verdict { same, changed };

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The words that begin an electrode line (lower case, first three
// characters); solid electrodes (upper case), "usr" and "colour" lines are
// ordinary lines.
bool is_electrode_type_line(std::string_view line) {
  static constexpr std::array<std::string_view, 17> words{"sph", "con", "cyl", "dis", "edi", "str",
                                                          "ctr", "cre", "tri", "rec", "est", "ect",
                                                          "edt", "ecr", "rex", "rey", "rez"};
  for (std::string_view w : words)
    if (starts_with(line, w)) return true;
  return false;
}

bool has_dielectric_word(std::string_view line) { return columns(line, 18, 24) == "dielect"; }
bool has_neumann_word(std::string_view line) { return columns(line, 25, 31) == "neumann"; }

// The colour value of a "colour" line, from its columns 7 to 26; false when
// no number stands there.
bool colour_value(std::string_view line, double& value) {
  return fio::read_list(columns(line, 7, 26), value) == fio::IoStat::ok;
}

void store_colour(Run3DState& state, int electrode_counter, double value) {
  // A colour line before the first electrode belongs to no electrode.
  if (electrode_counter < 1 || electrode_counter > ElectrodeColours::max_electrodes) return;
  state.electrode_records.colours[electrode_counter] = value;
}

// What the primary-segment records of an interface set on the way in, set
// from the copy when the geometry is reloaded.
void mark_interface(Run3DState& state, std::string_view line) {
  GeometryRunState& g = state.geometry;
  g.dielectric_present = 1;
  g.builder_dielectric_or_neumann = 1;
  g.near_surface_correction = 0;
  g.near_surface_off = 1;
  if (has_neumann_word(line)) g.neumann_data = 1;
  state.switches.dielectric_or_neumann = 1;
  state.builder_settings.word[builder3d::dielectric_present_word] = 1;
  state.output.plot_direct_method = 1;
  state.output.plot_faster_computation = 0;
  if (has_neumann_word(line)) {
    state.switches.neumann_present = 1;
    state.switches.neumann_mode = 1;
  }
}

// Compares the input data file from its fifth line with the copy, pair by
// pair. The verdict is "same" only when both reach their "end of seg" line
// together: a copy with lines the input no longer has is a change too.
Verdict compare_with_copy(Session& session, Run3DState& state) {
  int electrode_counter = 0;
  std::string input_record;
  std::string copy_record;
  while (true) {
    if (session.units.read_record(unit4, input_record) != fio::IoStat::ok) return Verdict::changed;
    if (session.units.read_record(unit3, copy_record) != fio::IoStat::ok) return Verdict::changed;
    const std::string input = fixed_text(input_record, compared_width);
    const std::string copy = fixed_text(copy_record, compared_width);

    if (starts_with(input, "end of seg")) return starts_with(copy, "end of seg") ? Verdict::same : Verdict::changed;

    if (is_electrode_type_line(copy)) {
      electrode_counter += 1;
      // Only the type word counts, and for discs and cones the letter of
      // uneven division in column 7; the rest is a free comment.
      const std::size_t compared = (starts_with(copy, "dis") || starts_with(copy, "con")) ? 7 : 3;
      if (input.compare(0, compared, copy, 0, compared) != 0) return Verdict::changed;
      continue;
    }

    if (input == copy) {
      double value = 0.0;
      if (state.values.colour_letter_given != 0 && starts_with(copy, "colour") && colour_value(input, value)) {
        store_colour(state, electrode_counter, value);
      }
      if (has_dielectric_word(copy) || has_neumann_word(copy)) mark_interface(state, copy);
      continue;
    }

    // A changed colour number changes no segment: it is taken over.
    double value = 0.0;
    if (starts_with(copy, "colour") && colour_value(input, value)) {
      store_colour(state, electrode_counter, value);
      continue;
    }
    return Verdict::changed;
  }
}

void skip_header_lines(Session& session) {
  std::string record;
  for (int k = 0; k < 4; ++k) session.units.read_record(unit4, record);
}

void report_missing_line(Session& session, Run3DState& state, std::string_view terminator, std::string_view help) {
  stop_with_message(session, state,
                    "Program cannot find a line that starts with:\n\"" + std::string(terminator) + "\"\n" +
                        std::string(help));
}

// Writes a new copy of the input data file (its fifth line up to and
// including the line that begins "end of seg") at the top of the processed
// data file, then the marker line. Lines that mark a Neumann interface make
// the electrode reader read interfaces as Neumann interfaces.
void write_new_copy(Session& session, Run3DState& state) {
  session.units.rewind(unit3);
  session.units.rewind(unit4);
  skip_header_lines(session);
  std::string record;
  while (true) {
    if (session.units.read_record(unit4, record) != fio::IoStat::ok) {
      report_missing_line(session, state, "end of segment information",
                          "Search for \"segment information...\" in the Help menu.");
    }
    const std::string line = fixed_text(record, compared_width);
    write_processed_lines(session, line);
    if (has_neumann_word(line)) state.switches.neumann_mode = 1;
    if (starts_with(line, "end of seg")) break;
  }
  write_processed_lines(session, copy_marker_line);
}

// Leaves channel 4 just after the line "end of electrode information". The
// search starts at the fifth line, so a segment-information section of any
// length is passed on both ways.
void position_after_electrodes(Session& session, Run3DState& state) {
  session.units.rewind(unit4);
  skip_header_lines(session);
  std::string record;
  while (true) {
    if (session.units.read_record(unit4, record) != fio::IoStat::ok) {
      report_missing_line(session, state, "end of electrode information",
                          "Search for \"terminating electrode information...\" in the Help menu.");
    }
    if (starts_with(record, "end of ele")) return;
  }
}

// Total number of segments after the reflections: doubled once for each
// plane code in use, x=y included.
int segments_after_reflections(const Run3DState& state) {
  int total = state.values.number_of_segments;
  for (int p = 0; p < 4; ++p)
    if (state.values.reflection_symmetry[static_cast<std::size_t>(p)] != 0) total *= 2;
  return total;
}

// The four plane codes decide the combined flags: any of x=0, y=0, z=0 in
// use; then y and z, x and z, x and y both +1 (only ever set here).
void set_symmetry_flags(Run3DState& state) {
  SymmetryArray& s = state.values.reflection_symmetry;
  const bool any = s[0] != 0 || s[1] != 0 || s[2] != 0;
  state.switches.symmetry_in_use = any ? 1 : 0;
  if (any) s[4] = 1;
  if (s[0] == 1 && s[1] == 1) s[7] = 1;
  if (s[0] == 1 && s[2] == 1) s[6] = 1;
  if (s[1] == 1 && s[2] == 1) s[5] = 1;
}

// The subdivision and charge solution of a changed geometry.
void subdivide_and_solve(Session& session, Run3DState& state, const std::string& shown_file_name) {
  MainprValues& v = state.values;
  ElectrodeReaderRecords& records = state.electrode_records;

  session.units.write(unit2, "Reading information on new electrodes and subdividing them into segments:");
  session.units.rewind(unit4);
  skip_header_lines(session);
  records.output_headers = state.general.output_headers;
  records.neumann_mode = state.switches.neumann_mode;
  v.reflection_symmetry = SymmetryArray{};
  v.general_reference_length = 1e10;
  READPM(session, records, state.geometry, state.services->electrode_division(state), v.printing_level, v.number_of_voltages,
         v.general_reference_length, v.reflection_symmetry);
  state.voltages.voltage_count = v.number_of_voltages;
  if (state.geometry.builder_dielectric_or_neumann != 0) {
    state.switches.dielectric_or_neumann = 1;
    state.builder_settings.word[builder3d::dielectric_present_word] = 1;
    state.output.plot_direct_method = records.plot_direct_method;
    state.output.plot_faster_computation = records.plot_faster_computation;
  }
  if (state.geometry.neumann_present != 0) state.switches.neumann_present = 1;

  // Back to just after the copy, where the primary segment records begin.
  if (position_after_marker(session) != fio::IoStat::ok) PROCESSED_FILE_FAULT(session, state);

  position_after_electrodes(session, state);

  PrimarySegmentCounts counts;
  READPC(session, state.geometry, state.primary_segments, records.curvature_table, counts, v.reflection_symmetry,
         v.number_of_voltages, v.consistency_error, v.general_reference_length);
  v.number_of_primary_segments = counts.n;
  v.number_of_segments = counts.number_of_final_segments;
  v.initial_number_of_segments = counts.initial_number_of_segments;
  state.voltages.voltage_count = v.number_of_voltages;
  state.voltages.time_dependence_letter = state.geometry.time_dependence;
  if (state.geometry.neumann_data != 0) state.switches.neumann_present = 1;

  set_symmetry_flags(state);

  v.number_of_segments = ELEC_DIV(session, state.primary_segments, records.curvature_table, state.segments,
                                  v.number_of_primary_segments, state.geometry.neumann_data);
  state.services->SEGCHRG(session, state, v.printing_level, v.initial_number_of_segments,
                          v.number_of_primary_segments, v.number_of_segments, v.reflection_symmetry,
                          v.number_of_voltages, v.general_reference_length, shown_file_name);
  state.voltages.voltage_count = v.number_of_voltages;
  // The letter x of the segment information keeps the charge matrix for
  // space-charge passes; the run's space-charge switch and its copy follow
  // it, as they do when the solution is reloaded.
  const int keep_matrix = state.charge_options.space_charge_matrix != 0 ? 1 : 0;
  v.space_charge_switch = keep_matrix;
  state.switches.space_charge_active = keep_matrix;

  if (v.printing_level >= 0) {
    const GeneralOptions& g = state.general;
    static const fio::Format before("(/,'Total number of segments before reflections is',I5,/)");
    static const fio::Format after("(/,'Total number of segments after reflections is',I6,/)");
    static const fio::Format bare("(/,I5,/)");
    session.units.write(unit2, before, v.number_of_segments);
    session.units.write(unit7, g.output_headers == 1 ? before : bare, v.number_of_segments);
    if (state.switches.symmetry_in_use == 1) {
      const int total = segments_after_reflections(state);
      session.units.write(unit2, after, total);
      session.units.write(unit7, g.output_headers == 1 ? after : bare, total);
    }
  }

  GeneralOptions& g = state.general;
  g.charge_inaccuracy = g.potential_inaccuracy / g.inaccuracy_factor;
  g.potential_inaccuracy_saved = g.potential_inaccuracy;
}

}  // namespace

void geometry_phase(Session& session, Run3DState& state, const std::string& shown_file_name) {
  Verdict verdict = Verdict::same;
  if (session.flags.quickview_rerun != 0) {
    // An automatic re-run after the restart box always subdivides again.
    verdict = Verdict::changed;
    spoil_processed_data_file(session);
  } else {
    session.units.rewind(unit3);
    verdict = compare_with_copy(session, state);
  }

  if (verdict == Verdict::changed) {
    write_new_copy(session, state);
    try {
      subdivide_and_solve(session, state, shown_file_name);
    } catch (const RunAborted&) {
      // A run that stops between the new copy and the segment summary
      // leaves a file whose copy matches the input data file; it would pass
      // for an unchanged geometry, and the next run would report its
      // missing summary instead of what stopped this one. Spoiled, it makes
      // the next run read the electrodes again.
      if (session.units.is_open(unit3)) spoil_processed_data_file(session);
      throw;
    }
  } else {
    position_after_electrodes(session, state);
    // Channel 3 is read on from just after the copy.
    if (position_after_marker(session) != fio::IoStat::ok) PROCESSED_FILE_FAULT(session, state);
    reload_segments_and_charges(session, state);
  }
  close_geometry_phase(session, state);
}

}  // namespace tyx::mainpr
