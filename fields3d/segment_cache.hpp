// Structure-of-arrays copy of the per-segment values that the sums over all
// segments read for every field point: centres, sizes, second moments, error
// coefficients and axes, one contiguous array per value, so that the far
// segments (point charges and second moments) cost a few vector operations
// each. The segment table itself stays as it is; the cache is a copy,
// except for the second moments and the axes. The table holds the half x
// and y moments along the segment's first and second axis but not the
// cross moment <x y>, which a triangle has in that frame unless it is
// symmetric about the perpendicular bisector of side 1. The cache holds the
// moments in the principal axes of the segment's moment tensor instead: the
// two axes turned in the segment's plane until the cross moment vanishes.
// The second-moment approximation a^2 hx + b^2 hy then is the full
// quadrupole term, at no extra cost per segment. Rectangles, and triangles
// without a cross moment, keep their axes and moments as stored.
//
// The cache is built from the segment table once per charge solution (and
// whenever the segments change: adaptive stages, segments read back from
// the binary file, virtual cathode segments). Whoever changes the table
// calls invalidate(); the potential and field routines rebuild an invalid
// cache on their next call. Callers that evaluate from several threads
// build it first with build().
#pragma once

#include <vector>

#include "common/vec3.hpp"
#include "fields3d/segment_integrals.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// A segment's second moments in the principal axes of its plane: u and v
// are its first and second axis turned about the normal until the cross
// moment vanishes, hx and hy the half moments (mm^2) along them. For every
// direction d, (d.u)^2 hx + (d.v)^2 hy equals the stored moments with the
// cross moment, (d.u0)^2 Hx + (d.v0)^2 Hy + 2 (d.u0)(d.v0) Hxy.
struct PrincipalMoments {
  Vec3 u, v;
  double hx = 0.0, hy = 0.0;
};
PrincipalMoments principal_moments(const SegmentRecord& r);

struct SegmentCache {
  // Segments 1..count are held at indices 0..count-1.
  int count = 0;
  bool valid = false;
  bool any_dielectric = false;  // some segment has a negative first voltage number

  std::vector<double> cx, cy, cz;   // centre (mm)
  std::vector<double> s;            // segment radius (mm)
  std::vector<double> hp;           // half polar moment (mm^2)
  std::vector<double> hx, hy;       // half moments along the principal axes u, v (mm^2)
  std::vector<double> mono;         // monopole error coefficient
  std::vector<double> mono3;        // 3 x monopole coefficient (field estimate)
  std::vector<double> quad;         // quadrupole error coefficient
  std::vector<double> quad5;        // 5 x quadrupole coefficient (field estimate)
  std::vector<double> qdiv;         // (n - 1)^2, n the quadrature rule number
  std::vector<double> ux, uy, uz;   // first principal axis in the segment's plane
  std::vector<double> vx, vy, vz;   // second principal axis
  std::vector<double> ptlmid;       // potential per unit charge at the centre (1/mm)

  // The quadrature rule of each segment, for the field's vector loop
  // (quadrature_lanes.hpp): point j of segment i at j * count + i, with its
  // weight; a rule of fewer points than the most repeats its first point
  // with weight 0 in the slots left over.
  static constexpr int max_quadrature_points = 9;
  std::vector<int> quad_points;             // number of points of the rule
  std::vector<double> qpx, qpy, qpz, qpw;   // the points (mm) and their weights
  std::vector<double> qhp, qhx, qhy;        // moments the points carry (mm^2; 0 but for the 5-point rule)
  std::vector<double> aux, auy, auz;        // the segment's own first axis
  std::vector<double> avx, avy, avz;        // and second axis

  // What the exact field reads of each segment (sides' lengths and
  // directions worked out once).
  std::vector<ExactSegmentFrame> exact_frames;

  // The segments in blocks of bound_block (segments b * bound_block ..),
  // each block's centres within a sphere, and the least of its segments'
  // field estimates of the point charge (3 x monopole coefficient x half
  // polar moment, mm^2) and of the second moments (5 x quadrupole
  // coefficient x its square, mm^4).
  static constexpr int bound_block = 256;
  struct BlockBound {
    Vec3 centre{};
    double radius = 0.0;
    double point_limit = 0.0;
    double second_limit = 0.0;
  };
  std::vector<BlockBound> block_bounds;
  // True when no segment of block b can take the point-charge or the
  // second-moment form of the field at P at the working inaccuracy e (not
  // the coarse one): the point charge needs e r^2 above the first estimate
  // and the second moments e r^4 above the second, and every centre of the
  // block lies nearer than the farthest point of its sphere.
  bool block_has_no_far_field(int b, const Vec3& P, double e) const;

  // Groups of group_size consecutive segments of the table (segments
  // g * group_size ..), which the subdivision lays out as neighbours. Far
  // from a group, one expansion of the group about its centre (its charge,
  // dipole, quadrupole and octupole, the members' own second moments
  // included) may stand for the members' far forms (grouped_far.hpp). What
  // a group's acceptance reads: its centre (the mean of the member
  // centres), the farthest a member centre lies from it, the farthest a
  // member reaches (centre distance plus segment radius), the largest
  // segment radius, and the largest of the members' estimates of the point
  // charge and of the second moments, for the field and for the potential.
  static constexpr int group_size = 32;
  struct SegmentGroup {
    Vec3 centre{};
    double centre_reach = 0.0;
    double extent = 0.0;
    double s_max = 0.0;
    double field_point = 0.0, field_second = 0.0;
    double potential_point = 0.0, potential_second = 0.0;
  };
  std::vector<SegmentGroup> groups;
  // Off: every segment is summed term by term (the comparison of the tests).
  bool grouping = true;
  // A number of its own for every build, so that what was formed from one
  // build (the groups' charge moments) is never taken for another's.
  unsigned long long generation = 0;

  void invalidate() { valid = false; }
  // Copies segments 1..n of the table.
  void build(const SegmentTable& table, int n);
  void build_block_bounds();
  void build_groups();
  // The mean of the centres of segments i0 .. i1 - 1 (0-based).
  Vec3 mean_centre(int i0, int i1) const;
  // Builds the cache when it is invalid or holds fewer than n segments.
  void ensure(const SegmentTable& table, int n) {
    if (!valid || count < n) build(table, n);
  }
};

}  // namespace tyx
