// Primary segments of spherical surfaces: a zone between two circles is cut
// ring by ring into spherical triangles of about equal area; a cap (a zone
// whose second circle shrinks to a pole) is covered by a pattern of one or
// three triangles on an eighth of the cap, mirrored round the axis, which
// the final subdivision refines. Lengths in mm, angles in radians.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/axial_division_steps.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::division {

namespace {

constexpr double offset_in_force = 1e-10;  // mm
constexpr double pole_ratio = 0.001;       // circle 2 below this fraction of circle 1 is a pole

struct SphereTriangle {
  std::array<Vec3, 3> corner;
  int index = 0;  // end-circle index
};

double sin2(double x) { return std::sin(x) * std::sin(x); }

[[noreturn]] void circles_inconsistent(Session& session, const AxialElectrode& el) {
  const auto line = [](const Vec3& p) { return fio::write("(1P,3E12.2)", p.x, p.y, p.z); };
  reader::report_error(session, "Electrode number" + fio::write("(I3)", el.data.electrode_number) +
                                    "\n2 bounding circles of spherical or off-spherical surface are not"
                                    "\nconsistent with position of centre of sphere"
                                    "\nThe centres of the circles are at x,y,z =\n" +
                                    line(el.centres[0]) + "\n" + line(el.centres[1]) +
                                    "\nIs the consistency error too small?"
                                    "\n-See \\databuilder\\consistency check"
                                    "\nor search for \"consistency...\" in the Help menu."
                                    "\nOr are you using a dielectric simulation with a non-dielectric program?");
}

void write_triangle(Session& session, const AxialElectrode& el, const DivisionSettings& settings,
                    const PrimarySegmentSink& write, const std::string& kind, const std::array<Vec3, 3>& corner,
                    int index, int m, double R) {
  PrimarySegmentRecordArgs s = segment_of(el);
  s.kind = kind;
  s.corners = {corner[0], corner[1], corner[2], Vec3{}};
  s.end_circle_index = index;
  s.m = m;
  s.sphere_radius = R;
  hand_on(session, el, settings, write, s);
}

// ---- zones -------------------------------------------------------------------

// Joins the lower circle (a points A) to the upper circle (b points B) of a
// ring; `last` and `first` mark the ring on circle 1 and on circle 2.
void join_ring(const std::vector<Vec3>& A, const std::vector<Vec3>& B, bool first, bool last, bool pole,
               std::vector<SphereTriangle>& out) {
  const int a = static_cast<int>(A.size());
  const int b = static_cast<int>(B.size());
  // 1-based access as the points are numbered.
  const auto pa = [&](int j) { return A[static_cast<std::size_t>(j - 1)]; };
  const auto pb = [&](int j) { return B[static_cast<std::size_t>(j - 1)]; };
  const int upper_index = last ? 1 : 0;             // side on circle 1
  const int lower_index = (first && !pole) ? 2 : 0;  // side on circle 2

  if (a == 1) {
    for (int t = 1; t <= b - 1; ++t) out.push_back({{pb(t), pb(t + 1), pa(1)}, upper_index});
    return;
  }
  if (b == a || b == a + 1) {
    for (int t = 1; t <= a + b - 2; ++t) {
      if (t % 2 == 1) {
        const int j = (t + 1) / 2;
        out.push_back({{pb(j), pb(j + 1), pa(j)}, upper_index});
      } else {
        const int j = t / 2;
        out.push_back({{pa(j), pa(j + 1), pb(j + 1)}, lower_index});
      }
    }
    return;
  }
  // Fewer points above than below (a zone past the equator): step along
  // whichever circle lags in angle, which still makes a + b - 2 triangles.
  int i = 1;
  int j = 1;
  while (i < a || j < b) {
    const bool step_lower = j == b || (i < a && static_cast<double>(i) / (a - 1) <= static_cast<double>(j) / (b - 1));
    if (step_lower) {
      out.push_back({{pa(i), pa(i + 1), pb(j)}, lower_index});
      ++i;
    } else {
      out.push_back({{pb(j), pb(j + 1), pa(i)}, upper_index});
      ++j;
    }
  }
}

void divide_zone(Session& session, AxialElectrode& el, const DivisionSettings& settings,
                 const PrimarySegmentSink& write, double theta1, double theta2, double R, double d1, double A) {
  const bool offset_on = settings.sphere_offset > offset_in_force;
  const double offset = offset_on ? settings.sphere_offset : 0.0;
  const int pole = (el.radii[1] < pole_ratio * el.radii[0] && !offset_on) ? 1 : 0;
  const int k = el.sector_count;
  const Vec3 S = el.sphere_centre;
  const Vec3 e = el.axis;

  // The base sector and the count asked of it.
  int N = el.p;
  int s = k;
  if (k == 1) {
    N = static_cast<int>(el.p / 4.0 + 0.5);
    s = 4;
  } else if (k == 2) {
    N = static_cast<int>(el.p / 2.0 + 0.5);
    s = 4;
  }
  N = std::max(N, pole == 1 ? 1 : 2);
  const double Phi = two_pi / s;
  const double g = std::sqrt(2.0 * A / (s * N));  // edge of a segment of the wanted area

  // A very thin zone asks for many points on its circles; the counts are
  // held just beyond the table (the writer then refuses the segments past
  // it), and the rings are made and written one at a time.
  constexpr int ceiling = most_segments + 1;
  const int n_r = std::max(1, bounded_count(0.2 * pole + (theta1 - theta2) * R / g + 0.5, ceiling));
  const double dtheta = (theta1 - theta2) / n_r;
  const auto points_on = [&](double theta) {
    return std::max(2, bounded_count(std::sin(theta) * R * Phi / g + 0.5, ceiling) + 1);
  };
  std::vector<int> m(static_cast<std::size_t>(n_r) + 1);
  m[0] = pole == 1 ? 1 : points_on(theta2);
  for (int i = 1; i <= n_r; ++i) m[i] = points_on(theta2 + i * dtheta);
  for (int i = 1; i <= n_r; ++i) {
    if (pole == 1 && i == 1) continue;
    m[i] = std::min(m[i], m[i - 1] + 1);
  }
  long long per_sector = 0;
  for (int i = 1; i <= n_r; ++i) per_sector += (pole == 1 && i == 1) ? m[1] - 1 : m[i] + m[i - 1] - 2;
  const long long total = per_sector * (k == 1 ? 4 : (k == 2 ? 2 : 1));
  el.p = static_cast<int>(std::min<long long>(total, ceiling));

  if (el.inscribing_flag == 1 && !offset_on) {
    // Flat pieces inscribed in the sphere enclose too little: move the
    // circles out so that the pieces lie on average on the surface.
    const double a_mean = A / (k * static_cast<double>(total));
    const double f = 1.0 + 0.375 * a_mean / (R * R);
    R *= f;
    d1 *= f;
    el.centres[0] = S + f * (el.centres[0] - S);
  }

  const auto circle = [&](double theta, int count) {
    std::vector<Vec3> pts;
    const double rho = R * std::sin(theta);
    const double h = R * std::cos(theta) - d1;
    for (int j = 1; j <= count; ++j) {
      const double phi = count == 1 ? 0.0 : (j - 1) * Phi / (count - 1);
      pts.push_back(frame_point(el, h, rho - offset, phi));
    }
    return pts;
  };

  // Whole and half zones: the quarter is turned by 90 degrees about the
  // axis line into the other quarters.
  const Vec3& C1 = el.centres[0];
  const double L = el.length;
  const Vec3 P0 = norm(cross(e, C1)) <= 1e-6 * L ? Vec3{} : C1 - e * dot(e, C1);
  const std::array<int, 4>& flag = el.in_plane;
  const int coordinate_flags = flag[0] + flag[1] + flag[2];
  int test_coordinate = -1;  // 0, 1, 2: x, y, z; 3: x - y
  if (coordinate_flags == 1 && flag[3] == 0) test_coordinate = flag[0] == 1 ? 0 : (flag[1] == 1 ? 1 : 2);
  if (coordinate_flags == 0 && flag[3] == 1) test_coordinate = 3;
  const auto measure = [&](const std::array<Vec3, 3>& c) {
    double sum = 0.0;
    for (const Vec3& p : c) sum += test_coordinate == 3 ? p.x - p.y : p[test_coordinate];
    return sum;
  };

  std::vector<SphereTriangle> triangles;
  for (int i = 1; i <= n_r; ++i) {
    const std::vector<Vec3> lower = circle(theta2 + (i - 1) * dtheta, m[i - 1]);
    const std::vector<Vec3> upper = circle(theta2 + i * dtheta, m[i]);
    triangles.clear();
    join_ring(lower, upper, i == 1, i == n_r, pole == 1, triangles);

    for (const SphereTriangle& t : triangles) {
      write_triangle(session, el, settings, write, "sph", t.corner, t.index, 1, R);
      if (k != 1 && k != 2) continue;
      std::array<Vec3, 3> h_part;
      std::array<Vec3, 3> w;
      std::array<Vec3, 3> r;
      for (int c = 0; c < 3; ++c) {
        const Vec3 q = t.corner[c] - P0;
        h_part[c] = P0 + dot(q, e) * e;
        w[c] = q - dot(q, e) * e;
        r[c] = cross(w[c], e);
      }
      std::array<Vec3, 3> copy;
      for (int c = 0; c < 3; ++c) copy[c] = h_part[c] + r[c];
      if (k == 2 && test_coordinate >= 0 && measure(copy) * measure(t.corner) < -1e-10 * L) {
        for (int c = 0; c < 3; ++c) copy[c] = h_part[c] - r[c];
      }
      write_triangle(session, el, settings, write, "sph", copy, t.index, 1, R);
      if (k == 2) continue;
      for (int c = 0; c < 3; ++c) copy[c] = h_part[c] - w[c];
      write_triangle(session, el, settings, write, "sph", copy, t.index, 1, R);
      for (int c = 0; c < 3; ++c) copy[c] = h_part[c] - r[c];
      write_triangle(session, el, settings, write, "sph", copy, t.index, 1, R);
    }
  }
}

// ---- caps --------------------------------------------------------------------

Vec3 mirrored(const Vec3& p, const Vec3& n) { return p - 2.0 * dot(p, n) * n; }

void mirror_all(std::vector<SphereTriangle>& t, const Vec3& n) {
  const std::size_t count = t.size();
  for (std::size_t i = 0; i < count; ++i) {
    SphereTriangle copy = t[i];
    for (Vec3& p : copy.corner) p = mirrored(p, n);
    t.push_back(copy);
  }
}

void divide_cap(Session& session, AxialElectrode& el, const DivisionSettings& settings,
                const PrimarySegmentSink& write, double theta1, double theta2, double R, double A) {
  const Vec3 S = el.sphere_centre;
  const Vec3 e = el.axis;
  const Vec3 u = el.frame[0];
  const Vec3 v = el.frame[1];
  const double L = el.length;
  const double Delta = theta1 - theta2;  // half-angle of the cap

  // The planes of reflection that pass through the centre of the sphere.
  std::array<bool, 4> on{};
  for (int i = 0; i < 3; ++i) on[i] = std::fabs(S[i]) <= 1e-6 * L && std::abs(el.plane_codes[i]) == 1;
  on[3] = std::abs(el.plane_codes[3]) == 1;
  const int n_on = (on[0] ? 1 : 0) + (on[1] ? 1 : 0) + (on[2] ? 1 : 0);
  const auto parallel = [&](int i) { return std::fabs(std::fabs(e[i]) - 1.0) < 1e-6; };
  const bool along_an_axis = 1.0 - std::fabs(e.x) <= 1e-6 || 1.0 - std::fabs(e.y) <= 1e-6 || 1.0 - std::fabs(e.z) <= 1e-6;

  // The share of the requested count that one eighth of the cap takes.
  double F = 0.5;
  if (n_on == 0) {
    F = 0.0625;
  } else if (on[3]) {
    F = 1.0;
  } else if (n_on == 1) {
    const int i = on[0] ? 0 : (on[1] ? 1 : 2);
    F = parallel(i) ? 0.125 : (along_an_axis ? 0.25 : 0.5);
  } else if (n_on == 2) {
    bool one_parallel = false;
    for (int i = 0; i < 3; ++i)
      if (on[i] && parallel(i)) one_parallel = true;
    F = one_parallel ? 0.25 : 0.5;
  }
  const int N = std::max(1, static_cast<int>(el.p * F + 0.5));
  const bool three = N > 1;
  const int m = three ? 1 << static_cast<int>(std::log2(std::max(1, N / 3)) + 0.001) : 1;

  if (el.inscribing_flag == 1) {
    double a_mean = A / (R * R) / 8.0;
    if (three) a_mean /= 3.0 * m;
    const double f = 1.0 + 0.375 * a_mean;
    R *= f;
    el.centres[0] = S + f * (el.centres[0] - S);  // circle 1 moves out with the sphere
  }

  // The pattern on the unit sphere in the frame (u, v, e).
  const double sD = std::sin(Delta);
  const double cD = std::cos(Delta);
  const double r2 = std::sqrt(2.0);
  const double w = (0.3918 * Delta + 0.3333 * (pi / 2.0 - Delta)) / (pi / 2.0);
  const auto at = [&](double x, double y, double z) { return R * (x * u + y * v + z * e); };
  const Vec3 T1 = at(sD, 0.0, cD);
  const Vec3 T2 = at(sD / r2, sD / r2, cD);
  const Vec3 T3 = at(0.0, 0.0, 1.0);
  const double s4 = 0.5 / std::cos(Delta / 2.0);
  const Vec3 T4 = at(sD * s4, 0.0, (cD + 1.0) * s4);
  const double s5 = std::sin((1.0 - w) * Delta);
  const Vec3 T5 = at(s5 / r2, s5 / r2, (s5 * cD + std::sin(w * Delta)) / sD);

  std::vector<SphereTriangle> t;
  if (!three) {
    t.push_back({{T1, T2, T3}, 1});
  } else {
    t.push_back({{T1, T2, T5}, 1});
    t.push_back({{T1, T4, T5}, 0});
    t.push_back({{T3, T4, T5}, 0});
  }

  // Mirror the eighth round the axis, through planes that contain S.
  if (!on[3]) mirror_all(t, unit(u - v));
  if (n_on == 0) {
    mirror_all(t, v);
    mirror_all(t, u);
  }
  char failed = ' ';
  if (!on[3] && n_on >= 1) {
    const char letters[] = {'x', 'y', 'z'};
    for (int i = 0; i < 3; ++i) {
      if (on[i] || !(std::fabs(std::fabs(e[i]) - 1.0) > 1e-6)) continue;
      if (std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z) >= 1.0001) {
        failed = letters[i];  // an oblique axis: no such mirror image exists
      } else {
        Vec3 n;
        n[i] = 1.0;
        mirror_all(t, n);
      }
    }
  }
  if (failed != ' ') {
    reader::report_warning(session, "There is a problem with electrode number" + fio::write("(I4)", el.data.electrode_number) +
                                        "\ncentred at xyz = " + fio::write("(1P,3E11.3)", S.x, S.y, S.z) +
                                        "\nThe program has been unable to complete the reflection in the " +
                                        std::string(1, failed) +
                                        " = 0 plane,\nso the sphere might be incomplete."
                                        "\nTYX Ltd apologize for this."
                                        "\nPerhaps the sphere has been rotated."
                                        "\nA solution is to replace the sphere with a set of "
                                        "\n\"spherical triangles\"  -one for each 1/8th of sphere.");
  }

  el.p = static_cast<int>(t.size());
  for (SphereTriangle& tri : t) {
    for (Vec3& p : tri.corner) p = p + S;
    write_triangle(session, el, settings, write, tri.index == 1 ? "est" : "str", tri.corner, tri.index, m, R);
  }
}

}  // namespace

void divide_sphere(Session& session, AxialElectrode& el, const DivisionSettings& settings,
                   const PrimarySegmentSink& write) {
  const Vec3 S = el.sphere_centre;
  const Vec3 e = el.axis;
  const double a1 = el.radii[0];
  const double a2 = el.radii[1];
  const double d1 = dot(el.centres[0] - S, e);
  const double d2 = dot(el.centres[1] - S, e);
  const double theta1 = std::atan2(a1, d1);
  const double theta2 = std::atan2(a2, d2);
  const double R1 = std::sqrt(d1 * d1 + a1 * a1);
  const double R2 = std::sqrt(d2 * d2 + a2 * a2);
  if (std::fabs(R1 - R2) > el.consistency_error * R1) circles_inconsistent(session, el);
  const double R = R1;
  const double A = 4.0 * pi * R * R * (sin2(theta1 / 2.0) - sin2(theta2 / 2.0));
  if (!(A > 0.0)) circles_inconsistent(session, el);

  const bool offset_on = settings.sphere_offset > offset_in_force;
  const bool cap = a1 * pole_ratio > a2 && settings.stretch.electrode_stretched != 1 && el.clipping_count == 0 &&
                   !offset_on;
  if (cap) {
    divide_cap(session, el, settings, write, theta1, theta2, R, A);
  } else {
    divide_zone(session, el, settings, write, theta1, theta2, R, d1, A);
  }
}

}  // namespace tyx::division
