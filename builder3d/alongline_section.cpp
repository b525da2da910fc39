/*
 * Reads and writes the requests for potentials and fields, a group of lines for each, up to the
 * end line "n n n". The type line gives the quantities in columns 1, 3 and 5 and the kind of
 * geometry in column 10; the geometry lines follow, then an inaccuracy line if an electrostatic
 * quantity is wanted. Both directions work through the one record `shown`, which the reader fills
 * and adds to `list` and the writer loads from it, so either call replaces what `shown` held.
 */
#include "builder3d/alongline_section.hpp"

#include <array>
#include <cmath>

#include "common/count_limits.hpp"

namespace tyx::builder3d {

namespace {

// A time read as -1 (to within this) means no time was given (ms).
constexpr double no_time_tolerance = 0.001;

char yes_no(int flag) { return flag ? 'y' : 'n'; }

// The counts of a grid: from 0 to 9999 along each axis and at most ten
// million points in all; the counts line of any other is refused.
void limit_grid_counts(const FileLine& line, const std::array<int, 3>& counts) {
  // The product needs the wider type: three axes of 9999 points give about 1e12, beyond a 32-bit
  // int. A grid of 200 x 200 x 200 (8 million) passes, one of 300 x 300 x 300 (27 million) is
  // refused although each axis is within its limit.
  long long total = 1;
  for (const int n : counts) {
    if (n < 0 || n > most_grid_points_along_axis) throw UnreadableNumber{line, grid_axis_limit_text};
    total *= n;
  }
  if (total > most_grid_points) throw UnreadableNumber{line, grid_total_limit_text};
}

}  // namespace

void alongline::clear_entry() {
  start = {};
  end = {};
  centre = {};
  inaccuracy = 1e-4;
  potentials = fields = magnetic_field = vector_potential = 0;
  line = circle = grid2d = grid3d = user_points = 0;
  points = 10;
  inaccuracy_percent = 0.001;
}

// Adds the requests to whatever `list` already holds; it is not cleared here. On an early end of
// file the requests completed so far stay in the list, and the one being read is not added.
ReadResult alongline_class::read_alongline(LineCursor& cursor, bool time_dependent, const BuilderSettings& settings,
                                           bool& net_force, BuilderUi& ui) {
  constexpr const char* eof_inside_text =
      "Warning, premature end-of-file reached while\nreading potentials or fields along a line.";
  net_force = false;
  FileLine type_line;
  FileLine line;
  // Reads into `line` only, so `type_line` stays intact, and with it the reference `t`, while the
  // geometry lines go by.
  auto next = [&]() {
    if (cursor.next(line)) return true;
    ui.warning(eof_inside_text);
    return false;
  };

  for (;;) {
    if (!cursor.next(type_line)) {
      ui.warning("Premature end-of-file while reading potentials or fields along a line.");
      return ReadResult::stopped;
    }
    const std::string& t = type_line.text;
    const char c1 = column(t, 1);
    const char c3 = column(t, 3);
    const char c5 = column(t, 5);
    const char kind = column(t, 10);
    const char form = column(t, 11);

    alongline& a = shown;
    // `shown` still holds the previous request, so the quantity and kind flags are reset for each
    // one; a circle flag left from an arc would turn the next straight line into an arc when
    // written. Fields that a kind does not read, such as `ny` for a 2D grid, keep their earlier
    // values.
    a.potentials = a.fields = a.magnetic_field = a.vector_potential = 0;
    a.line = a.circle = a.grid2d = a.grid3d = a.user_points = 0;
    a.time = 0;

    const bool grid_or_points = kind == 'x' || kind == 'g' || kind == 'u';
    // The three letters n end the section only when column 10 names no grid or points file. With
    // such a letter the lines that follow still belong to a request and have to be read.
    if (!grid_or_points && c1 == 'n' && c3 == 'n' && c5 == 'n') return ReadResult::ok;

    if (time_dependent) {
      // The time starts further right for a grid or points request, after the letters in columns
      // 10 and 11. A time that cannot be read counts as 0, and so does one close to -1: -1.0005
      // gives 0, but -0.99 is kept.
      const auto time = Numbers(type_line, grid_or_points ? 12 : 6).try_real();
      a.time = (!time || std::fabs(*time + 1.0) < no_time_tolerance) ? 0.0 : *time;
    }

    if (kind == 'x') {
      a.grid2d = 1;
      if (!next()) return ReadResult::stopped;
      {
        Numbers numbers(line);
        a.nx = numbers.integer();
        a.nz = numbers.integer();
      }
      // The 1 stands for the missing y axis and leaves the product unchanged.
      limit_grid_counts(line, {a.nx, a.nz, 1});
      if (!next()) return ReadResult::stopped;
      Numbers numbers(line);
      a.start[2] = numbers.real();
      // With d each axis has its own spacing; otherwise one number serves all axes. `spacing_xyz`
      // is filled in both cases, and the writer uses it alone, always in the d form: a single 0.5
      // comes back as 0.5 for each axis.
      if (form == 'd') {
        a.spacing_xyz[0] = numbers.real();
        a.spacing_xyz[2] = numbers.real();
      } else {
        a.spacing = numbers.real();
        a.spacing_xyz[0] = a.spacing;
        a.spacing_xyz[2] = a.spacing;
      }
    } else if (kind == 'g') {
      a.grid3d = 1;
      if (!next()) return ReadResult::stopped;
      {
        Numbers numbers(line);
        a.nx = numbers.integer();
        a.ny = numbers.integer();
        a.nz = numbers.integer();
      }
      limit_grid_counts(line, {a.nx, a.ny, a.nz});
      if (!next()) return ReadResult::stopped;
      Numbers numbers(line);
      for (double& x : a.start) x = numbers.real();
      if (form == 'd') {
        for (double& d : a.spacing_xyz) d = numbers.real();
      } else {
        a.spacing = numbers.real();
        a.spacing_xyz = {a.spacing, a.spacing, a.spacing};
      }
    } else if (kind == 'u') {
      a.user_points = 1;
      if (!next()) return ReadResult::stopped;
      // Only the first word is taken, since the writer puts a description after the name on the
      // same line.
      a.points_file = first_word(line.text);
    } else {
      a.line = 1;
      if (!next()) return ReadResult::stopped;
      {
        Numbers numbers(line);
        for (double& x : a.start) x = numbers.real();
      }
      if (!next()) return ReadResult::stopped;
      {
        Numbers numbers(line);
        for (double& x : a.end) x = numbers.real();
      }
      if (!next()) return ReadResult::stopped;
      if (column(line.text, 5) == 'c') {
        // An arc: the count in columns 1 to 4 (the letter c may touch it,
        // as the run reads the line), the centre after column 5.
        a.circle = 1;
        const auto points = parse_integer(first_word(line.text.substr(0, 4)));
        if (!points) throw UnreadableNumber{line};
        // The range is checked before the cast to int, so the cast cannot change the value.
        if (*points < 0 || *points > most_line_points) throw UnreadableNumber{line, line_points_limit_text};
        a.points = static_cast<int>(*points);
        Numbers centre(line, 6);
        for (double& x : a.centre) x = centre.real();
      } else {
        a.points = Numbers(line).count();
        if (a.points > most_line_points) throw UnreadableNumber{line, line_points_limit_text};
      }
    }

    // The quantities are set from the letters saved off the type line. Column 5 distinguishes
    // case: y asks for the magnetic field, Y for the vector potential, so a request read from a
    // file never has both.
    a.potentials = c1 == 'y';
    a.fields = c3 == 'y';
    a.magnetic_field = c5 == 'y';
    a.vector_potential = c5 == 'Y';
    a.inaccuracy_enabled = a.potentials || a.fields;
    // A request for magnetic quantities alone has no inaccuracy line; reading one here would
    // swallow the type line of the next request.
    if (a.potentials || a.fields) {
      if (!next()) return ReadResult::stopped;
      const double value = Numbers(line).real();
      // The sign carries the `faster` flag and the size carries the inaccuracy: -0.001 gives
      // `faster` 1, inaccuracy 0.001 and 0.1 percent. A dielectric sets the flag whatever the
      // sign.
      a.faster = value < 0;
      a.inaccuracy = std::fabs(value);
      a.inaccuracy_percent = a.inaccuracy * 100;
      if (settings.word[dielectric_present_word] == 1) a.faster = 1;
    }
    if (list.add(a) == 0) return ReadResult::list_full;
  }
}

int alongline_class::write_alongline(std::string& out, bool time_dependent, const BuilderSettings& settings) {
  const int count = list.number();
  list.beginning();
  for (int k = 0; k < count; ++k) {
    list.current(shown);
    // The list moves on before the record is examined, so that the `continue` below cannot leave
    // it standing on the same record.
    list.next();
    const alongline& a = shown;
    const char p = yes_no(a.potentials);
    const char f = yes_no(a.fields);
    const char m = a.magnetic_field ? 'y' : a.vector_potential ? 'Y' : 'n';
    // A request without any quantity is dropped. Written as a line, it would begin with "n n n"
    // and the reader would take it for the end of the section, losing all requests after it.
    if (p == 'n' && f == 'n' && m == 'n') continue;

    if (a.grid2d) {
      put_line(out, time_dependent ? c_format("%c %c %c    xd %.10lg  potls and fields 2D grid, time", p, f, m, a.time)
                                   : c_format("%c %c %c    xd   potentials and fields along a 2D grid", p, f, m));
      put_line(out, c_format("%d %d    Number of grid points in x and z directions", a.nx, a.nz));
      put_line(out, c_format("%.8lg %.8lg %.8lg  z coordinate of grid origin and spacing in x and z directions",
                             a.start[2], a.spacing_xyz[0], a.spacing_xyz[2]));
    } else if (a.grid3d) {
      put_line(out, time_dependent ? c_format("%c %c %c    gd %.10lg  potls and fields 3D grid, time", p, f, m, a.time)
                                   : c_format("%c %c %c    gd   potentials and fields along a 3D grid", p, f, m));
      put_line(out, c_format("%d %d %d    Number of grid points in x,y,z directions", a.nx, a.ny, a.nz));
      put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg %.8lg %.8lg  Coordinates of grid origin and spacing in x, y and z",
                             a.start[0], a.start[1], a.start[2], a.spacing_xyz[0], a.spacing_xyz[1],
                             a.spacing_xyz[2]));
    } else if (a.user_points) {
      put_line(out, time_dependent
                        ? c_format("%c %c %c    u  %.10lg  potls and fields at user-supplied points, time", p, f, m,
                                   a.time)
                        : c_format("%c %c %c    u   potentials and fields at user-supplied points", p, f, m));
      put_line(out, c_format("%s name of file that holds the coordinates of the points", a.points_file.c_str()));
    } else {
      put_line(out, time_dependent ? c_format("%c %c %c  %.10lg  potentials and fields along a line, time", p, f, m,
                                              a.time)
                                   : c_format("%c %c %c      potentials and fields along a line", p, f, m));
      put_line(out, c_format("%.8lg %.8lg %.8lg    coordinates of initial end", a.start[0], a.start[1], a.start[2]));
      put_line(out, c_format("%.8lg %.8lg %.8lg    coordinates of final end end", a.end[0], a.end[1], a.end[2]));
      if (a.circle) {
        put_line(out, c_format("%-3u c  %.8lg %.8lg %.8lg  Number of points, circular", static_cast<unsigned>(a.points),
                               a.centre[0], a.centre[1], a.centre[2]));
      } else {
        put_line(out, c_format("%-3u    Number of points", static_cast<unsigned>(a.points)));
      }
    }
    // The same condition as in the reader decides whether this line exists. The value is made
    // negative for `faster` or a dielectric, and positive otherwise, whatever sign the stored
    // number has.
    if (a.potentials || a.fields) {
      const bool negative = a.faster || settings.word[dielectric_present_word] == 1;
      const double value = negative ? -std::fabs(a.inaccuracy) : std::fabs(a.inaccuracy);
      put_line(out, c_format("%.8lg    inaccuracy of evaluation", value));
    }
  }
  put_line(out, "n n n        no more potentials and fields along a line");
  return 1;
}

}  // namespace tyx::builder3d
