#include "builder3d/electrode_extent.hpp"

#include <algorithm>
#include <cmath>

namespace tyx::builder3d {

namespace {

// A direction cosine beyond which the axis counts as along the direction.
constexpr double axial_cosine = 0.9999999;
constexpr double far_away = 1e10;

bool is_one_of(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

double distance2(const Point& a, const Point& b) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

// Radius of the circle in which the plane through `circle_centre`, normal to
// the line from the sphere's centre, cuts a sphere of radius R.
double bounding_circle_radius(double R, const Point& sphere_centre, const Point& circle_centre) {
  const double r2 = R * R - distance2(sphere_centre, circle_centre);
  return r2 < 0.0 ? 0.0 : std::sqrt(r2);
}

}  // namespace

void electrode_extent(const Electrode& e, int direction, double& low, double& high) {
  const int d = std::clamp(direction, 1, 3) - 1;
  const std::string& w = e.type_word;
  low = 0.0;
  high = 0.0;

  const auto over_corners = [&](int n) {
    low = far_away;
    high = -far_away;
    for (int k = 0; k < n; ++k) {
      low = std::min(low, e.corners[k][d]);
      high = std::max(high, e.corners[k][d]);
    }
  };
  if (is_one_of(w, {"tri", "str", "ctr", "est", "ect", "edt"})) {
    over_corners(3);
    return;
  }
  if (is_one_of(w, {"rec", "cre", "ecr"})) {
    over_corners(4);
    return;
  }
  if (is_one_of(w, {"rex", "rey", "rez"})) {
    // The diagonal ends hold the two in-plane coordinates in the order
    // (y,z) for rex, (z,x) for rey and (x,y) for rez.
    const int normal = w == "rex" ? 0 : (w == "rey" ? 1 : 2);
    if (d == normal) return;
    const int component = d == (normal + 1) % 3 ? 0 : 1;
    low = std::min(e.corners[0][component], e.corners[1][component]);
    high = std::max(e.corners[0][component], e.corners[1][component]);
    return;
  }

  // Two circles on an axis: their centres, radii and the axis ends.
  Point centre1 = e.point1;
  Point centre2 = e.point2;
  double radius_1 = e.radius1;
  double radius_2 = e.radius1;
  Point axis_from = e.point1;
  Point axis_to = e.point2;
  if (w == "con") {
    radius_2 = e.radius2;
  } else if (w == "dis") {
    centre2 = e.point1;
    radius_2 = e.radius2;
  } else if (w == "edi") {
    centre2 = e.point1;
    radius_2 = 0.0;
  } else if (w == "sph") {
    centre1 = e.point2;
    centre2 = e.point3;
    radius_1 = bounding_circle_radius(e.radius1, e.point1, e.point2);
    radius_2 = bounding_circle_radius(e.radius1, e.point1, e.point3);
    axis_from = e.point2;
    axis_to = e.point3;
  } else if (w != "cyl") {
    return;
  }
  const double length = std::sqrt(distance2(axis_from, axis_to));
  double s = 1.0;  // sine of the angle between the axis and the direction
  if (length > 0.0) {
    const double c = (axis_to[d] - axis_from[d]) / length;
    s = std::fabs(c) <= axial_cosine ? std::sqrt(1.0 - c * c) : 0.0;
  }
  low = far_away;
  high = -far_away;
  for (const auto& [centre, radius] : {std::pair{centre1, radius_1}, std::pair{centre2, radius_2}}) {
    const double reach = std::fabs(radius) * s;
    low = std::min(low, centre[d] - reach);
    high = std::max(high, centre[d] + reach);
  }
}

void end_zs(Electrode& e) {
  if (is_interface(e)) return;
  if (e.at_ends == 0) {
    e.specific_on = 1;
    return;
  }
  e.specific_on = 0;
  double low = 0.0;
  double high = 0.0;
  electrode_extent(e, e.gradient_dir, low, high);
  e.apply1 = low;
  e.apply2 = high;
}

}  // namespace tyx::builder3d
