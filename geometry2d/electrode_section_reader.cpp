// The record loop of the electrode section reader: the three header lines,
// the type line of each electrode and the order of its line groups,
// cancelled electrodes, and the end of the section.
#include "geometry2d/electrode_section_reader.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry2d/electrode_section_call.hpp"
#include "geometry2d/processed_data_file_2d.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::geometry2d {

namespace section {

using reader::int_field;

// Runs the electrode section from its header lines to its end line and hands the totals back to
// the caller. READ_PRIMARY builds one SectionCall, has the header stage fill in symmetry, voltages
// and tolerance, and then loops over the electrodes, passing each through the reading, checking,
// comparing and storing stages. Header and end records go through a ProcessedItem, which compares
// them with the processed data file or leaves them to be written there. The order of the stages
// matters, as each relies on values that earlier ones left in the call.
std::string read_line(SectionCall& call) {
  std::string record;
  const fio::IoStat status = call.session.units.read_record(channel::input_data, record);
  if (status != fio::IoStat::ok) report_format_error(call.session, {}, status);
  // The fixed length lets callers look at columns 12 and 15 directly, even when the line in the
  // file is shorter.
  record.resize(line_length, ' ');
  return record;
}

void read_from(SectionCall& call, const std::string& line, std::span<const fio::InTarget> targets,
               bool voltage_hint) {
  if (fio::read_list(line, targets) == fio::IoStat::ok) return;
  std::vector<std::string> hints;
  if (voltage_hint) {
    // This hint suits the lines after the voltage numbers: if the points of application were left
    // out, the reader takes the following line in their place and the mistake shows only there.
    hints = {"Are the 2 voltage numbers different and the extra line with",
             "z values of points of application has not been entered?"};
  }
  report_format_error(call.session, hints);
}

std::string electrode_number_line(const SectionCall& call) {
  return "Electrode number" + int_field(call.electrode_count, 5);
}

// Keeps a running geometric mean by averaging logarithms. Lengths 2 and 8 give (0.693 + 2.079) / 2
// = 1.386, and so a reference of 4. The length must be greater than zero, and electrode_count must
// already include the electrode.
void update_reference_length(SectionCall& call, double length) {
  const int k = call.electrode_count;
  if (k <= 1) {
    call.mean_log = std::log(length);
    call.reference_length = length;
  } else {
    call.mean_log = ((k - 1) * call.mean_log + std::log(length)) / k;
    call.reference_length = std::exp(call.mean_log);
  }
}

// The symmetry, voltages and reading-inaccuracy lines.
void read_header_lines(SectionCall& call) {
  Session& session = call.session;
  ElectrodeInputRecords& records = call.records;

  // Symmetry: the z=0 sign (rotational), or the x=0 and z=0 signs (planar).
  std::string line = read_line(call);
  int a = 0;
  int b = 0;
  // In rotational symmetry the line holds only the z sign. The first sign is set to 1 so that the
  // checks against the planes treat the axis r = 0 as one too.
  if (call.rotational()) {
    read_from(call, line, false, b);
    a = 1;
  } else {
    read_from(call, line, false, a, b);
  }
  if (a < -1 || a > 1 || b < -1 || b > 1) {
    reader::report_error_with_lines(session,
                                    "An incorrect reflection symmetry has been entered.\n"
                                    "Search for \"reflection...\" in the Help menu.",
                                    3, 1, true);
  }
  call.signs = {a, b};
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      int pa = 0;
      int pb = 0;
      item.expect(item.read(back) && read_back(back, pa, pb) && pa == a && pb == b);
    }
    // comparing() is asked again after the comparison, so that the values are written when
    // comparing is not, or no longer, in force. The other items of the section follow the same
    // pattern.
    if (!item.comparing()) {
      write_processed_lines(session, fio::write("(2I4,6X,A)", a, b,
                                                "voltage reflection symmetry in r=0 (or x=0) and z=0 planes, see Help."));
    }
  }
  if (call.printing_level >= 0) {
    const bool to_ray_output = records.output_headers != 0;
    if (b != 0) {
      reader::write_info(session, b == 1 ? " \nz=0 plane: geometry symmetric and voltages symmetric"
                                         : " \nz=0 plane: geometry symmetric and voltages anti-symmetric",
                         to_ray_output);
    }
    if (!call.rotational() && a != 0) {
      reader::write_info(session, a == 1 ? " \nx=0 plane: geometry symmetric and voltages symmetric"
                                         : " \nx=0 plane: geometry symmetric and voltages anti-symmetric",
                         to_ray_output);
    }
  }

  // The number of voltages.
  line = read_line(call);
  int voltages = 0;
  read_from(call, line, false, voltages);
  if (voltages > most_voltages_2d) {
    reader::report_error(session, "Number of voltages cannot exceed" + int_field(most_voltages_2d, 4) +
                                      "\nSearch for \"maximum...\" in the Help menu.");
  }
  if (voltages < 1) report_number_out_of_range(session, std::string_view(voltage_count_limit_text_2d));
  call.voltage_count = voltages;
  records.voltage_count = voltages;
  // The answer is 'y' only with two or more voltages and no plane of anti-symmetry. Two voltages
  // with signs 1 and 1 give 'y'; the same voltages with a z sign of -1 give 'n'.
  records.charge.zero_total_charge = (voltages == 1 || a == -1 || b == -1) ? 'n' : 'y';
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      int pv = 0;
      item.expect(item.read(back) && read_back(back, pv) && pv == voltages);
    }
    if (!item.comparing()) {
      write_processed_lines(session,
                            fio::write("(I4,10X,A)", voltages, "number of different voltages to be put on electrodes"));
    }
  }

  // The reading inaccuracy and the allow-outside switch.
  line = read_line(call);
  double value = 0.0;
  int allow = 0;
  // A line with the inaccuracy alone is accepted. The failed attempt may have changed the switch,
  // so it is put back to 0 before the single value is read.
  if (fio::read_list(line, value, allow) != fio::IoStat::ok) {
    allow = 0;
    read_from(call, line, false, value);
  }
  double x = std::fabs(value);
  if (x < 1.0e-8) {
    reader::report_error(session,
                         "Parameter for consistency checks is too small.\n"
                         "Search for \"checks...\" in the Help menu.");
  }
  // Large values are cut back without a message, while tiny ones are refused above. The sign is
  // ignored, so -0.001 counts as 0.001 and 0.2 becomes 0.05.
  if (x > 0.05) x = 0.05;
  call.x = x;
  call.allow_outside = allow;
  {
    ProcessedItem item(session, call.primary_data_unchanged);
    if (item.comparing()) {
      std::string back;
      double px = 0.0;
      int pi = 0;
      // The file keeps three significant digits, so the value read back can differ from x by up to
      // about half a percent. 0.001234 returns as 0.00123, which the margin of one percent
      // accepts.
      item.expect(item.read(back) && fio::read("(E9.2,I3)", back, px, pi) == fio::IoStat::ok &&
                  std::fabs(px - x) <= 0.01 * x && pi == allow);
    }
    if (!item.comparing()) {
      write_processed_lines(session, fio::write("(1P,E9.2,I3,A)", x, allow, "  allowed reading error, allow outside zs"));
    }
  }
  call.cancelled = 0;
  // The store lives on between runs, so its count has to start from zero before the first
  // users-equation electrode is read.
  records.user_equations.count = 0;
}

// The end line: no electrode left is an error; the end records are
// compared (and the values kept there taken over) or written; the notice
// of cancelled electrodes.
void end_of_section(SectionCall& call) {
  Session& session = call.session;
  ElectrodeInputRecords& records = call.records;
  // The count has been lowered for cancelled electrodes, so a section in which every electrode was
  // cancelled also ends here.
  if (call.electrode_count == 0) {
    reader::report_error(session, "There are no electrodes or segments -have they all been cancelled?");
  }
  // read_subdivision sets this entry even for an electrode it then cancels, so the answer is
  // worked out again from the electrodes that remain.
  records.stretch[0].stretched = 'n';
  for (int n = 1; n <= call.electrode_count; ++n) {
    if (records.stretch[n].stretched == 'y') records.stretch[0].stretched = 'y';
  }

  ProcessedItem marker(session, call.primary_data_unchanged);
  if (marker.comparing()) {
    std::string back;
    // The marker record starts with the 'n' of "no more electrodes". If something else stands
    // there, the old file has more electrodes than the input data, or differs in another way, and
    // the end records are not taken from it.
    if (marker.expect(marker.read(back) && !back.empty() && back[0] == 'n')) {
      // The records after a matching end marker must be there.
      std::string l;
      double reference = 0.0;
      if (!(marker.read(l) && read_back(l, reference) && std::isfinite(reference) && reference > 0.0)) {
        processed_data_fault(session, records.import);
      }
      if (!marker.read(l) || l.empty()) processed_data_fault(session, records.import);
      const char stretched = l[0] == 'y' ? 'y' : 'n';
      // The flags are collected in a local array and copied only after the last one has been read
      // and found to be 0 or 1.
      std::array<int, most_voltages_2d + 1> flags{};
      for (int k = 1; k <= call.voltage_count; ++k) {
        if (!(marker.read(l) && read_back(l, flags[static_cast<std::size_t>(k)]) &&
              (flags[static_cast<std::size_t>(k)] == 0 || flags[static_cast<std::size_t>(k)] == 1))) {
          processed_data_fault(session, records.import);
        }
      }
      // An unchanged section takes the reference length from the file, with its five significant
      // digits, in place of the one just calculated.
      call.reference_length = reference;
      records.stretch[0].stretched = stretched;
      records.zero_voltage_flags = flags;
    }
  }
  if (!marker.comparing()) {
    // The order of these records must match the reading above: marker, reference length, a line
    // starting with 'y' or 'n' for stretching, then one flag for each voltage number.
    std::string text = "no more electrodes***********end of reading electrode data********************\n";
    text += fio::write("(1P,E12.4,A)", call.reference_length, " =general reference length") + "\n";
    text += records.stretch[0].stretched == 'y' ? "yes, at least one electrode has been stretched"
                                                : "no, no electrodes have been stretched";
    const fio::Format flag_format("(I2,A,I4,A)");
    for (int k = 1; k <= call.voltage_count; ++k) {
      text += "\n" + fio::write(flag_format, records.zero_voltage_flags[static_cast<std::size_t>(k)],
                                "   (voltage number", k, ", a 1 signifying that voltage must be zero)");
    }
    write_processed_lines(session, text);
  }

  if (call.cancelled >= 1 && call.printing_level >= 1) {
    std::string text = " \n";
    if (call.cancelled == 1) {
      text +=
          "One electrode has been cancelled\n"
          "because the first subdivision number is 0\n"
          "This electrodes will be ignored by the program\n";
    } else {
      text += int_field(call.cancelled, 3) +
              " electrodes have been cancelled\n"
              "because the first subdivision number is 0\n"
              "These electrodes will be ignored by the program\n";
    }
    text +=
        "and will not be included in messages about electrodes.\n"
        "This message is suppressed at lower printing levels.";
    reader::report_warning(session, text);
  }
}

}  // namespace section

// Returns its results through the reference arguments. Signs and voltage count are set once the
// header has been read, the two counts after each electrode, and the general reference length only
// after the end of the section.
void READ_PRIMARY(Session& session, ElectrodeInputRecords& records, int printing_level, int& voltage_count,
                  double& general_reference_length, int& primary_data_unchanged, int& segment_total,
                  int& electrode_count, ReflectionSigns& symmetry) {
  using namespace section;
  segment_total = 0;
  electrode_count = 0;
  SectionCall call(session, records, printing_level, primary_data_unchanged);
  read_header_lines(call);
  symmetry = call.signs;
  voltage_count = call.voltage_count;

  for (;;) {
    std::string line = read_line(call);
    // Column 15 is picked up from the line as it was read, before PARSE_STRING is given the line.
    const char column15 = line[14];
    std::string rest;
    PARSE_STRING(session, line, 1, rest);
    const char letter = line[0];
    if (letter == 'n') break;
    if (letter != 'c' && letter != 's' && letter != 'u') {
      reader::report_error_with_lines(session,
                                      "Electrode number" + reader::int_field(call.electrode_count, 5) +
                                          "\nLine does not start with c or s or u or n.\n"
                                          "Search for \"types of electrode...\" in the Help menu.\n"
                                          "Perhaps the previous electrode has 2 applied voltages,\n"
                                          "and the z values of points of application have not\n"
                                          "been entered as an additional line.",
                                      7, 1, true);
    }
    // The number is assigned before the line group is read so that error messages can name the
    // electrode; read_subdivision takes it back if the electrode is cancelled.
    call.electrode_count += 1;
    // A fresh Electrode keeps the stretch letter, centre or radius of the previous one from
    // carrying over.
    call.e = Electrode{};
    // The setting holds for the rest of the section: with an 'n' in column 15 of the second of
    // three arcs, the first stays 'c' and the other two become 'n'.
    if (letter == 'c' && column15 == 'n') call.no_inscribing = true;
    call.e.letter = (letter == 'c' && call.no_inscribing) ? 'n' : letter;

    if (letter == 'u') {
      read_user_equation_lines(call);
    } else {
      read_ends(call);
      check_geometry(call);
    }
    read_voltage_numbers(call);
    // A cancelled electrode skips the type check, the segment total, the processed data file and
    // the table.
    if (!read_subdivision(call)) {
      electrode_count = call.electrode_count;
      continue;
    }
    // The type check may round the number to an even one, and settling may replace it with the
    // number in use. Both must come before the total is formed, or the sum would not match what is
    // stored.
    check_subdivision_type(call);
    settle_number_in_use(call);
    set_zero_voltage_flags(call);
    // The total is tested before any table or file sees the electrode.
    call.segment_total += call.e.subdivisions;
    if (call.segment_total > most_segments_2d) {
      session.flags.quickview_rerun = 0;
      reader::write_info(session, segment_total_limit_text_2d, false);
      // The line named is the subdivision line, behind the stretch lines.
      if (call.e.stretch_letter == 'x') {
        for (int i = 0; i < 4; ++i) session.units.backspace(channel::input_data);
      }
      report_number_out_of_range(session, std::string_view(segment_total_limit_text_2d));
    }
    // The comparison comes before store_record because that call may swap the ends and reverse the
    // type of the electrode in hand.
    compare_or_write_electrode(call);
    store_record(call);
    segment_total = call.segment_total;
    electrode_count = call.electrode_count;
  }
  end_of_section(call);
  segment_total = call.segment_total;
  electrode_count = call.electrode_count;
  general_reference_length = call.reference_length;
}

}  // namespace tyx::geometry2d
