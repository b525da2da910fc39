/*
 * Reads a file of field values on a regular grid and interpolates between them. The reader runs
 * inside the first evaluation after the reread flag is set, checks counts, limits and spacings
 * before it uses them, and stores the field either as a full table or as a list of point codes in
 * ascending order with their fields. Both forms number a point by the same formula, with the last
 * axis running fastest, and the evaluation repeats that formula to find the corners of a cell; the
 * two places must stay in step. In the 2D types the stored x and y components are the radial and
 * axial fields, turned into Cartesian components only at the very end.
 */
#include "fields3d/magnetic_grid.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/imported_potentials.hpp"

namespace tyx {

namespace {

constexpr int unit11 = channel::magnetic_grid;
constexpr const char* help_lines = "Search for information in Help,\nor look at the footnotes of xmpl3d46.dat.";
// Grid positions along one axis of an incomplete grid at most, so that
// every point code fits a 64-bit whole number.
constexpr double most_positions = 1.0e6;

bool is_2d(int type) { return type == 10 || type == 11; }
// Types 8 and 10 are full tables in 3D and 2D; 9 and 11 are the matching lists of points, in which
// points may be absent.
bool is_incomplete(int type) { return type == 9 || type == 11; }

// The name as messages show it: its first 80 characters.
std::string shown_name(const MagneticGridData& grid) { return grid.grid_file_name.substr(0, 80); }

// The axis letters of the messages.
char axis_letter(int type, int a) {
  if (is_2d(type)) return a == 0 ? 'r' : 'z';
  return "xyz"[a];
}

[[noreturn]] void stop(Session& session, MessageLines& lines, std::string_view records) {
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// Unlike stop, this returns after the message, and the callers go on with a fallback: a dropped
// record or a field of zero.
void warn(Session& session, MessageLines& lines, std::string_view records) {
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  PAUSE_MESSAGE(session, lines);
}

// The reading of one grid file: records counted from 1 for the messages.
class GridReader {
 public:
  GridReader(Session& session, MessageLines& lines, MagneticGridData& grid, int output_headers, int type)
      : session_(session), lines_(lines), grid_(grid), output_headers_(output_headers), type_(type) {}

  // The steps follow the order of the file, whose scale record comes last, after the values that
  // it multiplies.
  void read(double& scale) {
    // Clears what an earlier file left behind. The lower limits must be 0 here because a full 2D
    // table never reads the one for r. The spacings are not cleared, since both ways of reading
    // set them before use.
    grid_.type = type_;
    grid_.values.clear();
    grid_.keys.clear();
    grid_.counts = {0, 0, 0};
    grid_.low = {0.0, 0.0, 0.0};
    grid_.high = {0.0, 0.0, 0.0};
    if (is_incomplete(type_)) {
      read_incomplete();
    } else {
      read_complete();
    }
    read_scale(scale);
  }

 private:
  int axes() const { return is_2d(type_) ? 2 : 3; }

  // One list-directed read of the next record of the file. The file is the
  // user's, read as untrusted: every real of it (a coordinate, a spacing, a
  // field, the scale factor) must be a number within 1e30 in magnitude, so
  // that no sum of the interpolation or scaled value becomes infinite.
  template <fio::InputVariable... T>
  fio::IoStat next(T&... targets) {
    // Counted before the read, so that a message names the record that failed.
    ++record_;
    const fio::IoStat status = fio::read_list(session_.units.source(unit11), targets...);
    // The range is tested only after a successful read; on any other status the caller picks the
    // message.
    if (status == fio::IoStat::ok && !(within_range(targets) && ...)) value_out_of_range();
    return status;
  }
  template <class T>
  static bool within_range(const T& value) {
    // Whole numbers pass here at compile time. Their limits depend on their meaning and are tested
    // where they are used, as counts against the capacity.
    if constexpr (std::is_floating_point_v<T>) {
      return data_reals_in_range(value);
    } else {
      return true;
    }
  }
  [[noreturn]] void value_out_of_range() {
    stop(session_, lines_,
         fio::write("('Error in reading line number ',I7,' of file:')", record_) + "\n" + shown_name(grid_) +
             "\nthat has magnetic field grid data:\n" + data_real_limit_text);
  }

  [[noreturn]] void header_fault() {
    std::string text = fio::write("('Error in reading line number ',I7,' of file:')", record_) + "\n" +
                       shown_name(grid_) + "\nthat has magnetic field grid data.";
    // If not even the first record can be read, the file itself may be absent, hence the extra
    // hint.
    if (record_ == 1) text += "\nDoes this file exist?";
    stop(session_, lines_, text + "\n" + help_lines);
  }

  // A field record that could not be read: the end of the file, or a value
  // that is not a number.
  [[noreturn]] void values_fault(fio::IoStat status) {
    // Anything but the end of the file goes to the general message, which does not return, so the
    // text below is for a file that is too short.
    if (status != fio::IoStat::end_of_file) header_fault();
    stop(session_, lines_,
         fio::write("('End of grid values reached at line number ',I7,' of file:')", record_) + "\n" +
             shown_name(grid_) + "\nthat has magnetic field grid data.\n" + help_lines);
  }

  [[noreturn]] void too_many() {
    stop(session_, lines_,
         "Too many User-defined grid points for magnetic field\nin file:\n" + shown_name(grid_) + "\n" +
             fio::write("('Maximum number is ',I8)", grid_.capacity()));
  }

  // A grid needs two points on every axis to interpolate, and a spacing.
  void check_shape(long long a, long long b, long long c) {
    // The 2D caller passes 2 for the axis it does not have, which satisfies the test, and the
    // message then leaves that number out.
    if (a < 2 || b < 2 || c < 2) {
      stop(session_, lines_,
           "A magnetic field grid needs at least 2 points along every axis:\nin file:\n" + shown_name(grid_) +
               "\nthe numbers of points are " + std::to_string(a) + ", " + std::to_string(b) +
               (axes() == 3 ? ", " + std::to_string(c) : std::string()) + ".");
    }
  }
  void check_spacing() {
    // Catches near-zero spacings of either sign, with a message of its own. A spacing of -0.5
    // passes here and is refused by the loop below.
    if (grid_.tyx2d_forms != 0 && is_2d(type_) && is_incomplete(type_) &&
        (std::fabs(grid_.h[0]) < 1e-10 || std::fabs(grid_.h[1]) < 1e-10)) {
      stop(session_, lines_, "One or both grid spacings are zero");
    }
    for (int a = 0; a < axes(); ++a) {
      const double h = grid_.h[static_cast<std::size_t>(a)];
      // Written as a negation so that a value that is not a number is refused along with zero and
      // negative ones.
      if (!(h > 0.0)) {
        stop(session_, lines_,
             "The spacing of a magnetic field grid must be greater than zero:\nin file:\n" + shown_name(grid_) +
                 "\n" + fio::write("('the spacing is',1P,E11.3)", h));
      }
    }
  }

  // The spacing line of a 2D grid: `first` and one spacing for both axes,
  // or (tyx2d's forms) `first`, dr and dz.
  template <class T>
  void read_spacing_line(T& first) {
    // The first item of the line depends on the caller: the lowest z of a full table, or the
    // number of points of a list, hence the template.
    if (grid_.tyx2d_forms == 0) {
      double h = 0.0;
      if (next(first, h) != fio::IoStat::ok) header_fault();
      grid_.h = {h, h, h};
      return;
    }
    // The line is taken as text because the number of values on it decides the form. That bypasses
    // next(), so the record count and the range check have to be done by hand here.
    ++record_;
    std::string line;
    if (session_.units.read_record(unit11, line) != fio::IoStat::ok) header_fault();
    double dr = 0.0, dz = 0.0;
    // A line of 0 1 2 gives dr = 1 and dz = 2; a line of 0 1 gives 1 for both.
    const bool two = leading_numbers(line) >= 3;
    const fio::IoStat status = two ? fio::read_list(line, first, dr, dz) : fio::read_list(line, first, dr);
    if (status != fio::IoStat::ok) header_fault();
    if (!two) dz = dr;
    if (!data_reals_in_range(dr, dz) || !within_range(first)) value_out_of_range();
    // The third spacing is a placeholder; the 2D paths use only the first two.
    grid_.h = {dr, dz, 1.0};
  }

  // The values are stored in file order without coordinates, so a record's place in the file is
  // its position in the table: the last axis must run fastest in the file.
  void read_complete() {
    long long product = 0;
    if (axes() == 3) {
      int nx = 0, ny = 0, nz = 0;
      if (next(nx, ny, nz) != fio::IoStat::ok) header_fault();
      if (std::max({nx, ny, nz}) > grid_.capacity()) too_many();
      // Formed in 64 bits. Two negative counts can give an acceptable product, so the check of the
      // shape still has to follow before the size is used.
      product = static_cast<long long>(nx) * ny * nz;
      if (product > grid_.capacity()) too_many();
      check_shape(nx, ny, nz);
      grid_.counts = {nx, ny, nz};
      double h = 0.0;
      if (next(grid_.low[0], grid_.low[1], grid_.low[2], h) != fio::IoStat::ok) header_fault();
      grid_.h = {h, h, h};
    } else {
      int nr = 0, nz = 0;
      if (next(nr, nz) != fio::IoStat::ok) header_fault();
      if (std::max(nr, nz) > grid_.capacity()) too_many();
      product = static_cast<long long>(nr) * nz;
      if (product > grid_.capacity()) too_many();
      check_shape(nr, nz, 2);
      grid_.counts = {nr, nz, 1};
      // Only the lowest z is read. The lowest r stays at the 0 set in read(), so a full 2D table
      // begins on the axis.
      read_spacing_line(grid_.low[1]);
    }
    check_spacing();
    // Comes after all checks of the header, so the size is positive and within the capacity.
    grid_.values.resize(static_cast<std::size_t>(product));
    for (Vec3& B : grid_.values) {
      // A 2D record holds the radial and axial fields, kept in x and y; z keeps its default.
      const fio::IoStat status = axes() == 3 ? next(B.x, B.y, B.z) : next(B.x, B.y);
      if (status != fio::IoStat::ok) values_fault(status);
    }
  }

  // Header records come first: one pair of limits per axis, then the number of points with the
  // spacing. The data records that follow give coordinates as well as fields, so they may come in
  // any order.
  void read_incomplete() {
    const int n_axes = axes();
    for (int a = 0; a < n_axes; ++a) {
      if (next(grid_.low[static_cast<std::size_t>(a)], grid_.high[static_cast<std::size_t>(a)]) != fio::IoStat::ok) {
        header_fault();
      }
    }
    if (n_axes == 2 && grid_.low[0] < 0.0) {
      stop(session_, lines_,
           "When specifying limits of magnetic grid values\nminimum radius cannot be negative in cylindrical symmetry");
    }
    for (int a = 0; a < n_axes; ++a) {
      if (grid_.high[static_cast<std::size_t>(a)] < grid_.low[static_cast<std::size_t>(a)]) {
        stop(session_, lines_,
             "When specifying limits of magnetic grid values\nmaximum limit cannot be less than minimum limit.");
      }
    }
    int count = 0;
    if (n_axes == 2) {
      read_spacing_line(count);
    } else {
      double h = 0.0;
      if (next(count, h) != fio::IoStat::ok) header_fault();
      grid_.h = {h, h, h};
    }
    if (count >= grid_.capacity() + 1) too_many();
    // Must precede the division by the spacing just below.
    check_spacing();
    std::array<long long, 3> N{1, 1, 1};
    for (int a = 0; a < n_axes; ++a) {
      const std::size_t i = static_cast<std::size_t>(a);
      // The half rounds the number of steps to the nearest whole one, so that 3.9999999 steps
      // count as 4. Limits 0 and 10 with spacing 2.5 give 4.5, hence 4 steps and 5 positions.
      const double positions = (grid_.high[i] - grid_.low[i]) / grid_.h[i] + 0.5;
      // Tested before the conversion to a whole number, which has no defined result for a value
      // out of range; the negated form refuses a value that is not a number too.
      if (!(positions < most_positions)) {
        stop(session_, lines_,
             "The limits and spacing of the magnetic field grid in file:\n" + shown_name(grid_) +
                 "\ngive more than 1000000 grid positions along one axis.");
      }
      N[i] = 1 + static_cast<long long>(positions);
      grid_.counts[i] = static_cast<int>(N[i]);
    }
    if (n_axes == 2) grid_.counts[2] = 1;

    // The records are checked and coded in file order; a repeated code
    // drops its record. The table is then put in code order, which gives
    // the table that inserting the records one by one in code order gives.
    std::vector<std::int64_t> codes;
    std::vector<Vec3> fields;
    std::unordered_set<std::int64_t> seen;
    std::array<double, 3> least{1e10, 1e10, 1e10};
    // Starting values beyond ordinary coordinates, so that the first record replaces them.
    std::array<double, 3> most{-1e10, -1e10, -1e10};
    // A count of zero or less reserves nothing, and the loop below then reads no record.
    codes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    fields.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int j = 0; j < count; ++j) {
      std::array<double, 3> p{0.0, 0.0, 0.0};
      Vec3 B;
      // In 2D the third coordinate keeps its 0, and so does its index, which the 2D code leaves
      // out.
      const fio::IoStat status = n_axes == 3 ? next(p[0], p[1], p[2], B.x, B.y, B.z) : next(p[0], p[1], B.x, B.y);
      if (status != fio::IoStat::ok) values_fault(status);
      std::array<long long, 3> k{0, 0, 0};
      for (int a = 0; a < n_axes; ++a) k[static_cast<std::size_t>(a)] = grid_index(a, p[static_cast<std::size_t>(a)]);
      for (std::size_t a = 0; a < 3; ++a) {
        least[a] = std::min(least[a], p[a]);
        most[a] = std::max(most[a], p[a]);
      }
      // With counts 3, 4 and 5, the indices (1, 2, 3) give (1 * 4 + 2) * 5 + 3 = 33. Codes are
      // unique because each index is below its axis count, which grid_index ensures.
      const std::int64_t code = n_axes == 3 ? (k[0] * N[1] + k[1]) * N[2] + k[2] : k[0] * N[1] + k[1];
      // The first record of a point is kept. A repeat has already been counted among the records
      // read and in the extremes above; only its field is dropped, and the warning comes at most
      // once while its flag stays set.
      if (!seen.insert(code).second) {
        if (grid_.print_level >= 2 && grid_.grid_repeat_warned == 0) {
          grid_.grid_repeat_warned = 1;
          warn(session_, lines_,
               "In file:\n" + shown_name(grid_) + "\n" + fio::write("('on line ',I8)", record_) +
                   "\nthe set of coordinates is a repeat of a previous set.\n"
                   "This message does not appear at lower print levels.");
        }
        continue;
      }
      codes.push_back(code);
      fields.push_back(B);
    }
    if (grid_.tyx2d_forms != 0 && type_ == 11) check_extent(least, most);
    // Sorts positions instead of the codes themselves, so that codes and fields can be moved
    // together: codes 7, 2, 5 give the order 1, 2, 0 and the keys 2, 5, 7. The codes are distinct,
    // so the sort need not be stable.
    std::vector<std::size_t> order(codes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&codes](std::size_t a, std::size_t b) { return codes[a] < codes[b]; });
    grid_.keys.resize(codes.size());
    grid_.values.resize(codes.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
      grid_.keys[j] = codes[order[j]];
      grid_.values[j] = fields[order[j]];
    }
  }

  // tyx2d's point lists: the records must reach the declared limits.
  void check_extent(const std::array<double, 3>& least, const std::array<double, 3>& most) {
    // Looks at r and z only, with a tolerance of a thousandth of a spacing: 0.002 for a spacing of
    // 2. If both ends of an axis are wrong, the lower one is reported.
    for (std::size_t a = 0; a < 2; ++a) {
      const double tolerance = 0.001 * grid_.h[a];
      const bool low = std::fabs(least[a] - grid_.low[a]) > tolerance;
      if (!low && !(std::fabs(most[a] - grid_.high[a]) > tolerance)) continue;
      stop(session_, lines_,
           "A coordinate that has been read from file:\n" + shown_name(grid_) + "\n" +
               fio::write("('has the value :',1P,E11.3)", low ? least[a] : most[a]) + "\n" +
               (low ? fio::write("('which is different from the specified minimum:',1P,E11.3)", grid_.low[a])
                    : fio::write("('which is different from the specified maximum:',1P,E11.3)", grid_.high[a])));
    }
  }

  // The index of a data record's coordinate on axis a, after the checks
  // that it lies within the limits and on a grid plane.
  long long grid_index(int a, double x) {
    // Works in units of the spacing. With low = 10 and spacing 2, x = 13.999 gives t = 1.9995 and
    // index 2, being 0.0005 from the plane; x = 13.9 gives 1.95 and is refused as off the grid.
    const std::size_t i = static_cast<std::size_t>(a);
    const double low = grid_.low[i];
    const double high = grid_.high[i];
    const double h = grid_.h[i];
    // Does not return, because stop does not; the checks below rely on that and need no else
    // branches.
    const auto refuse = [&](const std::string& why) {
      static const fio::Format position("('In file:'/A/'on line ',I8,' a ',A1,' coordinate is',1P,E11.3)");
      const std::string letter(1, axis_letter(type_, a));
      stop(session_, lines_, fio::write(position, shown_name(grid_), record_, letter, x) + "\n" + why);
    };
    const double t = (x - low) / h;
    if (!(x >= low - 0.001 * h)) {
      refuse(fio::write("(' which is less than the specified minimum value ',1P,E11.3)", low));
    }
    // A coordinate beyond the last grid position that the limits allow is
    // refused as beyond the maximum, whatever the tolerance of the limit.
    const double nearest = std::floor(t + 0.5);
    // The second condition keeps the index below the axis count. An index equal to the count would
    // take the code of the first point in the next row.
    if (x > high + 0.001 * h || nearest >= grid_.counts[i]) {
      refuse(fio::write("(' which is more than the specified maximum value ',1P,E11.3)", high));
    }
    if (std::fabs(nearest - t) > 0.001) {
      refuse(
          fio::write("(' which is not consistent with the specified minimum value:'/1P,E11.3/"
                     "'and the specified grid spacing:'/E11.3)",
                     low, h));
    }
    // The nearest line: a coordinate just below a line is on it.
    return static_cast<long long>(nearest);
  }

  // The scale record: the file may end before it. A factor other than 1
  // multiplies every stored value and is reported from printing level m.
  void read_scale(double& scale) {
    double factor = 0.0;
    const fio::IoStat status = next(factor);
    // Without a scale record, neither the caller's factor nor the stored values are changed.
    if (status == fio::IoStat::end_of_file) return;
    if (status != fio::IoStat::ok) header_fault();
    // Stored before the test for 1, so the caller's value is set even when there is nothing to
    // multiply.
    scale = factor;
    if (std::fabs(factor - 1.0) <= 1e-10) return;
    if (grid_.print_level >= 1) {
      const std::string text =
          fio::write("('All the magnetic field components will be multiplied by ',1P,E11.3)", factor);
      session_.units.write(channel::info_box, text);
      // The text goes to the ray output only when headers are wanted; otherwise tyx2d's form
      // writes just the number there, and the other form writes nothing.
      if (output_headers_ == 1 && session_.units.is_open(channel::ray_output)) {
        session_.units.write(channel::ray_output, text);
      } else if (grid_.tyx2d_forms != 0 && session_.units.is_open(channel::ray_output)) {
        session_.units.write(channel::ray_output, fio::write("(1P,E11.3)", factor));
      }
    }
    for (Vec3& B : grid_.values) {
      B *= factor;
      // Checked after the product, because a field and a factor that are each within 1e30 can give
      // up to 1e60 together.
      if (!data_reals_in_range(B.x, B.y, B.z)) {
        stop(session_, lines_,
             "The scale factor of the magnetic field grid in file:\n" + shown_name(grid_) +
                 "\nmakes a field value larger than 1E+30 T in magnitude.");
      }
    }
  }

  Session& session_;
  MessageLines& lines_;
  MagneticGridData& grid_;
  int output_headers_;
  int type_;
  int record_ = 0;
};

// The warning of a point without a value (outside the grid, or in a cell
// that touches a hole), once per run at printing level a; the field is 0.
void no_value_warning(Session& session, MessageLines& lines, MagneticGridData& grid, const Vec3& point,
                      bool missing_point) {
  // Both kinds of warning share one flag, so a warning about a missing point also silences a later
  // one about a point outside the grid, and the reverse.
  if (grid.print_level < 2 || grid.outside_warned != 0) return;
  grid.outside_warned = 1;
  const std::string coordinates =
      "The coordinates are:\n" + (grid.tyx2d_forms != 0 ? fio::write("(1P,3E11.3)", point.x, point.z)
                                                       : fio::write("(1P,3E11.3)", point.x, point.y, point.z));
  if (missing_point && grid.tyx2d_forms != 0) {
    warn(session, lines,
         "In file:\n" + shown_name(grid) +
             "\na grid point with the coordinates given below cannot be found,\n"
             "and so the field is assumed to be zero.\n"
             "This message does not appear at lower print levels.\n"
             "Does the region in which the magnetic field \n"
             "grid is defined extend up to and slightly \n"
             "beyond the defined ray limits?\n" +
             coordinates);
  } else if (missing_point) {
    warn(session, lines,
         "In file:\n" + shown_name(grid) +
             "\na grid point with the coordinates given below cannot be found,\n"
             "and so the field is assumed to be zero.\n"
             "This message does not appear at lower print levels.\n"
             "Do the coordinates or the defined ray limits extend outside\n"
             "the region in which the magnetic field grid is defined?\n"
             "Or, testing of div and curl can sometimes extend the limits\n"
             "if the User-specified differentiation length is too large.\n"
             "(And remember that these tests can be disabled.)\n" +
             coordinates);
  } else {
    warn(session, lines,
         "The magnetic field is required at a point outside\n"
         "the range of the given grid points,\n"
         "so it has been set to zero.\n"
         "This message does not appear at lower print levels.\n" +
             coordinates);
  }
}

// The value shown is the coordinate that was looked up, which for the letter r is the distance
// from the axis and not x or y. The two texts differ only in their advice.
[[noreturn]] void outside_error(Session& session, MessageLines& lines, char letter, double value, bool small,
                               bool tyx2d) {
  static const fio::Format coordinate("(A1,' coordinate is ',1P,E9.2,' which is too ',A,'.')");
  if (tyx2d) {
    stop(session, lines,
         "Error in calculating magnetic field using a grid of points.\n" +
             fio::write(coordinate, std::string(1, letter), value, small ? "small" : "large") +
             "\nNote that r can extend further than x or y individually.\n"
             "Does the region in which the magnetic field grid is defined\n"
             "extend up to and slightly beyond the coordinates\n"
             "or the defined ray limits?\n"
             "Should you activate the \"ignore missing data\" option?");
  }
  stop(session, lines,
       "Error in calculating magnetic field using a grid of points.\n" +
           fio::write(coordinate, std::string(1, letter), value, small ? "small" : "large") +
           "\nDoes the region in which the magnetic field grid is defined\n"
           "extend up to and slightly beyond the coordinates\n"
           "or the defined ray limits?\n"
           "Or, testing of div and curl can sometimes extend the limits\n"
           "if the User-specified differentiation length is too large.\n"
           "(And remember that these tests can be disabled.)\n"
           "Should you activate the \"ignore missing data\" option?");
}

}  // namespace

// Trilinear (bilinear in r and z) interpolation in the cell that holds the
// point: per axis the cell index k = floor(t) of the scaled coordinate t and
// the fraction f = t - k; a point within 0.001 cell below the first plane
// takes the first cell, a point on the last plane the last cell.
Vec3 BGRID(Session& session, MessageLines& lines, MagneticGridData& grid, int output_headers, const Vec3& point,
           int type, double& scale, FindAddressMemory& search) {
  // The flag is cleared first, so each setting of it leads to one reading. All later calls use the
  // table as it stands.
  if (grid.grid_reread != 0) {
    grid.grid_reread = 0;
    GridReader(session, lines, grid, output_headers, type).read(scale);
  }
  const bool two_d = is_2d(type);
  const int n_axes = two_d ? 2 : 3;
  const double rho = std::sqrt(point.x * point.x + point.y * point.y);
  const std::array<double, 3> p =
      two_d ? std::array<double, 3>{rho, point.z, 0.0} : std::array<double, 3>{point.x, point.y, point.z};

  std::array<int, 3> k{0, 0, 0};
  // Weights of the lower and upper plane for each axis; an axis that the loop skips keeps index 0
  // and the weights 1 and 0.
  std::array<std::array<double, 2>, 3> W{{{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}}};
  for (int a = 0; a < n_axes; ++a) {
    const std::size_t i = static_cast<std::size_t>(a);
    const int N = grid.counts[i];
    // With low = 0 and spacing 2, p = 5 gives t = 2.5: cell 2 with f = 0.5, so both planes get
    // half the weight.
    const double t = (p[i] - grid.low[i]) / grid.h[i];
    int too = 0;  // -1 too small, +1 too large
    int ka = 0;
    double f = 0.0;
    // These bounds come before the conversion so that the cell index fits a 4-byte integer. The
    // negated test sends a value that is not a number to the too small side.
    if (!(t > -2.0)) {
      too = -1;
    } else if (!(t < 2.0e9)) {
      too = 1;
    } else {
      ka = NEWINT(t);
      f = t - ka;
      // For t = -0.0005 the index is -1 and f is 0.9995; moved to cell 0, f becomes -0.0005 and
      // the weights 1.0005 and -0.0005, a slight extrapolation.
      if (ka == -1 && f > 0.999) {
        ka = 0;
        f -= 1.0;
      } else if (ka < 0) {
        // The remaining cases leave an index from 0 to N - 2, so that the upper plane ka + 1
        // always exists.
        too = -1;
      } else if (ka == N - 1 && f < 1e-6) {
        // With N = 5 a point at t = 4 moves from cell 4 to cell 3 with f = 1, which puts the full
        // weight on the last plane. The margin is only 1e-6 of a cell here, against 0.001 at the
        // lower end.
        ka = N - 2;
        f += 1.0;
      } else if (ka >= N - 1) {
        too = 1;
      }
    }
    if (too != 0) {
      // One axis out of range is enough to make the whole field of this grid zero, or to stop the
      // run.
      if (grid.grid_ignore_missing != 0) {
        no_value_warning(session, lines, grid, point, false);
        return {};
      }
      outside_error(session, lines, axis_letter(type, a), p[i], too < 0, grid.tyx2d_forms != 0);
    }
    k[i] = ka;
    W[i] = {1.0 - f, f};
  }

  // Widened to 64 bits so that the products in the point code are formed without overflow.
  const std::array<long long, 3> N{grid.counts[0], grid.counts[1], grid.counts[2]};
  const bool incomplete = is_incomplete(type);
  const std::span<const std::int64_t> keys(grid.keys);
  const int last_index = static_cast<int>(grid.keys.size()) - 1;
  Vec3 sum;
  // A 2D cell has four corners, so the innermost loop runs once.
  const int corners_z = two_d ? 1 : 2;
  for (int alpha = 0; alpha < 2; ++alpha) {
    for (int beta = 0; beta < 2; ++beta) {
      for (int gamma = 0; gamma < corners_z; ++gamma) {
        const long long k1 = k[0] + alpha;
        const long long k2 = k[1] + beta;
        const long long k3 = k[2] + gamma;
        // The formula of the reader, with the same axis order; a change in one must be made in the
        // other, or values of wrong points would be taken.
        const std::int64_t code = two_d ? k1 * N[1] + k2 : (k1 * N[1] + k2) * N[2] + k3;
        std::size_t at = 0;
        if (incomplete) {
          int found = 0;
          int position = 0;
          FINDADDRESS<std::int64_t>(code, found, position, keys, last_index, search);
          // A missing corner gives a field of zero whether or not missing data are to be ignored.
          // This holds even for a corner of weight 0: a point lying exactly on a grid plane still
          // needs both planes of its cell.
          if (found == 0) {
            no_value_warning(session, lines, grid, point, true);
            return {};
          }
          at = static_cast<std::size_t>(position);
        } else {
          // A full table holds its points in code order, so the code is the position itself and no
          // search is needed.
          at = static_cast<std::size_t>(code);
        }
        // The weights of all corners add up to 1, so a uniform field is reproduced. With fractions
        // 0.25, 0.5 and 0.5 the lowest corner gets 0.75 * 0.5 * 0.5 = 0.1875.
        const double w = two_d ? W[0][static_cast<std::size_t>(alpha)] * W[1][static_cast<std::size_t>(beta)]
                               : W[0][static_cast<std::size_t>(alpha)] * W[1][static_cast<std::size_t>(beta)] *
                                     W[2][static_cast<std::size_t>(gamma)];
        sum += grid.values[at] * w;
      }
    }
  }
  if (!two_d) return sum;
  const double Br = sum.x;
  const double Bz = sum.y;
  // Turns the radial field into x and y: at (3, 4) rho is 5, so Br = 0.1 gives 0.06 and 0.08. On
  // the axis the direction is undefined and the division would fail, so only the axial part is
  // returned.
  if (rho >= 1e-10) return {Br * point.x / rho, Br * point.y / rho, Bz};
  return {0.0, 0.0, Bz};
}

}  // namespace tyx
