// The processed data file (unit 3): the formatted file kept beside each
// input data file so that a run can recognise unchanged geometry and reuse
// the segments and charges of the previous run.
//
// Its sections, in order:
//   A  a copy of the input data file from its fifth line up to and including
//      the line beginning "end of seg", each line as its first 79 characters;
//   B  the marker line "end of copy of input data file, start of processed data";
//   C  the electrode header echo (reflection codes, voltages, tolerances);
//   D  one record per primary segment (primary_segment_records.hpp);
//   E  the end-of-segments trailer (reference length, stretch and inscribing
//      flags);
//   F  the segment summary that a run with unchanged geometry needs to read
//      the binary file back.
// A spoiled file is the single line "spoil file": it never compares equal,
// so the next run rebuilds everything.
//
// Numbers in exponent form are written with one digit before the point
// (1.00000000E+00). Readers take numbers in free form and never read the
// label texts back. Writing any line ends the file after it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.hpp"

namespace tyx {

inline constexpr std::string_view copy_marker_line = "end of copy of input data file, start of processed data";
inline constexpr std::string_view spoil_file_line = "spoil file";
inline constexpr std::string_view segments_end_line = "end of segments";
// Width of a copied input line.
inline constexpr int copied_line_width = 79;

// Writes one or more records ('\n'-separated) to the processed data file and
// stops the run with a message when they cannot be written (a full disk
// must not pass for a complete file).
void write_processed_lines(Session& session, std::string_view records);

// ---- sections A and B ---------------------------------------------------------

// Rewinds the processed data file and the input data file, skips the first
// four lines of the input, copies its lines (79 characters each) up to and
// including the first whose first ten characters are "end of seg", and
// writes the marker. Without such a line the run stops with "Program cannot
// find a line that starts with:".
void copy_input_data(Session& session);

// Rewinds the processed data file and reads it up to and including the
// marker line, so that the next line read is the first of section C.
// Returns end_of_file when there is no marker.
fio::IoStat position_after_marker(Session& session);

// Rewinds the processed data file and makes "spoil file" its only line.
void spoil_processed_data_file(Session& session);

// ---- section C: the electrode header echo ----------------------------------

struct ElectrodeHeaderEcho {
  std::array<int, 4> plane_codes{};  // x=0, y=0, z=0, x=y: 0, +1 or -1
  char six_fold_letter = ' ';        // 'h' forced anti-symmetry, 'H' forced symmetry
  int number_of_voltages = 0;
  char time_dependence = ' ';
  double consistency_error = 0.0;  // fractional tolerance of lengths read
  double max_aspect_ratio = 0.0;   // largest side ratio of a primary segment
  int allow_outside = 0;           // allow-outside-zs switch
};

void write_electrode_header(Session& session, const ElectrodeHeaderEcho& header);

// The three lines of the echo one by one, as the electrode reader writes
// each after reading its header line: C1 the plane codes and the six-fold
// letter, C2 the number of voltages and the time-dependence letter, C3 the
// consistency error, the largest side ratio (as read) and the allow-outside
// switch.
void write_symmetry_echo(Session& session, const std::array<int, 4>& plane_codes, char six_fold_letter);
void write_voltages_echo(Session& session, int number_of_voltages, char time_dependence);
void write_tolerances_echo(Session& session, double consistency_error, double max_side_ratio, int allow_outside);

// ---- section E: the end-of-segments trailer -----------------------------------

struct SegmentsTrailer {
  double general_reference_length = 0.0;  // mm
  int electrodes_stretched = 0;
  int inscribing_used = 0;
};

void write_segments_trailer(Session& session, const SegmentsTrailer& trailer);

// ---- section F: the segment summary ---------------------------------------------

struct SegmentSummary {
  std::array<int, 4> plane_codes{};
  int six_fold_code = 0;  // 0 none, -6 forced anti-symmetry, +6 forced symmetry
  double relative_inaccuracy = 0.0;  // of the charges, as a fraction
  char zero_total_charge = 'y';      // 'y' or 'n'
  char improve_inverse = ' ';        // 'i' or blank
  char import_choice = ' ';          // 'y' potentials, 'q' charges, blank none
  char keep_matrix = ' ';            // 'x' or blank
  double dielectric_inaccuracy = 0.001;
  // Only with imported charges:
  int ordinary_segments = 0;
  int selected_segments = 0;
  double import_scale = 0.0;
  // With either import: the import file name.
  std::string import_file_name;
  int number_of_segments = 0;
  double general_reference_length = 0.0;  // mm
  int electrodes_stretched = 0;
  int inscribing_used = 0;
  int number_of_voltages = 0;
  char time_dependence = ' ';
  std::vector<int> zero_voltage_flags;  // one per voltage number, 0 or 1

  bool imports_charges() const { return import_choice == 'q'; }
  bool imports_anything() const { return import_choice == 'y' || import_choice == 'q'; }
};

// The summary is appended in three parts, as the charge solution gets to
// know its values: the reflection line up to the number of segments (F1 to
// F5); the reference length up to the voltages line (F6 to F9); the
// zero-voltage flags (F10).
void write_summary_head(Session& session, const SegmentSummary& summary);
void write_summary_middle(Session& session, const SegmentSummary& summary);
void write_summary_flags(Session& session, const SegmentSummary& summary);

// Reads the summary as a run with unchanged geometry does, from the current
// position of the processed data file (anywhere after the marker line and
// before line E1, which section A would otherwise imitate): skips to
// "end of seg", then to the line with "reflection" in columns 17 to 26, and
// reads the summary from there. Fields the summary does not give back (the
// dielectric inaccuracy) keep their values. Returns ok, end_of_file when the
// file ends first, or bad_value when a line does not hold its numbers.
fio::IoStat read_segment_summary(Session& session, SegmentSummary& summary);

}  // namespace tyx
