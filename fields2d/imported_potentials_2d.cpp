/*
 * Reads the imported lattice file once into a sorted store and then interpolates potential or
 * field at single points from the four corners of a cell. EGRID is the entry: when the
 * fresh-reading flag is set it runs a GridReader2d, which finds the header, decides between three
 * and five values per record, reads the records and fills the ImportGrid2d in the records of the
 * context. The file is passed twice, once to judge the form and once for the data, with a rewind
 * before each pass. Evaluation folds the point by the plane flags, locates its cell and looks up
 * each corner by the same code that the reader stored. That first reading call must have finished
 * before other threads evaluate, since it rewrites the shared store.
 */
#include "fields2d/imported_potentials_2d.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/charge_messages.hpp"
#include "fields3d/imported_potentials.hpp"

namespace tyx::fields2d {

namespace {

constexpr int unit21 = channel::imported_potentials;
// At most this many header lines are searched for the spacing line.
constexpr int most_header_lines = 10000;
// Lattice positions along one axis at most.
constexpr double most_positions = 1.0e6;
// A coordinate this close to a lattice line (in spacings) is on it.
constexpr double lattice_tolerance = 0.001;

const char axis_letters[2] = {'r', 'z'};

// The plane flags of the two axes: the symmetry integer of the x = 0 (or
// axis) plane and of the z = 0 plane, 0 where the plane is not used.
std::array<int, 2> plane_flags(const PointFieldRecords2d& rec) {
  // The rotationally symmetric case gives the r axis a flag of +1 whatever the images say.
  // Otherwise a flag is taken from the sign table only when that plane has two images, so 0 means
  // that negative coordinates are looked up as they stand.
  const ReflectionImages2d& im = rec.images;
  const int f1 = rec.geometry_kind == 'c' ? 1 : (im.n_x == 2 ? static_cast<int>(im.S[0][1]) : 0);
  const int f2 = im.n_z == 2 ? static_cast<int>(im.S[1][1]) : 0;
  return {f1, f2};
}

// One record as read. E keeps its zeros in the three-value form, so the range check can take all
// five members in both forms.
struct Record {
  std::array<double, 2> c{};
  double V = 0.0;
  std::array<double, 2> E{};
};

// The lines of the file as the list-directed reads take them: their count
// and the last one, so that a value at fault is shown on its own line.
class CountedLines : public fio::RecordSource {
 public:
  // Wraps a source that it does not own, so the wrapped source must outlive it. Only successful
  // reads are counted, which leaves `last` on the last line really obtained when the file ends.
  explicit CountedLines(fio::RecordSource& lines) : lines_(lines) {}
  fio::IoStat next_record(std::string& record) override {
    const fio::IoStat status = lines_.next_record(record);
    if (status == fio::IoStat::ok) {
      ++count;
      last = record;
    }
    return status;
  }
  int count = 0;
  std::string last;

 private:
  fio::RecordSource& lines_;
};

class GridReader2d {
 public:
  explicit GridReader2d(FieldContext2d& ctx)
      : session_(ctx.session),
        grid_(ctx.records.import_grid),
        flags_(plane_flags(ctx.records)),
        name_(ctx.records.import_grid.file_name.substr(0, 80)) {}

  // The order matters: the form decides how records are read, the records give the extent, the
  // extent gives the counts, and the codes made in store() need both the minimum and N2.
  void read() {
    grid_.keys.clear();
    grid_.potentials.clear();
    grid_.fields.clear();
    grid_.minimum = {1e10, 1e10};
    grid_.maximum = {-1e10, -1e10};
    grid_.counts = {0, 0};
    grid_.search = {};
    header_ = header_lines();
    grid_.five_values = five_value_form() ? 1 : 0;
    read_records();
    // Folding only ever asks for z of zero or more, so data below a used z plane are refused. The
    // margin of 1e-7 of a spacing lets rounding noise around zero pass.
    if (flags_[1] != 0 && grid_.minimum[1] < -1e-7 * grid_.h[1]) {
      charge_error(session_,
                   "The z=0 plane is a plane of symmetry.\n"
                   "The imported electrostatic potentials and fields\n"
                   "should therefore all be for positive z");
    }
    // Adding 0.5 before truncation rounds to the nearest line: with extent 0 to 10 and spacing 0.5
    // the span is 20.5 and the count 21. The negated comparison also stops a span that is not a
    // number, and the limit keeps the later products of two counts well inside 64 bits.
    for (std::size_t a = 0; a < 2; ++a) {
      const double span = (grid_.maximum[a] - grid_.minimum[a]) / grid_.h[a] + 0.5;
      if (!(span < most_positions)) too_wide(a);
      grid_.counts[a] = 1 + static_cast<std::int64_t>(span);
    }
    store();
  }

 private:
  [[noreturn]] void read_fault(int line) {
    charge_error(session_, fio::write("('Error at line number ',I7,' of file:')", line) + "\n" + name_ +
                               "\nthat has electrostatic field grid data.");
  }

  // A value beyond the limit, on line `line` of the file, which is shown.
  [[noreturn]] void value_fault(int line, const std::string& text) {
    charge_error(session_, fio::write("('Error at line number ',I7,' of file:')", line) + "\n" + name_ +
                               "\nthat has electrostatic field grid data:\n" + data_real_limit_text +
                               "\nThe line is:\n" + text.substr(0, 80));
  }

  [[noreturn]] void too_wide(std::size_t a) {
    charge_error(session_, "In the file that holds the pre-calculated potentials\n" + name_ + "\nthe " +
                               std::string(1, axis_letters[a]) + " coordinates span more than" +
                               fio::write("(I8)", static_cast<int>(most_positions)) + " grid spacings.");
  }

  // Returns the number of lines up to and including the spacing line, or 0 for no header. The
  // first character is not compared, so "Spacings" and "spacings" both match.
  int header_lines() {
    session_.units.rewind(unit21);
    std::string line;
    for (int k = 1; k <= most_header_lines; ++k) {
      if (session_.units.read_record(unit21, line) != fio::IoStat::ok) return 0;
      if (line.size() >= 7 && line.compare(1, 6, "pacing") == 0) return k;
    }
    return 0;
  }

  // Rewinds, passes over the header and reads the spacings. A fault here
  // shows the line of the file.
  void start_data() {
    session_.units.rewind(unit21);
    std::string line;
    for (int k = 1; k <= header_; ++k)
      if (session_.units.read_record(unit21, line) != fio::IoStat::ok) read_fault(k);
    std::array<double, 2>& h = grid_.h;
    CountedLines spacings(session_.units.source(unit21));
    // A list-directed read may take the two spacings from more than one line. The wrapper counts
    // the lines used, so that a later value fault can be reported on its true line.
    if (fio::read_list(spacings, h[0], h[1]) != fio::IoStat::ok) read_fault(header_ + 1);
    lines_before_records_ = header_ + spacings.count;
    if (!data_reals_in_range(h[0], h[1])) value_fault(lines_before_records_, spacings.last);
    if (!(h[0] > 0.0 && h[1] > 0.0)) {
      charge_error(session_, "In file:\n" + name_ + "\nthe grid spacings must be greater than zero:\n" +
                                 fio::write("(1P,2E11.3)", h[0], h[1]));
    }
  }

  // Whether the records hold five values: the count of numbers on the first
  // record when it is 3 or 5, otherwise judged from the first ten values.
  bool five_value_form() {
    start_data();
    std::string first;
    const int line = header_ + 2;
    if (session_.units.read_record(unit21, first) != fio::IoStat::ok) read_fault(line);
    const int count = leading_numbers(first);
    if (count == 3) return false;
    if (count == 5) return true;
    // The first record was consumed for counting, so it is stepped back over and read again as
    // list-directed values. In a three-value file with one record to a line, this read runs on
    // into the second record, and d then holds the coordinates of the second point instead of a
    // field.
    session_.units.backspace(unit21);
    fio::RecordSource& source = session_.units.source(unit21);
    std::array<double, 2> c{}, d{};
    double V = 0.0;
    if (fio::read_list(source, c[0], c[1], V, d[0], d[1]) != fio::IoStat::ok) read_fault(line);
    int equal = 0, c_zero = 0, d_zero = 0;
    std::size_t other = 0;
    for (std::size_t a = 0; a < 2; ++a) {
      if (std::fabs(c[a] - d[a]) < 1e-10) {
        ++equal;
      } else {
        other = a;
      }
      if (std::fabs(c[a]) < 1e-10) ++c_zero;
      if (std::fabs(d[a]) < 1e-10) ++d_zero;
    }
    // Two points of a three-value file cannot both be the origin unless one is repeated, so zeros
    // throughout are taken as a zero field there. Neighbours in a scan share exactly one
    // coordinate, hence any other number of equal pairs also means five values.
    if (c_zero == 2 && d_zero == 2) return true;
    if (equal != 1) return true;
    // True when u and v lie a whole number of spacings apart. The added 1e-10 lifts a quotient
    // just below an integer over it: with h = 0.5, a difference of 1.5 gives about 3.0000000001
    // and passes, while 1.6 gives 3.2 and fails.
    const auto whole_spacings = [this](double u, double v, std::size_t a) {
      const double x = std::fabs(u - v) / grid_.h[a] + 1e-10;
      return x - std::floor(x) <= 1e-9;
    };
    if (!whole_spacings(c[other], d[other], other)) return true;
    // A second test on the next records: in the three-value form t[3] and t[4] are again
    // coordinates, and must lie on the lattice through d. Only if both do is the file taken as
    // three-value, so a chance match of one field value does not decide it.
    std::array<double, 5> t{};
    if (fio::read_list(source, t[0], t[1], t[2], t[3], t[4]) != fio::IoStat::ok) read_fault(line);
    return !(whole_spacings(t[3], d[0], 0) && whole_spacings(t[4], d[1], 1));
  }

  // The records, up to the end of the file or the first that cannot be
  // read, with the extent of each coordinate.
  void read_records() {
    // The form test has used up some records, so the file is rewound and the spacings are read
    // again before the real pass.
    start_data();
    records_.clear();
    CountedLines source(session_.units.source(unit21));
    while (true) {
      Record r;
      const fio::IoStat status = grid_.five_values != 0
                                     ? fio::read_list(source, r.c[0], r.c[1], r.V, r.E[0], r.E[1])
                                     : fio::read_list(source, r.c[0], r.c[1], r.V);
      if (status != fio::IoStat::ok) break;
      const int j = static_cast<int>(records_.size()) + 1;
      if (j > ImportGrid2d::max_records) {
        charge_error(session_, "In the file that holds the pre-calculated potentials\n" + name_ + "\n" +
                                   fio::write("('the number of lines exceeds the maximum allowed, ',I8)",
                                              ImportGrid2d::max_records));
      }
      if (!data_reals_in_range(r.c[0], r.c[1], r.V, r.E[0], r.E[1]))
        value_fault(lines_before_records_ + source.count, source.last);
      for (std::size_t a = 0; a < 2; ++a) {
        grid_.minimum[a] = std::min(grid_.minimum[a], r.c[a]);
        grid_.maximum[a] = std::max(grid_.maximum[a], r.c[a]);
      }
      records_.push_back(r);
    }
    if (records_.empty()) read_fault(header_ + 2);
  }

  // Codes for all records, sorted once; a repeated code keeps the record
  // that came first in the file.
  void store() {
    const std::size_t n = records_.size();
    std::vector<std::int64_t> code(n);
    for (std::size_t j = 0; j < n; ++j) {
      std::array<std::int64_t, 2> k{};
      for (std::size_t a = 0; a < 2; ++a) {
        const double t = (records_[j].c[a] - grid_.minimum[a]) / grid_.h[a];
        const double nearest = std::floor(t + 0.5);
        if (std::fabs(nearest - t) > lattice_tolerance) off_lattice(static_cast<int>(j) + 1, a, records_[j].c[a]);
        k[a] = static_cast<std::int64_t>(nearest);
      }
      // The second index stays below N2 because the counts were rounded in the same way, so each
      // lattice point has its own code. With N2 = 21, indices (2, 3) give 45. EGRID must build its
      // codes by the same formula.
      code[j] = k[0] * grid_.counts[1] + k[1];
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // The sort must be stable: records of equal code stay in file order, and the loop below keeps
    // the first of them.
    std::stable_sort(order.begin(), order.end(), [&code](std::uint32_t a, std::uint32_t b) { return code[a] < code[b]; });
    grid_.keys.reserve(n);
    grid_.potentials.reserve(n);
    if (grid_.five_values != 0) grid_.fields.reserve(n);
    // Repeats turn up in code order, not file order, so the smallest record index is sought. The
    // value n stands for no repeat.
    std::size_t first_repeat = n;
    for (std::size_t m = 0; m < n; ++m) {
      const std::uint32_t j = order[m];
      if (!grid_.keys.empty() && grid_.keys.back() == code[j]) {
        first_repeat = std::min<std::size_t>(first_repeat, j);
        continue;
      }
      grid_.keys.push_back(code[j]);
      grid_.potentials.push_back(records_[j].V);
      if (grid_.five_values != 0) grid_.fields.push_back(records_[j].E);
    }
    if (first_repeat < n && grid_.print_level >= 2) {
      charge_warning(session_, "In file:\n" + name_ + "\n" +
                                   fio::write("('on line ',I8)", static_cast<int>(first_repeat) + 1) +
                                   "\nthe set of coordinates is a repeat of a previous set.\n"
                                   "This message does not appear at lower print levels.");
    }
    records_.clear();
    records_.shrink_to_fit();
  }

  [[noreturn]] void off_lattice(int j, std::size_t a, double value) {
    charge_error(session_, "In file:\n" + name_ + "\n" +
                               fio::write("('on line ',I8,' a ',A1,' coordinate is',1P,E11.3)", j,
                                          std::string(1, axis_letters[a]), value) +
                               "\n which is not consistent with the specified minimum value:\n" +
                               fio::write("(1P,E11.3)", grid_.minimum[a]) + "\nand the specified grid spacing:\n" +
                               fio::write("(1P,E11.3)", grid_.h[a]));
  }

  Session& session_;
  ImportGrid2d& grid_;
  std::array<int, 2> flags_;
  std::string name_;
  int header_ = 0;
  int lines_before_records_ = 0;  // the header and the spacings
  std::vector<Record> records_;
};

}  // namespace

void EGRID(FieldContext2d& ctx, const Point2d& point, double& potential, Point2d& field, int& status, int mode) {
  ImportGrid2d& grid = ctx.records.import_grid;
  if (grid.fresh_reading != 0) {
    grid.fresh_reading = 0;
    GridReader2d(ctx).read();
  }
  potential = 0.0;
  field = {0.0, 0.0};
  status = 1;
  if (grid.keys.empty()) return;

  const std::array<int, 2> flags = plane_flags(ctx.records);
  std::array<std::int64_t, 2> k{};
  std::array<double, 2> u{};
  double factor = 1.0;                 // of the potential at a folded point
  std::array<double, 2> sign{1.0, 1.0};  // of the field components
  for (std::size_t a = 0; a < 2; ++a) {
    double p = point[a];
    // Factors multiply when both coordinates are folded. With flags (1, -1) and both coordinates
    // negative, the potential changes sign, while the two sign changes of each field component
    // cancel.
    if (flags[a] != 0 && p < 0.0) {
      p = -p;
      const double F = flags[a];
      factor *= F;
      sign[a] *= -F;
      sign[1 - a] *= F;
    }
    const double t = (p - grid.minimum[a]) / grid.h[a];
    // Tested before the conversion to an integer, so a huge quotient or one that is not a number
    // leaves with status 1.
    if (!(std::fabs(t) < 2.0 * most_positions)) return;
    std::int64_t ka = NEWINT(t);
    double ua = t - static_cast<double>(ka);
    const std::int64_t last = grid.counts[a] - 1;
    // A point less than 0.001 spacing below the first line is still served by the first cell. For
    // t = -0.0005, split as -1 and 0.9995, the cell becomes 0 and the fraction -0.0005, a slight
    // extrapolation.
    if (ka == -1 && ua > 0.999) {
      ka = 0;
      ua -= 1.0;
    } else if (ka < 0) {
      // A point on the last line has no cell above it, so it is moved to the upper edge of the
      // last cell. With 21 lines and t = 20, the cell becomes 19 and the fraction 1.
      return;
    } else if (ka == last && ua < 1e-6) {
      ka = last - 1;
      ua += 1.0;
    } else if (ka >= last) {
      return;
    }
    if (ka < 0) return;  // one lattice line on this axis: no cell
    k[a] = ka;
    u[a] = ua;
  }

  const bool want_field = mode != 1;
  const bool derived = want_field && grid.five_values == 0;
  double V = 0.0;
  Point2d E{0.0, 0.0};
  // The evaluation writes nothing shared (the point sums run on several
  // threads): the search starts from a copy of the table's memory.
  FindAddressMemory memory = grid.search;
  for (int a = 0; a < 2; ++a) {
    for (int b = 0; b < 2; ++b) {
      const std::int64_t code = (k[0] + a) * grid.counts[1] + k[1] + b;
      int found = 0;
      int position = 0;
      FINDADDRESS<std::int64_t>(code, found, position, grid.keys, static_cast<int>(grid.keys.size()) - 1,
                                memory);
      // The outputs are assigned only after all four corners are found, so a hole leaves zeros and
      // status 1 and no partial sum.
      if (found == 0) return;
      const std::size_t j = static_cast<std::size_t>(position);
      const double w1 = a == 0 ? 1.0 - u[0] : u[0];
      const double w2 = b == 0 ? 1.0 - u[1] : u[1];
      // When stored fields are used V is not summed, and the potential comes back as 0. In the
      // derived case both potential and field are returned.
      if (!want_field || derived) V += w1 * w2 * grid.potentials[j];
      if (derived) {
        // Derivatives of the corner weights with the sign of minus the gradient. With h = 0.5 and
        // potentials of 10 at the lower and 8 at the upper corner along one edge, the field is (10
        // - 8) / 0.5 = 4 V/mm.
        const double g1 = (a == 0 ? 1.0 : -1.0) / grid.h[0];
        const double g2 = (b == 0 ? 1.0 : -1.0) / grid.h[1];
        E[0] += g1 * w2 * grid.potentials[j];
        E[1] += w1 * g2 * grid.potentials[j];
      } else if (want_field) {
        E[0] += w1 * w2 * grid.fields[j][0];
        E[1] += w1 * w2 * grid.fields[j][1];
      }
    }
  }
  potential = factor * V;
  field = {sign[0] * E[0], sign[1] * E[1]};
  status = 0;
}

}  // namespace tyx::fields2d
