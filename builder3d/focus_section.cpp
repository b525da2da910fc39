/*
 * Reads and writes the focus section of the data file, and the short records that hold the
 * scattering file name and the two near-axis file names. Each reader takes lines from the shared
 * cursor in the order in which its writer puts them, so the two must be changed together. A file
 * that ends too early gives a warning and the result "stopped", while a value out of range throws
 * UnreadableNumber, which FILEOPEN turns into a refusal of the whole file.
 */
#include "builder3d/focus_section.hpp"

#include <cmath>

#include "common/count_limits.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* focus_eof_text = "Premature end-of-file reading the focus information.\nAre you using a 2D data file?";

// Does not return, so the checks that call it need no else branch: the code after them can rely on
// the value being in range.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// The width in which the run reads the scattering file-name line and the
// near-axis name lines.
constexpr std::size_t scatter_line_width = 120;
constexpr std::size_t nearaxis_line_width = 128;

// On false the user has already been warned, so a caller only has to return "stopped".
bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui, const char* eof_text = focus_eof_text) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  return false;
}

// A whole number written in any number form (the run reads constraint
// voltage numbers as reals and truncates them).
int whole_number(Numbers& numbers, const FileLine& line) {
  const double value = numbers.real();
  // The size test comes before the cast because converting a double outside the range of int is
  // undefined. For example 3.0 gives 3, while 2.5 and 3e9 are refused; a NaN fails the first
  // comparison and is refused as well.
  if (value != std::floor(value) || std::fabs(value) > 2147483647.0) {
    refuse(line, "The voltage number of a focus constraint must be a whole number.");
  }
  return static_cast<int>(value);
}

}  // namespace

// The stepping method is a single line and wins when both method flags are set. With neither flag
// set no line is consumed. Fields are filled as the lines are read, so after an early end the
// record holds the new values up to that point and the former ones beyond it.
ReadResult read_focus_data(LineCursor& cursor, focus_data& f, BuilderUi& ui) {
  FileLine line;
  if (f.method_step) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    f.step_voltage = numbers.integer();
    f.steps = numbers.integer();
    f.initial_value = numbers.real();
    f.step = numbers.real();
    return ReadResult::ok;
  }
  if (!f.method_automatic) return ReadResult::ok;

  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  f.voltages_to_vary = Numbers(line).integer();
  // Checked before the loop, which uses the count as the bound of its index into f.varied.
  if (f.voltages_to_vary < 1 || f.voltages_to_vary > max_focus_entries) {
    refuse(line, "At most 20 voltages can be varied by the focus optimisation.");
  }
  for (int k = 0; k < f.voltages_to_vary; ++k) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    v.voltage = numbers.integer();
    v.excursion = numbers.real();
  }

  // The centre line: its first non-blank character is the centre letter.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  const std::string_view centre = squeezed(line.text);
  const char letter = centre.empty() ? ' ' : centre.front();
  // Case matters: s is one given centre, S a list of them. A blank line yields ' ' and is refused
  // here.
  if (letter != 's' && letter != 'f' && letter != 'S' && letter != 'T') {
    refuse(line, "The letter of the focus centre must be s (specified), f (free), S (multiple) or T (free multiple).");
  }
  // Exactly one of the four flags is set, so a choice left from an earlier record cannot survive.
  f.centre_specified = letter == 's';
  f.centre_free = letter == 'f';
  f.centre_multiple = letter == 'S';
  f.centre_free_multiple = letter == 'T';
  // Reading the numbers starts just behind the letter, wherever on the line it stands.
  const int after_letter = first_nonblank_column(line.text) + 1;
  if (letter == 's') {
    Numbers numbers(line, after_letter);
    for (double& c : f.centre) c = numbers.real();
  } else if (letter == 'S' || letter == 'T') {
    const int n = Numbers(line, after_letter).integer();
    if (n < 1 || n > most_focus_rays) {
      refuse(line, c_format("The number of rays of a multiple focus can be from 1 to %d.", most_focus_rays));
    }
    f.centre_rays = n;
    // Point lines until one ends at ray n; the ranges follow one another.
    int previous_last = 0;
    int count = 0;
    // The number of point lines is not stored in the file; the loop ends when a range reaches ray
    // n. With n = 10, the lines "1 4" and "5 10" give two points. A second line "4 10" is refused
    // because 4 is not above 4, but "6 10" is accepted: a gap between ranges is allowed.
    for (;;) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      Numbers numbers(line);
      FocusPoint point;
      point.first_ray = numbers.integer();
      point.last_ray = numbers.integer();
      // Only S lines carry coordinates; T lines have the two ray numbers alone.
      if (letter == 'S') {
        point.x = numbers.real();
        point.y = numbers.real();
        point.z = numbers.real();
      }
      if (!(point.first_ray > previous_last && point.first_ray <= point.last_ray && point.last_ray <= n)) {
        refuse(line, c_format("The rays of a focus point follow those of the one before, up to the %d rays of the "
                              "centre line.",
                              n));
      }
      // Must come before the store, as count is the index. A twentieth point that ends at ray n
      // leaves the loop before this test can fail.
      if (count == max_focus_entries) refuse(line, "There can be at most 20 focus points.");
      f.points[static_cast<std::size_t>(count)] = point;
      ++count;
      previous_last = point.last_ray;
      if (point.last_ray == n) break;
    }
    f.focus_points = count;
  }

  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  f.rays = Numbers(line).integer();
  // Zero is accepted here, unlike the number of rays on the centre line.
  if (f.rays < 0 || f.rays > most_focus_rays) {
    refuse(line, focus_rays_limit_text);
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.tolerance = numbers.real();
    f.iterations = numbers.integer();
    if (f.iterations < 0 || f.iterations > most_focus_iterations) refuse(line, focus_iterations_limit_text);
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.maximum_distance = numbers.real();
    f.penalty_factor = numbers.real();
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.voltage_constraints = numbers.integer();
    f.angle_constraints = numbers.integer();
    // Bounds the index into f.constraints in the loop below. A count of zero means that no
    // constraint lines follow.
    if (f.voltage_constraints > max_focus_entries) refuse(line, "There can be at most 20 voltage constraints.");
  }
  for (int k = 0; k < f.voltage_constraints; ++k) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    // Columns 1-5 are the kind, exactly as the run compares it.
    const std::string_view kind = columns(line.text, 1, 5);
    // The word must start in column 1 and be in lower case; a leading blank shifts it and the line
    // is refused.
    if (kind != "upper" && kind != "lower") refuse(line, "A focus constraint line must begin with upper or lower.");
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    c.upper = kind == "upper";
    c.lower = !c.upper;
    // Starts behind the five letters of the kind, so that the word is not read as a number.
    Numbers numbers(line, 6, 77);
    c.voltage = whole_number(numbers, line);
    c.limit = numbers.real();
    c.penalty = numbers.real();
  }
  // A single line of numbers follows, whatever the size of the positive count.
  if (f.angle_constraints > 0) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    for (double& a : f.angle_constraint) a = numbers.real();
  }
  return ReadResult::ok;
}

// Mirrors read_focus_data line by line, including the priority of the stepping method. The words
// after the numbers are descriptions for people. Reals are written with eight significant digits,
// so 1234.56789 goes out as 1234.5679 and is read back as that.
void write_focus_data(std::string& out, const focus_data& f) {
  if (f.method_step) {
    put_line(out, c_format("%d %d %.8lg %.8lg      nr of voltage to step, nr of steps, initial value, step",
                           f.step_voltage, f.steps, f.initial_value, f.step));
    return;
  }
  if (!f.method_automatic) return;
  put_line(out, c_format("%d     focus data, total number of different voltages to be varied", f.voltages_to_vary));
  // The second condition keeps the index below max_focus_entries even when the count is larger.
  for (int k = 0; k < f.voltages_to_vary && k < max_focus_entries; ++k) {
    const VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    put_line(out, c_format("%d %.8lg    focus data, number of a voltage to be varied, and its excursion", v.voltage,
                           v.excursion));
  }
  if (f.centre_free) {
    put_line(out, "f    focus data, free centre of focus");
  } else if (f.centre_multiple || f.centre_free_multiple) {
    // Should both multiple flags be set, the S form with coordinates is written.
    const bool specified = f.centre_multiple;
    if (specified) {
      put_line(out, c_format("S %d    focus data, multiple focus, number of rays ", f.centre_rays));
    } else {
      put_line(out, c_format("T %d    focus data, free multiple focus, number of rays ", f.centre_rays));
    }
    for (int k = 0; k < f.focus_points && k < max_focus_entries; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      if (specified) {
        put_line(out, c_format("%d %d %.8lg %.8lg %.8lg      ray numbers, (x,y,z) of focus", p.first_ray, p.last_ray,
                               p.x, p.y, p.z));
      } else {
        put_line(out, c_format("%d %d      ray numbers", p.first_ray, p.last_ray));
      }
    }
  } else {
    // Also reached when no centre flag is set, so that a centre line is always present for the
    // reader.
    put_line(out, c_format("s %.8lg %.8lg %.8lg    focus data, specified x,y,z of centre of focus", f.centre[0],
                           f.centre[1], f.centre[2]));
  }
  put_line(out, c_format("%d      focus data, total number of rays to be considered", f.rays));
  put_line(out, c_format("%.8lg %d      focus data, tolerance level and maximum number of iterations", f.tolerance,
                         f.iterations));
  put_line(out, c_format("%.8lg %.8lg      focus data, 'maximum distance' and 'penalty factor'", f.maximum_distance,
                         f.penalty_factor));
  put_line(out, c_format("%d %d      Number of voltage and angle limits", f.voltage_constraints, f.angle_constraints));
  for (int k = 0; k < f.voltage_constraints && k < max_focus_entries; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    put_line(out, c_format("%s %d %.8lg %.8lg      constraints data, upper limit, voltage number, limit, penalty",
                           c.upper ? "upper" : "lower", c.voltage, c.limit, c.penalty));
  }
  if (f.angle_constraints > 0) {
    const auto& a = f.angle_constraint;
    put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg %.8lg  constraints for angles, xyz direction, conversion factor, "
                           "limit",
                           a[0], a[1], a[2], a[3], a[4]));
  }
}

ReadResult read_scatter_filename(LineCursor& cursor, std::string& name, BuilderUi& ui) {
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  // The name ends at the first blank, which cuts off the description that the writer adds.
  name = name_to_first_blank(line.text, scatter_line_width);
  return ReadResult::ok;
}

void write_scatter_filename(std::string& out, const std::string& name) {
  // The blank in front of the description is essential: without it the text would be read as part
  // of the name.
  put_line(out, name + " name of file that holds control data for User's scattering routine");
}

// Only the first four characters count, so the writer's "option for improving..." matches.
// FILEOPEN puts any other line back for the next section.
bool is_nearaxis_option_line(const std::string& text) { return columns(text, 1, 4) == "opti"; }

// The caller has already consumed the option line, so the cursor must stand at the first name. The
// option is marked on before the names are read and stays on if the file ends here.
ReadResult read_nearaxis_filenames(LineCursor& cursor, nearaxis_filenames& n, BuilderUi& ui) {
  constexpr const char* eof_text = "Premature end-of-file reading the near-axis file names.\nAre you using a 2D data file?";
  n.on = true;
  FileLine line;
  if (!next_line(cursor, line, ui, eof_text)) return ReadResult::stopped;
  n.first = name_to_first_blank(line.text, nearaxis_line_width);
  if (!next_line(cursor, line, ui, eof_text)) return ReadResult::stopped;
  n.second = name_to_first_blank(line.text, nearaxis_line_width);
  return ReadResult::ok;
}

void write_nearaxis_filenames(std::string& out, const nearaxis_filenames& n) {
  // With the option off not even a marker line is written; the reader then finds the first line of
  // the next section in its place.
  if (!n.on) return;
  put_line(out, "option for improving near-axis field is activated");
  put_line(out, n.first + " name of 1st file for near-axis improvement, lens positions etc");
  put_line(out, n.second + " name of 2nd file for near-axis improvement, coefficients");
}

}  // namespace tyx::builder3d
