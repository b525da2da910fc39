// The clipping-plane lines (announced by a negative first subdivision
// number) and the stretching lines (announced by "x" in column 12 of the
// subdivision line of a rotational electrode). Lengths in mm.
#include <cmath>
#include <cstdlib>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

// One accepted keyword and the plane it stands for. Keywords are compared over exactly four
// characters, which is why "min " and "max " carry a trailing blank. A sense of -1.0 keeps the
// side where a x + b y + c z >= d, and +1.0 the side where it is <= d.
struct PlaneKeyword {
  const char* keyword;
  double sense;
  double a, b, c;
  bool general;  // "min " and "max " give a, b, c and d
};

constexpr PlaneKeyword plane_keywords[] = {
    {"min ", -1.0, 0, 0, 0, true},  {"max ", 1.0, 0, 0, 0, true},   {"xmin", -1.0, 1, 0, 0, false},
    {"xmax", 1.0, 1, 0, 0, false},  {"ymin", -1.0, 0, 1, 0, false}, {"ymax", 1.0, 0, 1, 0, false},
    {"zmin", -1.0, 0, 0, 1, false}, {"zmax", 1.0, 0, 0, 1, false},
};

}  // namespace

// Fills `table` from the clipping lines and returns the number of planes. The negative sign of the
// first subdivision number only announces these lines, so it is taken off on both ways out, and
// the clipping flag tells whether planes apply.
int read_clipping(ReaderCall& call, ClipTable& table) {
  ElectrodeRecord& r = call.record;
  if (r.type_word == "edi") report_error(call.session, "Clipping is not possible for an evenly divided disc");

  double value = 0.0;
  read_values(call, FormatHint::clipping, value);
  // A count far beyond the table is held just past it (and refused below).
  const int count = bounded_count(value + 0.1, ClipTable::max_planes + 1);
  // A count of 3 is stored as 3.1, so that truncating it later still gives 3 after a rounding
  // error.
  table[0](clip::count) = value + 0.1;
  // Records 1 to 6 are left as they were here, so it is the count and the flag that say no plane
  // is in force.
  if (count <= 0) {
    r.first_subdivision = std::abs(r.first_subdivision);
    r.clipping_flag = 0;
    return count;
  }
  // The table ends at record 6, so the loop below relies on this report not returning.
  if (count > ClipTable::max_planes) report_error(call.session, "Too many clipping planes (maximum is 6)");

  for (int i = 1; i <= count; ++i) {
    const std::string line = read_text_line(call, FormatHint::clipping, 79);
    const std::string keyword = line.substr(0, 4);
    // The line is 4 characters of keyword and 75 of numbers. For example, "xmax 12.5" gives sense
    // 1, normal (1, 0, 0) and d = 12.5, which keeps x <= 12.5.
    const std::string_view text = std::string_view(line).substr(4, 75);
    const PlaneKeyword* found = nullptr;
    for (const PlaneKeyword& k : plane_keywords)
      if (keyword == k.keyword) found = &k;
    if (found == nullptr) report_unreadable(call, FormatHint::clipping, fio::IoStat::bad_value);
    ClipRecord& plane = table[i];
    plane(clip::sense) = found->sense;
    if (found->general) {
      read_from_text(call, FormatHint::clipping, text, plane(clip::a), plane(clip::b), plane(clip::c),
                     plane(clip::d));
    } else {
      plane(clip::a) = found->a;
      plane(clip::b) = found->b;
      plane(clip::c) = found->c;
      read_from_text(call, FormatHint::clipping, text, plane(clip::d));
    }
  }
  r.first_subdivision = std::abs(r.first_subdivision);
  r.clipping_flag = 1;
  return count;
}

// Reads, in this order, the stretch factor, the two end points of the axis and the mid-point. The
// two flags of the stretch record are not set here.
void read_stretching(ReaderCall& call) {
  StretchRecord& stretch = call.state.stretch;
  Vec3 end1;
  Vec3 end2;
  read_values(call, FormatHint::voltage_line, stretch.stretch_factor);
  read_values(call, FormatHint::voltage_line, end1.x, end1.y, end1.z);
  read_values(call, FormatHint::voltage_line, end2.x, end2.y, end2.z);
  const Vec3 axis = end2 - end1;
  // `norm2` is the squared length, so the limit stands for 1e-4 mm. The test has to come before
  // the division by the length.
  if (norm2(axis) < 1e-8) report_error_with_lines(call.session, "Stretching axis seems to have a zero length", 2, 2);
  stretch.stretch_axis = axis / norm(axis);
  for (int i = 0; i < 3; ++i) {
    if (call.symmetry[i] == 0) continue;
    const double u = stretch.stretch_axis[i];
    if (!(std::fabs(u - 1.0) < 1e-6 || std::fabs(u) < 1e-6)) {
      report_error_with_lines(call.session,
                              "Stretching axis must be either parallel or\n"
                              "perpendicular to all planes of reflection symmetry",
                              3, 2);
    }
  }
  if (call.symmetry[3] != 0) {
    report_error(call.session,
                 "Stretching is not possible if x=y is a plane\n"
                 "of reflection symmetry");
  }
  Vec3& mid = stretch.stretch_mid_point;
  read_values(call, FormatHint::voltage_line, mid.x, mid.y, mid.z);
}

}  // namespace tyx::reader
