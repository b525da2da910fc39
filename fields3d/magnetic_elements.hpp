// The magnetic flux density B (tesla) of one geometric magnetic element at
// one point, or its vector potential: a uniform field, a circular current
// hoop, a solenoid of hoops along a straight axis or along a circular arc, a
// helical coil and a circular arc of straight pieces, a straight piece of
// current and a point dipole.
//
// Everything here works in metres, amperes, tesla and A m^2; the magnetic
// field routine converts the millimetres of the input data file. The vector
// potential is returned multiplied by 1000 (T mm), so that its curl taken in
// millimetres is B in tesla.
//
// Each element is first turned into its constants (an axis frame, a centre,
// a list of hoops or straight pieces), which depend only on the element's
// data; evaluating it at a point then costs only the point's own arithmetic.
// The magnetic field routine prepares the constants of every item once, when
// the magnetic section has been read; the routines named after the elements
// (`HOOPB`, `LENGTB`, ...) prepare and evaluate in one call and give the same
// values.
//
// At the edges: a point on a hoop's wire, on the line of a straight piece
// or (vector potential) on the piece itself gives 0 from that hoop or piece,
// without a message; a point at a dipole stops the run. Hoops and pieces
// whose data give no defined frame (two points that coincide) must be
// refused before they get here: their constants would not be finite.
#pragma once

#include <span>
#include <vector>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/polar_angles.hpp"

namespace tyx {

// What the magnetic routines give: the flux density, or the vector
// potential (times 1000).
enum class MagneticQuantity { flux_density, vector_potential };

// Complete elliptic integrals of the first and second kind, K and E, of the
// parameter m, given as m1 = 1 - m, by the polynomial approximations of
// order 4 in m1 with a logarithmic term ln(1/m1) (absolute error about
// 2e-8 for 0 < m1 <= 1). The two-argument forms take lambda = ln m1 from
// the caller, who often needs it for other terms at the same point; the
// one-argument forms pass -ln(1/m1).
inline double ELLIP1(double m1, double lambda) {
  constexpr double a0 = 1.38629436112, a1 = 0.09666344259, a2 = 0.03590092383, a3 = 0.03742563713, a4 = 0.01451196212;
  constexpr double b0 = 0.5, b1 = 0.12498593597, b2 = 0.06880248576, b3 = 0.03328355346, b4 = 0.00441787012;
  const double a = a0 + m1 * (a1 + m1 * (a2 + m1 * (a3 + m1 * a4)));
  const double b = b0 + m1 * (b1 + m1 * (b2 + m1 * (b3 + m1 * b4)));
  return a - b * lambda;
}

inline double ELLIP2(double m1, double lambda) {
  constexpr double a1 = 0.44325141463, a2 = 0.06260601220, a3 = 0.04757383546, a4 = 0.01736506451;
  constexpr double b1 = 0.24998368310, b2 = 0.09200180037, b3 = 0.04069697526, b4 = 0.00526449639;
  const double a = 1.0 + m1 * (a1 + m1 * (a2 + m1 * (a3 + m1 * a4)));
  const double b = m1 * (b1 + m1 * (b2 + m1 * (b3 + m1 * b4)));
  return a - b * lambda;
}

double ELLIP1(double m1);
double ELLIP2(double m1);

// A circular current hoop: centre (m), the frame of its axis (e3 the axis,
// right-hand corkscrew direction of the current), radius (m), current (A).
struct HoopElement {
  Vec3 centre;
  LocalFrame frame;
  double radius = 0.0;
  double current = 0.0;
};

// A straight piece of current from its first end (m) along e3 of its frame,
// of length (m), carrying current (A) from the first end to the second.
struct StraightElement {
  Vec3 first_end;
  LocalFrame frame;
  double length = 0.0;
  double current = 0.0;
};

// A point dipole at `point` (m) of strength (A m^2) along the unit `axis`.
struct DipoleElement {
  Vec3 point;
  Vec3 axis;
  double strength = 0.0;
};

// ---- element constants ------------------------------------------------------

// The hoop of radius R (m) and current I about the axis from `centre`
// towards `axis_point` (m).
HoopElement hoop_element(double current, double radius, const Vec3& centre, const Vec3& axis_point);
// The piece from `first_end` to `second_end` (m).
StraightElement straight_element(double current, const Vec3& first_end, const Vec3& second_end);
DipoleElement dipole_element(double strength, const Vec3& point, const Vec3& axis_point);
// The field of a uniform element: strength (T) along the direction from
// the first point to the second.
Vec3 uniform_element(double strength, const Vec3& first, const Vec3& second);

// The N hoops of a solenoid from `first_end` to `second_end` (m), radius
// going linearly from R1 to R2; N >= 2 (the spacing is the length / (N - 1)).
void append_solenoid_hoops(std::vector<HoopElement>& hoops, double current, double R1, double R2, const Vec3& first_end,
                           const Vec3& second_end, int N);
// The N hoops of a solenoid coiled in an arc about `centre` (m) from
// `first_end` to `second_end`, each at the middle of its N-th of the arc.
void append_coiled_solenoid_hoops(std::vector<HoopElement>& hoops, double current, double R1, double R2,
                                  const Vec3& first_end, const Vec3& second_end, const Vec3& centre, int N);
// The straight pieces of a helical coil about the z axis: radius R (m),
// `coils` turns and `pieces` pieces (as given; at least 8 a turn are used),
// from z1 to z2 (m).
void append_helix_pieces(std::vector<StraightElement>& pieces, double current, double R, double coils,
                         double pieces_given, double z1, double z2);
// The chords of a circular arc of current about `centre` (m) of radius R
// (m) from `first_end` to `second_end` (both on the circle), in
// `pieces_given` pieces (5 to 50 are used).
void append_arc_pieces(std::vector<StraightElement>& pieces, double current, double R, double pieces_given,
                       const Vec3& centre, const Vec3& first_end, const Vec3& second_end);

// ---- values at a point (m) --------------------------------------------------

Vec3 hoop_value(const HoopElement& hoop, const Vec3& P, MagneticQuantity quantity);
Vec3 straight_value(const StraightElement& piece, const Vec3& P, MagneticQuantity quantity);
// Stops the run ("Point for evaluation of magnetic field is at centre" ...)
// when P is within 1e-8 m of the dipole, with the message in `lines`.
Vec3 dipole_value(Session& session, MessageLines& lines, const DipoleElement& dipole, const Vec3& P,
                  MagneticQuantity quantity);
// The vector potential (B x P) / 2 of a uniform field B, times 1000; B itself.
Vec3 uniform_value(const Vec3& B, const Vec3& P, MagneticQuantity quantity);

// Sums of hoops and pieces, in their order.
Vec3 hoops_value(std::span<const HoopElement> hoops, const Vec3& P, MagneticQuantity quantity);
Vec3 straights_value(std::span<const StraightElement> pieces, const Vec3& P, MagneticQuantity quantity);

// ---- the elements in one call (point and lengths in m) ------------------------

Vec3 UNIFB(const Vec3& P, double strength, const Vec3& first, const Vec3& second, MagneticQuantity quantity);
Vec3 HOOPB(const Vec3& P, double current, double radius, const Vec3& centre, const Vec3& axis_point,
           MagneticQuantity quantity);
Vec3 SOLENB_1(const Vec3& P, double current, double R1, double R2, const Vec3& first_end, const Vec3& second_end, int N,
              MagneticQuantity quantity);
Vec3 SOLENC(const Vec3& P, double current, double R1, double R2, const Vec3& first_end, const Vec3& second_end,
            const Vec3& centre, int N, MagneticQuantity quantity);
// The helical coil of the item's values in mm: current S1, radius S2, coils
// S3, pieces S4, z1 = S5 and z2 = S6.
Vec3 SOLENB_2(const Vec3& P, double current, double radius_mm, double coils, double pieces, double z1_mm, double z2_mm,
              MagneticQuantity quantity);
Vec3 LENGTB(const Vec3& P, double current, const Vec3& first_end, const Vec3& second_end, MagneticQuantity quantity);
Vec3 DIPOLB(Session& session, MessageLines& lines, const Vec3& P, double strength, const Vec3& point,
            const Vec3& axis_point, MagneticQuantity quantity);

}  // namespace tyx
