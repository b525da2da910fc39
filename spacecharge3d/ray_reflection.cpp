// The rays of the minimum sector reflected in the ray symmetry planes: every
// ray and its images are drawn, the image rays are appended to the point
// store behind the stored rays, and the per-ray end tables are extended.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

namespace {

using Point = std::array<double, ray_point::values>;

// Carries the write position through a whole reflection run. For each ray, store is called point
// by point and end_ray once afterwards, which records the counter as that ray's last point. The
// counter starts at 0, so a first walk over the unreflected rays writes them back onto their own
// places, and the images then follow behind them.
struct Reflector {
  Session& session;
  ReflectionRecords& r;
  int counter = 0;
  bool magnetic = false;

  // Returns a copy, which matters because store may resize the vector that the values come from.
  Point point(int p) const {
    Point v{};
    for (int k = 1; k <= ray_point::values; ++k) v[static_cast<std::size_t>(k - 1)] = r.points.value(p, k);
    return v;
  }

  // Elements 0, 1 and 2 are x, y and z, so window 1 shows z-y, window 2 x-y and window 3 z-x.
  // Drawing does not depend on store_points and goes on after the store is full.
  void draw(const Point& a, const Point& b) {
    const bool all = r.view_projection[3] == 1;
    for (int w = 1; w <= 3; ++w) {
      if (!all && r.view_projection[static_cast<std::size_t>(w - 1)] != 1) continue;
      if (!r.drawing.SELECT_WINDOW(w)) report_space_charge_error(session, "error, window not defined");
      if (w == 1) r.drawing.DRAW_LINE(a[2], a[1], b[2], b[1], 15);
      if (w == 2) r.drawing.DRAW_LINE(a[0], a[1], b[0], b[1], 15);
      if (w == 3) r.drawing.DRAW_LINE(a[2], a[0], b[2], b[0], 15);
    }
  }

  void store(const Point& v) {
    if (r.pass.store_points != 1) return;
    ++counter;
    // With a capacity of 1000, the 1001st point raises the counter to 1001, gives the message, and
    // puts the counter back to 1000. Clearing store_points makes later calls return at once, so
    // the message appears once per run of the reflection.
    if (counter > r.pass.stored_point_capacity) {
      std::string text = fio::write("(A,I7,A)", " 3D screen plotting stops at a total of", r.pass.stored_point_capacity,
                                    magnetic ? " ray steps " : " ray steps");
      text += magnetic ? "\n(but rays continue to appear on 2D plots)"
                       : "\n-but rays continue to appear on 2D plots\nand information continues to be put in output data file";
      if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
      if (r.output_headers == 1 && session.units.is_open(channel::ray_output)) {
        session.units.write(channel::ray_output, text);
      }
      r.pass.store_points = 0;
      --counter;
      return;
    }
    std::vector<double>& pts = r.points.points;
    const std::size_t at = static_cast<std::size_t>(counter - 1) * ray_point::values;
    // Grows only past the present end, so rewriting the original rays never changes the size.
    if (pts.size() < at + ray_point::values) pts.resize(at + ray_point::values, 0.0);
    for (std::size_t k = 0; k < ray_point::values; ++k) pts[at + k] = v[k];
  }

  // A ray cut off by the capacity limit gets no entry, because store_points is already 0 by then.
  // The limit is checked before the table is written.
  void end_ray() {
    if (r.pass.store_points != 1) return;
    ++r.pass.deposit_ray_count;
    if (r.pass.deposit_ray_count > space_charge::max_reflected_rays) {
      report_space_charge_error(session, "Number of rays after reflections exceeds the\nmaximum allowed, " +
                                             fio::write("(I7)", space_charge::max_reflected_rays) +
                                             "\nSearch for \"maximum...\" in the Help menu.");
    }
    r.pass.deposit_ray_ends(r.pass.deposit_ray_count) = counter;
  }
};

// Point v in the image with indices i (2 = mirrored): signs first, then the
// exchange of x and y.
void reflect(Point& v, const std::array<int, 4>& i) {
  if (i[0] == 2) {
    v[0] = -v[0];
    v[4] = -v[4];
  }
  if (i[1] == 2) {
    v[1] = -v[1];
    v[5] = -v[5];
  }
  if (i[2] == 2) {
    v[2] = -v[2];
    v[6] = -v[6];
  }
  // The order matters: (1, 2) with x mirrored and then exchanged becomes (2, -1), whereas
  // exchanging first would give (-2, 1), a different image. Element 3 is untouched throughout.
  if (i[3] == 2) {
    std::swap(v[0], v[1]);
    std::swap(v[4], v[5]);
  }
}

// Writes to the column of the newest ray, so it must follow the end_ray call that counted that
// ray. A component is mirrored only where the test plane's normal has practically no part along
// that axis: for the normal (0, 0, 1), x and y change sign but z keeps its value.
void reflect_final_values(RayPassState& pass, int source, const std::array<int, 4>& i, const Vec3& n) {
  const int to = pass.deposit_ray_count;
  OneBasedTable<double>& f = pass.final_ray_values;
  for (int k = 1; k <= 6; ++k) f(k, to) = f(k, source);
  if (i[0] == 2 && std::abs(n.x) < 1.0e-5) {
    f(1, to) = -f(1, to);
    f(4, to) = -f(4, to);
  }
  if (i[1] == 2 && std::abs(n.y) < 1.0e-5) {
    f(2, to) = -f(2, to);
    f(5, to) = -f(5, to);
  }
  if (i[2] == 2 && std::abs(n.z) < 1.0e-5) {
    f(3, to) = -f(3, to);
    f(6, to) = -f(6, to);
  }
  if (i[3] == 2 && std::abs(n.x) < 1.0e-5 && std::abs(n.y) < 1.0e-5) {
    std::swap(f(1, to), f(2, to));
    std::swap(f(4, to), f(5, to));
  }
}

}  // namespace

// Extends the pass in one of three ways: with no plane in use it just copies the ray ends, without
// magnetic fields it makes every combination of the planes, and with them a single combined image.
// A plane is in use when its entry is 1.
void REFLECT_IN_SYM(Session& session, ReflectionRecords& r, const std::array<int, 4>& planes,
                    const Vec3& test_plane_normal) {
  RayPassState& pass = r.pass;
  pass.store_points = 1;
  const std::vector<int>& ends = r.points.last_point;
  const int n = std::min(pass.set_ray_count, static_cast<int>(ends.size()));
  auto last_of = [&](int ray) { return ends[static_cast<std::size_t>(ray - 1)]; };
  const bool any = planes[0] == 1 || planes[1] == 1 || planes[2] == 1 || planes[3] == 1;
  if (!any) {
    pass.deposit_ray_count = n;
    for (int i = 1; i <= n; ++i) pass.deposit_ray_ends(i) = last_of(i);
    return;
  }
  Reflector R{session, r};
  R.magnetic = r.magnetic_case != 0;
  // A ray's points begin right after the last point of the ray before it: with ends 10 and 25, ray
  // 2 covers 11 to 25. A ray without points draws and stores nothing.
  auto walk = [&](int ray, const std::array<int, 4>& image) {
    const int first = ray == 1 ? 1 : last_of(ray - 1) + 1;
    const int last = last_of(ray);
    Point previous{};
    for (int p = first; p <= last; ++p) {
      Point v = R.point(p);
      reflect(v, image);
      R.store(v);
      if (p > first) R.draw(previous, v);
      previous = v;
    }
  };
  if (!R.magnetic) {
    pass.deposit_ray_count = 0;
    // Each plane in use doubles the images, so two planes give 4 and all four give 16. The
    // all-ones combination comes first, which the in-place rewriting of the originals relies on.
    for (int i1 = 1; i1 <= (planes[0] == 1 ? 2 : 1); ++i1) {
      for (int i2 = 1; i2 <= (planes[1] == 1 ? 2 : 1); ++i2) {
        for (int i3 = 1; i3 <= (planes[2] == 1 ? 2 : 1); ++i3) {
          for (int i4 = 1; i4 <= (planes[3] == 1 ? 2 : 1); ++i4) {
            const std::array<int, 4> image{i1, i2, i3, i4};
            const bool identity = i1 == 1 && i2 == 1 && i3 == 1 && i4 == 1;
            for (int ray = 1; ray <= n; ++ray) {
              walk(ray, image);
              // False if the store filled up during this walk. The ray count has then not
              // advanced, and copying final values would overwrite the column of an earlier ray.
              const bool stored = pass.store_points == 1;
              R.end_ray();
              if (!identity && stored) reflect_final_values(pass, ray, image, test_plane_normal);
            }
          }
        }
      }
    }
    return;
  }
  // Magnetic fields: every plane in use at once, as one image.
  if (planes[0] != 1 && planes[1] != 1 && planes[2] != 1) {
    pass.deposit_ray_count = n;
    for (int i = 1; i <= n; ++i) pass.deposit_ray_ends(i) = last_of(i);
    return;
  }
  pass.deposit_ray_count = 0;
  const std::array<int, 4> none{1, 1, 1, 1};
  for (int ray = 1; ray <= n; ++ray) {
    walk(ray, none);
    R.end_ray();
  }
  // With x = 0 and y = 0 in use, this gives one image at (-x, -y), where the loops above would
  // give three besides the original.
  const std::array<int, 4> all{planes[0] == 1 ? 2 : 1, planes[1] == 1 ? 2 : 1, planes[2] == 1 ? 2 : 1,
                               planes[3] == 1 ? 2 : 1};
  for (int ray = 1; ray <= n; ++ray) {
    walk(ray, all);
    const bool stored = pass.store_points == 1;
    R.end_ray();
    if (stored) reflect_final_values(pass, ray, all, test_plane_normal);
  }
  // The image rays become rays of the pass (only those stored whole).
  std::vector<int>& last = r.points.last_point;
  // This is the same vector that last_of reads, so it may change only after the last walk. If the
  // store filled up early, the resize also drops the entries of rays not stored whole.
  last.resize(static_cast<std::size_t>(pass.deposit_ray_count));
  for (int i = n + 1; i <= pass.deposit_ray_count; ++i) last[static_cast<std::size_t>(i - 1)] = pass.deposit_ray_ends(i);
  r.points.ray_count = pass.deposit_ray_count;
  // The images now count as rays of the set, so a second call on these records would reflect them
  // again.
  pass.set_ray_count = pass.deposit_ray_count;
}

}  // namespace tyx
