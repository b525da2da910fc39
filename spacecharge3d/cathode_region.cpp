// The virtual cathode segments of a thermionic cathode and the curvature
// factors of the Child law.
#include "spacecharge3d/cathode_region.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"

namespace tyx {

namespace {

[[noreturn]] void region_stop(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

void reset_message(Session& session, int total, int print_level, int output_headers) {
  if (print_level < 0) return;
  const std::string text =
      fio::write("('Number of interpolation points for cathode'/'region has been reset to ',I2)", total);
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (output_headers == 1 && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

// The points of a segment record that move with it: its corners (3, or 4
// for the rectangles of types 4 and 5), its centre and its further points
// (their number in element 65).
template <class F>
void for_each_point(SegmentRecord& s, F&& move) {
  const int type = whole(s(seg::type_code));
  const int corners = type == 4 || type == 5 ? 4 : 3;
  for (int k = 0; k < corners; ++k) move(seg::corner1 + 3 * k, false);
  move(seg::centre, true);
  const int further = std::clamp(whole(s(seg::quadrature_rule)), 0, 9);
  for (int q = 0; q < further; ++q) move(seg::quadrature_points + 3 * q, false);
}

}  // namespace

void split_interpolation_points(Session& session, CathodeData& c, char letter, bool flat, int requested,
                                double distance, int print_level, int output_headers) {
  const int P0 = requested;
  if (letter == 'i' && !flat) {
    c.outer_distance = distance;
    c.inner_distance = distance / 8.0;
    c.inner_point_count = std::clamp(P0 / 3, 1, 6);
    c.outer_point_count = std::clamp((2 * P0) / 3, 2, 14);
    c.interpolation_points = c.inner_point_count + c.outer_point_count;
    if (!(P0 >= 3 && P0 <= 20 && std::abs(c.interpolation_points - P0) <= 2)) {
      reset_message(session, c.interpolation_points, print_level, output_headers);
    }
  } else {
    c.inner_point_count = std::clamp(P0, 1, 20);
    if (c.inner_point_count != P0) reset_message(session, c.inner_point_count, print_level, output_headers);
    c.outer_point_count = 0;
    c.interpolation_points = c.inner_point_count;
    c.inner_distance = distance;
    c.outer_distance = distance;
  }
}

int check_virtual_capacity(Session& session, const CathodeData& c, int n, int segment_count) {
  const int virtual_count = c.interpolation_points * n;
  if (virtual_count + segment_count > SegmentTable::max_segments) {
    region_stop(session, fio::write("('The available memory space is in danger of being exceeded'/"
                                    "'by the needs of the cathode space.'/"
                                    "'You have ',I5,' cathode segments and ',I2,' interpolation points'/"
                                    "'and so have an additional ',I5,' virtual cathode segments.'/"
                                    "'Please release space by using a smaller number of segments'/"
                                    "'and/or a smaller number of interpolation points inside'/"
                                    "'the cathode distance.')",
                                    n, c.interpolation_points, virtual_count));
  }
  return virtual_count;
}

double child_curvature_factor(Session& session, int type_code, double sd, double R, double inner_distance,
                              bool inner) {
  if (!(R <= 1000.0 * inner_distance)) return 1.0;
  // Singly curved segments (conical triangles, cylindrical rectangles) and
  // doubly curved ones.
  const int n = type_code == 3 || type_code == 5 ? 1 : 2;
  const double x = n == 1 ? sd / R : sd * 0.5 / R;
  if (1.0 + x < 0.1) {
    region_stop(session, "Inner cathode region of a concave cathode extendstoo far\n"
                         "in direction of centre of curvature of the cathode.\n"
                         "Search for \"cathode...\" in the Help file.");
  }
  const double growth = std::exp(4.0 * n * x / 15.0);
  if (inner) {
    if (n == 2) return (1.0 - 0.259 * x * x + 0.171 * x * x * x) * growth;
    return (1.0 - 0.113 * x * x + 0.068 * x * x * x) * growth;
  }
  if (n == 2) return (1.0 - 0.777 * x * x + 0.512 * x * x * x) * growth;
  return (1.0 - 0.34 * x * x + 0.204 * x * x * x) * growth;
}

void lay_out_virtual_segments(Session& session, CathodeData& c, SegmentTable& segments, int segment_count, int i,
                              const Vec3& N) {
  const SegmentRecord& cathode_segment = segments[i];
  const Vec3 C = cathode_segment.vec(seg::centre);
  const Vec3 ns = cathode_segment.vec(seg::normal);
  const double R = cathode_segment(seg::curvature_radius);
  const int type = whole(cathode_segment(seg::type_code));
  const double side = dot(ns, N) >= 0.0 ? 1.0 : -1.0;
  const int first = segment_count + (i - 1) * c.interpolation_points;
  // Refused before a record is written, whatever the caller checked.
  if (first + c.interpolation_points > SegmentTable::max_segments) {
    check_virtual_capacity(session, c, i, segment_count);
  }

  // A copy of elements 1-75 of the cathode segment.
  auto copy_of_cathode_segment = [&](int v) -> SegmentRecord& {
    SegmentRecord& s = segments[v];
    for (int k = 1; k <= SegmentTable::record_length; ++k) s(k) = k <= 75 ? cathode_segment(k) : 0.0;
    return s;
  };

  // Inner virtual segments: moved along N to fractions f of the inner depth.
  const int Ni = c.inner_point_count;
  for (int p = 1; p <= Ni; ++p) {
    const double f = (4.0 * p * p * p + 4.0 * p - 6.0 * p * p - 1.0) / (4.0 * Ni * Ni * Ni);
    const int v = first + p;
    SegmentRecord& s = copy_of_cathode_segment(v);
    const Vec3 shift = N * (f * c.inner_distance);
    for_each_point(s, [&](int k, bool) { s.set_vec(k, s.vec(k) + shift); });
    const double sd = side * f * c.inner_distance;
    c.virtual_child_factors[static_cast<std::size_t>(v - 1)] =
        child_curvature_factor(session, type, sd, R, c.inner_distance, true);
  }

  // Outer virtual segments: shells scaled about the reference point,
  // enlarged by 1.1 about their own centres.
  const Vec3 P{c.reference_point[0], c.reference_point[1], c.reference_point[2]};
  const int No = c.outer_point_count;
  const double D = distance(P, C);
  for (int p = 1; p <= No; ++p) {
    const double f = ((p - 0.5) / No) * ((p - 0.5) / No);
    const double g = ((c.outer_distance - c.inner_distance) * f + c.inner_distance + c.reference_distance) / D;
    const int v = first + Ni + p;
    SegmentRecord& s = copy_of_cathode_segment(v);
    for_each_point(s, [&](int k, bool) { s.set_vec(k, P + (s.vec(k) - P) * g); });
    s(seg::radius) *= g;
    for (int k = seg::local_x1; k <= seg::local_y3; ++k) s(k) *= g;
    s(seg::area) *= g * g;
    for (int k = seg::half_polar_moment; k <= seg::half_y_moment; ++k) s(k) *= g * g;
    s(seg::curvature_radius) *= g;
    s(seg::plane_constant) = dot(s.vec(seg::corner1), ns);
    const Vec3 Cn = s.vec(seg::centre);
    for_each_point(s, [&](int k, bool is_centre) {
      if (!is_centre) s.set_vec(k, s.vec(k) * 1.1 - Cn * 0.1);
    });
    s(seg::radius) *= 1.1;
    for (int k = seg::local_x1; k <= seg::local_y3; ++k) s(k) *= 1.1;
    s(seg::area) *= 1.21;
    for (int k = seg::half_polar_moment; k <= seg::half_y_moment; ++k) s(k) *= 1.21;
    c.virtual_child_factors[static_cast<std::size_t>(v - 1)] = 1.0;
  }

  // The curvature factor of the cathode segment's own Child law.
  c.segment_child_factors[static_cast<std::size_t>(i - 1)] =
      child_curvature_factor(session, type, side * c.inner_distance, R, c.inner_distance, false);
}

}  // namespace tyx
