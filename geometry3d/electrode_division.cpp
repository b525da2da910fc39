// STAND-IN checks and divisions for the electrode reader (see the header).
#include "geometry3d/electrode_division.hpp"

#include <algorithm>
#include <cmath>

#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/geometry_run_state.hpp"

namespace tyx {

// Leaves every argument as it was passed, so no polygon is refused for its symmetry.
void StandInElectrodeDivision::TESTSYM(Session&, CornerTable&, int&, SymmetryArray&, double&, int&) {}

// Uses the first 4 corners for the three rectangle type words and the first 3 for any other type.
void StandInElectrodeDivision::CHECK(Session&, std::string& type_word, double&, int&, CornerTable& corner,
                                     double& general_reference_length, double& electrode_size, Vec3&, int&,
                                     int&) {
  const bool rectangle = type_word == "rec" || type_word == "cre" || type_word == "ecr";
  const int n = rectangle ? 4 : 3;
  double longest = 0.0;
  // The closing side from the last corner back to the first is not measured: corners (0,0,0),
  // (3,0,0), (3,4,0) give 4, not 5.
  for (int k = 0; k + 1 < n; ++k) longest = std::max(longest, distance(corner[k], corner[k + 1]));
  electrode_size = longest;
  // The reference length is only ever lowered: with a size of 4, a value of 10 becomes 4 and a
  // value of 2 stays.
  if (general_reference_length > electrode_size) general_reference_length = electrode_size;
}

void StandInElectrodeDivision::TEST_THINNESS(Session&, std::array<Vec3, 3>& corners, double& factor,
                                             double& ratio, int& thin_flag) {
  const double a = distance(corners[0], corners[1]);
  const double b = distance(corners[1], corners[2]);
  const double c = distance(corners[2], corners[0]);
  const double area = norm(cross(corners[1] - corners[0], corners[2] - corners[0])) / 2.0;
  const double longest = std::max({a, b, c});
  // The height on the longest side is twice the area over that side. A 3-4-5 triangle has area 6
  // and height 2.4, so the ratio is about 2.08. A flat triangle gets 0 instead of a division by
  // zero.
  ratio = area > 0.0 ? longest / (2.0 * area / longest) : 0.0;
  thin_flag = 1;
  // Taking the absolute value first keeps the factor negative when it already was.
  factor = -std::fabs(factor);
}

// The plane flags stay as the caller set them, and REMOVE derives the sector count from them.
void StandInElectrodeDivision::VIOLAT(Session&, std::string&, RotationalGeometry&, SymmetryArray&, int&,
                                      std::array<int, 4>&, double&, int&, double&, int&) {}

// Works from the plane flags and the end centres and changes neither, so the axis keeps its full
// length.
void StandInElectrodeDivision::REMOVE(Session&, std::array<int, 4>& plane_flags, std::array<Vec3, 2>& end_centre,
                                      double&, int& sector_count, Vec3& unit_axis, double& axis_length,
                                      Vec3& reference_direction, std::string&) {
  const int flags = plane_flags[0] + plane_flags[1] + plane_flags[2] + plane_flags[3];
  // Each plane halves the part that is left: 0, 1, 2 and 3 flags give 1, 2, 4 and 8 sectors, and a
  // fourth flag leaves it at 8.
  sector_count = flags <= 0 ? 1 : (flags == 1 ? 2 : (flags == 2 ? 4 : 8));
  const Vec3 axis = end_centre[1] - end_centre[0];
  axis_length = norm(axis);
  unit_axis = unit(axis);
  // Any direction normal to the axis.
  const Vec3 trial = std::fabs(unit_axis.x) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
  // The double cross product is the part of `trial` normal to the axis. Switching to y for an axis
  // close to x keeps that part from vanishing: axis (0,0,1) gives (1,0,0), and axis (1,0,0) gives
  // (0,1,0).
  reference_direction = unit(cross(unit_axis, cross(trial, unit_axis)));
}

// Changes no argument and hands out no segments, so a rotational electrode leaves no trace here.
void StandInElectrodeDivision::DIVIDE(Session&, std::array<Vec3, 2>&, std::array<double, 2>&, Vec3&, Vec3&,
                                      double&, Vec3&, std::string&, int&, int&, double&, int&, int&, int&, int&,
                                      int&, std::array<double, 2>&, int&, double&, int&, int&, int&, ClipTable&,
                                      std::array<int, 4>&, Vec3&, std::array<int, 2>&, SymmetryArray&) {}

void StandInElectrodeDivision::PRINT_PROC(Session&, std::string&, CornerTable&, char&, int&, double&, Vec3&,
                                          double&, int&, std::array<Vec3, 2>&, Vec3&, int& first_voltage_number,
                                          int&, double&, int&, int&, int&, std::array<double, 2>&, int&, int&,
                                          int&, Vec3&, std::array<int, 2>&) {
  // A negative first voltage number marks an interface. The flags are raised here and not cleared,
  // so one interface keeps them set for the electrodes that follow.
  if (first_voltage_number < 0) {
    state_.dielectric_present = 1;
    state_.builder_dielectric_or_neumann = 1;
    if (records_.neumann_mode == 1) state_.neumann_present = 1;
  }
}

void StandInElectrodeDivision::USER_DIVIDE(Session&, int&, int&, int&, int&, std::array<double, 2>&, int&, int&,
                                           int&, Vec3&, std::array<int, 2>&) {}

}  // namespace tyx
