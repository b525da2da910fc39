/*
 * Writes the copied input, header echo, segments trailer and summary of the processed data file as
 * records with fixed columns, and reads the summary back. All output goes through
 * `write_processed_lines`, which reports a failed write itself, while the reading functions hand
 * an `IoStat` to their caller. The shared state is the position of `unit3` in `session.units`, so
 * the writers must be called in the order of the sections. `copy_input_data` starts again at the
 * top of the file, and `position_after_marker` goes to the first line behind the copy. The column
 * helpers number columns from 1 and treat a short record as blank-padded, so reader and writers
 * can share one column layout.
 */
#include "geometry3d/processed_data_file.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

using fio::IoStat;

constexpr int unit3 = channel::processed_data;
constexpr int unit4 = channel::input_data;

// `substr` cuts at the end of a short text, so a line shorter than the prefix simply fails to
// match. The test is case-sensitive.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Column c (1-based) of a record, blank beyond its end.
char column(std::string_view record, std::size_t c) { return c <= record.size() ? record[c - 1] : ' '; }

// Columns first..last (1-based) of a record, blank-padded.
std::string columns(std::string_view record, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t c = first; c <= last; ++c) out += column(record, c);
  return out;
}

std::string one_letter(char c) { return std::string(1, c); }

// A text as a fixed-length field holds it: cut or blank-padded to `width`.
std::string fixed_text(std::string_view text, std::size_t width) {
  // Both steps are needed: `substr` only shortens and `resize` then only lengthens. With width 5,
  // "abcdefg" gives "abcde" and "ab" gives "ab" plus three blanks.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

// Callers get no status back: a write that is not `ok` is reported here and passed to
// `STOP_MESSAGE2`.
void write_processed_lines(Session& session, std::string_view records) {
  if (session.units.write(unit3, records) == IoStat::ok) return;
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "The processed data file could not be written:\n" + session.units.name(unit3) +
                               "\nIs the disk full, or is the file in use by another program?");
  STOP_MESSAGE2(session, lines);
}

// ---- sections A and B ---------------------------------------------------------

void copy_input_data(Session& session) {
  // Both files are read or written from their first record, whatever their position was on entry.
  session.units.rewind(unit3);
  session.units.rewind(unit4);
  std::string line;
  bool found = true;
  // The first four input records are not copied. If the input ends among them, `found` becomes
  // false, the copy loop is skipped and the message below is given.
  for (int skipped = 0; skipped < 4 && found; ++skipped) {
    found = session.units.read_record(unit4, line) == IoStat::ok;
  }
  while (found) {
    if (session.units.read_record(unit4, line) != IoStat::ok) {
      found = false;
      break;
    }
    write_processed_lines(session, fixed_text(line, copied_line_width));
    // The test comes after the write, so the closing line is itself part of the copy. Its first
    // ten characters are enough, and the uncut `line` is compared.
    if (starts_with(line, "end of seg")) break;
  }
  if (!found) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             "Program cannot find a line that starts with:\n"
                             "\"end of segment information\"\n"
                             "Search for \"segment information...\" in the Help menu.");
    STOP_MESSAGE2(session, lines);
  }
  write_processed_lines(session, copy_marker_line);
}

// Leaves `unit3` at the record after the marker, ready for line C1. If no marker is found, the
// status that ended the reading is returned, so the loop cannot run past the end of the file.
IoStat position_after_marker(Session& session) {
  session.units.rewind(unit3);
  std::string line;
  while (true) {
    const IoStat status = session.units.read_record(unit3, line);
    if (status != IoStat::ok) return status;
    if (starts_with(line, "end of cop")) return IoStat::ok;
  }
}

void spoil_processed_data_file(Session& session) {
  // The rewind puts the spoil line in the place of the first record, where the copied input
  // otherwise begins.
  session.units.rewind(unit3);
  write_processed_lines(session, spoil_file_line);
}

// ---- section C ------------------------------------------------------------------

void write_symmetry_echo(Session& session, const std::array<int, 4>& p, char six_fold_letter) {
  // Four I3 fields fill columns 1 to 12, so the letter falls in column 14 and "reflection" in
  // columns 17 to 26. Line F1 has the same layout, and its reader depends on these columns; keep
  // the three texts aligned.
  const char* symmetry_text = six_fold_letter == 'h'   ? " h =reflection symmetries"
                              : six_fold_letter == 'H' ? " H =reflection symmetries"
                                                       : "   =reflection symmetries";
  write_processed_lines(session, fio::write("(4I3,A)", p[0], p[1], p[2], p[3], symmetry_text));
}

void write_voltages_echo(Session& session, int number_of_voltages, char time_dependence) {
  write_processed_lines(session, fio::write("(I4,1X,A1,A)", number_of_voltages, one_letter(time_dependence),
                                            "  =number of voltages, time dependence"));
}

void write_tolerances_echo(Session& session, double consistency_error, double max_side_ratio, int allow_outside) {
  // With 1P,E10.2 the two real numbers keep three significant digits: 0.00123456 is written as
  // 1.23E-03.
  write_processed_lines(session, fio::write("(1P,2E10.2,I3,A,A)", consistency_error, max_side_ratio, allow_outside,
                                            " =max fract inacc for reading lengths,",
                                            " max ratio of sides, allow outside zs"));
}

void write_electrode_header(Session& session, const ElectrodeHeaderEcho& header) {
  write_symmetry_echo(session, header.plane_codes, header.six_fold_letter);
  write_voltages_echo(session, header.number_of_voltages, header.time_dependence);
  write_tolerances_echo(session, header.consistency_error, header.max_aspect_ratio, header.allow_outside);
}

// ---- section E --------------------------------------------------------------------

void write_segments_trailer(Session& session, const SegmentsTrailer& trailer) {
  // This line must come first, since `read_segment_summary` uses it to tell the header echo before
  // it from the summary line F1 after it.
  write_processed_lines(session, segments_end_line);
  write_processed_lines(session,
                        fio::write("(1P,E12.4,A)", trailer.general_reference_length, " =general reference length"));
  write_processed_lines(session, trailer.electrodes_stretched != 0
                                     ? "yes, at least one set of segments has been stretched"
                                     : "no, no segments have been stretched");
  write_processed_lines(session, trailer.inscribing_used != 0 ? "yes, at least 1 inscribing correction"
                                                              : "no inscribing corrections");
}

// ---- section F ----------------------------------------------------------------------

void write_summary_head(Session& session, const SegmentSummary& summary) {
  // Only the sign of the code counts here. The reader turns 'h' into -6 and 'H' into 6, so a code
  // of -1 would come back as -6.
  const char* symmetry_text = summary.six_fold_code < 0   ? " h =reflection symms, forced 6-fold anti-symmetry"
                              : summary.six_fold_code > 0 ? " H =reflection symms, forced 6-fold symmetry"
                                                          : "   =reflection symmetries";
  const auto& p = summary.plane_codes;
  write_processed_lines(session, fio::write("(4I3,A)", p[0], p[1], p[2], p[3], symmetry_text));

  // After E12.4 and 2X, the four letters occupy columns 15 to 18, one column each.
  // `read_segment_summary` takes them from there in this same order.
  const std::string letters = one_letter(summary.zero_total_charge) + one_letter(summary.improve_inverse) +
                              one_letter(summary.import_choice) + one_letter(summary.keep_matrix);
  // An option that is not chosen is replaced by blanks of the same length (14, 16 and 7), so each
  // text keeps its own columns. The reader looks at the letters, not at these texts.
  std::string options;
  options += summary.zero_total_charge == 'y' ? ", zero total Q" : std::string(14, ' ');
  options += summary.improve_inverse == 'i' ? ", improve matrix" : std::string(16, ' ');
  options += summary.keep_matrix == 'x' ? ", sp-ch" : std::string(7, ' ');
  write_processed_lines(session, fio::write("(1P,E12.4,2X,A4,1X,E10.2,A,A)", summary.relative_inaccuracy, letters,
                                            summary.dielectric_inaccuracy, " =inacc of charges", options));
  // The optional lines stand in a fixed order: the counts and scale first, then the file name. The
  // reader makes the same two tests to decide whether to expect them.
  if (summary.imports_charges()) {
    write_processed_lines(session, fio::write("(2I8,1P,E13.5)", summary.ordinary_segments,
                                              summary.selected_segments, summary.import_scale));
  }
  if (summary.imports_anything()) {
    write_processed_lines(session, fixed_text(summary.import_file_name, 80));
  }
  write_processed_lines(session, fio::write("(I5,A,A)", summary.number_of_segments,
                                            " =number of segments; information on them", " in ....yyy file:"));
}

void write_summary_middle(Session& session, const SegmentSummary& summary) {
  // E12.4 keeps five significant digits: 12.3456 is written as 1.2346E+01, so the value read back
  // may differ slightly from the one in memory.
  write_processed_lines(session,
                        fio::write("(1P,E12.4,A)", summary.general_reference_length, " =general reference length"));
  // The reader takes only column 1 of this line and the next, so the wording may vary but a
  // positive answer must begin with 'y'.
  write_processed_lines(session, summary.electrodes_stretched != 0 ? "yes, at least one electrode has been stretched"
                                                                   : "no, no electrodes have been stretched");
  write_processed_lines(session, summary.inscribing_used != 0 ? "yes, at least 1 inscribing correction"
                                                              : "no inscribing corrections");
  write_processed_lines(session, fio::write("(I4,1X,A1,A)", summary.number_of_voltages,
                                            one_letter(summary.time_dependence),
                                            " =number of voltages, time dependence"));
}

void write_summary_flags(Session& session, const SegmentSummary& summary) {
  const fio::Format flag_format("(I10)");
  for (int v = 0; v < summary.number_of_voltages; ++v) {
    const int flag = v < static_cast<int>(summary.zero_voltage_flags.size()) ? summary.zero_voltage_flags[v] : 0;
    write_processed_lines(session, fio::write(flag_format, flag));
  }
}

// The search starts at the current position of `unit3`, without a rewind. Call
// `position_after_marker` first: the copied input also ends with an "end of seg" line, and
// starting before it would make the header echo C1 pass for F1. On an error, the fields read so
// far stay changed in `summary`.
IoStat read_segment_summary(Session& session, SegmentSummary& summary) {
  std::string line;
  // Line E1, then line F1 (the header echo C1 carries the same word in the
  // same columns, but stands before E1).
  IoStat status;
  do {
    status = session.units.read_record(unit3, line);
    if (status != IoStat::ok) return status;
  } while (!starts_with(line, "end of seg"));
  do {
    status = session.units.read_record(unit3, line);
    if (status != IoStat::ok) return status;
  } while (columns(line, 17, 26) != "reflection");

  auto& p = summary.plane_codes;
  // The list read takes the four leading integers and does not need the label behind them. A
  // conversion fault is returned as `bad_value`, whereas a failed record read keeps its own
  // status.
  status = fio::read_list(line, p[0], p[1], p[2], p[3]);
  if (status != IoStat::ok) return IoStat::bad_value;
  const char six_fold = column(line, 14);
  summary.six_fold_code = six_fold == 'h' ? -6 : (six_fold == 'H' ? 6 : 0);

  if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
  // The cut after column 14 keeps the letters, which start in column 15, away from the number.
  // `dielectric_inaccuracy`, further along the line, is not read back and keeps the value the
  // caller gave it.
  if (fio::read_list(columns(line, 1, 14), summary.relative_inaccuracy) != IoStat::ok) return IoStat::bad_value;
  summary.zero_total_charge = column(line, 15);
  summary.improve_inverse = column(line, 16);
  summary.import_choice = column(line, 17);
  summary.keep_matrix = column(line, 18);

  fio::RecordSource& source = session.units.source(unit3);
  // These tests must give the same answers as in `write_summary_head`; otherwise every later read
  // is out of step by a line.
  if (summary.imports_charges()) {
    status = fio::read_list(source, summary.ordinary_segments, summary.selected_segments, summary.import_scale);
    if (status != IoStat::ok) return status;
  }
  if (summary.imports_anything()) {
    if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
    std::string name = columns(line, 1, 128);
    // Removes the padding of the fixed-length field. For an all-blank name, `find_last_not_of`
    // returns `npos`, and adding 1 wraps to 0, so the name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    summary.import_file_name = name;
  }
  if ((status = fio::read_list(source, summary.number_of_segments)) != IoStat::ok) return status;
  if ((status = fio::read_list(source, summary.general_reference_length)) != IoStat::ok) return status;
  if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
  summary.electrodes_stretched = column(line, 1) == 'y' ? 1 : 0;
  if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
  summary.inscribing_used = column(line, 1) == 'y' ? 1 : 0;

  if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
  std::string letter;
  if (fio::read("(I4,1X,A1)", line, summary.number_of_voltages, letter) != IoStat::ok) return IoStat::bad_value;
  summary.time_dependence = letter.empty() ? ' ' : letter[0];
  // Must come before the cast to `size_t` below, where -1 would become a huge vector size. Zero is
  // accepted and leaves no flags to read.
  if (summary.number_of_voltages < 0) return IoStat::bad_value;

  summary.zero_voltage_flags.assign(static_cast<std::size_t>(summary.number_of_voltages), 0);
  const fio::Format flag_format("(I10)");
  for (int& flag : summary.zero_voltage_flags) {
    if ((status = session.units.read_record(unit3, line)) != IoStat::ok) return status;
    if (fio::read(flag_format, line, flag) != IoStat::ok) return IoStat::bad_value;
  }
  return IoStat::ok;
}

}  // namespace tyx
