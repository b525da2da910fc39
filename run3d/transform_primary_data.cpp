/*
 * Reads the whole data file into memory, walks it record by record and builds a second list of
 * lines in which the selected electrodes are scaled, shifted and rotated. The walk keeps one read
 * position, so the number of lines taken for an electrode type has to match the file exactly. A
 * refusal is thrown as an exception from any depth and caught in the entry function, before
 * anything has been written. The result goes to a working file first, which then takes the place
 * of the data file.
 */
#include "run3d/transform_primary_data.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx {

namespace {

constexpr double pi = 3.141592653589793;
// Angles in degrees up to this size count as zero, both for the rotation flag and for the turn
// about each axis, so the two tests agree.
constexpr double no_angle = 1.0e-10;

// Thrown inside the utility to refuse the transform; the message goes to
// the error box and the data file is left alone.
struct Refused {
  std::string text;
};

// The geometry lines of each electrode type: the descriptor of each line
// when the record is transformed (one letter per value: x, y, z a
// coordinate, s a length, c left unchanged, b no value).
const std::map<std::string, std::vector<std::string>>& geometry_lines() {
  // The number of descriptors is also the number of lines to pass over when a record is not
  // selected. For example "cyl" takes two lines: a length with a point, then a point alone.
  static const std::map<std::string, std::vector<std::string>> table{
      {"cyl", {"sxyz", "xyzb"}},
      {"edi", {"sxyz", "xyzb"}},
      {"con", {"sxyz", "sxyz"}},
      {"dis", {"sxyz", "sxyz"}},
      {"sph", {"sxyz", "xyzb", "xyzb"}},
      {"tri", {"xyzb", "xyzb", "xyzb"}},
      {"rec", {"xyzb", "xyzb", "xyzb", "xyzb"}},
      {"edt", {"xyzb", "xyzb", "xyzb", "xyzb"}},
      {"rex", {"xbbb", "yzbb", "yzbb"}},
      {"rey", {"ybbb", "zxbb", "zxbb"}},
      {"rez", {"zbbb", "xybb", "xybb"}},
      {"str", {"xyzb", "xyzb", "xyzb", "sbbb", "xyzb"}},
      {"est", {"xyzb", "xyzb", "xyzb", "xyzb", "sbbb", "xyzb"}},
      {"ecr", {"xyzb", "xyzb", "xyzb", "xyzb", "sbbb", "xyzb", "xyzb"}},
      {"cre", {"xyzb", "xyzb", "xyzb", "xyzb", "sbbb", "xyzb", "xyzb"}},
      {"ect", {"xyzb", "xyzb", "xyzb", "xyzb", "cbbb", "xyzb", "xyzb"}},
      {"ctr", {"xyzb", "xyzb", "xyzb", "cbbb", "xyzb", "xyzb"}},
  };
  return table;
}

constexpr const char* rotation_refusal =
    "You have asked for a rotation about the x or y axis of an\n"
    "electrode that has two different voltages applied to it.\n"
    "The z values of the points of application of the voltages\n"
    "would then be incorrect.\n"
    "To rotate the electrode, start by making the two voltage\n"
    "numbers the same, then rotate the electrode, then make\n"
    "the voltage numbers different and calculate the new \n"
    "values of the points of application.\n"
    "Check by looking at a potential contour plot.";

// One object serves one run: run() moves the finished lines out at its end and does not set the
// read position back. The settings are held by reference and must outlive the object.
class Transformer {
 public:
  Transformer(const TransformSettings& settings, std::vector<std::string> lines)
      : t_(settings), in_(std::move(lines)) {}

  std::vector<std::string> run() {
    for (int k = 0; k < 8; ++k) copy();
    for (int record = 1; record <= 10000; ++record) {
      // Records are counted before a "col" line is looked at, so such a line does not use up a
      // number. With first 2 and last 3 the second and third records are transformed.
      const bool selected = t_.first_electrode <= record && record <= t_.last_electrode;
      std::string first = copy();
      if (starts(first, "end")) break;
      if (starts(first, "col")) {
        first = copy();
        if (starts(first, "end")) break;
      }
      const std::string code = first.substr(0, std::min<std::size_t>(3, first.size()));
      const auto it = geometry_lines().find(code);
      // An unknown type stops the run even when it is not selected, because its number of lines is
      // not known and the walk would lose its place.
      if (it == geometry_lines().end()) {
        throw Refused{"The electrode record " + std::to_string(record) + " of type \"" + code +
                      "\" cannot be transformed:\n" + first.substr(0, std::min<std::size_t>(80, first.size()))};
      }
      const std::vector<std::string>& descriptors = it->second;
      const bool plane_rectangle = code == "rex" || code == "rey" || code == "rez";
      // The descriptors of these rectangles, such as "xbbb", hold too few values for the rotation
      // in TRANSFORM, which needs a full point. The four corners supply it.
      if (selected && plane_rectangle && t_.rotation_flag == 1) {
        general_rectangle(code);
      } else if (selected) {
        for (const std::string& d : descriptors) transform_line(d);
      } else {
        for (std::size_t k = 0; k < descriptors.size(); ++k) copy();
      }
      record_tail(code, selected);
    }
    while (at_ < in_.size()) copy();
    return std::move(out_);
  }

 private:
  static bool starts(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

  const std::string& next() {
    if (at_ >= in_.size()) throw Refused{"The input data file ends before the end of its electrode section."};
    return in_[at_++];
  }
  std::string copy() {
    std::string line = next();
    out_.push_back(line);
    return line;
  }

  // The first `count` values of a line, separated by blanks.
  static std::vector<double> values_of(const std::string& line, std::size_t count) {
    std::vector<double> v;
    std::istringstream words(line);
    std::string word;
    while (v.size() < count && words >> word) {
      double value = 0.0;
      if (fio::read_list(word, value) != fio::IoStat::ok) {
        throw Refused{"A value of this line cannot be read:\n" + line.substr(0, std::min<std::size_t>(80, line.size()))};
      }
      v.push_back(value);
    }
    if (v.size() < count) {
      throw Refused{"This line holds fewer values than its electrode needs:\n" +
                    line.substr(0, std::min<std::size_t>(80, line.size()))};
    }
    return v;
  }
  static int whole_of(const std::string& line) {
    std::istringstream words(line);
    int n = 0;
    if (!(words >> n)) {
      throw Refused{"A number of this line cannot be read:\n" + line.substr(0, std::min<std::size_t>(80, line.size()))};
    }
    return n;
  }
  // Trailing b places are cut off: "sxyz" gives 4, "xyzb" 3, "xybb" 2 and "sbbb" 1.
  static std::size_t value_count(const std::string& d) {
    const std::size_t last = d.find_last_not_of('b');
    return last == std::string::npos ? 0 : last + 1;
  }
  static std::string numbers(const std::vector<double>& v) {
    std::string line;
    // A value such as -1.23457E+01 fills 12 of its 13 columns, so a blank stays between neighbours
    // and values_of can read the line again.
    for (double x : v) line += fio::write("(1P,E13.5)", x);
    return line;
  }

  void transform_line(const std::string& d) {
    std::vector<double> v = values_of(next(), value_count(d));
    TRANSFORM(v, d);
    out_.push_back(numbers(v));
  }

  // Scale, shift, then rotate about x, y and z in turn.
  void TRANSFORM(std::vector<double>& v, const std::string& d) const {
    if (d == "cbbb") return;
    // Scaling comes first, so the shift is not scaled: x = 1 with factor 2 and shift 3 gives 5. A
    // length takes the factor but no shift.
    for (double& x : v) x *= t_.scale_factor;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (d[k] == 'x') v[k] += t_.shift_x;
      if (d[k] == 'y') v[k] += t_.shift_y;
      if (d[k] == 'z') v[k] += t_.shift_z;
    }
    if (t_.rotation_flag == 0) return;
    if (d.rfind("sb", 0) == 0) return;
    // The two z values of the voltage points come without x and y. A turn about z leaves them as
    // they are, but one about x or y would need the other coordinates.
    if (d.rfind("zz", 0) == 0) {
      if (std::abs(t_.rotation_x) > no_angle || std::abs(t_.rotation_y) > no_angle) throw Refused{rotation_refusal};
      return;
    }
    // A leading length is stepped over, so the point starts at index 1 in "sxyz" and at 0 in
    // "xyzb".
    const std::size_t o = d[0] == 's' ? 1 : 0;
    double x = v[o], y = v[o + 1], z = v[o + 2];
    // Each turn works on the result of the one before, so their order matters. With 90 degrees
    // about all three axes (0, 1, 0) goes to (0, 0, 1), then to (1, 0, 0) and then back to (0, 1,
    // 0).
    if (std::abs(t_.rotation_x) > no_angle) {
      const double a = t_.rotation_x * pi / 180.0;
      const double y1 = y * std::cos(a) - z * std::sin(a);
      const double z1 = y * std::sin(a) + z * std::cos(a);
      y = y1;
      z = z1;
    }
    if (std::abs(t_.rotation_y) > no_angle) {
      const double a = t_.rotation_y * pi / 180.0;
      const double z1 = z * std::cos(a) - x * std::sin(a);
      const double x1 = x * std::cos(a) + z * std::sin(a);
      z = z1;
      x = x1;
    }
    if (std::abs(t_.rotation_z) > no_angle) {
      const double a = t_.rotation_z * pi / 180.0;
      const double x1 = x * std::cos(a) - y * std::sin(a);
      const double y1 = x * std::sin(a) + y * std::cos(a);
      x = x1;
      y = y1;
    }
    // Clears rounding left by the sines and cosines: the cosine of 90 degrees comes out near 6e-17
    // and would otherwise be printed as a tiny number.
    for (double* c : {&x, &y, &z})
      if (std::abs(*c) < 1.0e-15) *c = 0.0;
    v[o] = x;
    v[o + 1] = y;
    v[o + 2] = z;
  }

  // A rotated rectangle in a plane of constant x, y or z: a general
  // rectangle with its four corners.
  void general_rectangle(const std::string& code) {
    // The type line is the last one run() copied, so it is still at the back of the output. This
    // has to happen before a corner is added.
    out_.back() = "rec";
    const double plane = values_of(next(), 1)[0];
    const std::vector<double> a = values_of(next(), 2);
    const std::vector<double> b = values_of(next(), 2);
    std::array<std::vector<double>, 4> corners;
    if (code == "rex") {
      corners = {{{plane, a[0], a[1]}, {plane, a[0], b[1]}, {plane, b[0], b[1]}, {plane, b[0], a[1]}}};
    } else if (code == "rey") {
      corners = {{{a[1], plane, a[0]}, {b[1], plane, a[0]}, {b[1], plane, b[0]}, {a[1], plane, b[0]}}};
    } else {
      corners = {{{a[0], a[1], plane}, {b[0], a[1], plane}, {b[0], b[1], plane}, {a[0], b[1], plane}}};
    }
    for (std::vector<double>& c : corners) {
      TRANSFORM(c, "xyzb");
      out_.push_back(numbers(c));
    }
  }

  // The voltage line, the line of the points of application of two
  // voltages, the subdivision line and the stretch or clipping lines.
  void record_tail(const std::string& code, bool selected) {
    const std::string voltages = copy();
    std::istringstream words(voltages);
    int v1 = 0, v2 = 0;
    if (!(words >> v1 >> v2)) {
      throw Refused{"The voltage numbers of this line cannot be read:\n" +
                    voltages.substr(0, std::min<std::size_t>(80, voltages.size()))};
    }
    // The line with the points of application is expected only when the two numbers differ; taking
    // it otherwise would put the walk one line ahead.
    if (v1 != v2) {
      if (selected) {
        transform_line("zzbb");
      } else {
        copy();
      }
    }
    const std::string subdivision = copy();
    if (code != "sph" && code != "cyl" && code != "con" && code != "dis") return;
    const int n = whole_of(subdivision);
    // An x in column 12 announces four more lines: the first is copied and the other three are
    // points.
    if (subdivision.size() >= 12 && subdivision[11] == 'x') {
      if (selected) {
        copy();
        for (int k = 0; k < 3; ++k) transform_line("xyzb");
      } else {
        for (int k = 0; k < 4; ++k) copy();
      }
    }
    // A negative number announces clipping lines: two lines, one with a count m, then m more. In a
    // record left alone they still have to be copied to reach the next record.
    if (n < 0) {
      if (selected) throw Refused{"clipping lines not allowed"};
      copy();
      copy();
      const int m = whole_of(copy());
      for (int k = 0; k < m; ++k) copy();
    }
  }

  const TransformSettings& t_;
  std::vector<std::string> in_;
  std::size_t at_ = 0;
  std::vector<std::string> out_;
};

bool read_lines(const std::string& name, std::vector<std::string>& lines, bool& final_newline) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Texts with and without a last line feed split into the same lines; this flag lets the output
  // end as the input did.
  final_newline = !text.empty() && text.back() == '\n';
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

void refuse(Session& session, const std::string& text, bool unchanged = true) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, unchanged ? text + "\nThe data file has not been changed." : text);
  session.ui->error_box(lines);
}

}  // namespace

bool TRANSFORM_PRIMARY_DATA(Session& session, TransformSettings& settings, std::string_view data_file_name) {
  settings.data_channel = 10;
  settings.work_channel = 11;
  settings.rotation_flag = (std::abs(settings.rotation_x) > no_angle || std::abs(settings.rotation_y) > no_angle ||
                            std::abs(settings.rotation_z) > no_angle)
                               ? 1
                               : 0;
  // For a name of blanks only the search gives npos, npos + 1 wraps to 0 and the name becomes
  // empty.
  const std::string name = std::string(data_file_name.substr(0, data_file_name.find_last_not_of(' ') + 1));
  std::vector<std::string> lines;
  bool final_newline = true;
  if (!read_lines(name, lines, final_newline)) {
    refuse(session, "The program calls the file named\n" + name + "\nbut this does not exist or cannot be read.");
    return false;
  }
  std::vector<std::string> out;
  try {
    out = Transformer(settings, std::move(lines)).run();
  } catch (const Refused& r) {
    refuse(session, r.text);
    return false;
  }

  // The working file is finished before it replaces the data file.
  const std::string work = "trans_uvw.dat";
  {
    std::ofstream file(work, std::ios::binary | std::ios::trunc);
    for (std::size_t k = 0; k < out.size(); ++k) {
      file << out[k];
      if (k + 1 < out.size() || final_newline) file << '\n';
    }
    // Pushes buffered data out so that a failed write shows in the test below. The stream closes
    // at the end of this block, before the file is renamed.
    file.flush();
    if (!file) {
      refuse(session, "The working file trans_uvw.dat could not be written.");
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(work, name, error);
  if (error) {
    // Another file system: copy it over, then remove the working file.
    std::filesystem::copy_file(work, name, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      refuse(session, "The data file " + name + " could not be replaced;\nthe transformed data are in trans_uvw.dat.",
             false);
      return false;
    }
    // A failed removal is not reported, since the data file has been replaced by then.
    std::filesystem::remove(work, error);
  }
  return true;
}

}  // namespace tyx
