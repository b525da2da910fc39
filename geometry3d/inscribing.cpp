// Curvature records of spheres, cylinders and cones, and the inscribing
// correction of curved electrodes.
//
// A curved surface cut into flat pieces whose corners lie on it encloses
// less than the true surface. The inscribing correction moves the corners
// (and the radius or cone angle) outward by a factor that depends on how
// finely the electrode is cut, so that the flat pieces lie on average on the
// true surface. A corner P is moved away from a centre point F by the factor
// f: P becomes F + (P - F) f. Lengths in mm, angles in radians.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

namespace {

// The point of the line through q1 and q2 nearest to p.
Vec3 foot_on_axis(const Vec3& p, const Vec3& q1, const Vec3& q2) {
  const Vec3 axis = q2 - q1;
  const double length2 = norm2(axis);
  if (!(length2 > 0.0)) return q1;
  return q1 + axis * (dot(p - q1, axis) / length2);
}

Vec3 moved_away(const Vec3& p, const Vec3& from, double f) { return from + (p - from) * f; }

// Factor for a surface of revolution cut into n pieces around a full turn.
double revolution_factor(double n) { return 1.0 + 3.91 / (n * n); }

// The area of the triangle on the sphere about C whose corners are p1, p2,
// p3 and whose sides are great-circle arcs: R^2 times its spherical excess
// E, with tan(E / 2) = |a . (b x c)| / (1 + a . b + b . c + c . a) for the
// unit vectors a, b, c from C towards the corners.
double area_on_sphere(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& C, double R) {
  const Vec3 a = unit(p1 - C);
  const Vec3 b = unit(p2 - C);
  const Vec3 c = unit(p3 - C);
  const double excess = 2.0 * std::atan2(std::fabs(dot(a, cross(b, c))), 1.0 + dot(a, b) + dot(b, c) + dot(c, a));
  return R * R * excess;
}

[[noreturn]] void address_error(ReaderCall& call, int address) {
  report_error(call.session, "Electrode number" + int_field(call.electrode_number, 3) + ":\nAddress (" +
                                 int_field(address, 4) + ") of curvature information is outside\nallowed range 1 to" +
                                 int_field(max_curvature_address, 4));
}

}  // namespace

void write_rotational_curvature_record(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const std::string& word = r.type_word;
  if (!(word == "sph" || word == "cyl" || word == "con")) return;
  r.curvature_address = call.next_curvature_address;
  call.next_curvature_address -= 1;
  if (r.curvature_address < 1 || r.curvature_address > max_curvature_address) address_error(call, r.curvature_address);

  CurvatureRecord& row = call.records.curvature_table[r.curvature_address];
  const double sign = r.inscribing_on == 1 ? 1.0 : -1.0;
  const RotationalGeometry& g = r.geometry;
  if (word == "sph") {
    row(curv::radius_or_angle) = sign * g.radius;
    row.set_vec(curv::point1, g.centre);
  } else if (word == "cyl") {
    row(curv::radius_or_angle) = sign * g.end_radius[0];
    row.set_vec(curv::point1, g.end_centre[0]);
    row.set_vec(curv::point2, g.end_centre[1]);
  } else {
    // The apex lies beyond the smaller end; the second point is the centre
    // of the larger end.
    const double r1 = g.end_radius[0];
    const double r2 = g.end_radius[1];
    const Vec3& E1 = g.end_centre[0];
    const Vec3& E2 = g.end_centre[1];
    const double L = distance(E1, E2);
    row(curv::radius_or_angle) = sign * std::atan((r1 - r2) / L);
    row.set_vec(curv::point1, E2 + (E2 - E1) * (r2 / (r1 - r2)));
    row.set_vec(curv::point2, E1);
  }
}

void correct_triangle_inscribing(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const std::string& word = r.type_word;
  const bool spherical = word == "str" || word == "est";
  const bool conical = word == "ctr" || word == "ect";
  if (!spherical && !conical) return;
  const CurvatureRecord& row = call.records.curvature_table[r.curvature_address];
  const double A = norm(cross(r.corner[0] - r.corner[1], r.corner[0] - r.corner[2])) / 2.0;
  const int N = r.first_subdivision;

  if (spherical) {
    double R = std::fabs(row(curv::radius_or_angle));
    const Vec3 C = row.vec(curv::point1);
    if (r.inscribing_on == 1) {
      // The flat final segments have their centres inside the sphere by
      // about 0.375 a / R for a segment of area a: the factor of the sphere
      // zones and caps, with a the triangle's area on the sphere shared by
      // its N final segments. (The flat triangle of the corners holds less:
      // 0.79 of it for a third of an octant.)
      const double a = area_on_sphere(r.corner[0], r.corner[1], r.corner[2], C, R) / N;
      const double f = 1.0 + 0.375 * a / (R * R);
      R *= f;
      for (int k = 0; k < 3; ++k) r.corner[k] = moved_away(r.corner[k], C, f);
    }
    r.radius_out = R;
    r.centre_out = C;
    return;
  }

  double angle = std::fabs(row(curv::radius_or_angle));
  const Vec3 Q1 = row.vec(curv::point1);
  const Vec3 Q2 = row.vec(curv::point2);
  r.axis_points = {Q1, Q2};
  const Vec3 G = (r.corner[0] + r.corner[1] + r.corner[2]) / 3.0;
  const double t = norm2(Q2 - Q1) > 0.0 ? distance(G, foot_on_axis(G, Q1, Q2)) : 0.0;
  if (t < 1e-8 * call.general_reference_length) {
    report_error(call.session, "It seems that electrode number " + int_field(call.electrode_number, 4) +
                                   ",\nhas an axis that lies in the plane defined by by the end points."
                                   "\nThe subdivision is therefore indeterminate, "
                                   "\nso please divide it into into 2 parts.");
  }
  if (r.inscribing_on == 1) {
    const double s = std::sqrt(2.0 * A / N);
    const double n = 6.2832 * t / s;
    const double f = revolution_factor(n);
    angle = std::atan(f * std::tan(angle));
    for (int k = 0; k < 3; ++k) r.corner[k] = moved_away(r.corner[k], foot_on_axis(r.corner[k], Q1, Q2), f);
  }
  r.cone_angle = angle;
}

void correct_cylindrical_rectangle_inscribing(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  if (!(r.type_word == "cre" || r.type_word == "ecr")) return;
  const CurvatureRecord& row = call.records.curvature_table[r.curvature_address];
  double R = std::fabs(row(curv::radius_or_angle));
  const Vec3 Q1 = row.vec(curv::point1);
  const Vec3 Q2 = row.vec(curv::point2);
  r.axis_points = {Q1, Q2};
  if (r.type_word == "cre" && r.inscribing_on == 1) {
    // c: the curved side from corner 1 to corner 2; phi: the angle it spans.
    const double c = distance(r.corner[0], r.corner[1]);
    const double h = std::sqrt(std::max(0.0, R * R - (c / 2.0) * (c / 2.0)));
    const double phi = 2.0 * std::atan2(c, 2.0 * h);
    const double n = r.second_subdivision * 6.2832 / phi;
    const double f = revolution_factor(n);
    R *= f;
    for (int k = 0; k < 4; ++k) r.corner[k] = moved_away(r.corner[k], foot_on_axis(r.corner[k], Q1, Q2), f);
  }
  r.radius_out = R;
}

void correct_rotational_inscribing(ReaderCall& call) {
  ElectrodeRecord& r = call.record;
  const bool cylinder = r.type_word == "cyl";
  const bool cone = r.type_word == "con";
  if (r.inscribing_on != 1 || !(cylinder || cone)) return;
  const int k = std::max(1, r.sector_count);
  int& around = r.second_subdivision;
  if (cylinder) {
    if (k == 1) around = std::max(around, 3);
    if (k == 2) around = std::max(around, 2);
  } else {
    if (k == 1) around = std::max(4, 4 * (around / 4));
    if (k == 2) around = std::max(2, 2 * (around / 2));
  }
  const double f = revolution_factor(static_cast<double>(k) * around);
  r.geometry.end_radius[0] *= f;
  r.geometry.end_radius[1] *= f;
}

}  // namespace tyx::reader
