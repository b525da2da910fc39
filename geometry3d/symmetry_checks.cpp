// Reflection-symmetry checks and the minimum sector (see the header).
#include "geometry3d/symmetry_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx {

namespace {

// The unit normal of the plane x=y is (half_root_two, -half_root_two, 0) or its opposite, and the
// direction lying in that plane at right angles to z is (half_root_two, half_root_two, 0); VIOLAT
// tests against the first and REMOVE uses the second.
constexpr double half_root_two = 0.7071067811865476;  // 1/sqrt(2)

std::string electrode_line(int n) { return "Electrode number" + fio::write("(I3)", n); }

std::string coordinates(const Vec3& p) { return fio::write("(1P,3E12.2)", p.x, p.y, p.z); }

std::string value_field(double x) { return fio::write("(1P,E10.2)", x); }

std::string axis_ends(const std::array<Vec3, 2>& axis) {
  return "The ends of the axis are at x,y,z =\n" + coordinates(axis[0]) + "\n" + coordinates(axis[1]);
}

const char* const consistency_advice_small =
    "Is the consistency error too small?\n"
    "-See \\databuilder\\consistency check\n"
    "or search for \"consistency...\" in the Help menu.";
const char* const consistency_advice_large =
    "Is the consistency error too large?\n"
    "-See \\databuilder\\consistency check\n"
    "or search for \"consistency...\" in the Help menu.";

// For these types the first axis point is the centre and the second only gives the orientation, so
// VIOLAT treats a second point on or beyond a symmetry plane as harmless.
bool is_disc(const std::string& type) { return type == "dis" || type == "edi"; }
bool is_sphere_or_cone(const std::string& type) { return type == "sph" || type == "con"; }

int line_count(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// An error followed, in the box only, by a blank line and the last `count`
// lines read from the input data file.
[[noreturn]] void report_with_data_lines(Session& session, const std::string& text, int count) {
  reader::report_error_with_lines(session, text, line_count(text) + 2, count);
}

}  // namespace

// Takes the signed offset of the first n corners from each active plane and looks only at the
// smallest and largest. An electrode that merely touches a plane, with one extreme within the
// tolerance and the other outside it, passes both tests.
void TESTSYM(Session& session, const std::array<Vec3, 4>& corners, int n, const SymmetryArray& symmetry,
             double consistency_error, int electrode_number) {
  double lowest = 1e10;
  double highest = -1e10;
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < 3; ++i) {
      lowest = std::min(lowest, corners[k][i]);
      highest = std::max(highest, corners[k][i]);
    }
  }
  // The tolerance is a length scaled by the spread of all coordinates taken together, not axis by
  // axis. Coordinates running from -2 to 8 with a consistency error of 0.001 give t = 0.01.
  const double t = consistency_error * (highest - lowest);

  // The order must match the indices of the symmetry array; the first three indices also select
  // the coordinate of the corner.
  const char* const names[] = {"x=0", "y=0", "z=0", "x=y"};
  for (int p = 0; p < 4; ++p) {
    if (symmetry[p] == 0) continue;
    double smin = 1e10;
    double smax = -1e10;
    for (int k = 0; k < n; ++k) {
      const Vec3& c = corners[k];
      // For x=y the value x - y is the distance from the plane times the square root of 2, so the
      // same t is slightly stricter there.
      const double s = p < 3 ? c[p] : c.x - c.y;
      smin = std::min(smin, s);
      smax = std::max(smax, s);
    }
    const bool in_plane = std::fabs(smin) <= t && std::fabs(smax) <= t;
    // The quotient is evaluated only after |smin| > t has held, which keeps a zero smin out of the
    // division. With t = 0.01, offsets from -3 to 5 cross the plane, while 0 to 5 only touch it.
    const bool crossing = std::fabs(smin) > t && std::fabs(smax) > t && smax / smin < 0.0;
    if (!in_plane && !crossing) continue;

    std::string text = electrode_line(electrode_number) + (in_plane ? " lies entirely in the " : " crosses the ") +
                       names[p] + "\nplane of reflection symmetry, which is not allowed\nThe corners are at x,y,z =\n";
    for (int k = 0; k < n; ++k) text += coordinates(corners[k]) + "\n";
    // A tolerance that is too large can make a nearby electrode count as lying in the plane, and
    // one that is too small can make a rounding overshoot count as a crossing, hence the opposite
    // advice.
    text += in_plane ? consistency_advice_large : consistency_advice_small;
    reader::report_error(session, text);
  }
}

// Checks the axis against each active plane and edits it in place: a cylinder that crosses a plane
// squarely at its mid-point is cut to one half. Flags in in_plane are only set to 1 here, never
// cleared, so the caller must supply their starting values.
void VIOLAT(Session& session, const std::string& type, std::array<Vec3, 2>& axis, const SymmetryArray& symmetry,
            std::array<int, 4>& in_plane, double e, int N, double size, int printing_level,
            const ViolationContext& context) {
  // Two tolerances are in use: tol is a length for positions, while e itself is compared with
  // components of the unit vector d. With e = 0.001 and size = 50, positions agree within 0.05.
  const double tol = e * size;
  Vec3& P1 = axis[0];
  Vec3& P2 = axis[1];

  Vec3 d = P2 - P1;
  const double len = norm(d);
  // The second test still catches a zero length when tol is zero, and also a length that is not a
  // number, before the division by len.
  if (len < tol || !(len > 0.0)) {
    if (is_disc(type)) {
      report_with_data_lines(session,
                             "This electrode is a disc, centred at x,y,z=\n" +
                                 fio::write("(1P,3E10.2)", P1.x, P1.y, P1.z) +
                                 "\nso 1st set of coordinates should be centre, but 2nd set\n"
                                 "must be a different point on axis, to orient the disc.\n"
                                 "Search for \"disc...\" in the Help menu.",
                             3);
    }
    report_with_data_lines(session,
                           electrode_line(N) + ":\nThe length of the axis is" + value_field(len) +
                               ", which is judged to be\ntoo small, using the consistency error entered by the User" +
                               value_field(e) +
                               "\nUse \"consistency error\" in the data builder,\n"
                               "or search for \"consistency...\" in the Help menu.",
                           2);
  }
  d = d / len;

  // The x=y check at the end is also skipped by this return, so it is reached only when at least
  // one coordinate plane is active.
  if (context.reflection_present == 0 || (symmetry[0] == 0 && symmetry[1] == 0 && symmetry[2] == 0)) return;

  bool warned = false;
  const char* const letters[] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    if (symmetry[k] == 0) continue;
    const int k1 = (k + 1) % 3;
    const int k2 = (k + 2) % 3;
    const double a1 = P1[k];
    const double a2 = P2[k];
    const std::string c = letters[k];

    // An axis lying in the plane is allowed: the flag records it, in the same plane order that
    // REMOVE reads, and the remaining tests for this plane do not apply.
    if (std::fabs(a1) < tol && std::fabs(a2) < tol) {
      in_plane[k] = 1;
      continue;
    }
    // The axis is normal to the plane when its two other direction components vanish within e; the
    // sign of the axis does not matter.
    const bool normal = std::fabs(d[k1]) < e && std::fabs(d[k2]) < e;
    const bool touching = std::fabs(a1) < tol || (std::fabs(a2) < tol && !is_disc(type));
    if (touching) {
      if (!normal) {
        reader::report_error(session, electrode_line(N) + "\nAxis of electrode touches " + c +
                                          "=0 plane of reflection symmetry,\nbut is not normal to the plane.\n" +
                                          axis_ends(axis) + "\n" + consistency_advice_small);
      }
      if (is_disc(type) && std::fabs(a1) < tol) {
        reader::report_error(session, electrode_line(N) + "\nThis is a disc that lies in the " + c +
                                          "=0 plane of reflection symmetry,\nwhich is not allowed\n"
                                          "The centre of the disc is at x,y,z =\n" +
                                          coordinates(P1));
      }
      // The value -1 marks a plane of voltage antisymmetry. The flag warned limits this to one
      // warning per call, even if the axis touches several such planes.
      if (symmetry[k] == -1 && printing_level >= 0 && context.dielectric_present == 0 && !warned) {
        warned = true;
        reader::report_warning(session, "SEVERE WARNING:\nElectrode number" + fio::write("(I4)", N) +
                                            "\nhas one end on " + c +
                                            "=0 plane, which is a plane of\n"
                                            "antisymmetry for voltages, so the voltage that is\n"
                                            "eventually applied to this point must be ZERO.\n"
                                            "Search in the Help menu for \"electrode voltages...\" or   "
                                            "\"reflections\".");
      }
      continue;
    }

    // Both ends off the plane (or a disc's orientation point on it).
    if (is_disc(type)) continue;
    // Both ends are off the plane here, so a negative product means opposite sides: 2 and 5 pass,
    // -5 and 5 go on to the crossing tests.
    if (a1 * a2 >= 0.0) continue;  // the axis does not cross the plane
    if (is_sphere_or_cone(type)) {
      reader::report_error(session, electrode_line(N) + "\nAxis of electrode crosses " + c +
                                        "=0 plane of symmetry\n" + axis_ends(axis));
    }
    if (!normal) {
      reader::report_error(session, electrode_line(N) + "\nAxis of cylinder crosses " + c +
                                        "=0 plane of symmetry\nbut is not normal to the plane\n" + axis_ends(axis) +
                                        "\n" + consistency_advice_small);
    }
    // The two halves must mirror each other, otherwise dropping one would change the electrode.
    // Ends at -5 and 5 give m = 0; ends at -4 and 6 give m = 1 and are reported unless tol exceeds
    // 1.
    const double m = (a1 + a2) / 2.0;
    if (std::fabs(m) >= tol) {
      reader::report_error(session, electrode_line(N) + "\nAxis of cylinder crosses " + c +
                                        "=0 plane of symmetry, but\ndoes not have mid-point at plane\n" +
                                        axis_ends(axis));
    }
    // Keep the half on the positive side of the plane.
    if (a1 < 0.0) {
      // Only the negative end moves, so the order of the ends and the axis direction are kept: -5
      // to 5 becomes 0 to 5. The locals d and len still describe the uncut axis.
      P1[k] = 0.0;
    } else {
      P2[k] = 0.0;
    }
  }

  if (symmetry[3] == 0) return;
  const double b1 = P1.x - P1.y;
  const double b2 = P2.x - P2.y;
  if (std::fabs(b1) < tol && std::fabs(b2) < tol) {
    in_plane[3] = 1;
    return;
  }
  const double r = half_root_two;
  // Only x and y are compared because d has unit length: when both are close to 0.7071 in size,
  // little is left for z.
  const bool normal = (std::fabs(d.x - r) < e && std::fabs(d.y + r) < e) || (std::fabs(d.x + r) < e && std::fabs(d.y - r) < e);
  const bool touching = std::fabs(b1) < tol || (std::fabs(b2) < tol && !is_disc(type));
  if (touching) {
    if (!normal) {
      reader::report_error(session, electrode_line(N) +
                                        "\nAxis of electrode touches x=y plane of reflection symmetry\n"
                                        "but is not normal to the plane\n" +
                                        axis_ends(axis) + "\n" + consistency_advice_large);
    }
    if (is_disc(type) && std::fabs(b1) < tol) {
      reader::report_error(session, electrode_line(N) +
                                        "\nThis is a disc that lies in the x=y plane of symmetry,\n"
                                        "which is not allowed\nThe centre of the disc is at x,y,z =\n" +
                                        coordinates(P1));
    }
    return;
  }
  if (!((b1 > 0.0 && b2 < 0.0) || (b1 < 0.0 && b2 > 0.0))) return;
  if (is_disc(type)) return;
  if (is_sphere_or_cone(type)) {
    reader::report_error(session,
                         electrode_line(N) + "\nAxis of electrode crosses x=y plane of symmetry\n" + axis_ends(axis));
  }
  if (!normal) {
    reader::report_error(session, electrode_line(N) +
                                      "\nAxis of cylinder crosses x=y plane of symmetry but\n"
                                      "is not normal to the plane\n" +
                                      axis_ends(axis) + "\n" + consistency_advice_large);
  }
  const double mx = (P1.x + P2.x) / 2.0;
  const double my = (P1.y + P2.y) / 2.0;
  if (std::fabs(mx - my) >= tol) {
    reader::report_error(session, electrode_line(N) +
                                      "\nAxis of cylinder crosses x=y plane of symmetry but\n"
                                      "does not have mid-point at the plane\n" +
                                      axis_ends(axis));
  }
  // Keep the half on the side x > y.
  const double sigma = d.x > 0.0 ? 1.0 : -1.0;
  // P1 becomes the mid-point, with mx used for both coordinates so that it lies exactly on the
  // plane. P2 becomes the end with x > y, so the axis may be reversed. Ends (4,0) and (0,4) give
  // mx = 2, sigma = -1, P1 = (2,2) and P2 = (4,0); z is left alone.
  P1.x = mx;
  P1.y = mx;
  P2.x = mx + sigma * d.x * len / 2.0;
  P2.y = mx + sigma * d.y * len / 2.0;
}

// Builds v as the cross product of u and d, perpendicular to both, and for spheres and cylinders
// turns its sign where the flagged planes require it. Other types keep the plain product.
Vec3 second_sector_direction(const Vec3& u, const Vec3& d, const std::array<int, 4>& flags, const std::string& type) {
  Vec3 v{u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x};
  if (type == "sph" || type == "cyl") {
    const int count = flags[0] + flags[1] + flags[2] + flags[3];
    if (flags[0] == 1 && flags[1] == 1 && flags[2] == 0 && flags[3] == 1) {
      v = -v;
    } else if (count == 1 && flags[3] == 0) {
      // The kept half lies on the positive side of the one plane.
      const int k = flags[0] == 1 ? 0 : (flags[1] == 1 ? 1 : 2);
      // The turn matters for y=0: with d = (1,0,0) REMOVE gives u = (0,0,-1), the product is
      // (0,-1,0), and it becomes (0,1,0).
      if (v[k] < 0.0) v = -v;
    }
  }
  return v;
}

namespace {

// A unit vector perpendicular to the unit vector d, used where the usual
// choice vanishes: the cross product with the coordinate axis along which d
// has its smallest component.
Vec3 any_perpendicular(const Vec3& d) {
  // The smallest component of a unit vector is at most 0.577 in size, so the cross product has a
  // length of at least 0.816 and can be normalised. On a tie the first axis is kept.
  int i = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(d[k]) < std::fabs(d[i])) i = k;
  Vec3 axis;
  axis[i] = 1.0;
  return unit(cross(d, axis));
}

}  // namespace

// Finds the part of a full turn about the axis that the flagged planes leave distinct, and a frame
// u, v across the axis to start it from. The two ends must differ, since the direction is divided
// by their distance. The ends are also moved exactly onto the flagged planes, after axis_length
// has been measured.
void REMOVE(const std::array<int, 4>& flags, std::array<Vec3, 2>& axis, double e, int& sector_count, Vec3& d,
            double& axis_length, SectorFrame& frame, const std::string& type) {
  Vec3& P1 = axis[0];
  Vec3& P2 = axis[1];
  d = P2 - P1;
  axis_length = norm(d);
  d = d / axis_length;
  // Clearing tiny components gives later cases exact zeros: with e = 0.001, (0.0005, 0, 1) becomes
  // (0, 0, 1). The one-plane cases below rely on this, as their u has unit length only if d has no
  // component across the plane.
  Vec3 snapped = d;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(snapped[i]) < e) snapped[i] = 0.0;
  // A tolerance so coarse that it would clear every component keeps d.
  if (norm(snapped) > 0.0) d = unit(snapped);

  Vec3 u;
  // The flags must be 0 or 1 to form the decimal digits in the order x=0, y=0, z=0, x=y; {1,1,0,1}
  // gives 1101.
  const int code = flags[0] * 1000 + flags[1] * 100 + flags[2] * 10 + flags[3];
  switch (code) {
    case 0:
      sector_count = 1;
      if (std::fabs(d.x) < 1e-6 && std::fabs(d.y) < 1e-6) {
        u = {1.0, 0.0, 0.0};
      } else if (std::fabs(d.y) < 1e-6 && std::fabs(d.z) < 1e-6) {
        u = {0.0, 1.0, 0.0};
      } else if (std::fabs(d.z) < 1e-6 && std::fabs(d.x) < 1e-6) {
        u = {0.0, 0.0, 1.0};
      } else {
        // The products with d cancel in pairs, so this is perpendicular to any d: (0.6, 0.8, 0)
        // gives (0.8, -0.6, -1.4), whose scalar product with d is 0.
        u = {d.z + d.y, d.z - d.x, -d.y - d.x};
        // Along +-(1, -1, 1) this vector vanishes: take another perpendicular.
        u = norm(u) > 1e-6 ? unit(u) : any_perpendicular(d);
      }
      break;
    case 1000:
      sector_count = 2;
      P1.x = 0.0;
      P2.x = 0.0;
      u = {0.0, d.z, -d.y};
      break;
    case 100:
      sector_count = 2;
      P1.y = 0.0;
      P2.y = 0.0;
      u = {d.z, 0.0, -d.x};
      break;
    case 10:
      sector_count = 2;
      P1.z = 0.0;
      P2.z = 0.0;
      u = {d.y, -d.x, 0.0};
      break;
    case 1: {
      sector_count = 2;
      P1.x = P1.y;
      P2.x = P2.y;
      d.x = d.y;
      const double radicand = 1.0 - 2.0 * d.x * d.x;
      // After d.x is set equal to d.y, z is recomputed so that d keeps unit length and its old
      // sense along z. A negative radicand from rounding is taken as zero.
      d.z = radicand > 0.0 ? std::copysign(std::sqrt(radicand), d.z) : 0.0;
      const double az = std::fabs(d.z);
      // Both forms lie in the plane x=y and are perpendicular to d. For d = (0.5, 0.5, 0.7071) u
      // is (0.354, 0.354, -0.5) before it is normalised.
      u = d.z >= 0.0 ? Vec3{az / 2.0, az / 2.0, -d.x} : Vec3{az / 2.0, az / 2.0, d.x};
      u = norm(u) > 1e-6 ? unit(u) : any_perpendicular(d);
      break;
    }
    case 1100:
      sector_count = 4;
      // Two flagged planes meet in a coordinate axis, here z, so the electrode axis must run along
      // it and u can be a fixed coordinate direction. The next two cases do the same for y and x.
      P1.x = P1.y = 0.0;
      P2.x = P2.y = 0.0;
      u = {1.0, 0.0, 0.0};
      break;
    case 1010:
      sector_count = 4;
      P1.x = P1.z = 0.0;
      P2.x = P2.z = 0.0;
      u = {1.0, 0.0, 0.0};
      break;
    case 110:
      sector_count = 4;
      P1.y = P1.z = 0.0;
      P2.y = P2.z = 0.0;
      u = {0.0, 1.0, 0.0};
      break;
    case 1101:
      sector_count = 8;
      P1.x = P1.y = 0.0;
      P2.x = P2.y = 0.0;
      // The planes x=0, y=0 and x=y together leave 45 degrees, and u starts on the diagonal plane.
      u = {half_root_two, half_root_two, 0.0};
      break;
    default:
      // No sector for this combination: the sector count stays as the
      // caller set it and the division refuses the electrode. The frame is
      // still a valid one.
      u = any_perpendicular(d);
      break;
  }
  frame.u = u;
  // This must follow the switch, because the x=y case changes d as well as choosing u.
  frame.v = second_sector_direction(u, d, flags, type);
}

}  // namespace tyx
