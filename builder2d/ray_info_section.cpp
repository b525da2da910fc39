/*
 * Converts the ray-tracing section of a data file between its text lines and the values in
 * ray_info and RayInfoSettings. write_ray_info appends the lines to a string, and read_ray_info
 * takes them from a LineCursor in the same order. The line order, the column of each letter and
 * the meaning of each minus sign are therefore shared by both halves, and a change in one needs
 * the matching change in the other. Helpers handle the lines whose letters or signs select a form
 * or call for more lines. Reading fills the two structures as it goes, so a read that stops early
 * leaves the values of the lines already read.
 */
#include "builder2d/ray_info_section.hpp"

#include <algorithm>
#include <cmath>

#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::left_justified;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::UnreadableNumber;

namespace {
namespace ray_info_lines {

// Limits the search for the trace-rays line, so that a file without one does not have to be read
// to its end.
constexpr int start_search_lines = 500;
constexpr const char* end_of_file_text = "Premature end-of-file reached\nreading ray information.\nAre you using a 3D data file?";
// Velocity ranges narrower than this count as having no width, so the test does not depend on two
// doubles being exactly equal.
constexpr double zero_width = 1e-10;
// The step line's letter stands in column 18: its numbers take 17 columns.
constexpr std::size_t step_number_columns = 17;

// Carries the whole line along with the reason, so that whoever catches the exception can tell
// which line was refused.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// Warns by itself when the file ends, so callers only pass the stop upward and must not warn
// again. On false, the line holds nothing to use.
bool next_line(LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(end_of_file_text);
  return false;
}

// ---- writing ----------------------------------------------------------------

char printing_letter(const ray_info& r, const RayInfoSettings& s) {
  // The position of a letter here is its index in r.printing, the same numbering that
  // read_printing_line uses. Reordering one without the other would change the meaning of saved
  // files.
  static constexpr char letters[] = {'z', 'n', 'N', 'p', 'm', 'a', 'f'};
  // The first set flag in the order z, n, N, p, m, f; otherwise a.
  for (int k : {0, 1, 2, 3, 4, 6}) {
    // Index 5, the flag for a, is left out of the loop because a is also the result when nothing
    // is set. With flags 3 and 4 both set, p is returned, since 3 is tested first.
    if (r.printing[static_cast<std::size_t>(k)] != 0) {
      // M is the m level with xyz printing added. print_xyz has no effect when an earlier flag
      // decides the letter.
      if (k == 4 && s.print_xyz) return 'M';
      return letters[k];
    }
  }
  return 'a';
}

// Tests secondaries first, because reading them sets stop_on_crossing to 1 as well, and the line
// would otherwise pass for a plain stop. After that the letters are y for a stop at the first
// crossing, Y for a stop at another count, and n for no stop.
void write_crossing_line(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  const SecondarySettings& sec = s.secondaries;
  const bool restrict = s.restrict_active;
  if (sec.on) {
    const char letter = sec.change_mass_and_charge ? 'S' : 's';
    if (!restrict && !sec.more_than_one_hit) {
      put_line(out, c_format("%c       secondaries option", letter));
    } else if (restrict && sec.more_than_one_hit) {
      // The numbers follow the order in which read_crossing_line takes them: first segment, last
      // segment, then productions. Swapping two of them would still read without an error but give
      // wrong values.
      put_line(out, c_format("%c%c%c  %d %d %d   secondaries option, active segments, more than 1 hit", letter, 's', 'h',
                             r.first_active_segment, r.last_active_segment, sec.productions));
    } else if (restrict) {
      put_line(out, c_format("%c%c  %d %d   secondaries option, active segments", letter, 's', r.first_active_segment,
                             r.last_active_segment));
    } else {
      // The blank between the letters keeps h in column 3. Column 2 belongs to s, the mark for an
      // active segment range, which is off here.
      put_line(out, c_format("%c %c  %d  secondaries option, more than 1 hit", letter, 'h', sec.productions));
    }
    builder3d::write_secondary_parameters(out, sec);
    return;
  }
  // A y line carries no count, since reading y sets crossings to 1. With a segment range, s goes
  // into column 2 and only the two segment numbers follow.
  if (r.stop_on_crossing != 0 && r.crossings == 1) {
    if (!restrict) {
      put_line(out, "y    stop when ray first hits an electrode");
    } else {
      put_line(out, c_format("%c%c %d %d    stop ray if electrode crossed, active segment range", 'y', 's',
                             r.first_active_segment, r.last_active_segment));
    }
    return;
  }
  const char letter = r.stop_on_crossing != 0 ? 'Y' : 'n';
  if (!restrict) {
    put_line(out, c_format("%c  %d  stop at nth crossing, n", letter, r.crossings));
  } else {
    put_line(out, c_format("%c%c %d %d %d  stop at nth crossing, n, active segment range", letter, 's', r.crossings,
                           r.first_active_segment, r.last_active_segment));
  }
}

// Returns an empty string on success, or a message if the numbers do not fit before column 18. In
// that case neither the step line nor its region lines are appended, so the text in out is then
// not a complete section.
std::string write_step_lines(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  // The sign tells what the step limits: negative for times, positive for lengths. A step of 0.5
  // with limit_times set is written as -0.5, and read_step_lines turns it back into 0.5 and the
  // flag.
  const double step = r.limit_times != 0 ? -std::fabs(r.max_step) : std::fabs(r.max_step);
  // A negative count asks for a constant step. The added one lets a count of 0 carry the sign too:
  // 0 becomes -1 and 4 becomes -5. The wider type keeps the largest int from overflowing when one
  // is added.
  const long long points = s.force_constant_step ? -(static_cast<long long>(r.interpolation_points) + 1)
                                                 : static_cast<long long>(r.interpolation_points);
  const std::string numbers = builder3d::step_line_numbers(step, points);
  if (numbers.size() > step_number_columns) {
    return c_format("The step line cannot hold a maximum step of %g with %lld interpolation points\nin the columns "
                    "before its letter (column 18).",
                    step, points);
  }
  const bool times = r.limit_times != 0;
  // Switched-off regions give 0, which selects the plain line below. The clamp also keeps the loop
  // over step_regions within max_step_regions when region_count is out of range.
  const int regions = s.step_regions_on ? std::clamp(r.region_count, 0, max_step_regions) : 0;
  if (regions == 0) {
    // The blank after the numbers takes the place of the region letter, so the reader finds no
    // regions and expects no lines after this one.
    put_line(out, numbers + c_format("%c  =max step%s", ' ', times ? ",int pts" : " length,interp pts"));
    return "";
  }
  // A letter never chosen is written as regions by axial position.
  const char letter = r.region_letter == 't' || r.region_letter == 'n' ? r.region_letter : 'z';
  put_line(out, numbers + c_format("%c%-1d  =max step%s; change max step", letter, regions,
                                   times ? ",int pts" : " length,interp pts"));
  // Only the explanatory text shows e. The letter that the reader acts on, in the step line
  // itself, stays n.
  const char variable = letter == 'n' ? 'e' : letter;
  for (int k = 0; k < regions; ++k) {
    const auto& region = r.step_regions[static_cast<std::size_t>(k)];
    std::string line = c_format("%.8lg %.8lg %.8lg ", region[0], region[1], region[2]);
    line += c_format(" initial and final %c, new max step %s", variable, times ? "time" : "length");
    if (!(region[2] > 0)) line += " (negative values are ignored)";
    put_line(out, line);
  }
  return "";
}

// ---- reading ----------------------------------------------------------------

void read_method_line(LineCursor& cursor, const FileLine& line, ray_info& r, builder3d::BuilderUi& ui,
                      bool& stopped) {
  // Only d selects the direct method; any other letter is read as a mesh, and M also calls for a
  // second line with three range values. A d line returns early and leaves the mesh spacings as
  // they were.
  const char letter = column(line.text, 1);
  if (letter == 'd') {
    r.direct = 1;
    r.mesh = 0;
    r.near_axis = 0;
    return;
  }
  r.direct = 0;
  r.mesh = 1;
  r.near_axis = letter == 'M' ? 1 : 0;
  // One spacing for both directions, or two; a second of -1 means the same.
  Numbers numbers(line, 2);
  const double first = numbers.real();
  const std::optional<double> second = numbers.try_real();
  r.mesh_spacing[0] = first;
  // A lone 0.5 and the pair 0.5 -1 both give 0.5 in each direction, while 0.5 0.25 gives two
  // spacings. The tolerance of 0.001 accepts a -1 that is not exact.
  r.mesh_spacing[1] = second && std::fabs(*second + 1.0) > 0.001 ? *second : first;
  if (r.near_axis == 0) return;
  FileLine range;
  if (!next_line(cursor, range, ui)) {
    stopped = true;
    return;
  }
  Numbers values(range);
  for (double& v : r.near_axis_range) v = values.real();
}

void read_printing_line(LineCursor& cursor, const FileLine& line, ray_info& r, RayInfoSettings& s) {
  // Clearing all flags first means that one at most is set after reading. An unknown letter leaves
  // none set, which printing_letter turns into a.
  r.printing.fill(0);
  s.print_xyz = false;
  switch (column(line.text, 1)) {
    case 'z': r.printing[0] = 1; break;
    case 'n': r.printing[1] = 1; break;
    case 'N': r.printing[2] = 1; break;
    case 'p': r.printing[3] = 1; break;
    case 'm': r.printing[4] = 1; break;
    case 'M':
      r.printing[4] = 1;
      s.print_xyz = true;
      break;
    case 'a': r.printing[5] = 1; break;
    case 'f': r.printing[6] = 1; break;
    default:  // no letter: written back as a
      cursor.note_misread(line, "The ray printing level is z, n, N, p, m, M, a or f in column 1; the data\n"
                                "builder would write a.");
      break;
  }
  // Columns 3 and 4 match the write format: level letter, blank, s or blank, then x. Either case
  // is accepted for both letters.
  const char c3 = column(line.text, 3);
  r.print_s_letter = c3 == 's' || c3 == 'S' ? 1 : 0;
  const char c4 = column(line.text, 4);
  s.output_minmax = c4 == 'x' || c4 == 'X';
  // The run takes only a small x; the builder writes one.
  if (c4 == 'X') {
    cursor.note_misread(line, "The run asks for the least and greatest ray coordinates with a small x in\n"
                              "column 4; the data builder would write x.");
  }
}

// Takes the minimum first and does not compare the two. A reversed pair passes through unchanged,
// so a caller that cares must test it, as read_ray_info does for velocities.
void read_pair(const FileLine& line, double& minimum, double& maximum) {
  Numbers numbers(line);
  minimum = numbers.real();
  maximum = numbers.real();
}

// The screen z line: "file=" and the view file name to the end of the line.
void read_screen_z_line(const FileLine& line, ray_info& r) {
  read_pair(line, r.screen_minimum[1], r.screen_maximum[1]);
  const std::size_t at = line.text.find("file=");
  if (at == std::string::npos) {
    r.save_view = 0;
    return;
  }
  // The 5 is the length of "file=". Everything after it belongs to the name, including blanks, so
  // nothing else can follow the name on this line.
  std::string name = line.text.substr(at + 5);
  if (name.size() > max_view_file_name) {
    refuse(line, c_format("The view file name after \"file=\" is longer than %zu characters.", max_view_file_name));
  }
  r.save_view = 1;
  r.view_file = std::move(name);
}

// Letters in columns 1 to 3, then the numbers after them.
void read_crossing_line(LineCursor& cursor, const FileLine& line, ray_info& r, RayInfoSettings& s,
                        builder3d::BuilderUi& ui, bool& stopped) {
  SecondarySettings& sec = s.secondaries;
  // These defaults are set for every form of the line, so a file without secondaries does not keep
  // the multiplication choice of an earlier read. They must come before read_multiplication_line,
  // which works on the same settings.
  sec.constant_multiplication = true;
  sec.empirical_multiplication = false;
  sec.by_mean = true;
  sec.by_poisson = false;
  sec.by_hybrid = false;
  sec.poisson_calls = 1;
  const char first = column(line.text, 1);
  const bool restrict = column(line.text, 2) == 's';
  Numbers numbers(line, 4);
  // This form has no count, so the first number on the line is already a segment number. Without s
  // in column 2, the stored segments keep their earlier values.
  if (first == 'y') {
    r.stop_on_crossing = 1;
    r.crossings = 1;
    sec.on = false;
    s.restrict_active = restrict;
    if (restrict) {
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
    return;
  }
  // The secondaries form spans several lines: this one, the parameters, the multiplication line
  // and, for S only, the charge number and atomic mass. If the file ends between them, stopped is
  // set and the caller gives up the section.
  if (first == 's' || first == 'S') {
    sec.on = true;
    r.stop_on_crossing = 1;
    r.crossings = 0;
    sec.change_mass_and_charge = first == 'S';
    s.restrict_active = restrict;
    sec.more_than_one_hit = column(line.text, 3) == 'h';
    if (restrict) {
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
    // A count of productions is present only with h in column 3. Reading one without it would fail
    // or take a number that means something else, so the old value stays.
    if (sec.more_than_one_hit) sec.productions = numbers.integer();
    FileLine more;
    if (!next_line(cursor, more, ui)) {
      stopped = true;
      return;
    }
    builder3d::read_secondary_parameters(more, sec);
    if (!next_line(cursor, more, ui)) {
      stopped = true;
      return;
    }
    builder3d::read_multiplication_line(more, sec);
    if (sec.change_mass_and_charge) {
      if (!next_line(cursor, more, ui)) {
        stopped = true;
        return;
      }
      Numbers values(more);
      sec.charge_number = values.real();
      sec.atomic_mass = values.real();
    }
    return;
  }
  sec.on = false;
  s.restrict_active = restrict;
  if (first == 'Y') {
    r.stop_on_crossing = 1;
    r.crossings = numbers.integer();
    // A count of 0 is taken as the first crossing. Such a line, like one with Y and 1, is written
    // back in the y form.
    if (r.crossings == 0) r.crossings = 1;
    if (restrict) {
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
    return;
  }
  // No electrode test. The numbers the line carries are kept as they are
  // (the run does not use them), so that the line comes back unchanged.
  r.stop_on_crossing = 0;
  r.crossings = numbers.try_integer().value_or(0);
  if (restrict) {
    // Numbers missing from the line leave the stored segments alone, whereas the Y form above asks
    // for them with integer().
    if (const auto v = numbers.try_integer()) r.first_active_segment = *v;
    if (const auto v = numbers.try_integer()) r.last_active_segment = *v;
  }
}

// An m in column 12 marks the form with two numbers, the final time and the marker interval.
// Without it, only the time is read and marker_interval keeps its earlier value.
void read_final_time(const FileLine& line, ray_info& r, RayInfoSettings& s) {
  if (column(line.text, 12) == 'm') {
    std::string text = line.text;
    // Column 12 is index 11, and the string is long enough because the m was just found there.
    // Blanking a copy leaves two plain numbers to read, and the copy keeps the line number for
    // messages.
    text[11] = ' ';
    const FileLine blanked{std::move(text), line.number};
    Numbers numbers(blanked);
    r.final_time = numbers.real();
    s.marker_interval = numbers.real();
    s.time_markers = true;
    return;
  }
  r.final_time = Numbers(line).real();
  s.time_markers = false;
}

// The step line and its region lines.
bool read_step_lines(LineCursor& cursor, const FileLine& line, ray_info& r, RayInfoSettings& s,
                     builder3d::BuilderUi& ui) {
  // Two numbers are the maximum step and the point count; otherwise an older first step stands
  // before them. The choice also decides where the region letter is looked for: column 18 with two
  // numbers, column 30 with three.
  const bool two_numbers = builder3d::number_of_numbers(line.text) == 2;
  Numbers numbers(line);
  int points = 0;
  if (two_numbers) {
    r.max_step = numbers.real();
    points = numbers.integer();
    r.three_number_step = 0;
  } else {
    r.old_first_step = numbers.real();
    r.max_step = numbers.real();
    points = numbers.integer();
    // In the three-number form, a negative first step also marks limits in time. The sign is moved
    // to max_step, so that the test below serves both forms: -0.1 0.5 4 gives limit_times 1 and
    // max_step 0.5.
    if (r.old_first_step < 0) r.max_step = -std::fabs(r.max_step);
    r.three_number_step = 1;
  }
  // The sign has to be read before fabs removes it just below. The two limit flags are kept
  // opposite.
  r.limit_times = r.max_step < 0 ? 1 : 0;
  r.limit_lengths = 1 - r.limit_times;
  r.max_step = std::fabs(r.max_step);

  // Regions from an earlier read are cleared first, because a step line without a region letter
  // sets none of these fields again.
  r.region_enabled.fill(0);
  r.region_by_z = r.region_by_time = r.region_by_energy = 0;
  r.region_count = 0;
  r.region_letter = ' ';
  // A comment beginning "initi" is no region letter.
  std::string text = line.text;
  const std::size_t length = text.size() + 1;  // with its line break
  if (length >= 15) {
    // Looks at the first i from column 5 on. If "initial" began in column 17, its n would stand in
    // column 18 and pass for a region letter. Overwriting with blanks rather than cutting keeps
    // the text length, so the length tests below stay valid.
    const std::size_t at = text.find('i', 4);
    if (at != std::string::npos && at + 1 <= length - 10 && text.compare(at, 5, "initi") == 0) {
      text.replace(at, std::string::npos, text.size() - at, ' ');
    }
  }
  // The region count is the digit after the letter. z3 gives 3, while z alone or z0 gives 1, so a
  // letter always brings at least one region.
  const auto count_at = [&](int k) {
    const char c = column(text, k);
    return c >= '1' && c <= '9' ? c - '0' : 1;
  };
  bool pair_line = false;
  char letter = ' ';
  int count = 0;
  // zz in columns 30 and 31 is a form of its own: two axial regions with all six numbers on one
  // following line. It must be tested before the three-number form, which would see z in column
  // 30, find no digit and count one region.
  if (length > 31 && column(text, 30) == 'z' && column(text, 31) == 'z') {
    letter = 'z';
    count = 2;
    pair_line = true;
  } else if (length > 19 && two_numbers && std::string_view("ztn").find(column(text, 18)) != std::string_view::npos &&
             column(text, 18) != '\0') {
    letter = column(text, 18);
    count = count_at(19);
  } else if (length > 31 && !two_numbers && column(text, 30) != '\0' &&
             std::string_view("ztne").find(column(text, 30)) != std::string_view::npos) {
    // The three-number form may use e where the rest of the code knows n, so the letter is changed
    // here, before the flags are set from it.
    letter = column(text, 30) == 'e' ? 'n' : column(text, 30);
    count = count_at(31);
  }
  s.step_regions_on = count > 0;
  s.two_region_form = pair_line;
  if (count > 0) {
    r.region_letter = letter;
    r.region_count = count;
    r.region_by_z = letter == 'z';
    r.region_by_time = letter == 't';
    r.region_by_energy = letter == 'n';
    for (int k = 0; k < count; ++k) r.region_enabled[static_cast<std::size_t>(k)] = 1;
    FileLine region;
    if (pair_line) {
      if (!next_line(cursor, region, ui)) return false;
      Numbers values(region);
      for (int k = 0; k < 2; ++k) {
        for (double& v : r.step_regions[static_cast<std::size_t>(k)]) v = values.real();
      }
    } else {
      for (int k = 0; k < count; ++k) {
        if (!next_line(cursor, region, ui)) return false;
        Numbers values(region);
        for (double& v : r.step_regions[static_cast<std::size_t>(k)]) v = values.real();
      }
    }
  }
  // Undoes the coding in write_step_lines: -5 gives a constant step with 4 points, and -1 gives
  // one with 0 points.
  s.force_constant_step = points < 0;
  r.interpolation_points = points < 0 ? -points - 1 : points;
  return true;
}

// A minus sign on the ray inaccuracy is a switch, not a value: -0.001 sets faster_near_electrodes
// and stores 0.001. write_ray_info puts the sign back. If the second number is missing, the field
// inaccuracy takes the size of the first.
void read_inaccuracy_line(const FileLine& line, ray_info& r) {
  Numbers numbers(line);
  const double ray = numbers.real();
  // The field inaccuracy is kept as written, sign and all: the run raises a
  // value below the lowest allowed inaccuracy (a negative one or zero) to
  // that lowest value, and reads the builder's rewrite of the line.
  r.field_inaccuracy = numbers.try_real().value_or(std::fabs(ray));
  r.faster_near_electrodes = ray < 0 ? 1 : 0;
  r.ray_inaccuracy = std::fabs(ray);
}

}  // namespace ray_info_lines
}  // namespace

// Returns an empty string, or the message from write_step_lines. Callers have to look at the
// result, because out has been appended to in either case.
std::string write_ray_info(std::string& out, const ray_info& r, const RayInfoSettings& s, bool cylindrical) {
  using namespace ray_info_lines;
  // The n that begins this text is what read_ray_info recognises in column 1, so the wording
  // matters. No other line of the section follows.
  if (s.no_ray_information) {
    put_line(out, "no ray information");
    return "";
  }
  if (s.previous_rays) {
    put_line(out, "previous ray information ");
  } else if (s.repeat_field_output) {
    // The a must stand in column 3, where the reader looks for it. Previous rays take precedence,
    // and the reader likewise ignores the a on a p line.
    put_line(out, "y a    trace rays (y/n)? ");
  } else {
    put_line(out, "y      trace rays (y/n)? ");
  }
  if (r.direct != 0) {
    put_line(out, "d      direct (d), or mesh (m) method and spacing in r and z directions");
  } else if (r.near_axis != 0) {
    put_line(out, c_format("M  %.8lg %.8lg  mesh method with near-axis improvement, and mesh spacings",
                           r.mesh_spacing[0], r.mesh_spacing[1]));
    put_line(out, c_format(" %.8lg %.8lg %.8lg    initial and final z, maximum r", r.near_axis_range[0],
                           r.near_axis_range[1], r.near_axis_range[2]));
  } else {
    put_line(out, c_format("m  %.8lg %.8lg  direct (d), or mesh (m) method and spacings in %s and z directions",
                           r.mesh_spacing[0], r.mesh_spacing[1], cylindrical ? "r" : "x"));
  }
  const char level = printing_letter(r, s);
  const char s_letter = r.print_s_letter != 0 ? 's' : ' ';
  if (s.output_minmax) {
    put_line(out, c_format("%c %cx  'n/p/m/a' = 'nearlyzero/partial/most/all' print level, output minmax ray coords",
                           level, s_letter));
  } else {
    put_line(out, c_format("%c %c  'n/p/m/a' for 'nearlyzero/partial/most/all' printing level", level, s_letter));
  }
  const char* r_name = cylindrical ? "r" : "x";
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum %s of screen fields of view", r.screen_minimum[0],
                         r.screen_maximum[0], r_name));
  std::string z_line = c_format("%.8lg %.8lg    minimum and maximum z", r.screen_minimum[1], r.screen_maximum[1]);
  if (r.save_view != 0) {
    // This has to come last on the line, after the explanatory text, because the reader takes
    // everything behind "file=" as the name.
    z_line += cylindrical ? " file=" : "file=";
    if (r.view_file.size() >= 2) z_line += r.view_file;
  }
  put_line(out, z_line);
  put_line(out, c_format("%.8lg %.8lg     minimum and maximum %s of rays", r.ray_minimum[0], r.ray_maximum[0], r_name));
  put_line(out, c_format("%.8lg %.8lg     minimum and maximum z", r.ray_minimum[1], r.ray_maximum[1]));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum %s of rays", r.velocity_minimum[0], r.velocity_maximum[0],
                         cylindrical ? "vr (m/s)" : "vx(m/s)"));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum vz", r.velocity_minimum[1], r.velocity_maximum[1]));
  write_crossing_line(out, r, s);
  put_line(out, c_format("%c       direction of time, (+/-)", r.time_positive != 0 ? '+' : '-'));
  if (s.time_markers) {
    // The marker letter stands in column 12: the final time takes at most
    // ten columns, with fewer digits if need be.
    const std::string time = left_justified(builder3d::lg_within(r.final_time, 6, 10), 10);
    put_line(out, time + c_format(" m %.8lg final time (ms), add time marker, at (ms) ", s.marker_interval));
  } else {
    // The wording must keep any m out of column 12, or the line would be read as having a time
    // marker. Even with a one-digit number, the m of "time" stands in column 13.
    put_line(out, c_format("%.8lg   final time(ms) ", r.final_time));
  }
  // The fault is held back until the last line is written, so a step that does not fit costs only
  // the step lines and not the inaccuracies.
  std::string fault = write_step_lines(out, r, s);
  put_line(out, c_format("%.8lg %.8lg fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
                         r.faster_near_electrodes != 0 ? -std::fabs(r.ray_inaccuracy) : r.ray_inaccuracy,
                         r.field_inaccuracy));
  return fault;
}

// Returns rays after a full section, no_rays for an n line, and stopped when the file ends early
// or no start line is found. Each helper takes its own follow-on lines from the cursor, so the
// calls must keep the order of the file.
RayInfoRead read_ray_info(LineCursor& cursor, ray_info& r, RayInfoSettings& s, builder3d::BuilderUi& ui) {
  using namespace ray_info_lines;
  FileLine line;
  bool found = false;
  for (int k = 0; k < start_search_lines; ++k) {
    if (!cursor.next(line)) {
      ui.warning("Premature end-of-file reached reading ray information.\nAre you using a 3D data file?");
      return RayInfoRead::stopped;
    }
    const char c = column(line.text, 1);
    if (c == 'y' || c == 'p' || c == 'n') {
      found = true;
      break;
    }
    // The run passes over the same lines; a blank one holds nothing it would
    // read.
    if (line.text.find_first_not_of(" \t") != std::string::npos) {
      cursor.note_misread(line, "The line stands where the trace-rays line (y, p or n in column 1) is\n"
                                "expected, so the data builder passes over it.");
    }
  }
  if (!found) {
    ui.warning(
        "Unable to find the line\n'y' for start of ray information.\nSkipping this section and looking for\n'el','co' "
        "or 'va' (which denote different particle types)");
    return RayInfoRead::stopped;
  }
  // With n, nothing more is read, and r keeps whatever it held before.
  if (column(line.text, 1) == 'n') {
    s.no_ray_information = true;
    s.previous_rays = false;
    return RayInfoRead::no_rays;
  }
  s.no_ray_information = false;
  s.previous_rays = column(line.text, 1) == 'p';
  s.repeat_field_output = !s.previous_rays && column(line.text, 3) == 'a';

  bool stopped = false;
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_method_line(cursor, line, r, ui, stopped);
  if (stopped || !next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_printing_line(cursor, line, r, s);
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_pair(line, r.screen_minimum[0], r.screen_maximum[0]);
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_screen_z_line(line, r);
  std::array<FileLine, 2> velocity_lines;
  for (int k = 0; k < 4; ++k) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    // The four lines are the r and z ranges of the rays, then the r and z ranges of the
    // velocities, so k % 2 picks the component. The velocity lines are kept because a note on them
    // can be made only later.
    const auto i = static_cast<std::size_t>(k % 2);
    if (k < 2) {
      read_pair(line, r.ray_minimum[i], r.ray_maximum[i]);
    } else {
      read_pair(line, r.velocity_minimum[i], r.velocity_maximum[i]);
      velocity_lines[i] = line;
    }
  }
  // A range of no width is the file's way of giving no limits; a minimum
  // above its maximum is a mistake that the reading would turn into that.
  for (std::size_t k = 0; k < 2; ++k) {
    // This check must run before the replacement below, which overwrites the reversed values.
    // Ranges of about zero width are not reported.
    if (r.velocity_maximum[k] - r.velocity_minimum[k] < -zero_width) {
      cursor.note_misread(velocity_lines[k], "The minimum velocity is greater than the maximum; the data builder\n"
                                             "would write -1e10 to 1e10 for both components.");
    }
  }
  // One component without width resets both. With 0 0 for the first and -5 5 for the second, each
  // becomes -1e10 to 1e10, and the -5 5 is lost.
  if (r.velocity_maximum[0] - r.velocity_minimum[0] < zero_width ||
      r.velocity_maximum[1] - r.velocity_minimum[1] < zero_width) {
    r.velocity_minimum = {-1e10, -1e10};
    r.velocity_maximum = {1e10, 1e10};
  }
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_crossing_line(cursor, line, r, s, ui, stopped);
  if (stopped || !next_line(cursor, line, ui)) return RayInfoRead::stopped;
  // Anything other than + in column 1 counts as negative time, and the two flags are kept
  // opposite.
  r.time_positive = column(line.text, 1) == '+' ? 1 : 0;
  r.time_negative = 1 - r.time_positive;
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_final_time(line, r, s);
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  if (!read_step_lines(cursor, line, r, s, ui)) return RayInfoRead::stopped;
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_inaccuracy_line(line, r);
  // The inaccuracy line may not be the last of the file. If nothing follows, the result is
  // stopped, although every value of the section has been stored by then.
  if (cursor.at_end()) {
    ui.warning(end_of_file_text);
    return RayInfoRead::stopped;
  }
  return RayInfoRead::rays;
}

}  // namespace tyx::builder2d
