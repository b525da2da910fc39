/*
 * Turns the focus settings into lines of the input file and reads such lines back. Writer and
 * reader go through the section in the same order, and the method, the centre letter and the
 * counts decide which lines are present, so a change to one side needs the same change on the
 * other. Most lines carry an explanatory text after their values, but letters are found by column.
 * The reader fills the settings as it goes: a file that ends early gives a warning and `stopped`,
 * a line that makes no sense throws, and in both cases the values read so far stay in place.
 */
#include "builder2d/focus_section.hpp"

#include <algorithm>

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;
using builder3d::UnreadableNumber;

namespace {
namespace focus_lines {

constexpr const char* end_of_file_text = "Premature end-of-file reached\nreading the focus data.\nAre you using a 3D data file?";

[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// A count of entries of the focus data, at most 20.
int entry_count(const FileLine& line, Numbers& numbers, const char* what) {
  // Guards the fixed arrays of 20 entries: 21 is refused with the offending line, and a negative
  // count is taken as 0, so the loops that follow cannot index past the end.
  const int count = numbers.integer();
  if (count > max_focus_entries) refuse(line, c_format("More than 20 %s are given.", what));
  return std::max(count, 0);
}

}  // namespace focus_lines
}  // namespace

void write_focus_data(std::string& out, const focus_data& f, bool cylindrical) {
  // Without a method the section is this single line; the reader stops after it and expects none
  // of the lines below.
  if (!f.method_step && !f.method_automatic) {
    put_line(out, "n     iterate to focus");
    return;
  }
  char mode = ' ';
  char option = ' ';
  if (f.method_step) {
    mode = 's';
  } else {
    // The treatments are tried in the order maximum, mean, rms. A blank stands for none of them,
    // which the reader takes as the maximum unless the option letter is z.
    mode = f.use_maximum ? 'i' : f.use_mean ? 'm' : f.use_rms ? 'r' : ' ';
    option = f.use_ray_currents ? 'w' : f.maximise_current ? 'z' : ' ';
  }
  if (f.maximise_current && f.method_automatic) {
    put_line(out, c_format("y%c%c %.8lg %.8lg  iterate to focus, maximise current", mode, option, f.acceptance_radius,
                           f.second_radius));
  } else {
    put_line(out, c_format("y%c%c     iterate to focus", mode, option));
  }
  // Stepping needs just this one further line. The voltages, centre, tolerances and limits below
  // belong to automatic focusing and are left out.
  if (f.method_step) {
    put_line(out, c_format("%d %d %.8lg %.8lg      nr of voltage to step, nr of steps, initial value, step", f.step_voltage,
                           f.steps, f.initial_value, f.step));
    return;
  }
  // The clamped number is both written and used for the loop, so the count in the file agrees with
  // the lines that follow it and the array is not overrun.
  const int varied = std::clamp(f.voltages_to_vary, 0, max_focus_entries);
  put_line(out, c_format("%d     focus data, total number of different voltages to be varied", varied));
  for (int k = 0; k < varied; ++k) {
    const VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    put_line(out, c_format("%d %.8lg    focus data, number of a voltage to be varied, and its excursion", v.voltage, v.step));
  }
  const int points = std::clamp(f.focus_points, 0, max_focus_entries);
  if (f.centre_free) {
    put_line(out, "f    focus data, free centre of focus");
  } else if (f.centre_multiple) {
    put_line(out, c_format("S %d    focus data, multiple focus, number of rays ", f.rays));
    // The number of points is not written. The reader goes on until a point's last ray reaches the
    // ray count of the S line, so the ranges must rise and end at that count: with S 10, the
    // ranges 1-5 and 6-10 make two points.
    for (int k = 0; k < points; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      put_line(out, c_format("%d %d %.8lg %.8lg      ray numbers, (x,z) of focus", p.first_ray, p.last_ray, p.r, p.z));
    }
  } else if (f.centre_free_multiple) {
    put_line(out, c_format("T %d    focus data, free multiple focus, number of rays ", f.rays));
    for (int k = 0; k < points; ++k) {
      const FocusPoint& p = f.points[static_cast<std::size_t>(k)];
      put_line(out, c_format("%d %d      ray numbers", p.first_ray, p.last_ray));
    }
  } else {
    put_line(out, c_format("s %.8lg %.8lg    focus data, specified %s and z of centre of focus", f.centre_r, f.centre_z,
                           cylindrical ? "r" : "x"));
  }
  put_line(out, c_format("%d      focus data, total number of rays to be considered", f.rays));
  put_line(out, c_format("%.8lg %d      focus data, tolerance level and maximum number of iterations", f.tolerance,
                         f.iterations));
  put_line(out, c_format("%.8lg %.8lg      focus data, 'maximum distance' and 'penalty factor'", f.maximum_distance,
                         f.penalty_factor));
  const int constraints = std::clamp(f.voltage_constraints, 0, max_focus_entries);
  put_line(out, c_format("%d %d      Number of voltage and angle limits", constraints, f.angle_constraints));
  for (int k = 0; k < constraints; ++k) {
    const FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    put_line(out, c_format("%s %d %.8lg %.8lg      constraints data, upper limit, voltage number, limit, penalty",
                           c.upper ? "upper" : "lower", c.voltage, c.limit, c.penalty));
  }
  // The angle line is present only for a positive count; the reader makes the same test before it
  // asks for the line.
  if (f.angle_constraints > 0) {
    put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg  constraints for angles, rz direction, conversion factor, limit",
                           f.direction_r, f.direction_z, f.angle_factor, f.angle_limit));
  }
}

ReadResult read_focus_data(LineCursor& cursor, focus_data& f, builder3d::BuilderUi& ui) {
  using namespace focus_lines;
  FileLine line;
  // Every further line is fetched through this helper, so the warning is given in one place and
  // the callers have only to return `stopped`.
  const auto next = [&] {
    if (cursor.next(line)) return true;
    ui.warning(end_of_file_text);
    return false;
  };
  if (!next()) return ReadResult::stopped;
  // Any first letter other than y means no focusing, not just n. The remaining settings keep their
  // former values.
  if (column(line.text, 1) != 'y') {
    f.method_none = true;
    f.method_step = f.method_automatic = false;
    return ReadResult::ok;
  }
  f.use_maximum = f.use_mean = f.use_rms = f.use_ray_currents = f.maximise_current = false;
  f.method_none = f.method_step = f.method_automatic = false;
  const char mode = column(line.text, 2);
  switch (mode) {
    case 'i':
    case ' ':
    case '\0': f.use_maximum = f.method_automatic = true; break;
    case 'm': f.use_mean = f.method_automatic = true; break;
    case 'r': f.use_rms = f.method_automatic = true; break;
    case 's': f.method_step = true; break;
    default: refuse(line, "The focus letter in column 2 must be s, i, m, r or a blank.");
  }
  const char option = column(line.text, 3);
  f.use_ray_currents = option == 'w';
  // The z option replaces the treatment of distances, so the flag just set from column 2 is
  // cleared again: "y z 0.5 1" first sets the maximum and then leaves only the current to be
  // maximised. The two radii start in column 4, after the three letters.
  if (option == 'z') {
    f.maximise_current = true;
    f.use_maximum = f.use_mean = f.use_rms = false;
    Numbers radii(line, 4);
    f.acceptance_radius = radii.real();
    f.second_radius = radii.real();
  }
  if (f.method_step) {
    if (!next()) return ReadResult::stopped;
    Numbers numbers(line);
    f.step_voltage = numbers.integer();
    f.steps = numbers.integer();
    f.initial_value = numbers.real();
    f.step = numbers.real();
    return ReadResult::ok;
  }
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.voltages_to_vary = entry_count(line, numbers, "voltages to vary");
  }
  for (int k = 0; k < f.voltages_to_vary; ++k) {
    if (!next()) return ReadResult::stopped;
    Numbers numbers(line);
    VariedVoltage& v = f.varied[static_cast<std::size_t>(k)];
    v.voltage = numbers.integer();
    v.step = numbers.real();
  }
  if (!next()) return ReadResult::stopped;
  // The run moves the first non-blank character of the centre line to the
  // front: that is the centre letter.
  const int at = builder3d::first_nonblank_column(line.text);
  const char centre = column(line.text, at);
  // Case matters: s is one given centre and S several, while f is a free centre and T several free
  // ones. One flag at most becomes true.
  f.centre_specified = centre == 's';
  f.centre_free = centre == 'f';
  f.centre_multiple = centre == 'S';
  f.centre_free_multiple = centre == 'T';
  f.focus_points = 0;
  // Reading starts right after the letter, wherever it stands: in "  s 1.5 20" the letter is in
  // column 3 and the numbers are taken from column 4.
  Numbers centre_numbers(line, at + 1);
  if (f.centre_specified) {
    f.centre_r = centre_numbers.real();
    f.centre_z = centre_numbers.real();
  } else if (f.centre_multiple || f.centre_free_multiple) {
    const int rays = centre_numbers.integer();
    int last = 0;
    // The ray count ends the list. With 10 rays, a point 1-4 sets `last` to 4 and another line is
    // read; a point 5-10 sets it to 10 and the loop ends. A count of 0 reads no points.
    while (last < rays) {
      // Tested before the next line is read and stored, since the index below would otherwise
      // reach entry 21 of an array of 20.
      if (f.focus_points == max_focus_entries) refuse(line, "More than 20 focus points are given.");
      if (!next()) return ReadResult::stopped;
      Numbers numbers(line);
      FocusPoint& p = f.points[static_cast<std::size_t>(f.focus_points)];
      p.first_ray = numbers.integer();
      p.last_ray = numbers.integer();
      if (f.centre_multiple) {
        p.r = numbers.real();
        p.z = numbers.real();
      }
      // Each last ray must exceed the one before, and the first must be at least 1. This makes
      // `last` grow with every line, so the loop always gets nearer to its end.
      if (p.last_ray <= last) refuse(line, "The ray numbers of the focus points must rise.");
      last = p.last_ray;
      ++f.focus_points;
    }
  } else if (!f.centre_free) {
    refuse(line, "The centre of the focus must be given by s, f, S or T.");
  }
  if (!next()) return ReadResult::stopped;
  f.rays = Numbers(line).integer();
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.tolerance = numbers.real();
    f.iterations = numbers.integer();
  }
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.maximum_distance = numbers.real();
    f.penalty_factor = numbers.real();
  }
  if (!next()) return ReadResult::stopped;
  {
    Numbers numbers(line);
    f.voltage_constraints = entry_count(line, numbers, "voltage constraints");
    f.angle_constraints = numbers.integer();
  }
  for (int k = 0; k < f.voltage_constraints; ++k) {
    if (!next()) return ReadResult::stopped;
    // Both words have five letters, so the kind fills columns 1 to 5 exactly and the numbers start
    // in column 6.
    const std::string kind{builder3d::columns(line.text, 1, 5)};
    if (kind != "upper" && kind != "lower") refuse(line, "The kind of a focus constraint must be upper or lower.");
    Numbers numbers(line, 6);
    FocusConstraint& c = f.constraints[static_cast<std::size_t>(k)];
    c.upper = kind == "upper";
    c.voltage = numbers.integer();
    c.limit = numbers.real();
    c.penalty = numbers.real();
  }
  if (f.angle_constraints > 0) {
    if (!next()) return ReadResult::stopped;
    Numbers numbers(line);
    f.direction_r = numbers.real();
    f.direction_z = numbers.real();
    f.angle_factor = numbers.real();
    f.angle_limit = numbers.real();
  }
  return ReadResult::ok;
}

}  // namespace tyx::builder2d
