// Consistency check of polygon electrodes (see the header).
#include "geometry3d/polygon_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/fortran_format.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx {

namespace {

// A cone half-angle at or above this (radians) is a cylinder; below
// `flat_cone_angle` the cone is a cylinder too.
constexpr double right_angle = 1.570796;
constexpr double flat_cone_angle = 1e-6;

std::string electrode_line(int n) { return "Electrode number" + fio::write("(I3)", n); }
std::string electrode_line_spaced(int n) { return "Electrode number " + fio::write("(I3)", n); }

// Three coordinates in fields of `width` with `decimals` digits after the point.
std::string fields(const Vec3& p, int width = 12, int decimals = 4) {
  // The format is put together at run time; with the defaults it reads (1P,3E12.4). The 1P puts
  // one digit before the decimal point, and a value then needs at most 11 characters of the 12, so
  // neighbouring numbers stay apart.
  return fio::write("(1P,3E" + std::to_string(width) + "." + std::to_string(decimals) + ")", p.x, p.y, p.z);
}
std::string real_field(double x, int width = 12, int decimals = 4) {
  return fio::write("(1P,E" + std::to_string(width) + "." + std::to_string(decimals) + ")", x);
}
// " x=" x "  y=" y "  z=" z.
std::string point_form(const Vec3& p) {
  return " x=" + real_field(p.x) + "  y=" + real_field(p.y) + "  z=" + real_field(p.z);
}
std::string blanks(std::size_t n) { return std::string(n, ' '); }

const char* const advice_backslash =
    "Is the consistency error too small?\n"
    "-See \\databuilder\\consistency check\n"
    "or search for \"consistency...\" in the Help menu.";
const char* const accuracy_note = "(Accuracy of the check is given in \"consistency check\" in databuilder.)";

// Exact, case-sensitive comparison; an empty list gives false.
bool is_one_of(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// Moves p along the line from `from` through p to the distance r from it.
Vec3 to_distance(const Vec3& p, const Vec3& from, double r) {
  // The factor is r over the present distance, so the direction from `from` is kept: a point at
  // distance 2.0 with r = 2.1 is moved by the factor 1.05. The two points must not coincide, which
  // is why the callers test their distances for zero before they come here.
  return from + (p - from) * (r / distance(p, from));
}

// ---- step 1: the size -------------------------------------------------------

void check_triangle_size(Session& session, const std::array<Vec3, 4>& c, double e, double& L, double& A, int N) {
  const Vec3 e1 = c[0] - c[1];
  const Vec3 e2 = c[1] - c[2];
  A = 0.5 * norm(cross(e1, e2));
  // S is the sum of the squares of the two sides that meet at corner 2, so A / S is free of the
  // unit of length. Sides of 3 and 4 at a right angle there give A = 6 and S = 25; with e = 0.001
  // the area must reach 0.025. A can never exceed S / 4, so a value of e above 0.25 would reject
  // every triangle.
  const double S = norm2(e1) + norm2(e2);
  // A triangle whose corners coincide has S = 0 as well and no area either.
  if (A < e * S || !(A > 0.0)) {
    std::string text = electrode_line(N) + "\nTriangular electrode with coordinates at\n";
    for (int k = 0; k < 3; ++k) text += "x,y,z=" + fields(c[k]) + "\n";
    text += "has zero area\nSpecifically, area (=" + real_field(A, 9, 2) + ") is less than\n" +
            "reading-in consistency check (=" + real_field(e, 9, 2) + ")*sum of 2 sides squared (=" +
            real_field(S, 9, 2) + ")\nUse \"consistency check\" in the data builder.";
    reader::report_error(session, text);
  }
  // The square root of the area is the length scale of the triangle. The later steps measure their
  // small distances against it, and check_cone relies on A being its square.
  L = std::sqrt(A);
}

std::string four_corners(const std::array<Vec3, 4>& c) {
  std::string text;
  for (int k = 0; k < 4; ++k) text += fields(c[k], 12, 2) + "\n";
  return text;
}

void check_rectangle_size(Session& session, std::array<Vec3, 4>& c, double e, double& L, int N, int printing_level) {
  // The corners are handled as vectors V from their mean M. M stays fixed through the reordering,
  // the mirroring and the scaling below, so each corner can be rebuilt as M plus or minus a
  // vector.
  const Vec3 M = (c[0] + c[1] + c[2] + c[3]) / 4.0;
  std::array<Vec3, 4> V;
  std::array<double, 4> D{};
  double Dmax = 0.0;
  for (int k = 0; k < 4; ++k) {
    V[k] = c[k] - M;
    D[k] = norm(V[k]);
    Dmax = std::max(Dmax, D[k]);
  }
  // Dmax is the divisor of the cross products that follow and the scale of the later tolerances,
  // so it has to be positive.
  if (!(Dmax > 0.0)) {
    reader::report_error(session, electrode_line(N) +
                                      "\nThe corners of a rectangle all lie at one point\n"
                                      "The corners are at x,y,z =\n" +
                                      four_corners(c) + accuracy_note);
  }
  std::array<Vec3, 4> Nk;
  // Dividing by Dmax squared makes these normals dimensionless, so they can be compared with e
  // directly. Each one is taken against V[0]; corner 1 never changes place, and so the normals
  // stay valid when other corners are exchanged.
  for (int k = 1; k < 4; ++k) Nk[k] = cross(V[0], V[k]) / (Dmax * Dmax);

  // Order the corners along the perimeter, corner 3 opposite corner 1.
  auto exchange = [&](int i, int j) {
    // All four arrays move together, so that one index keeps meaning one corner.
    std::swap(c[i], c[j]);
    std::swap(V[i], V[j]);
    std::swap(Nk[i], Nk[j]);
    std::swap(D[i], D[j]);
  };
  // The corner opposite corner 1 has V = -V[0] and a normal near zero, so the larger of the first
  // two normals belongs to a neighbour of corner 1, which goes to place 2. Of the other two, the
  // corner opposite this neighbour has a normal pointing the other way, and it goes last. With V =
  // (-1,-1), (1,1), (1,-1), (-1,1) the normals of corners 2 to 4 are 0, 1 and -1; the first
  // exchange makes them 1, 0, -1, which is already perimeter order.
  if (norm(Nk[2]) > norm(Nk[1])) exchange(1, 2);
  if (dot(Nk[3], Nk[1]) > dot(Nk[2], Nk[1])) exchange(2, 3);

  // For corners in one plane all the normals are parallel and both cross products vanish; F grows
  // as the corners leave the plane.
  const double F = std::max(norm(cross(Nk[2], Nk[1])), norm(cross(Nk[3], Nk[1])));
  if (F > e) {
    reader::report_error(session,
                         "The corners of a rectangle are not all in the same plane\nThe corners are at x,y,z =\n" +
                             four_corners(c) + accuracy_note);
  }

  // Corners 3 and 4 mirrored from corners 1 and 2 through the centre.
  const Vec3 old3 = c[2];
  const Vec3 old4 = c[3];
  // The points M ± V[0] and M ± V[1] lie in one plane by construction and form a parallelogram.
  // What remains to be tested for a rectangle is that the diagonals are equal.
  c[2] = M - V[0];
  c[3] = M - V[1];
  V[2] = -V[0];
  V[3] = -V[1];
  D[2] = D[0];
  D[3] = D[1];
  // Root mean square shift of the two corners. They are moved in any case; only the warning
  // depends on the size of the shift and on the printing level. With e = 0.001 and Dmax = 5 it
  // appears above 0.0005.
  const double delta = std::sqrt(0.5 * (norm2(old3 - c[2]) + norm2(old4 - c[3])));
  if (delta > 0.1 * e * Dmax && printing_level >= 1) {
    reader::report_warning(session,
                           "Corners 3 and 4 of the rectangle have been moved\n"
                           "to put all 4 corners in the same plane.\n"
                           "Corners 3 and 4 were at x,y,z =\n" +
                               fields(old3, 14, 4) + "\n" + fields(old4, 14, 4) +
                               "\nThey are now at x,y,z =\n" + fields(c[2], 14, 4) + "\n" + fields(c[3], 14, 4) +
                               "\nThese changes have not been saved so please make them in databuilder.\n" +
                               accuracy_note);
  }

  if (std::fabs(D[0] - D[1]) > e * Dmax) {
    reader::report_error(session,
                         "The diagonals of the rectangle do not have the same length,\n"
                         "so the rectangle is a parallelogram.\n"
                         "Please replace this by two triangles.\n"
                         "The corners are at x,y,z =\n" +
                             four_corners(c) + accuracy_note);
  }
  if (std::fabs(D[0] - D[1]) > 0.001 * e * Dmax) {
    // Equal half-diagonals make the parallelogram a rectangle. Corner 4 is
    // scaled from its mirrored position, so that it stays in the plane of
    // the other three.
    const double s = D[0] / D[1];
    // Corner 1 sets the length and stays where it is. With half-diagonals 2.5 and 2.501 and e =
    // 0.01, the difference 0.001 lies between the limits 0.000025 and 0.025, so corners 2 and 4
    // are scaled by 2.5 / 2.501.
    c[1] = M + V[1] * s;
    c[3] = M + V[3] * s;
  }
  // For a rectangle L is the geometric mean of the two full diagonals: sides 3 and 4 give
  // half-diagonals of 2.5 and L = 5.
  L = 2.0 * std::sqrt(D[0] * D[1]);
}

// ---- steps 2 to 7: the curved surfaces ---------------------------------------

// Step 2: corners 1 and 2 of an end triangle on a circle about P; returns r.
double check_end_circle(Session& session, std::array<Vec3, 4>& c, const Vec3& P, double e, int N) {
  const double r1 = distance(c[0], P);
  const double r2 = distance(c[1], P);
  // The mean of both distances becomes the radius, so each corner moves by half the difference:
  // 1.999 and 2.001 give r = 2, accepted if e is at least about 0.001. The tests written as !(r1 >
  // 0.0) also catch a distance that is not a number.
  const double r = (r1 + r2) / 2.0;
  if (std::fabs(r1 - r2) > e * r || !(r1 > 0.0) || !(r2 > 0.0)) {
    reader::report_error(session, electrode_line(N) + " -an end triangle\nRead-in centre of bounding circle:\n" +
                                      point_form(P) + "\nis not consistent with 2 end corners being at\n" +
                                      point_form(c[0]) + "\n" + point_form(c[1]));
  }
  c[0] = to_distance(c[0], P, r);
  c[1] = to_distance(c[1], P, r);
  return r;
}

// Step 3: the centre of the bounding plane of an end conical triangle on the
// cone's axis.
void check_end_plane_centre(Session& session, Vec3& P, const Vec3& Q1, const Vec3& Q2, double L, int N) {
  const Vec3 u = P - Q2;
  const Vec3 w = Q1 - Q2;
  // A centre at Q2 is on the axis already. An axis this short would make the division by norm(w)
  // meaningless; it is left to check_cone, which runs afterwards for the same type and rejects any
  // axis shorter than 0.01 L.
  if (!(norm(u) > 1e-6 * L && norm(w) > 1e-6 * L)) return;
  // Distance of P from the line through Q1 and Q2: the area of the parallelogram of u and w over
  // its base.
  const double h = norm(cross(u, w)) / norm(w);
  if (h > 1e-4 * L) {
    reader::report_error(session, electrode_line(N) + " -an end conical triangle\nRead-in centre of bounding plane:\n" +
                                      point_form(P) + "\ndoes not lie on the axis of the cone, the 2 ends of which are at\n" +
                                      point_form(Q1) + "\n" + point_form(Q2));
  }
  // Between 1e-7 L and 1e-4 L, P is replaced by its foot on the axis. With Q2 at the origin, Q1 =
  // (0,0,10), L = 2 and P = (0.0001,0,4), the factor is 40 / 100 and P becomes (0,0,4).
  if (h > 1e-7 * L) P = Q2 + w * (dot(u, w) / norm2(w));
}

// Step 4: the corners of a spherical triangle on the sphere.
void check_sphere(Session& session, std::array<Vec3, 4>& c, const CurvatureRecord& row, double e, int N) {
  // The sign of the radius plays no part here. A radius of zero is always reported, because no
  // corner can pass both tests below.
  const double R = std::fabs(row(curv::radius_or_angle));
  const Vec3 C = row.vec(curv::point1);
  for (int k = 0; k < 3; ++k) {
    const double rk = distance(c[k], C);
    if (std::fabs(rk - R) > e * R || !(rk > 0.0)) {
      reader::report_error(session, electrode_line(N) + "\nRead-in centre of curvature\n" + point_form(C) +
                                        "\nand radius=" + real_field(R) +
                                        "\nare not consistent with corners being at\n" + point_form(c[0]) + "\n" +
                                        point_form(c[1]) + "\n" + point_form(c[2]) +
                                        "\nIs the consistency error too small?\n"
                                        "-See databuilder/consistency check\n"
                                        "or search for \"consistency...\" in the Help menu.");
    }
    c[k] = to_distance(c[k], C, R);
  }
}

// It does not return, so the callers may normalise the axis straight after their length test.
[[noreturn]] void axis_too_short(Session& session) {
  reader::report_error_with_lines(session, "Specified axis is too short.", 2, 3);
}

// Step 5: the corners of a conical triangle on the cone (or on the cylinder
// that a cone of angle 0 or of a right angle is taken for).
void check_cone(Session& session, std::array<Vec3, 4>& c, const CurvatureRecord& row, double e, double A, double L,
                int N) {
  const double theta = std::fabs(row(curv::radius_or_angle));
  const Vec3 Q1 = row.vec(curv::point1);
  const Vec3 Q2 = row.vec(curv::point2);
  Vec3 w = Q2 - Q1;
  // Since A is L squared, this rejects an axis shorter than 0.01 L; the second test also catches a
  // length that is not a number.
  if (norm2(w) < 1e-4 * A || !(norm2(w) > 0.0)) axis_too_short(session);
  w = unit(w);

  std::array<double, 3> t{};
  std::array<Vec3, 3> F;
  std::array<double, 3> rho{};
  for (int k = 0; k < 3; ++k) {
    // t is the signed distance along the axis from Q1, F the foot of the corner on the axis and
    // rho its distance from it. On a cone with its point at Q1, rho = t tan(theta).
    t[k] = dot(c[k] - Q1, w);
    F[k] = Q1 + t[k] * w;
    rho[k] = distance(c[k], F[k]);
  }

  // Outside this range the tangent is of no use: near zero it would draw the corners onto the
  // axis, and near a right angle it grows without limit. Such input goes on to the cylinder test
  // below.
  if (theta >= flat_cone_angle && theta < right_angle) {
    for (int k = 0; k < 3; ++k) {
      // At the cone point the angle is undefined and the scaling below would divide by a rho near
      // zero, so the corner is left as read.
      if (std::fabs(t[k]) < 1e-5 * L && rho[k] < 1e-5 * L) continue;  // at the cone point
      // atan2 keeps the sign of t: a corner behind the cone point gets an angle above pi/2 rather
      // than one that looks like a match.
      const double phi = std::atan2(rho[k], t[k]);
      if (std::fabs(phi - theta) > e * theta || !(rho[k] > 0.0)) {
        reader::report_error(session, electrode_line(N) + "\nCoordinates of corner" + fio::write("(I2)", k + 1) +
                                          " of triangle,\nwith xyz=" + blanks(15) + fields(c[k]) +
                                          "\nare not consistent with parameters of cone,\nnamely angle=" + blanks(11) +
                                          real_field(theta) + "\npoint of cone at xyz=   " + fields(Q1) +
                                          "\nother axis point at xyz=" + fields(Q2) + "\n" + advice_backslash);
      }
      // The position along the axis is kept and only rho changes. With theta = 0.5 and t = 2, rho
      // should be 1.0926; a corner read at 1.1 has phi = 0.5028, passes for e = 0.01 and is scaled
      // by 0.9933.
      c[k] = F[k] + (c[k] - F[k]) * (t[k] * std::tan(theta) / rho[k]);
    }
    return;
  }

  // The record's radius is not used for this cylinder: corner 1 defines it and is not moved, and
  // the other two are brought to its distance. Distances 1.000 and 1.002 differ by less than e =
  // 0.01 times their mean, so the second is scaled by 0.998.
  for (int k = 1; k < 3; ++k) {
    if (std::fabs(rho[k] - rho[0]) > 0.5 * e * (rho[0] + rho[k]) || !(rho[k] > 0.0)) {
      std::string text = electrode_line_spaced(N) +
                         "\ntype ctr -cylindrical triangle.\nCoordinates of corners of triangle,\nwith xyz=\n";
      for (int j = 0; j < 3; ++j) text += blanks(15) + fields(c[j]) + "\n";
      text += "are not all at same distance from the axis,\ndefined by xyz=\n" + blanks(15) + fields(Q1) + "\n" +
              blanks(15) + fields(Q2) + "\n\n" + advice_backslash;
      reader::report_error(session, text);
    }
    c[k] = F[k] + (c[k] - F[k]) * (rho[0] / rho[k]);
  }
}

// Step 6: the read-in centre of an end disc triangle in the plane of its
// corners (r from step 2).
void check_disc_plane(Session& session, const std::array<Vec3, 4>& c, const Vec3& P, double e, double r, int N) {
  // The normal exists because step 1 has tested the area. The corners define the plane, so the
  // three distances summed below agree apart from rounding, and their mean is the distance of P
  // from it. P itself is not moved.
  const Vec3 n = unit(cross(c[0] - c[1], c[1] - c[2]));
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += dot(P - c[k], n);
  const double h = std::fabs(sum) / 3.0;
  if (h > e * r) {
    reader::report_error(session, electrode_line_spaced(N) + " -an end disc triangle\nRead-in centre of bounding circle\n" +
                                      point_form(P) + "\nis not in the plane of the corners, which are at\n" +
                                      point_form(c[0]) + "\n" + point_form(c[1]) + "\n" + point_form(c[2]) + "\n\n" +
                                      advice_backslash);
  }
}

// Step 7: the corners of a cylindrical or elliptical cylindrical rectangle.
void check_cylinder(Session& session, const std::string& type, std::array<Vec3, 4>& c, const CurvatureRecord& row,
                    double e, double L, int N) {
  const double R = std::fabs(row(curv::radius_or_angle));
  const Vec3 Q1 = row.vec(curv::point1);
  const Vec3 Q2 = row.vec(curv::point2);
  if (!(distance(Q1, Q2) > 1e-6 * L)) axis_too_short(session);
  const Vec3 w = unit(Q2 - Q1);
  // The pairs used further down need side 2-3 along the axis. The limit 0.99 is the cosine of
  // about 8 degrees. Moving on by one corner keeps the perimeter order set up in step 1 and puts
  // the neighbouring side in this place.
  const Vec3 side = c[1] - c[2];
  if (norm(side) > 0.0 && std::fabs(dot(side, w)) / norm(side) < 0.99) {
    // Side 2-3 runs round the cylinder: start one corner later.
    c = {c[1], c[2], c[3], c[0]};
  }
  std::array<Vec3, 4> F;
  std::array<double, 4> rho{};
  for (int k = 0; k < 4; ++k) {
    F[k] = Q1 + dot(c[k] - Q1, w) * w;
    rho[k] = distance(c[k], F[k]);
  }
  const std::string axis_lines = "End points of axis have xyz=" + fields(Q1) + "\n" + blanks(28) + fields(Q2);

  if (type == "cre") {
    for (int k = 0; k < 4; ++k) {
      if (std::fabs(rho[k] - R) > e * R || !(rho[k] > 0.0)) {
        reader::report_error(session, electrode_line(N) + "\nCoordinates of corner" + fio::write("(I2)", k + 1) +
                                          " of rectangular electrode \nwith x,y,z=" + fields(c[k]) +
                                          "\nare not consistent with parameters of cylinder\nnamely radius=" +
                                          real_field(R) + "\n" + axis_lines + "\n" + advice_backslash);
      }
      c[k] = F[k] + (c[k] - F[k]) * (R / rho[k]);
    }
    return;
  }

  for (int k = 0; k < 4; ++k) {
    if (rho[k] < R) {
      reader::report_error(session, electrode_line(N) + ", which is part of an elliptical cylinder.\nCorner number" +
                                        fio::write("(I2)", k + 1) + " that has coordinates x,y,z=\n" + fields(c[k]) +
                                        "\nhas a distance from the axis which is less than the\ndeclared minor radius, " +
                                        real_field(R) + "\n" + axis_lines);
    }
  }
  // The two corners of each pair lie on one line parallel to the axis and must be equally far from
  // it. The tolerance is a fixed 0.001 R, not e. The second corner of a pair is brought to the
  // distance of the first, so rho[0] and rho[1] still hold true afterwards.
  for (const auto& [i, j] : {std::pair{0, 3}, std::pair{1, 2}}) {
    if (std::fabs(rho[i] - rho[j]) > 0.001 * R || !(rho[j] > 0.0)) {
      reader::report_error(session, electrode_line(N) + ", part of an elliptical cylinder.\nThe corners that have x,y,z=" +
                                        fields(c[i]) + "\n" + blanks(28) + fields(c[j]) +
                                        "\nare not at the same distance from the axis,\nwhich has end points at x,y,z=" +
                                        fields(Q1) + "\n" + blanks(30) + fields(Q2));
    }
    c[j] = F[j] + (c[j] - F[j]) * (rho[i] / rho[j]);
  }
  // Both exchanges belong together: the order becomes 2, 1, 4, 3, which still runs round the
  // perimeter with side 2-3 along the axis.
  if (rho[0] > rho[1]) {
    // Corners 1 and 4 become the pair nearer the axis.
    std::swap(c[0], c[1]);
    std::swap(c[2], c[3]);
  }
}

}  // namespace

// Step 1 comes first because the later steps need its L and A and, for rectangles, its corner
// order. Corners are corrected in place, so each step works on the result of the one before; P is
// changed for type ect only. A type outside the list of triangles is handled as a rectangle, and
// one that matches none of the later tests gets the size check alone.
void CHECK(Session& session, const std::string& type, double e, const CurvatureRecord& row,
           std::array<Vec3, 4>& c, double& smallest_size, double& L, Vec3& P, int N, int printing_level) {
  const bool triangle = is_one_of(type, {"str", "ctr", "tri", "est", "ect", "edt"});
  double A = 0.0;
  if (triangle) {
    check_triangle_size(session, c, e, L, A, N);
  } else {
    check_rectangle_size(session, c, e, L, N, printing_level);
  }
  // A running minimum over calls, so the caller has to supply a starting value.
  smallest_size = std::min(smallest_size, L);

  // Set in step 2 and used as the length scale of step 6, so for edt the circle has to be checked
  // before the plane.
  double r = 0.0;
  if (type == "est" || type == "edt") r = check_end_circle(session, c, P, e, N);
  if (type == "ect") check_end_plane_centre(session, P, row.vec(curv::point1), row.vec(curv::point2), L, N);
  if (type == "str" || type == "est") check_sphere(session, c, row, e, N);
  if (type == "ctr" || type == "ect") check_cone(session, c, row, e, A, L, N);
  if (type == "edt") check_disc_plane(session, c, P, e, r, N);
  if (type == "cre" || type == "ecr") check_cylinder(session, type, c, row, e, L, N);
}

}  // namespace tyx
