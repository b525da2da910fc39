/*
 * Turns the segment information into run settings in two rounds, first segmentation and overlap
 * checks, then inaccuracy and charge options. In each round the input line is read and brought
 * into range, the settings are stored, and the result is compared with the processed data file or
 * written to it. Both rounds share the primary_data_unchanged flag, so a difference in the first
 * makes the second write without comparing. The input must be taken in this order, because a
 * letter in one line decides whether an extra line follows it.
 */
#include "geometry2d/segment_options_reader.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::geometry2d {

namespace {

// Columns count from 1, and c must not be 0. A column past the end reads as a blank, so a
// 14-character line gives ' ' for column 15.
char column(const std::string& line, std::size_t c) { return c <= line.size() ? line[c - 1] : ' '; }

std::string read_input_line(Session& session) {
  std::string line;
  const fio::IoStat status = session.units.read_record(channel::input_data, line);
  if (status != fio::IoStat::ok) report_format_error(session, {}, status);
  return line;
}

// Cuts as well as fills: the result has exactly `width` characters. READ_MORE uses the cut to keep
// option letters out of a list-directed read.
std::string padded(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

std::string inaccuracy_notice(double lowest) {
  // The limit is a fraction and the message a percentage: 0.001 is shown as 1.0E-01 percent.
  return fio::write("(A,A,1P,E8.1,A)", "The inaccuracy has been reset to the ", "lowest allowed value, ",
                    100.0 * lowest, " percent");
}

}  // namespace

void READ_MORE(Session& session, ElectrodeInputRecords& records, int& primary_data_unchanged, int segment_total,
               int& final_segments, int& steps, double& wtchrg, int voltage_count, const ReflectionSigns& signs,
               int printing_level) {
  OverlapOptions& overlap = records.overlap;

  // Line A (and B): the adaptive segmentation and the overlap checks.
  const std::string line_a = padded(read_input_line(session), 79);
  if (fio::read_list(line_a, final_segments, steps, wtchrg) != fio::IoStat::ok) report_format_error(session, {});
  // Values outside 1 to 9 are moved to the nearer end without a message: 0 becomes 1 and 12
  // becomes 9.
  steps = std::clamp(steps, 1, 9);
  // Zero asks for the sum of the subdivision numbers in a single step. The range check comes
  // afterwards, so that it covers the substituted sum too.
  if (final_segments == 0) {
    final_segments = segment_total;
    steps = 1;
  }
  if (final_segments > most_segments_2d || final_segments < 0) {
    reader::write_info(session, "The final number of segments can be at most 1500.", false);
    report_number_out_of_range(session,
                               "The final number of segments can be at most 1500, the maximum number of\n"
                               "segments of a run (0 keeps the sum of the subdivision numbers).");
  }
  const char letter = column(line_a, 15);
  // Letters other than x and y count as a blank, so the comparison with the stored line
  // distinguishes just three cases.
  const char overlap_letter = (letter == 'x' || letter == 'y') ? letter : ' ';
  if (letter == 'x') {
    overlap.overlap_test = 0;
    overlap.nearness_test = 0;
    if (printing_level >= 0) {
      reader::report_warning(session,
                             "You have disabled the checks for overlapping segments,\n"
                             "which is definitely not advisable and should only be temporary.\n"
                             "(This message does not appear at lower print levels.)\n"
                             "But ignore this message if you are using Quickview,\n"
                             "since this temporarily disables the checks.");
    }
  } else if (letter == 'y') {
    overlap.overlap_test = 1;
    overlap.nearness_test = 1;
    // Line B exists only after the letter y. Leaving it unread would make it pass for line C
    // below.
    const std::string line_b = read_input_line(session);
    double factor = 0.0;
    if (fio::read_list(line_b, factor) != fio::IoStat::ok) report_format_error(session, {});
    // A factor below 0.1, zero and negative ones included, becomes 0.1.
    overlap.nearness_factor = std::max(factor, 0.1);
    if (printing_level >= 1) {
      reader::report_warning(session,
                             "You have modified the nearness factor for overlapping tests,\n"
                             "which is not advisable and should only be temporary.\n"
                             "(This message does not appear at lower print levels.)");
    }
  } else {
    overlap.overlap_test = 1;
    overlap.nearness_test = 1;
    overlap.nearness_factor = 1.0;
  }

  {
    ProcessedItem item(session, primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      int p_final = 0;
      int p_steps = 0;
      double p_weight = 0.0;
      bool same = item.read(back) && read_back(padded(back, 79), p_final, p_steps, p_weight);
      if (same) {
        // A stored 0 means the sum here too, so it is resolved before the comparison.
        if (p_final == 0) p_final = segment_total;
        // The weight is written with two decimals, so an exact match cannot be expected: 0.333
        // comes back as 0.33, and the difference of 0.003 is within 1 percent (0.00333). A weight
        // of zero must match exactly.
        same = p_final == final_segments && p_steps == steps && std::fabs(p_weight - wtchrg) <= 0.01 * std::fabs(wtchrg) &&
               column(back, 15) == overlap_letter;
      }
      if (same && overlap_letter == 'y') {
        double p_factor = 0.0;
        // This second read belongs to the same item, so a difference in the factor steps back over
        // both lines.
        same = item.read(back) && read_back(back, p_factor) &&
               std::fabs(p_factor - overlap.nearness_factor) <= 0.001;
      }
      item.expect(same);
    }
    // Tested again instead of using an else: expect() may just have cleared the flag, and the item
    // must then be written in the same pass.
    if (!item.comparing()) {
      // The numbers fill 5 + 2 + 6 = 13 columns. The label's first character takes column 14 and
      // its letter column 15, where the comparison looks for it.
      const char* label = overlap_letter == 'x'   ? " x final number of segments,"
                          : overlap_letter == 'y' ? " y final number of segments,"
                                                  : "  final number of segments,";
      std::string text = fio::write("(I5,I2,F6.2,A,A)", final_segments, steps, wtchrg, label, " number of steps, weight");
      if (overlap_letter == 'y') text += "\n" + fio::write("(F6.2)", overlap.nearness_factor);
      write_processed_lines(session, text);
    }
  }

  // Line C (and D): the inaccuracy and the charge options.
  const std::string line_c = read_input_line(session);
  double inaccuracy = 0.0;
  if (fio::read_list(padded(line_c, 14), inaccuracy) != fio::IoStat::ok) report_format_error(session, {});
  limit_inaccuracies(session, {inaccuracy});
  double& lowest = records.lowest_allowed_inaccuracy;
  // A magnitude between the lowest value and 0.1 is tightened to the lowest value. With a lowest
  // value of 0.001, -0.02 becomes -0.001; the sign is kept because it selects a case below.
  if (lowest < std::fabs(inaccuracy) && std::fabs(inaccuracy) < 0.1) inaccuracy = std::copysign(lowest, inaccuracy);

  char zero_letter = column(line_c, 15);
  // A single voltage or a reflection sign of -1 forces 'n', whatever the line says. Otherwise
  // anything but 'n', a blank included, becomes 'y'.
  if (voltage_count == 1 || signs[0] == -1 || signs[1] == -1) zero_letter = 'n';
  if (zero_letter != 'n') zero_letter = 'y';
  char improve_letter = column(line_c, 16) == 'i' ? 'i' : ' ';
  char space_letter = column(line_c, 17) == 'x' ? 'x' : ' ';
  const char import_letter = column(line_c, 18) == 'y' ? 'y' : ' ';
  records.charge.improve_inverse = improve_letter == 'i' ? 1 : 0;
  records.charge.space_charge_matrix = space_letter == 'x' ? 1 : 0;

  ImportOptions& import = records.import;
  std::string name_line;
  if (import_letter == 'y') {
    import.import_potentials = 1;
    // Importing potentials overrides the choice made above. The blank is what the processed data
    // file holds, while the charge option below receives 'n' for it.
    zero_letter = ' ';
    name_line = read_input_line(session);
    std::string name = padded(name_line, 128);
    // The name ends at the first blank, so it cannot contain one. A leading blank gives an empty
    // name, which is refused below.
    name = name[0] == ' ' ? std::string() : name.substr(0, name.find(' '));
    import.import_file_name = name;
    // The unit is released before it is opened again, and the open flag stays 0 until the new file
    // has been opened.
    session.units.close(channel::imported_potentials);
    import.import_file_open = 0;
    // The file must exist: a mistyped name would otherwise create an empty file.
    if (name.empty() || session.units.open(channel::imported_potentials, name, {fio::OpenStatus::old}) != fio::IoStat::ok) {
      reader::report_error_with_lines(session,
                                      "The file of imported potentials named on the last data line\n"
                                      "cannot be opened: does it exist, and may it be read?",
                                      3, 1, true);
    }
    import.import_file_open = 1;
    records.import_read_at_first_use = 1;
  } else {
    import.import_potentials = 0;
  }
  records.charge.zero_total_charge = zero_letter == 'y' ? 'y' : 'n';

  if (records.charge.improve_inverse == 1 && records.charge.space_charge_matrix == 1) {
    reader::report_error(session,
                         "The space-charge option cannot be combined with\n"
                         "the option to improve the inverse matrix (which is\n"
                         "intended only for extrememly accurate calculations).");
  }

  {
    ProcessedItem item(session, primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      double p_inaccuracy = 0.0;
      bool same = item.read(back) && read_back(padded(back, 14), p_inaccuracy) && column(back, 15) == zero_letter &&
                  column(back, 16) == improve_letter && column(back, 17) == space_letter &&
                  column(back, 18) == import_letter &&
                  std::fabs(p_inaccuracy - inaccuracy) <= 0.01 * std::fabs(inaccuracy);
      if (same && import_letter == 'y') {
        // The name is written cut or filled to 80 characters, so both sides are brought to that
        // width.
        same = item.read(back) && padded(back, 80) == padded(import.import_file_name, 80);
      }
      item.expect(same);
    }
    if (!item.comparing()) {
      const bool notice = printing_level >= 1;
      if (inaccuracy >= lowest) {
      } else if (inaccuracy >= 0.0) {
        inaccuracy = lowest;
        if (notice) reader::write_info(session, inaccuracy_notice(lowest), records.output_headers != 0);
      } else {
        // A negative value asks to go below the lowest allowed inaccuracy, down to a hundredth of
        // it. With a lowest value of 0.001, -0.0002 gives 0.0002 and -0.000001 gives 0.00001, and
        // the result becomes the new lowest value. A positive value that is too small is raised to
        // the limit instead.
        inaccuracy = std::fabs(inaccuracy);
        if (inaccuracy < 0.01 * lowest) {
          inaccuracy = 0.01 * lowest;
          if (notice) reader::write_info(session, inaccuracy_notice(inaccuracy), records.output_headers != 0);
        }
        lowest = inaccuracy;
      }
      std::string text = fio::write("(1P,E9.2,5X,A1,A1,A1,A1,A,A)", inaccuracy, std::string(1, zero_letter),
                                    std::string(1, improve_letter), std::string(1, space_letter),
                                    std::string(1, import_letter),
                                    " inacc of chrg eval, non-zero tot Q, improve matrix, ", "space-chrg, import");
      if (import_letter == 'y') text += "\n" + padded(import.import_file_name, 80);
      write_processed_lines(session, text);
    } else if (inaccuracy < lowest) {
      // The item matched, so nothing is written. A value below the limit is still held to a
      // hundredth of it, and the limit then follows the value down.
      inaccuracy = std::max(inaccuracy, 0.01 * lowest);
      lowest = inaccuracy;
    }
  }
  // Stored last, since both branches above can still change the value.
  records.requested_inaccuracy = inaccuracy;
}

}  // namespace tyx::geometry2d
