#include "geometry3d/final_subdivision.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/whole_numbers.hpp"
#include "geometry3d/rectangle_grid.hpp"
#include "geometry3d/segment_properties.hpp"
#include "geometry3d/subdivision_messages.hpp"
#include "geometry3d/triangle_splits.hpp"

namespace tyx {

namespace {

// A stored whole number read back by truncation, kept within a range where
// the conversion is defined whatever the table holds.
long long whole_count(double x) {
  if (!(std::fabs(x) < 1e15)) return x < 0.0 ? -1000000000000000LL : 1000000000000000LL;
  return static_cast<long long>(x);
}

struct PieceCounts {
  long long n_a = 0;  // rectangles: pieces along side 1
  long long n_b = 0;  // rectangles: pieces along side 4
  long long N = 0;    // final segments
};

PieceCounts piece_counts(const PrimarySegmentRecord& p) {
  PieceCounts k;
  const long long n = whole_count(p(prim::subdivision_code));
  if (segment_type::is_rectangle(whole(p(prim::type_code)))) {
    k.n_a = n / 1000;
    k.n_b = n - 1000 * k.n_a;
    k.N = k.n_a * k.n_b;
  } else {
    k.N = n;
  }
  return k;
}

bool is_power_of_two(long long n) { return n >= 1 && (n & (n - 1)) == 0; }
bool is_power_of_four(long long n) {
  if (!is_power_of_two(n)) return false;
  int bits = 0;
  while (n > 1) {
    n >>= 1;
    ++bits;
  }
  return bits % 2 == 0;
}

int primary_code(const PrimarySegmentRecord& p) { return whole(p(prim::type_code)); }
int primary_electrode(const PrimarySegmentRecord& p) { return whole(p(prim::electrode_number)); }
int primary_row(const PrimarySegmentRecord& p) { return std::max(1, whole(p(prim::curvature_row))); }

SegmentCorners primary_corners(const PrimarySegmentRecord& p) {
  return {p.vec(prim::corner1), p.vec(prim::corner2), p.vec(prim::corner3), p.vec(prim::corner4)};
}

// The corners a segment of this code has (the circle centre of an end
// triangle is not one of them).
std::span<const Vec3> used_corners(const SegmentCorners& c, int code) {
  return std::span<const Vec3>(c.data(), static_cast<std::size_t>(segment_type::corner_count(code)));
}

void check_counts(Session& session, const PrimarySegmentRecord& p, const PieceCounts& k) {
  const int code = primary_code(p);
  const SegmentCorners c = primary_corners(p);
  if (segment_type::is_rectangle(code)) {
    if (k.n_a < 1 || k.n_b < 1) {
      report_bad_segment(session, SegmentFault::bad_rectangle_count, primary_electrode(p), code, used_corners(c, code),
                         k.n_a, k.n_b);
    }
    return;
  }
  const bool thin = p(prim::thinness_sign) < 0.0;
  if (thin ? !is_power_of_four(k.N) : !is_power_of_two(k.N)) {
    report_bad_segment(session, SegmentFault::bad_triangle_count, primary_electrode(p), code, used_corners(c, code),
                       k.N);
  }
}

// A primary segment that the subdivision cannot cut sensibly stops the run
// before anything is written: corners that are not numbers or without area,
// and curved surfaces without a radius or an axis.
void check_primary(Session& session, const PrimarySegmentRecord& p, const CurvatureTable& curvature) {
  const int code = primary_code(p);
  const int electrode = primary_electrode(p);
  const SegmentCorners c = primary_corners(p);
  const auto corners = used_corners(c, code);

  SegmentRecord as_segment;
  as_segment(seg::type_code) = p(prim::type_code);
  for (int k = 0; k < 4; ++k) as_segment.set_vec(seg::corner1 + 3 * k, c[static_cast<std::size_t>(k)]);
  if (segment_has_no_area(as_segment)) {
    bool finite = true;
    for (const Vec3& v : corners) finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    report_bad_segment(session, finite ? SegmentFault::no_area : SegmentFault::not_a_number, electrode, code, corners);
  }

  if (!segment_type::is_curved(code)) return;
  const int row = primary_row(p);
  if (row > CurvatureTable::max_rows) {
    report_bad_segment(session, SegmentFault::no_surface_data, electrode, code, corners);
  }
  const CurvatureRecord& surface = curvature[row];
  const double value = std::fabs(surface(curv::radius_or_angle));
  if (code == segment_type::spherical_triangle || code == segment_type::end_spherical_triangle) {
    if (!(value > 0.0) || !std::isfinite(value)) {
      report_bad_segment(session, SegmentFault::zero_sphere_radius, electrode, code, corners);
    }
    return;
  }
  const Vec3 P1 = surface.vec(curv::point1);
  const double axis_length = distance(surface.vec(curv::point2), P1);
  if (!(axis_length > 0.0) || !std::isfinite(axis_length) || !std::isfinite(value)) {
    report_bad_segment(session, SegmentFault::zero_axis_length, electrode, code, corners);
  }
  if (code == segment_type::cylindrical_rectangle) {
    const Vec3 u = (surface.vec(curv::point2) - P1) / axis_length;
    const double side = std::max(distance(c[0], c[1]), distance(c[0], c[3]));
    for (int k = 0; k < 2; ++k) {
      const Vec3 d = c[static_cast<std::size_t>(k)] - P1;
      if (!(norm(d - dot(d, u) * u) > 1e-10 * side)) {
        report_bad_segment(session, SegmentFault::corner_on_cylinder_axis, electrode, code, corners);
      }
    }
  }
}

// One final segment while a triangle is being split.
struct Leaf {
  SegmentCorners corners{};
  int type = 0;
};

// Repeated halving (two-way) or quartering (four-way) of a primary triangle
// into N leaves. The leaves of each level take the places of their parents:
// a parent at place s gives its children the places s, s + b (and s + 2b,
// s + 3b), so that the children of one parent end up next to each other.
std::vector<Leaf> split_triangle(const PrimarySegmentRecord& p, const CurvatureRecord& surface, long long N) {
  std::vector<Leaf> leaves(static_cast<std::size_t>(N));
  leaves[0] = {primary_corners(p), primary_code(p)};
  if (!segment_type::is_end_triangle(leaves[0].type)) leaves[0].corners[3] = {};
  const bool four_way = p(prim::thinness_sign) < 0.0;
  const double ways = four_way ? 4.0 : 2.0;
  const int L = static_cast<int>(std::log(static_cast<double>(N)) / std::log(ways) + 0.001);
  const long long w = four_way ? 4 : 2;

  TriangleToSplit parent;
  parent.curvature = surface;
  parent.sphere_offset = p(prim::sphere_offset);
  for (int i = 1; i <= L; ++i) {
    long long a = 1;
    long long b = 1;
    for (int k = 1; k < i; ++k) a *= w;
    for (int k = i; k < L; ++k) b *= w;
    for (long long j = 1; j <= a; ++j) {
      const auto s = static_cast<std::size_t>((j - 1) * w * b);
      parent.type = leaves[s].type;
      parent.corners = leaves[s].corners;
      if (four_way) {
        const TriangleChildren<4> children = SUBTRI4(parent);
        for (std::size_t m = 0; m < 4; ++m) {
          leaves[s + m * static_cast<std::size_t>(b)] = {children.corners[m], children.types[m]};
        }
      } else {
        const TriangleChildren<2> children = SUBTRI2(parent);
        leaves[s] = {children.corners[0], children.types[0]};
        leaves[s + static_cast<std::size_t>(b)] = {children.corners[1], children.types[1]};
      }
    }
  }
  return leaves;
}

std::vector<Leaf> cut_rectangle(Session& session, const PrimarySegmentRecord& p, const CurvatureRecord& surface,
                                const PieceCounts& k) {
  RectangleToCut parent;
  parent.type = primary_code(p);
  parent.corners = primary_corners(p);
  parent.curvature = surface;
  const std::vector<SegmentCorners> pieces =
      SUBREC(session, parent, static_cast<int>(k.n_b), static_cast<int>(k.n_a));
  std::vector<Leaf> leaves;
  leaves.reserve(pieces.size());
  for (const SegmentCorners& c : pieces) leaves.push_back({c, parent.type});
  return leaves;
}

// Writes one final segment: its shape from the leaf, everything else from
// its primary segment.
void write_final_segment(SegmentRecord& s, const Leaf& leaf, const PrimarySegmentRecord& p, long long N,
                         int neumann_data) {
  s = SegmentRecord{};
  const int code = leaf.type;
  const bool rectangle = segment_type::is_rectangle(code);
  s(seg::type_code) = code + 0.1;
  const int corners = rectangle || segment_type::is_end_triangle(code) ? 4 : 3;
  for (int k = 0; k < corners; ++k) s.set_vec(seg::corner1 + 3 * k, leaf.corners[static_cast<std::size_t>(k)]);

  s(seg::curvature_row) = primary_row(p) + 0.1;
  s(seg::colour) = whole(p(prim::colour)) + 0.1;
  s(seg::curvature_radius) = p(prim::curvature_radius);
  s(seg::electrode_number) = primary_electrode(p) + 0.1;
  s(seg::sphere_offset) = p(prim::sphere_offset);

  const double thinness = p(prim::thinness_sign);
  if (rectangle) {
    s(seg::thinness_sign) = thinness;
  } else if (thinness >= 0.0) {
    s(seg::thinness_sign) = 1.0;
  } else {
    // Children of a four-way split carry -1.0; an unsplit thin triangle
    // keeps its own sign.
    s(seg::thinness_sign) = N > 1 ? -1.0 : thinness;
  }

  const int used = segment_type::corner_count(code);
  Vec3 centre;
  for (int k = 0; k < used; ++k) centre += leaf.corners[static_cast<std::size_t>(k)];
  centre /= used;
  s.set_vec(seg::centre, centre);
  double radius = 0.0;
  for (int k = 0; k < used; ++k) radius = std::max(radius, distance(centre, leaf.corners[static_cast<std::size_t>(k)]));
  s(seg::radius) = radius;

  const int vA = whole(p(prim::voltage1));
  const int vB = whole(p(prim::voltage2));
  if (vA >= 1) {
    // Conductor; with two voltage numbers the voltage varies linearly along
    // the gradient direction between the two application points.
    s(seg::voltage1) = vA + 0.1;
    s(seg::voltage2) = vB + 0.1;
    if (vB != vA) {
      s(seg::application1) = p(prim::application1);
      s(seg::application2) = p(prim::application2);
      s(seg::gradient_direction) = p(prim::gradient_direction);
    } else {
      s(seg::application1) = 0.0;
      s(seg::application2) = 0.0;
      s(seg::gradient_direction) = 1.1;
    }
  } else {
    // Dielectric interface or neumann segment.
    s(seg::voltage1) = -1.1;
    s(seg::voltage2) = vB < 0 ? -2.1 : 2.1;
    s(seg::application1) = p(prim::application1);
    s(seg::application2) = p(prim::application2);
    s(seg::gradient_direction) = p(prim::gradient_direction);
  }
  if (vA < 0) s.set_vec(seg::reference_point, p.vec(prim::reference_point));
  if (neumann_data != 0) {
    s(seg::field_number1) = whole(p(prim::field_number1)) + 0.1;
    s(seg::field_number2) = whole(p(prim::field_number2)) + 0.1;
  } else {
    s(seg::field_number1) = 1.1;
    s(seg::field_number2) = 1.1;
  }
}

}  // namespace

long long final_segment_count(const PrimarySegmentRecord& p) { return piece_counts(p).N; }

int ELEC_DIV(Session& session, const PrimarySegmentTable& primaries, const CurvatureTable& curvature,
             SegmentTable& segments, int nprim, int neumann_data) {
  if (nprim < 0 || nprim > PrimarySegmentTable::max_segments) {
    throw std::out_of_range("ELEC_DIV: number of primary segments outside the table");
  }
  auto progress = session.ui->open_progress("Subdividing", "Dividing electrodes into segments", [] { return 1; });

  // The total is known from the subdivision codes alone and is checked
  // before any record is written.
  std::vector<PieceCounts> counts(static_cast<std::size_t>(nprim));
  long long total = 0;
  for (int p = 1; p <= nprim; ++p) {
    const PieceCounts k = piece_counts(primaries[p]);
    check_counts(session, primaries[p], k);
    counts[static_cast<std::size_t>(p - 1)] = k;
    total += k.N;
  }
  if (total > SegmentTable::max_segments) {
    progress.reset();
    report_too_many_segments(session, total, SegmentTable::max_segments);
  }
  for (int p = 1; p <= nprim; ++p) check_primary(session, primaries[p], curvature);

  const int step = std::max(1, nprim / 25);
  int count = 0;
  for (int p = 1; p <= nprim; ++p) {
    const PrimarySegmentRecord& primary = primaries[p];
    const PieceCounts& k = counts[static_cast<std::size_t>(p - 1)];
    const int code = primary_code(primary);
    const CurvatureRecord surface =
        segment_type::is_curved(code) ? curvature[primary_row(primary)] : CurvatureRecord{};
    const std::vector<Leaf> leaves = segment_type::is_rectangle(code)
                                         ? cut_rectangle(session, primary, surface, k)
                                         : split_triangle(primary, surface, k.N);
    for (std::size_t m = 0; m < leaves.size(); ++m) {
      write_final_segment(segments[count + 1 + static_cast<int>(m)], leaves[m], primary, k.N, neumann_data);
    }
    count += static_cast<int>(k.N);
    if (p % step == 0) progress->set_fraction(static_cast<double>(p) / nprim);
  }
  progress.reset();

  // A corner that could not be placed on its surface, or a piece without
  // area, would give the field routines NaN: refuse it here.
  for (int i = 1; i <= count; ++i) {
    const SegmentRecord& s = segments[i];
    if (!segment_has_no_area(s)) continue;
    const int code = whole(s(seg::type_code));
    const SegmentCorners c{s.vec(seg::corner1), s.vec(seg::corner2), s.vec(seg::corner3), s.vec(seg::corner4)};
    bool finite = true;
    for (const Vec3& v : used_corners(c, code)) {
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    report_bad_segment(session, finite ? SegmentFault::no_area : SegmentFault::not_a_number,
                       whole(s(seg::electrode_number)), code, used_corners(c, code));
  }

  SEG_PROPS(segments, curvature, count);
  for (int i = 1; i <= count; ++i) {
    SegmentRecord& s = segments[i];
    if (whole(s(seg::type_code)) <= segment_type::conical_triangle) s.set_vec(seg::corner4, {});
  }
  return count;
}

}  // namespace tyx
