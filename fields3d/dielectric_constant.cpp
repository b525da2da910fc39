#include "fields3d/dielectric_constant.hpp"

#include <algorithm>
#include <cmath>

#include "common/whole_numbers.hpp"
#include "fields3d/segment_integrals.hpp"

namespace tyx {

namespace {

SegmentCorners enlarged_corners(const SegmentRecord& sr) {
  // The corners enlarged by 10 percent about the centre, so that a line
  // through a shared edge is not missed.
  const Vec3 centre = sr.vec(seg::centre);
  SegmentCorners sc;
  sc.corner_count = is_rectangle_code(whole(sr(seg::type_code))) ? 4 : 3;
  for (int c = 0; c < sc.corner_count; ++c)
    sc.corner[static_cast<std::size_t>(c)] = centre + 1.1 * (sr.vec(seg::corner1 + 3 * c) - centre);
  return sc;
}

// The first interface segment whose (enlarged) outline contains a point of
// its plane, or the first interface segment when none does.
int interface_containing(const FieldContext& ctx, const Vec3& point, int first, int last) {
  for (int k = first; k <= last; ++k) {
    const SegmentRecord& sr = ctx.segments[k];
    const Vec3 N = sr.vec(seg::normal);
    const double eps = 1.0e-4 * sr(seg::radius);
    const SegmentCorners sc = enlarged_corners(sr);
    const SegmentHit hit = ctx.services.hit_segment(sc, N, eps, dot(N, sc.corner[0]), whole(sr(seg::projection_axis1)),
                                                    whole(sr(seg::projection_axis2)), point + 2.0 * eps * N,
                                                    point - 2.0 * eps * N, 2);
    if (hit.hit) return k;
  }
  return first;
}

}  // namespace

double DIELECTRIC_CONSTANT(FieldContext& ctx, const Vec3& point) {
  FieldRecords& rec = ctx.records;
  const int conductors = rec.conductor_segments;
  const int last = std::min(rec.number_of_final_segments, SegmentTable::max_segments);
  if (conductors == 0 || last <= conductors) return 1.0;
  const int first = conductors + 1;
  const SegmentTable& table = ctx.segments;

  double& bound = rec.dielectric_cache.interface_radius_bound;
  if (bound < 1.0e-10) {
    bound = 0.0;
    for (int k = first; k <= last; ++k) bound = std::max(bound, table[k](seg::radius));
  }
  const auto smaller_permittivity = [&](int k) {
    return std::min(table[k](seg::application1), table[k](seg::application2));
  };

  const Vec3 Q0_first = table[first].vec(seg::centre);
  double L = norm(Q0_first - point);
  if (L < 1.0e-8 * bound) return smaller_permittivity(first);
  // The line runs from the point towards the centre of the first interface
  // segment, which it then always crosses. A point in the plane of that
  // segment would give a line in the plane that crosses nothing; the line
  // then goes to the first interface segment whose plane does not contain
  // the point, and when every interface lies in one plane with the point,
  // the point is on the interface.
  int target = 0;
  for (int k = first; k <= last && target == 0; ++k) {
    const SegmentRecord& sr = table[k];
    if (std::fabs(dot(point - sr.vec(seg::centre), sr.vec(seg::normal))) >= 1.0e-4 * sr(seg::radius)) target = k;
  }
  if (target == 0) return smaller_permittivity(interface_containing(ctx, point, first, last));
  const Vec3 Q0 = table[target].vec(seg::centre);
  L = norm(Q0 - point);
  // Lengthen the line a little beyond that centre.
  const double root_inaccuracy = std::sqrt(rec.general.dielectric_inaccuracy);
  const double t0 = root_inaccuracy * table[target](seg::radius);
  const double f = 0.5 * t0 / L + 1.0;
  const Vec3 Q = point + f * (Q0 - point);
  L = f * L;

  double best = 1.0e10;
  bool on_interface = false;
  int kept = 0;
  Vec3 kept_point{};
  const ReflectionImages images(ctx.geometry.reflection);
  for (int i = 0; i < images.count; ++i) {
    const ReflectionImage& im = images.image[static_cast<std::size_t>(i)];
    const Vec3 P1 = im.point(point);
    const Vec3 Q1 = im.point(Q);
    for (int k = first; k <= last; ++k) {
      const SegmentRecord& sr = table[k];
      const Vec3 centre = sr.vec(seg::centre);
      const double radius = sr(seg::radius);
      if (!(norm(P1 - centre) <= radius + L)) continue;
      const SegmentCorners sc = enlarged_corners(sr);
      const Vec3 N = sr.vec(seg::normal);
      const SegmentHit hit =
          ctx.services.hit_segment(sc, N, 1.0e-4 * radius, dot(N, sc.corner[0]), whole(sr(seg::projection_axis1)),
                                   whole(sr(seg::projection_axis2)), P1, Q1, 2);
      if (!hit.hit) continue;
      const Vec3 X = P1 + hit.fraction * (Q1 - P1);
      const double d2 = norm2(X - P1);
      const double d = d2 > 1.0e-20 ? std::sqrt(d2) : d2;
      if (d < best) {
        best = d;
        const double tk = root_inaccuracy * radius;
        L = d + tk;  // later segments must be nearer
        kept = k;
        kept_point = P1;
        if (d < 1.01 * radius && std::fabs(dot(P1 - X, N)) < tk) on_interface = true;
      }
    }
  }
  if (kept == 0) return 1.0;
  if (on_interface) return smaller_permittivity(kept);
  const SegmentRecord& sr = table[kept];
  const Vec3 centre = sr.vec(seg::centre);
  const Vec3 N = sr.vec(seg::normal);
  const double a = dot(centre - kept_point, N);
  const double b = dot(centre - sr.vec(seg::reference_point), N);
  const double eps1 = sr(seg::application1);
  const double eps2 = sr(seg::application2);
  const bool reference_in_second = sr(seg::voltage2) >= 0.0;
  // a / b <= 0: the point and the reference point lie on opposite sides.
  if (a * b <= 0.0) return reference_in_second ? eps1 : eps2;
  return reference_in_second ? eps2 : eps1;
}

}  // namespace tyx
