/*
 * Loads a user's regular grid of potentials, with or without fields, from unit 21 into a table
 * sorted by point code, and interpolates linearly between the eight corners of a cell. EGRID is
 * the way in: when the open flag is set it clears the flag and runs GridFileReader before
 * evaluating. The reader goes over the file several times, first for the header and the record
 * form, then for the extents, and last to store the values, because the codes need the extents
 * first. Faults in the file stop the run, while a point without a complete cell around it is only
 * reported as outside.
 */
#include "fields3d/imported_potentials.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

constexpr int unit21 = channel::imported_potentials;
// At most this many header lines are searched for the spacing line.
constexpr int most_header_lines = 10000;
// Grid positions along one axis at most, so that every point code fits a
// 64-bit whole number.
constexpr double most_positions = 1.0e6;

const char* const axis_letters = "xyz";

// A message that stops the run: it never returns.
[[noreturn]] void stop_message(Session& session, std::string_view records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

// With stop true this does not return, so callers put nothing after it to handle the fault; with
// stop false the run goes on after the pause.
void message(Session& session, std::string_view records, bool stop) {
  if (stop) stop_message(session, records);
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  PAUSE_MESSAGE(session, lines);
}

// Works directly on the run's grid and import records through references. record_ is the counter
// shared by the passes: start_data sets it to 0 and next_record advances it, so the fault messages
// can name the record in hand.
class GridFileReader {
 public:
  GridFileReader(FieldContext& ctx)
      : session_(ctx.session),
        grid_(ctx.records.import_grid),
        import_(ctx.records.import),
        symmetry_(ctx.geometry.reflection),
        name_(ctx.records.import.import_file_name.substr(0, 80)) {}

  // The extents start reversed, at 1e10 and -1e10, so that the first record replaces both.
  // print_level is a setting of the run and is left alone.
  void read() {
    grid_.keys.clear();
    grid_.potentials.clear();
    grid_.fields.clear();
    grid_.minimum = {1e10, 1e10, 1e10};
    grid_.maximum = {-1e10, -1e10, -1e10};
    grid_.counts = {0, 0, 0};
    grid_.records_read = 0;
    grid_.search = {};

    // header_ comes first because start_data skips that many lines in each later pass;
    // potentials_only comes next because next_record chooses its form by it.
    header_ = header_lines();
    import_.potentials_only = potentials_only() ? 1 : 0;
    count_records();
    check_symmetry();
    for (std::size_t a = 0; a < 3; ++a) {
      // The added 0.5 rounds to the nearest count: a range of 0 to 10 at spacing 0.1 gives a span
      // of about 100.5 and so 101 points, even if the division falls slightly below 100.
      const double span = (grid_.maximum[a] - grid_.minimum[a]) / grid_.h[a] + 0.5;
      // Tested before the cast to int, and written so that a NaN fails too. With at most 1e6
      // points per axis the codes stay below 1e18.
      if (!(span < most_positions)) too_wide(static_cast<int>(a));
      grid_.counts[a] = 1 + static_cast<int>(span);
    }
    store_records();
  }

 private:
  [[noreturn]] void read_fault() {
    stop_message(session_, fio::write("('Error at line number ',I7,' of file:')", record_) + "\n" + name_ +
                               "\nthat has electrostatic field grid data.");
  }

  // The file is the user's, read as untrusted: a coordinate, spacing,
  // potential or field beyond 1e30 in magnitude would make the grid's sums
  // and cell numbers overflow.
  [[noreturn]] void value_fault() {
    stop_message(session_, fio::write("('Error at line number ',I7,' of file:')", record_) + "\n" + name_ +
                               "\nthat has electrostatic field grid data:\n" + data_real_limit_text);
  }

  [[noreturn]] void too_wide(int a) {
    stop_message(session_, "In the file that holds the pre-calculated potentials\n" + name_ + "\nthe " +
                               std::string(1, axis_letters[a]) + " coordinates span more than" +
                               fio::write("(I8)", static_cast<int>(most_positions)) + " grid spacings.");
  }

  // The number of header lines: that of the line with "pacing" in
  // characters 2 to 7, or 0.
  int header_lines() {
    // The comparison skips the first character, so the case of the leading letter does not matter.
    // With 0 returned, the spacings are read from the first line of the file.
    session_.units.rewind(unit21);
    std::string line;
    for (int k = 1; k <= most_header_lines; ++k) {
      if (session_.units.read_record(unit21, line) != fio::IoStat::ok) return 0;
      if (line.size() >= 7 && line.compare(1, 6, "pacing") == 0) return k;
    }
    return 0;
  }

  // Rewinds, passes over the header and reads the spacings.
  void start_data() {
    // Leaves the unit just after the spacings, ready for the first data record.
    record_ = 0;
    session_.units.rewind(unit21);
    std::string line;
    for (int k = 0; k < header_; ++k)
      if (session_.units.read_record(unit21, line) != fio::IoStat::ok) read_fault();
    std::array<double, 3>& h = grid_.h;
    if (fio::read_list(session_.units.source(unit21), h[0], h[1], h[2]) != fio::IoStat::ok) read_fault();
    if (!data_reals_in_range(h[0], h[1], h[2])) value_fault();
    // Written as a negated test so that a NaN is refused as well; the spacings are divisors from
    // here on.
    if (!(h[0] > 0.0 && h[1] > 0.0 && h[2] > 0.0)) {
      message(session_,
              "In file:\n" + name_ + "\nthe grid spacings must be greater than zero:\n" +
                  fio::write("(3E11.3)", h[0], h[1], h[2]),
              true);
    }
  }

  // The form of the data records: four numbers on the first data record
  // give potentials only, seven potentials and fields; any other count is
  // judged by the first seven numbers.
  bool potentials_only() {
    start_data();
    std::string first;
    record_ = 1;
    if (session_.units.read_record(unit21, first) != fio::IoStat::ok) read_fault();
    const int count = leading_numbers(first);
    if (count == 4) return true;
    if (count == 7) return false;
    // Steps back so that the first record is read again as numbers. The last three of the seven
    // are either its field or the coordinates of the next point.
    session_.units.backspace(unit21);
    std::array<double, 3> A{}, C{};
    double B = 0.0;
    if (fio::read_list(session_.units.source(unit21), A[0], A[1], A[2], B, C[0], C[1], C[2]) != fio::IoStat::ok)
      read_fault();
    // They are taken as the next point when exactly two coordinates agree and the third differs by
    // a whole number of spacings. With spacing 0.5, (0, 0, 0) followed by (0, 0, 0.5) gives 1 and
    // means potentials only; (0, 0, 0.37) gives 0.74 and means fields.
    int agree = 0, a_small = 0, c_small = 0, differing = -1;
    for (std::size_t a = 0; a < 3; ++a) {
      if (std::fabs(A[a] - C[a]) < 1e-10) {
        ++agree;
      } else {
        differing = static_cast<int>(a);
      }
      if (std::fabs(A[a]) < 1e-10) ++a_small;
      if (std::fabs(C[a]) < 1e-10) ++c_small;
    }
    if (a_small == 3 && c_small == 3) return false;
    // Past this test exactly one axis differs, so differing is a valid index.
    if (agree != 2) return false;
    const std::size_t d = static_cast<std::size_t>(differing);
    // The small addition lifts a ratio that rounding left just under a whole number, whose
    // fractional part would otherwise be close to 1.
    const double t = std::fabs(A[d] - C[d]) / grid_.h[d] + 1e-10;
    return t - std::floor(t) <= 1e-9;
  }

  // One data record of the detected form; false at the end of the file.
  bool next_record(std::array<double, 3>& x, double& V, Vec3& E) {
    // Counted before the read so that a fault names the record being read; the end of the file
    // takes the count back.
    ++record_;
    fio::RecordSource& source = session_.units.source(unit21);
    const fio::IoStat status = import_.potentials_only != 0 ? fio::read_list(source, x[0], x[1], x[2], V)
                                                            : fio::read_list(source, x[0], x[1], x[2], V, E.x, E.y, E.z);
    if (status == fio::IoStat::end_of_file) {
      --record_;
      return false;
    }
    if (status != fio::IoStat::ok) read_fault();
    if (!data_reals_in_range(x[0], x[1], x[2], V)) value_fault();
    if (import_.potentials_only == 0 && !data_reals_in_range(E.x, E.y, E.z)) value_fault();
    return true;
  }

  // Finds the extents and the number of records without storing values. The limit is tested per
  // record, so an overlong file stops at the first record beyond it.
  void count_records() {
    start_data();
    std::array<double, 3> x{};
    double V = 0.0;
    Vec3 E{};
    while (next_record(x, V, E)) {
      if (record_ > ImportGrid::max_points) {
        message(session_,
                "In the file that holds the pre-calculated potentials\n" + name_ + "\n" +
                    fio::write("('the number of lines exceeds the maximum allowed, ',I8)", ImportGrid::max_points),
                true);
      }
      for (std::size_t a = 0; a < 3; ++a) {
        grid_.minimum[a] = std::min(grid_.minimum[a], x[a]);
        grid_.maximum[a] = std::max(grid_.maximum[a], x[a]);
      }
    }
    grid_.records_read = record_;
    // A file without data records is a read fault, reported as record 1.
    if (record_ == 0) {
      ++record_;
      read_fault();
    }
  }

  // Plane codes 0 to 2 belong to the planes x=0, y=0 and z=0, and code 3 to x=y. The tolerances
  // are fractions of a spacing, so rounding in the file does not stop the run.
  void check_symmetry() {
    const std::array<double, 3>& h = grid_.h;
    for (std::size_t a = 0; a < 3; ++a) {
      if (symmetry_.plane_codes[a] != 0 && grid_.minimum[a] < -1e-7 * h[a]) {
        const std::string letter(1, axis_letters[a]);
        message(session_,
                "The " + letter + "=0 plane is a plane of symmetry.\n"
                "The imported electrostatic potentials and fields\n"
                "should therefore all be for positive " + letter,
                true);
      }
    }
    if (symmetry_.plane_codes[3] == 0) return;
    if (std::fabs(grid_.maximum[1] - grid_.maximum[0]) > 1e-6 * h[0]) {
      message(session_,
              "The x=y plane is a plane of symmetry.\n"
              "The imported electrostatic potentials and fields\n"
              "must therefore extend the same distances in the x and y directions.",
              true);
    }
    if (std::fabs(h[0] - h[1]) > 1e-6 * h[0]) {
      message(session_,
              "The x=y plane is a plane of symmetry.\n"
              "The imported electrostatic potentials and fields\n"
              "must therefore have the same spacings in the x and y directions.",
              true);
    }
  }

  void store_records() {
    start_data();
    std::array<double, 3> x{};
    double V = 0.0;
    Vec3 E{};
    bool repeat_shown = false;
    const bool with_fields = import_.potentials_only == 0;
    // The count is tested first, so this pass reads no further than the counting pass did.
    while (record_ < grid_.records_read && next_record(x, V, E)) {
      std::array<std::int64_t, 3> k{};
      for (std::size_t a = 0; a < 3; ++a) {
        const double t = (x[a] - grid_.minimum[a]) / grid_.h[a];
        // The nearest plane: a coordinate just below a plane is on it.
        const double nearest = std::floor(t + 0.5);
        // With minimum 0 and spacing 0.5, x = 1.4998 gives t = 2.9996 and is taken as plane 3,
        // while x = 1.49 gives 2.98 and stops the run.
        if (std::fabs(nearest - t) > 0.001) off_grid(static_cast<int>(a), x[a]);
        k[a] = static_cast<std::int64_t>(nearest);
      }
      // The z index runs fastest: with counts 3, 4, 5 the indices 1, 2, 3 give (1 * 4 + 2) * 5 + 3
      // = 33. EGRID must form its codes in the same way.
      const std::int64_t code = (k[0] * grid_.counts[1] + k[1]) * grid_.counts[2] + k[2];
      int found = 0;
      int position = 0;
      // A new code may lie beyond either end of the table, where FINDADDRESS alone would give no
      // insertion position.
      code_table_position<std::int64_t>(code, found, position, grid_.keys,
                                        static_cast<int>(grid_.keys.size()) - 1, grid_.search);
      if (found == 1) {
        if (grid_.print_level == 2 && !repeat_shown) {
          repeat_shown = true;
          message(session_,
                  "In file:\n" + name_ + "\n" + fio::write("('on line ',I8)", record_) +
                      "\nthe set of coordinates is a repeat of a previous set.\n"
                      "This message does not appear at lower print levels.",
                  false);
        }
        // The first record of a point is kept and later ones are dropped, which keeps the keys
        // strictly ascending as the search requires.
        continue;
      }
      const auto at = static_cast<std::ptrdiff_t>(position);
      // The arrays take the entry at the same position, so one index serves them all. Records in
      // ascending code order are appended; others shift the entries behind them.
      grid_.keys.insert(grid_.keys.begin() + at, code);
      grid_.potentials.insert(grid_.potentials.begin() + at, V);
      if (with_fields) grid_.fields.insert(grid_.fields.begin() + at, E);
    }
  }

  [[noreturn]] void off_grid(int a, double value) {
    const std::size_t i = static_cast<std::size_t>(a);
    stop_message(session_, "In file:\n" + name_ + "\n" +
                               fio::write("('on line ',I8,' a ',A1,' coordinate is',E11.3)", record_,
                                          std::string(1, axis_letters[a]), value) +
                               "\n which is not consistent with the specified minimum value:\n" +
                               fio::write("(E11.3)", grid_.minimum[i]) + "\nand the specified grid spacing:\n" +
                               fio::write("(E11.3)", grid_.h[i]));
  }

  Session& session_;
  ImportGrid& grid_;
  ImportOptions& import_;
  const ReflectionSymmetry& symmetry_;
  std::string name_;
  int header_ = 0;
  int record_ = 0;  // the data record reached
};

}  // namespace

// Counts the numbers at the start of a record and stops at the first token that is not wholly a
// number: "0 0 1.5D2 7 volts" gives 4.
int leading_numbers(std::string_view record) {
  int count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < record.size() && (record[i] == ' ' || record[i] == ',' || record[i] == '\t')) ++i;
    if (i >= record.size()) return count;
    std::size_t j = i;
    while (j < record.size() && record[j] != ' ' && record[j] != ',' && record[j] != '\t') ++j;
    std::string token(record.substr(i, j - i));
    // strtod does not know the Fortran exponent letter D, so it is replaced in the copy.
    for (char& c : token)
      if (c == 'd' || c == 'D') c = 'E';
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') return count;
    ++count;
    i = j;
  }
}

// Mode 1 gives the potential and mode 2 the field, which is derived from the potentials if the
// file has no fields. Test outside before using the result: when a corner is missing, the sums may
// already hold the contributions of earlier corners.
GridValue EGRID(FieldContext& ctx, const Vec3& point, int mode) {
  ImportOptions& import = ctx.records.import;
  ImportGrid& grid = ctx.records.import_grid;
  if (import.import_file_open != 0) {
    import.import_file_open = 0;
    GridFileReader(ctx).read();
  }
  GridValue out;
  out.outside = 0;
  const auto outside = [&out]() {
    out.outside = 1;
    return out;
  };
  // Without stored points the spacings and minimum may still be at their initial values, so this
  // comes before the division.
  if (grid.keys.empty()) return outside();

  std::array<std::int64_t, 3> k{};
  std::array<double, 3> f{};
  for (std::size_t a = 0; a < 3; ++a) {
    const double t = (point[static_cast<int>(a)] - grid.minimum[a]) / grid.h[a];
    // Keeps the cast in NEWINT within the range of an int and turns a NaN away.
    if (!(std::fabs(t) < most_positions * 2.0)) return outside();
    std::int64_t ka = NEWINT(t);
    double fa = t - static_cast<double>(ka);
    const std::int64_t last = grid.counts[a] - 1;
    // A point less than 0.001 spacing below the first plane is still taken into the first cell: t
    // = -0.0005 gives ka = -1 and fa = 0.9995, which become 0 and -0.0005.
    if (ka == -1 && fa > 0.999) {
      ka = 0;
      fa -= 1.0;
    } else if (ka < 0) {
      return outside();
    } else if (ka == last && fa < 1e-6) {
      // A point on the last plane belongs to the cell before it: with 5 planes, t = 4 becomes ka =
      // 3 and fa = 1.
      ka = last - 1;
      fa += 1.0;
    } else if (ka >= last) {
      return outside();
    }
    // A grid of one plane on an axis has no cell there.
    if (ka < 0) return outside();
    k[a] = ka;
    f[a] = fa;
  }

  const bool gradient = mode == 2 && import.potentials_only != 0;
  for (int al = 0; al < 2; ++al)
    for (int be = 0; be < 2; ++be)
      for (int ga = 0; ga < 2; ++ga) {
        const std::array<int, 3> c{al, be, ga};
        const std::int64_t code = ((k[0] + al) * grid.counts[1] + k[1] + be) * grid.counts[2] + k[2] + ga;
        int found = 0;
        int position = 0;
        FINDADDRESS<std::int64_t>(code, found, position, grid.keys, static_cast<int>(grid.keys.size()) - 1,
                                  grid.search);
        // A hole in the grid ends the evaluation, even if the corner's weight would be 0.
        if (found == 0) return outside();
        const std::size_t j = static_cast<std::size_t>(position);
        std::array<double, 3> W{};
        // With f = 0.25 the lower plane weighs 0.75 and the upper one 0.25, so the eight products
        // sum to 1.
        for (std::size_t a = 0; a < 3; ++a) W[a] = c[a] == 0 ? 1.0 - f[a] : f[a];
        const double w = W[0] * W[1] * W[2];
        if (mode == 1 || gradient) out.potential += w * grid.potentials[j];
        if (mode == 2 && !gradient) out.field += w * grid.fields[j];
        if (gradient) {
          // Each component is minus the derivative of the interpolated potential: along its own
          // axis the weight is replaced by 1/h at the lower plane and -1/h at the upper.
          // Potentials of 10 below and 8 above at spacing 0.5 give 4 V/mm, constant along that
          // axis within the cell.
          for (std::size_t comp = 0; comp < 3; ++comp) {
            double factor = 1.0;
            for (std::size_t a = 0; a < 3; ++a) {
              factor *= a != comp ? W[a] : (c[a] == 0 ? 1.0 : -1.0) / grid.h[a];
            }
            out.field[static_cast<int>(comp)] += factor * grid.potentials[j];
          }
        }
      }
  return out;
}

}  // namespace tyx
