// The ray space charge of tyx2d: the records of the mesh cells and the
// trajectory tubes, the unit-charge kernels of a ring or rod cell and of a
// ring band or strip tube, and the sums SPCH_V / SPCH_E over them.
//
// Coordinate 1 is r in rotational symmetry ('c') and x in planar symmetry
// ('p'). Lengths in mm; kernels return values per unit charge without the
// Coulomb factor, the sums multiply by it.
//
// Every kernel and both sums only read what they are given: where a
// subdivided ring cell works at a coarser inaccuracy, a tube is cut to the
// pulse window or a strip is seen from afar through the strip kernel of the
// electrodes, they work on local copies (local thresholds, a local tube
// record, a scratch segment record of their own), so rays can be traced
// side by side and no shared record changes.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "fields2d/accuracy_thresholds.hpp"
#include "common/constants.hpp"
#include "fields2d/gauss_three_point_table.hpp"

namespace tyx::run2d {

using Point2 = std::array<double, 2>;

// Element numbers (1-based) of a tube record.
namespace tube2d {
inline constexpr int values = 15;
inline constexpr int first_end = 1;  // coordinate 1, z of the end with the smaller z
inline constexpr int second_end = 3;
inline constexpr int length = 5;
inline constexpr int sin_angle = 6;
inline constexpr int cos_angle = 7;
inline constexpr int near_distance = 8;  // rotational only
inline constexpr int ring_points = 9;    // rotational only
inline constexpr int axial_moment = 10;  // rotational only
inline constexpr int cross_moment = 11;  // rotational only
inline constexpr int thickness = 12;
inline constexpr int start_time = 13;
inline constexpr int end_time = 14;
inline constexpr int ray_number = 15;
}  // namespace tube2d

struct TubeRecord2d {
  std::array<double, tube2d::values> v{};
  double& operator()(int e) { return v[static_cast<std::size_t>(e - 1)]; }
  double operator()(int e) const { return v[static_cast<std::size_t>(e - 1)]; }
};

// The values of planar tubes that their field reads, a column each, in the
// tubes' order, for the grouped sums: the centre ((x1 + x2) / 2, (z1 + z2) / 2),
// the ends' offset (x2 - x1, z2 - z1), the length, direction and thickness.
// Each column holds `padding` copies of its last tube after it, so that
// vector lanes may run over whole vectors past any tube.
struct PlanarStripColumns2d {
  static constexpr int padding = 8;
  std::vector<double> xm, zm, ex, ez, L, sin_t, cos_t, d;

  void add(const TubeRecord2d& t) {
    const double x1 = t(tube2d::first_end), z1 = t(tube2d::first_end + 1);
    const double x2 = t(tube2d::second_end), z2 = t(tube2d::second_end + 1);
    put(xm, 0.5 * (x1 + x2));
    put(zm, 0.5 * (z1 + z2));
    put(ex, x2 - x1);
    put(ez, z2 - z1);
    put(L, t(tube2d::length));
    put(sin_t, t(tube2d::sin_angle));
    put(cos_t, t(tube2d::cos_angle));
    put(d, t(tube2d::thickness));
  }
  void reserve(std::size_t n) {
    for (std::vector<double>* c : {&xm, &zm, &ex, &ez, &L, &sin_t, &cos_t, &d}) c->reserve(n + padding);
  }

 private:
  static void put(std::vector<double>& c, double v) {
    if (!c.empty()) c.resize(c.size() - padding);
    c.insert(c.end(), padding + 1, v);
  }
};

inline constexpr int most_space_charge_members_2d = 250000;
inline constexpr int most_deposit_pieces_2d = 500000;

// The cells: square cells of side `spacing` in the (coordinate 1, z) plane;
// entries 0..cell_count of the table, sorted by their coded address.
struct SpaceChargeMesh2d {
  double spacing = 0.0;
  double effective_radius = 0.0;
  double effective_radius_sq = 0.0;
  double log_effective_radius_sq = 0.0;
  Point2 origin{};
  int cell_count = 0;
  std::array<int, 2> extent{1, 1};
  std::array<int, 2> offset{0, 0};
  std::vector<Point2> cell_centroid = std::vector<Point2>(1);
  int last_found = 0;
  // Look-up mode of the plots: a point outside the coded range sets
  // cell_out_of_range instead of widening the range.
  int cell_lookup_only = 0;
  int cell_out_of_range = 0;
};

struct SpaceChargeRun2d {
  int tube_count = 0;
  double kernel_quarter_sq = 0.0;
  double kernel_fourth_power = 0.0;
  std::array<std::array<double, 2>, 2> density_limits{};  // (min, max) of coordinate 1, of z
  char density_letter = ' ';
  std::vector<double> charge = std::vector<double>(1, 0.0);  // entry 0.. of cells, 1.. of tubes
};

struct SpaceChargeTubes2d {
  double base_thickness = 0.0;
  double thickness_factor = 0.0;
  std::vector<double> range_thickness;
  double averaging_radius = 0.0;
  std::vector<double> range_averaging_radius;
  double density_averaging_radius = 0.0;
  std::vector<TubeRecord2d> records;  // tube t is records[t - 1]
  TubeRecord2d& operator[](int t) { return records[static_cast<std::size_t>(t - 1)]; }
  const TubeRecord2d& operator[](int t) const { return records[static_cast<std::size_t>(t - 1)]; }
};

// The three records together, one per run.
struct SpaceChargeState2d {
  SpaceChargeMesh2d mesh;
  SpaceChargeRun2d run;
  SpaceChargeTubes2d tubes;
};

// The effective radius of a cell of side h: of a ring's round cross-section
// ('c'), of a rod ('p').
inline double cell_effective_radius(char geometry_kind, double h) {
  return geometry_kind == 'c' ? 0.5766 * h : 0.5705 * h;
}

// Sets effective_radius and the values derived from it from `spacing`.
void set_kernel_constants(char geometry_kind, SpaceChargeMesh2d& mesh, SpaceChargeRun2d& run);

// What the kernels read besides the point and the member.
struct SpaceChargeKernels2d {
  char geometry_kind = 'c';
  // The thresholds of the working inaccuracy e (thresholds.e) and the
  // smallest inaccuracy, with which a subdivision derives its own.
  fields2d::AccuracyThresholds thresholds;
  double smallest_inaccuracy = 1.0e-7;
  double reference_voltage = 3.0;  // the tubes work at e / reference_voltage
  double kernel_quarter_sq = 0.0;
  double kernel_fourth_power = 0.0;
  // Planar: the potential constant C0 = 2 ln(2 G) and the system size G.
  double planar_constant = 0.0;
  double system_size = 0.0;
  double rod_radius_sq = 0.0;      // effective_radius_sq of the planar tubes' rods
  double log_rod_radius_sq = 0.0;  // its logarithm
  // Pulsed beams (rotational tubes): the window [max(T - w/2, 0), T + w/2].
  bool pulsed_beam = false;
  double pulse_length = 0.0;
  double window_centre = 0.0;
  fields2d::GaussThreePointTable gauss;
};

// ---- line and band kernels (rotational tubes) ------------------------------

// A uniformly charged segment z1..z2 (centre zm, length L, thickness d) on
// an axis, at distance rho from the axis and axial position s. mode "pot":
// out1 the potential; otherwise out1 the field away from the axis, out2
// along it.
void CHARGE_AXIS(const char* mode, double rho, double s, double z1, double z2, double zm, double L, double rho2,
                 double& out1, double& out2, double d);
// A uniform sphere of radius 0.949 d on the axis at zc.
void AXIAL_CELL(const char* mode, double rho, double s, double d, double zc, double rho2, double& out1,
                double& out2, double& out3);
// A generator line of a conical band turned by phi from the point's meridian.
void CHARGE_LINE(const char* mode, double r, double z, double r1, double z1, double phi, double L, double sin_t,
                 double cos_t, double& out1, double& out2, double d);
// A conical band near its axis, from its axial potential (paraxial ratio q,
// tube inaccuracy eps0).
void AXIS_TUBE(const char* mode, double r, double dz, double rm, double L, double sin_t, double cos_t, double q,
               double& out1, double& out2, double d, double eps0);

// ---- cell kernels ------------------------------------------------------------

// A ring cell of side h, centre (rc, zc), effective radius a (a2 = a^2) at
// (x, z); p2 = x^2.
double POT_CYL_SC(const SpaceChargeKernels2d& k, double x, double z, double rc, double zc, double p2, double h,
                  double a, double a2);
double POT_CYL_SC2(const SpaceChargeKernels2d& k, double x, double z, double rc, double zc, double p2, double h,
                   double a, double a2);
void FIELD_CYL_SC(const SpaceChargeKernels2d& k, Point2& field, double r, double z, double rc, double zc, double p2,
                  double h, double a, double a2);
void FIELD_CYL_SC2(const SpaceChargeKernels2d& k, Point2& field, double r, double z, double rc, double zc,
                   double p2, double h, double a, double a2);
// A uniformly charged solid cylinder of radius u and length 1 near its axis
// (lengths in cell sides).
double POT_RECT_CELL(double w, double u, double vsq, double eps);
void FIELD_RECT_CELL(Point2& field, double w, double u, double v, double eps, double dz);
// A uniformly charged round rod (planar cell).
double POT_PLA_SC(double C0, double x, double z, double xc, double zc, double a2, double log_a2);
void FIELD_PLA_SC(double x, double z, Point2& field, double xc, double zc, double a2);

// ---- tube kernels --------------------------------------------------------------

double POT_CYL_TUBE(const SpaceChargeKernels2d& k, const Point2& point, const TubeRecord2d& tube);
void FIELD_CYL_TUBE(const SpaceChargeKernels2d& k, Point2& field, const Point2& point, const TubeRecord2d& tube);
// mode 'p' the potential, any other the field.
void POTFIELD_PLA_TUBE(const SpaceChargeKernels2d& k, char mode, const Point2& point, const TubeRecord2d& tube,
                       double& potential, Point2& field);
void POTFIELD_PLA_FAR(const SpaceChargeKernels2d& k, char mode, double x, double z, double xc, double zc, double L,
                      double sin_t, double cos_t, double& potential, Point2& field);
// The fields of the n tubes first .. first + n - 1 of the columns at the
// point, each POTFIELD_PLA_TUBE's ('f') to the bit: the tubes' choices and
// their whole strips side by side in vector lanes, then the rods near the
// point one by one and the outer parts of those strips in lanes.
void FIELD_PLA_TUBES(const SpaceChargeKernels2d& k, const Point2& point, const PlanarStripColumns2d& tubes,
                     int first, int n, Point2* fields);

// ---- the sums ------------------------------------------------------------------

// What SPCH_V / SPCH_E sum: the members, their charges and the images.
class PlanarGroups2d;

struct SpaceChargeSum2d {
  const SpaceChargeKernels2d& kernels;
  const SpaceChargeMesh2d& mesh;
  const SpaceChargeRun2d& run;
  const SpaceChargeTubes2d& tubes;
  bool use_tubes = false;
  // Images across coordinate 1 = 0 (K1, planar only) and z = 0 (K2), 1 or 2.
  int images_1 = 1;
  int images_z = 1;
  // Planar symmetry: the members grouped (built from this sum's records);
  // null sums member by member.
  const PlanarGroups2d* groups = nullptr;
};


double SPCH_V(const SpaceChargeSum2d& s, const Point2& point);
void SPCH_E(const SpaceChargeSum2d& s, const Point2& point, Point2& field);

}  // namespace tyx::run2d
