#include "builder3d/segment_section.hpp"

#include <climits>
#include <cmath>

namespace tyx::builder3d {

namespace {

constexpr const char* segment_eof_text =
    "Premature end-of-file reading segment information.\nAre you using a 2D data file?";

// The charge inaccuracy of a new file (fractional).
constexpr double builder_charge_inaccuracy = 1e-7;
// The dielectric inaccuracy that replaces a value outside 0 .. 0.1.
constexpr double default_dielectric_inaccuracy = 0.001;

// Width of the three numbers of line 1 in their minimum widths: the option
// letters follow in columns 15 and 16.
constexpr std::size_t numbers_width = 13;

// resize would also cut a longer text, so callers first check that the text fits in numbers_width.
std::string padded(std::string text) {
  text.resize(numbers_width, ' ');
  return text;
}

}  // namespace

// Leaves the other fields as they are, among them the nearness and overlap flags, use_adaptive and
// the concentration count, so it does not clear a used record completely.
void segment_info::reset_defaults() {
  final_segments = 0;
  steps = 1;
  weight = 0.5;
  charge_inaccuracy = builder_charge_inaccuracy;
  dielectric_inaccuracy = default_dielectric_inaccuracy;
  exact_way = false;
  concentration = false;
  aspect_weighting_factor = 1.0;
  aspect_weighting = false;
}

// Tries three layouts, widest first. For 12345, -10 and -0.5 the padded form takes 14 characters
// and so does the form with single blanks; without the zero the text is "12345 -10 -.5", exactly
// 13, and a letter after one more blank falls in column 15.
std::string segment_numbers_field(int final_segments, int steps, double weight, bool letters_follow) {
  std::string field = c_format("%-5d %-2d %-4lg", final_segments, steps, weight);
  if (!letters_follow || field.size() <= numbers_width) return field;
  // A number wider than its field would move the letters out of their
  // columns, where the readers look for them: the numbers are then written
  // with single blanks between them, and the weight without the zero before
  // its point if need be.
  std::string compact = c_format("%d %d %lg", final_segments, steps, weight);
  // Example: 100, -10 and 0.25 take 14 characters in the padded form but 12 here, and are then
  // filled up to 13.
  if (compact.size() <= numbers_width) return padded(compact);
  std::string w = c_format("%lg", weight);
  if (w.rfind("0.", 0) == 0) w.erase(0, 1);
  else if (w.rfind("-0.", 0) == 0) w.erase(1, 1);
  compact = c_format("%d %d %s", final_segments, steps, w.c_str());
  if (compact.size() <= numbers_width) return padded(compact);
  return field;
}

int write_segment_info(std::string& out, const segment_info& s, const SegmentSectionSettings& extra) {
  // Column 15 has room for one letter, so x wins when both flags are set. The nearness line below
  // depends on this letter and not on the flag, because the reader expects that line after a y
  // alone.
  const char letter = s.overlap_check_disabled ? 'x' : s.nearness ? 'y' : ' ';
  // The absolute value is taken first, so that a sign already in the record cannot be mistaken for
  // the concentration flag. The steps are treated likewise: 4 steps with exact_way off are written
  // as -4.
  double weight = std::fabs(s.weight);
  if (s.concentration) weight = -weight;
  const int steps = s.exact_way ? std::abs(s.steps) : -std::abs(s.steps);

  const bool letters = letter != ' ' || s.aspect_weighting;
  const std::string numbers = segment_numbers_field(s.final_segments, steps, weight, letters);
  if (!s.aspect_weighting) {
    if (letter == ' ') {
      put_line(out, numbers + "   final nmbr segs, nmbr steps, weight");
    } else {
      put_line(out, numbers + c_format(" %c   final nmbr segs, nmbr steps, weight, disable or modify overlap test",
                                       letter));
    }
  } else if (letter == ' ') {
    put_line(out, numbers + c_format("  a %-4lg  final nmbr, steps, wt, aspect weighting , wt",
                                     s.aspect_weighting_factor));
  } else {
    put_line(out, numbers + c_format(" %ca %-4lg  final nmbr, steps, wt, disable or modify overlap test, aspect "
                                     "weighting , wt",
                                     letter, s.aspect_weighting_factor));
  }

  if (letter == 'y') put_line(out, c_format("%.8lg   nearness factor", s.nearness_factor));
  if (s.concentration) {
    put_line(out, c_format("%d %.8lg   number of segments to be concentrated, concentration factor",
                           s.concentration_count, s.concentration_factor));
  }

  // One column holds the import letter, and potentials win over charges. The import lines below
  // test this letter instead of the flags, so they agree with what the reader will see.
  const char import = extra.import_potentials ? 'y' : extra.import_charges ? 'q' : ' ';
  put_line(out, c_format("%-10lg    %c%c%c%c  %-10lg Q inacc,non-0 total Q,improve matrix,import,diel inacc",
                         s.charge_inaccuracy, s.zero_total_charge_disabled ? 'n' : ' ',
                         s.improve_inverse ? 'i' : ' ', import, extra.space_charge ? 'x' : ' ',
                         s.dielectric_inaccuracy));
  if (import == 'q') {
    put_line(out, c_format("%u %u %.8lg nmbrs of ordinary and selected segments for imported charges, scale factor",
                           extra.ordinary_segments, extra.imported_segments, extra.charge_scale));
  }
  if (import != ' ') {
    put_line(out, c_format("%s name of file that holds user-supplied data", extra.import_file.c_str()));
  }
  put_line(out, "end of segment information");
  return 1;
}

// Fields are stored as they are read. A stop at end-of-file or a thrown UnreadableNumber therefore
// leaves a partly updated record, and a caller that needs the old values must keep a copy.
ReadResult read_segment_info(LineCursor& cursor, segment_info& s, SegmentSectionSettings& extra,
                             const std::array<int, 4>& plane_values, BuilderUi& ui) {
  FileLine first;
  FileLine line;
  auto next = [&](FileLine& into) {
    if (cursor.next(into)) return true;
    ui.warning(segment_eof_text);
    return false;
  };

  // Line 1: final number of segments, steps (negative: exact way off),
  // weight (negative: concentration on), then the option letters.
  if (!next(first)) return ReadResult::stopped;
  {
    Numbers numbers(first);
    const double final_segments = numbers.real();
    int steps = numbers.integer();
    const double weight = numbers.real();
    // Keeps the cast to int in range, and excludes the one int whose negation below would
    // overflow.
    if (std::fabs(final_segments) > 2147483647.0 || steps == INT_MIN) throw UnreadableNumber{first};
    s.final_segments = static_cast<int>(std::lround(std::fabs(final_segments)));
    if (steps >= 0) {
      s.exact_way = true;
    } else {
      s.exact_way = false;
      steps = -steps;
    }
    s.steps = steps;
    s.concentration = weight < 0;
    s.weight = std::fabs(weight);
    // With at most one step there is nothing to weight, so the weight read is replaced, but its
    // sign has already set the concentration flag. Example: "1000 -1 -0.3" gives 1 step, exact_way
    // off, concentration on and weight 0.5.
    if (steps <= 1) {
      s.use_adaptive = false;
      s.adaptive_button_enabled = false;
      s.weight = 0.5;
    } else {
      s.use_adaptive = true;
      s.adaptive_button_enabled = true;
    }
  }
  const char c15 = column(first.text, 15);
  if (c15 == 'x') {
    s.overlap_check_disabled = true;
    s.nearness = false;
    s.nearness_enabled = false;
    s.nearness_factor_enabled = false;
  } else if (c15 == 'y') {
    s.overlap_check_disabled = false;
    s.nearness = true;
    s.nearness_enabled = true;
    s.nearness_factor_enabled = true;
    if (!next(line)) return ReadResult::stopped;
    s.nearness_factor = Numbers(line).real();
  } else {
    s.overlap_check_disabled = false;
    s.nearness = false;
    s.nearness_enabled = false;
    s.nearness_factor_enabled = false;
  }
  if (column(first.text, 16) == 'a') {
    s.aspect_weighting = true;
    extra.advanced_options = true;
    extra.advanced_button = true;
    // Starts at column 17, just behind the letter, so that the three numbers before it are not
    // read again.
    s.aspect_weighting_factor = Numbers(first, 17).real();
  } else {
    s.aspect_weighting = false;
    extra.advanced_options = false;
    extra.advanced_button = false;
  }
  if (s.concentration) {
    if (!next(line)) return ReadResult::stopped;
    Numbers numbers(line);
    s.concentration_count = numbers.integer();
    s.concentration_factor = numbers.real();
  }

  // The inaccuracy line. The charge inaccuracy is kept as read: the run
  // takes 0.999 or more as a view-only run (no charges solved), so a value
  // replaced here would change what the file asks for.
  if (!next(line)) return ReadResult::stopped;
  s.charge_inaccuracy = Numbers(line).real();
  bool antisymmetric = false;
  // One plane value of -1 is enough. The flag is then stored as if the letter n had been read, and
  // the next write puts the n into the file.
  for (int value : plane_values) antisymmetric = antisymmetric || value == -1;
  s.zero_total_charge_disabled = column(line.text, 15) == 'n' || antisymmetric;
  s.improve_inverse = column(line.text, 16) == 'i';
  const char c17 = column(line.text, 17);
  extra.import_potentials = c17 == 'y';
  extra.import_charges = c17 == 'q';
  if (extra.import_potentials) extra.import_potentials_button = true;
  if (extra.import_charges) extra.import_charges_button = true;
  extra.space_charge = column(line.text, 18) == 'x';
  // Without a number here the record keeps its former value. A value of 0.1 is kept, while 0.2
  // becomes 0.001.
  if (const auto value = Numbers(line, 19).try_real()) {
    s.dielectric_inaccuracy = (*value < 0 || *value > 0.1) ? default_dielectric_inaccuracy : *value;
  }

  // The import lines.
  if (extra.import_potentials || extra.import_charges) {
    if (extra.import_charges) {
      if (!next(line)) return ReadResult::stopped;
      Numbers numbers(line);
      extra.ordinary_segments = numbers.uinteger();
      extra.imported_segments = numbers.uinteger();
      extra.charge_scale = numbers.real();
    }
    if (!next(line)) return ReadResult::stopped;
    // The writer puts a description behind the name, so the first word alone is taken.
    extra.import_file = first_word(line.text);
    extra.import_potentials_button = true;
  }

  // The terminator; its text is not compared.
  if (!next(line)) return ReadResult::stopped;
  return ReadResult::ok;
}

void write_net_force_line(std::string& out, const SegmentSectionSettings& extra) {
  put_line(out, c_format("%c %u %u  range of segments for calculating net force",
                         extra.exclude_symmetry_related ? 'F' : 'f', extra.first_segment, extra.last_segment));
}

// The presence of the line is what switches net force on. The case of its first letter tells
// whether symmetry-related segments are excluded, and the numbers are read from column 2 to pass
// over that letter.
void read_net_force_line(const FileLine& line, SegmentSectionSettings& extra) {
  extra.net_force = true;
  extra.net_force_button = true;
  extra.exclude_symmetry_related = column(line.text, 1) == 'F';
  Numbers numbers(line, 2);
  extra.first_segment = numbers.uinteger();
  extra.last_segment = numbers.uinteger();
}

}  // namespace tyx::builder3d
