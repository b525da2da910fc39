// The record loop of the electrode reader: type words, the order of the
// line groups of each class, cancelled records, colour lines and the end of
// the section.
#include "geometry3d/electrode_reader.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx {

namespace reader {

// Hands back the record with a fixed length of line_length, so callers can index columns such as
// line[13] or line[6] on a short line without running past its end. The same text stays in
// call.line. A failed read goes to report_unreadable with the hint for the kind of line expected.
std::string read_text_line(ReaderCall& call, FormatHint hint, std::size_t length) {
  std::string record;
  const fio::IoStat status = call.session.units.read_record(channel::input_data, record);
  if (status != fio::IoStat::ok) report_unreadable(call, hint, status);
  // The first resize drops everything from column length + 1 on, the second pads with blanks. With
  // the 72 of the symmetry line, text beyond column 72 is lost and blanks stand in its place.
  record.resize(length, ' ');
  record.resize(line_length, ' ');
  call.line = record;
  return record;
}

// Reads list-directed from the unit itself, so the values may run over several records. Use
// read_from_text when a missing value must not be taken from the next line.
void read_values(ReaderCall& call, FormatHint hint, std::span<const fio::InTarget> targets) {
  const fio::IoStat status = fio::read_list(call.session.units.source(channel::input_data), targets);
  if (status != fio::IoStat::ok) report_unreadable(call, hint, status);
}

void read_from_text(ReaderCall& call, FormatHint hint, std::string_view text,
                    std::span<const fio::InTarget> targets) {
  // Too few values in a text already read is a format error of that line,
  // not an end of the file.
  if (fio::read_list(text, targets) != fio::IoStat::ok) report_unreadable(call, hint, fio::IoStat::bad_value);
}

// The electrode number goes into the hint lines, so call.electrode_number must already count the
// record in hand when its lines are read.
void report_unreadable(ReaderCall& call, FormatHint hint, fio::IoStat status) {
  const std::vector<std::string> hints = format_hint_lines(hint, call.electrode_number);
  report_format_error(call.session, hints, status);
}

// PARSE_STRING and the division routines signal failure through flags.abort_run, and this turns
// the flag into the exception that unwinds the reader. It has to follow each such call directly,
// otherwise reading would go on after a failed step. The exception carries 1 in batch mode and 0
// otherwise.
void stop_if_aborted(ReaderCall& call) {
  if (call.session.flags.abort_run != 0) throw RunAborted(call.session.flags.batch_mode != 0 ? 1 : 0);
}

// Keeps a running minimum: from 1e10 on entry, sizes 5, 2 and 3 leave 5, 2 and 2.
void lower_reference_length(ReaderCall& call) {
  if (call.general_reference_length > call.record.electrode_size)
    call.general_reference_length = call.record.electrode_size;
}

// The colour line (optional) and the colour of the record: by default the
// first voltage number (an interface's field number in Neumann mode, the
// number of voltages + 1 for a dielectric interface), at most 15.
void read_colour_line(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  int default_colour = r.first_voltage_number;
  if (r.type_word != "usr") {
    // A negative first voltage number marks an interface. With 4 voltages a dielectric interface
    // gets colour 5, while in Neumann mode the first field number is taken. User electrodes skip
    // both tests, and a negative number of theirs loses its sign in the std::abs below.
    if (r.first_voltage_number < 0 && call.records.neumann_mode == 1) default_colour = r.field_numbers[0];
    if (default_colour < 0 && call.records.neumann_mode == 0) default_colour = call.voltage_count + 1;
  }
  default_colour = std::min(default_colour, 15);

  // Whether the record has a colour line shows only once the next line is read, so a line that
  // does not start with "col" has to be put back for the following read.
  const std::string line = read_text_line(call, FormatHint::plain);
  int colour = std::abs(default_colour);
  if (line.compare(0, 3, "col") == 0) {
    // The number is looked for from the tenth character on, after the keyword. The text is read
    // rather than the unit, so a colour line without a number is a format error and does not
    // swallow the next record.
    read_from_text(call, FormatHint::plain, std::string_view(line).substr(9, 71), colour);
    const ElectrodeColours& palette = call.records.colours;
    // A palette switch wins over the number on the colour line. Colouring by voltage is tested
    // first and so takes precedence when both switches are on and the number differs from the
    // default.
    if (palette.colour_by_voltage == 1 && colour != default_colour) {
      colour = std::abs(default_colour);
    } else if (palette.colour_by_electrode == 1 && colour != call.electrode_number) {
      colour = call.electrode_number;
    }
  } else {
    // The line belongs to the next record.
    call.session.units.backspace(channel::input_data);
  }
  // Colours 1 to 16, counted round: 17 is 1 again. Colours of 0 and below
  // (voltage number 0, a colour line with 0) count round the same way, so
  // that every electrode gets one of the 16 plot colours.
  colour = ((colour - 1) % 16 + 16) % 16 + 1;
  // The extra + 16 in the step above is needed because % keeps the sign in C++: for colour 0, -1 %
  // 16 is -1, which becomes 15 and then colour 16.
  r.colour = colour;
  // The 0.1 leaves the whole part unchanged: colour 3 becomes 3.1, and cutting off the fraction
  // gives 3 again.
  call.records.colours[call.electrode_number] = colour + 0.1;
}

// The end of the section: the notice of cancelled electrodes, the trailer of
// the primary-segment part of the processed data file, and the check that an
// electrode is left.
void end_of_section(ReaderCall& call) {
  Session& session = call.session;
  if (call.cancelled_count >= 1 && call.printing_level >= 1) {
    std::string text = " \n";
    if (call.cancelled_count == 1) {
      text += "One electrode has been cancelled\n";
    } else {
      text += int_field(call.cancelled_count, 3) + " electrodes have been cancelled\n";
    }
    text += "because the first subdivision number is 0\n";
    text += call.cancelled_count == 1 ? "This electrode will be ignored by the program\n"
                                      : "These electrodes will be ignored by the program\n";
    text += "and will not be included in messages about electrodes.\n";
    text += "This message is suppressed at lower printing levels.";
    report_warning(session, text);
  }

  // Written here because the smallest electrode size is final only after the last record.
  write_segments_trailer(session, {call.general_reference_length, call.state.stretch.any_stretched,
                                   call.state.inscribing_used});

  // Steps back over the "end" line, so that the next read of the unit gets it again.
  session.units.backspace(channel::input_data);

  // cancel_record lowers this number, so 0 covers both a section without records and one whose
  // records were all cancelled.
  if (call.electrode_number == 0) {
    report_error(session,
                 "There are no electrodes or segments\n"
                 "Have all the electrodes been cancelled, or have they been\n"
                 "clipped too severely?\n"
                 "Or in rare cases you might be clipping in x and y when x=y\n"
                 "is a symmetry plane, in which case alter the signs or order\n"
                 "of the clipping coordinates.");
  }
}

namespace {

// Selects the read function for a record. The classes differ in the lines they read and in the
// division routine that receives the result.
enum class HandOnClass { rotational, triangle, rectangle, user, end, unknown };

// The comparison is case-sensitive and expects the word as READPM has normalised it: "SPH" must
// already be "sph" and "use" must be "usr", or the result is unknown.
HandOnClass class_of(const std::string& word) {
  for (const char* w : {"sph", "con", "cyl", "dis", "edi"})
    if (word == w) return HandOnClass::rotational;
  for (const char* w : {"str", "ctr", "est", "ect", "edt", "tri"})
    if (word == w) return HandOnClass::triangle;
  for (const char* w : {"cre", "ecr", "rec", "rex", "rey", "rez"})
    if (word == w) return HandOnClass::rectangle;
  if (word == "usr") return HandOnClass::user;
  if (word == "end") return HandOnClass::end;
  return HandOnClass::unknown;
}

// Takes back the count made in READPM, so numbers stay without gaps: if electrode 3 is cancelled,
// the next record becomes electrode 3. Cancelling happens before read_colour_line, so a colour
// line may still be waiting in the file; skip_colour_line lets READPM pass over it instead of
// taking "col" as a type word.
void cancel_record(ReaderCall& call) {
  call.electrode_number -= 1;
  call.cancelled_count += 1;
  call.skip_colour_line = 1;
  if (call.record.type_word == "usr") {
    UserEquationElectrodes& user = call.records.user_equation_electrodes;
    user.user_electrode_count -= 1;
    // The flag must not stay set when the last user electrode has gone.
    if (user.user_electrode_count == 0) user.user_equations_present = 0;
  }
}

void report_unrecognised_word(ReaderCall& call) {
  reader::report_error_with_lines(call.session,
                                  "One of the electrode types seems to be wrongly specified\n"
                                  "-ie first 3 letters are not sph, con, cyl, dis, edi, str,\n"
                                  "ctr, cre, tri, rec, rex , rey , rez , est, ect, edt, ecr,\n"
                                  "usr, nor \"end\" to denote end of the electrodes\n"
                                  "Search for \"electrodes...\" in the Help menu.",
                                  6, 1);
}

// Triangles and rectangles: one primary segment each, written at once.
void hand_on_polygon(ReaderCall& call, bool triangle) {
  ElectrodeRecord& r = call.record;
  int end_triangle_flag = (r.type_word == "est" || r.type_word == "ect" || r.type_word == "edt") ? 1 : 0;
  // Triangles have one subdivision number and rectangles two, and PRINT_PROC takes all three in
  // separate places with 0 for those not in use. A triangle with 4 passes 4, 0, 0; a rectangle
  // with 3 and 2 passes 0, 3, 2.
  int triangle_subdivision = triangle ? r.first_subdivision : 0;
  int first = triangle ? 0 : r.first_subdivision;
  int second = triangle ? 0 : r.second_subdivision;
  call.division.PRINT_PROC(call.session, r.type_word, r.corner, call.curvature_letter, r.curvature_address,
                           r.radius_out, r.centre_out, r.cone_angle, end_triangle_flag, r.axis_points,
                           r.geometry.end_centre[0], r.first_voltage_number, r.second_voltage_number,
                           r.geometry.end_radius[0], triangle_subdivision, first, second, r.application_points,
                           r.direction_number, r.colour, call.electrode_number, r.reference_point,
                           r.field_numbers);
  stop_if_aborted(call);
}

// The read calls follow the order of the lines in the file and cannot be swapped. A cancelled
// record returns before the symmetry checks, so nothing of it reaches DIVIDE.
void read_rotational_record(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  read_rotational_geometry(call);
  read_voltage_numbers(call);
  write_rotational_curvature_record(call);
  if (!read_rotational_subdivision(call)) {
    cancel_record(call);
    return;
  }
  // The plane flags and sector count are cleared for each record, then handed on through VIOLAT,
  // REMOVE and DIVIDE, which must run in this order.
  r.plane_flags = {0, 0, 0, 0};
  r.sector_count = 0;
  call.division.VIOLAT(call.session, r.type_word, r.geometry, call.symmetry,
                       call.state.reflection.reflection_present, r.plane_flags,
                       call.records.header.consistency_error, call.electrode_number, r.electrode_size,
                       call.printing_level);
  stop_if_aborted(call);
  call.division.REMOVE(call.session, r.plane_flags, r.geometry.end_centre, call.records.header.consistency_error,
                       r.sector_count, r.unit_axis, r.axis_length, r.reference_direction, r.type_word);
  stop_if_aborted(call);
  choose_rotational_from_total(call);
  correct_rotational_inscribing(call);
  // The colour line comes last in the record, yet has to be read before DIVIDE, which takes
  // r.colour.
  read_colour_line(call);
  update_rotational_change_table(call);
  call.division.DIVIDE(call.session, r.geometry.end_centre, r.geometry.end_radius, r.geometry.centre, r.unit_axis,
                       r.axis_length, r.reference_direction, r.type_word, r.first_subdivision,
                       r.second_subdivision, call.records.header.consistency_error, r.sector_count,
                       r.curvature_address, r.first_voltage_number, r.second_voltage_number,
                       call.electrode_number, r.application_points, r.direction_number, r.electrode_size, r.colour,
                       r.inscribing_on, r.clipping_flag, r.clip_table, r.plane_flags, r.reference_point,
                       r.field_numbers, call.symmetry);
  stop_if_aborted(call);
}

// Unlike the rotational types, triangles and rectangles go to PRINT_PROC without passing through
// VIOLAT, REMOVE or DIVIDE.
void read_triangle_record(ReaderCall& call) {
  read_polygon_geometry(call);
  read_voltage_numbers(call);
  if (!read_triangle_subdivision(call)) {
    cancel_record(call);
    return;
  }
  correct_triangle_inscribing(call);
  read_colour_line(call);
  hand_on_polygon(call, true);
}

void read_rectangle_record(ReaderCall& call) {
  read_polygon_geometry(call);
  read_voltage_numbers(call);
  if (!read_rectangle_subdivision(call)) {
    cancel_record(call);
    return;
  }
  correct_cylindrical_rectangle_inscribing(call);
  read_colour_line(call);
  hand_on_polygon(call, false);
}

// There is no inscribing correction in this path, and USER_DIVIDE gets no corners or radii from
// the record, just the subdivision, voltage, colour and field data.
void read_user_record(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  read_user_equation_geometry(call);
  read_voltage_numbers(call);
  if (!read_user_subdivision(call)) {
    cancel_record(call);
    return;
  }
  read_colour_line(call);
  call.division.USER_DIVIDE(call.session, r.first_subdivision, r.second_subdivision, r.first_voltage_number,
                            r.second_voltage_number, r.application_points, r.direction_number, r.colour,
                            call.electrode_number, r.reference_point, r.field_numbers);
  stop_if_aborted(call);
}

// Clears what an earlier run left behind. subdivision_memory is left alone on purpose, since it
// lives for the whole program.
void reset_shared_records(ElectrodeReaderRecords& records, GeometryRunState& state) {
  for (CurvatureRecord& row : records.curvature_table.rows) row = CurvatureRecord{};
  records.solid_electrodes.count = 0;
  records.user_equation_electrodes.user_electrode_count = 0;
  records.user_equation_electrodes.user_equations_present = 0;
  state.dielectric_present = 0;
  state.neumann_present = 0;
  state.builder_dielectric_or_neumann = 0;
  state.sphere_offset = 0.0;
  state.inscribing_used = 0;
  // read_symmetry_line sets full_turn and sector_angle only when a six-fold letter is given, so
  // without this reset the values of an earlier run would stay in force.
  state.reflection = ReflectionSymmetry{};
  state.primary_records_written = 0;
  state.final_segments_written = 0;
}

}  // namespace

}  // namespace reader

void READPM(Session& session, ElectrodeReaderRecords& records, GeometryRunState& state, ElectrodeDivision& division,
            int& printing_level, int& voltage_count, double& general_reference_length, SymmetryArray& symmetry) {
  using namespace reader;
  reset_shared_records(records, state);
  ReaderCall call{session,       records,       state,    division, printing_level, voltage_count,
                  general_reference_length, symmetry};

  // Must come before the loop: the records use the symmetries, the voltage count and the
  // consistency error read here.
  read_header(call);

  for (;;) {
    // The type line.
    std::string line = read_text_line(call, FormatHint::plain);
    std::string word = line.substr(0, 3);
    if (word == "use") word = "usr";
    // A "col" line is accepted here only straight after a cancelled record. Anywhere else it falls
    // through to the unknown class and is reported.
    if (word == "col" && call.skip_colour_line == 1) {
      // The colour line of a cancelled record.
      line = read_text_line(call, FormatHint::plain);
      word = line.substr(0, 3);
      if (word == "use") word = "usr";
    }
    call.skip_colour_line = 0;
    // A fresh record for each electrode, so that no geometry, voltage or flag carries over from
    // the one before.
    call.record = ElectrodeRecord{};
    ElectrodeRecord& r = call.record;

    // Tested before the capitals are folded below, which is why "CON" and "COn" are listed too.
    // For other types the value of the last disc or cone stays as it was.
    if (word == "dis" || word == "con" || word == "CON" || word == "COn")
      records.uneven_division = line[6] == 'u' ? 1 : 0;

    if (word != "end") {
      call.electrode_number += 1;
      // Cancelled records have been taken off the count, so they do not use up the limit.
      if (call.electrode_number > max_electrode_records) {
        report_error(session, "Number of electrodes cannot exceed " + int_field(max_electrode_records, 4) +
                                  "\nSearch for \"maximum...\" in the Help menu.");
      }
      state.stretch.electrode_stretched = 0;
    }
    r.hollow = 0;
    r.solid = 0;
    // The capitals carry the solid and hollow flags, which are saved before the word is folded to
    // lower case: "SPH" gives solid 1, hollow 0; "SPh" gives 1, 1; "sph" gives 0, 0.
    if (word == "SPH" || word == "SPh") {
      r.solid = 1;
      r.hollow = word == "SPh" ? 1 : 0;
      word = "sph";
    } else if (word == "CYL" || word == "CYl") {
      r.solid = 1;
      r.hollow = word == "CYl" ? 1 : 0;
      word = "cyl";
    } else if (word == "CON" || word == "COn") {
      r.solid = 1;
      r.hollow = word == "COn" ? 1 : 0;
      word = "con";
    }
    r.type_word = word;

    switch (class_of(word)) {
      case HandOnClass::rotational:
        read_rotational_record(call);
        break;
      case HandOnClass::triangle:
        read_triangle_record(call);
        break;
      case HandOnClass::rectangle:
        read_rectangle_record(call);
        break;
      case HandOnClass::user:
        read_user_record(call);
        break;
      case HandOnClass::end:
        // The "end" line is the normal way out of the loop; errors leave it by exception.
        end_of_section(call);
        return;
      case HandOnClass::unknown:
        report_unrecognised_word(call);
    }
  }
}

}  // namespace tyx
