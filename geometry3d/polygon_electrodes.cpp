// Geometry lines of the polygonal electrodes: flat and curved triangles and
// rectangles, with the description of the curved surface each curved one
// lies on. Lengths in mm, cone half angles in radians.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

bool is_one_of(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// corner_count must already be set from the type word, since it alone decides how many corners are
// taken from the input.
void read_corners(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  for (int k = 0; k < r.corner_count; ++k)
    read_values(call, FormatHint::plain, r.corner[k].x, r.corner[k].y, r.corner[k].z);
}

void test_symmetry(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  call.division.TESTSYM(call.session, r.corner, r.corner_count, call.symmetry,
                        call.records.header.consistency_error, call.electrode_number);
  stop_if_aborted(call);
}

// general_reference_length goes in as the smallest size met so far. For a curved polygon the
// curvature row must be filled first, because the corners are fitted to the surface it describes.
void check_corners(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  call.division.CHECK(call.session, r.type_word, call.records.header.consistency_error, r.curvature_address,
                      r.corner, call.general_reference_length, r.electrode_size, r.geometry.end_centre[0],
                      call.electrode_number, call.printing_level);
  stop_if_aborted(call);
}

// Only the first three corners enter, so for a rectangle this is the half cut off by a diagonal:
// sides of 2 and 3 mm give 3.
double triangle_area(const CornerTable& c) { return norm(cross(c[0] - c[1], c[0] - c[2])) / 2.0; }

void read_curved_polygon(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const std::string& word = r.type_word;
  r.corner_count = (word == "cre" || word == "ecr") ? 4 : 3;
  read_corners(call);
  test_symmetry(call);

  // Squared sides between consecutive corners (the closing side excluded).
  double longest = 0.0;
  double shortest = 0.0;
  for (int k = 0; k + 1 < r.corner_count; ++k) {
    const double s = norm2(r.corner[k + 1] - r.corner[k]);
    longest = std::max(longest, s);
    shortest = k == 0 ? s : std::min(shortest, s);
  }
  // The sides are squared, so 1e-10 means a length ratio of 1e-5: sides of 10 and 0.00005 mm give
  // 2.5e-9 < 1e-8 and are reported. The second condition catches corners that all coincide, where
  // 0 < 0 would be false.
  if (shortest < 1e-10 * longest || !(longest > 0.0))
    report_error(call.session, "Electrode number" + int_field(call.electrode_number, 4) + ": two corners touch");
  r.electrode_size = std::sqrt(longest);
  r.area = triangle_area(r.corner);

  if (is_one_of(word, {"est", "ect", "edt"})) {
    Vec3& p = r.geometry.end_centre[0];
    read_values(call, FormatHint::plain, p.x, p.y, p.z);
  }
  if (word != "edt") {
    call.curvature_letter = 'n';
    // Addresses are handed out downwards, one to each curved polygon; "edt" is flat and takes
    // none.
    r.curvature_address = call.next_curvature_address;
    call.next_curvature_address -= 1;
    if (r.curvature_address < 1 || r.curvature_address > max_curvature_address) {
      report_error(call.session, "Electrode number" + int_field(call.electrode_number, 3) + ":\nAddress (" +
                                     int_field(r.curvature_address, 4) +
                                     ") of curvature information is outside\nallowed range 1 to" +
                                     int_field(max_curvature_address, 4));
    }
    CurvatureRecord& row = call.records.curvature_table[r.curvature_address];
    // A reference into the table row, so the sign changes below are stored there and seen by the
    // consistency check.
    double& value1 = row(curv::radius_or_angle);
    read_values(call, FormatHint::plain, value1);
    if (is_one_of(word, {"cre", "str", "est"}) && std::fabs(value1) < 1e-10)
      report_error(call.session, "Electrode number" + int_field(call.electrode_number, 4) + " has a zero radius");
    if (word == "ecr") value1 = -std::fabs(value1);

    const char letter = call.header().inscribing_letter;
    // Letter 'a' switches inscribing on whatever the sign, 's' only for a positive value. In the
    // other cases the value is stored negative: a radius of 5 under another letter becomes -5. An
    // "ecr" always takes that path.
    if ((letter == 'a' || (letter == 's' && value1 > 0.0)) && word != "ecr") {
      r.inscribing_on = 1;
      call.state.inscribing_used = 1;
      if (word != "cre" && r.area < r.electrode_size * r.electrode_size * 1e-10)
        report_error(call.session, "Electrode number" + int_field(call.electrode_number, 4) + " has a zero area");
    } else {
      r.inscribing_on = 0;
      value1 = -std::fabs(value1);
    }
    read_values(call, FormatHint::plain, row(curv::point1), row(curv::point1 + 1), row(curv::point1 + 2));
    if (is_one_of(word, {"ctr", "cre", "ect", "ecr"}))
      read_values(call, FormatHint::plain, row(curv::point2), row(curv::point2 + 1), row(curv::point2 + 2));
  }
  check_corners(call);
}

void read_flat_polygon(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const std::string word = r.type_word;
  r.corner_count = word == "tri" ? 3 : 4;
  if (word == "tri" || word == "rec") {
    read_corners(call);
  } else {
    // A rectangle in a plane a = constant with sides parallel to the axes,
    // given by two opposite corners (b1, c1) and (b3, c3).
    double a = 0.0;
    double b1 = 0.0, c1 = 0.0, b3 = 0.0, c3 = 0.0;
    read_values(call, FormatHint::plain, a);
    read_values(call, FormatHint::plain, b1, c1);
    read_values(call, FormatHint::plain, b3, c3);
    const double bc[4][2] = {{b1, c1}, {b3, c1}, {b3, c3}, {b1, c3}};
    // Axis numbers (0 x, 1 y, 2 z) of a, b and c.
    const int ia = word == "rex" ? 0 : (word == "rey" ? 1 : 2);
    // The axes follow cyclically, so "rey" takes b as z and c as x. With a = 5, (b1, c1) = (1, 2)
    // and (b3, c3) = (3, 4) the corners x, y, z are (2,5,1), (2,5,3), (4,5,3), (4,5,1), in order
    // round the rectangle.
    const int ib = (ia + 1) % 3;
    const int ic = (ia + 2) % 3;
    for (int k = 0; k < 4; ++k) {
      r.corner[k][ia] = a;
      r.corner[k][ib] = bc[k][0];
      r.corner[k][ic] = bc[k][1];
    }
    // From here on the electrode is an ordinary "rec"; the check receives that word.
    r.type_word = "rec";
  }
  r.area = triangle_area(r.corner);
  test_symmetry(call);
  check_corners(call);
}

}  // namespace

// A word outside the flat list is not rejected but goes to the curved reader, so the caller must
// pass known words only. The flat "edt" belongs there because its end centre has to be read.
void read_polygon_geometry(ReaderCall& call) {
  const std::string& word = call.record.type_word;
  if (is_one_of(word, {"tri", "rec", "rex", "rey", "rez"})) {
    read_flat_polygon(call);
  } else {
    read_curved_polygon(call);
  }
}

}  // namespace tyx::reader
