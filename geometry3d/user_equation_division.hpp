// Division of user-equation electrodes: surfaces given by three equations x(u,v),
// y(u,v), z(u,v) in two surface parameters and up to four named parameters.
// The (u, v) rectangle is cut into a grid of nU x nV points, each grid cell
// into two flat triangles, and every kept triangle is written as a primary
// segment to the processed data file.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/clipping_planes.hpp"
#include "geometry3d/expression_parser.hpp"
#include "geometry3d/geometry_run_state.hpp"

namespace tyx {

// Most grid points of one user-equation electrode (the final-segment limit).
inline constexpr int max_user_grid_points = 3000;

// One user-equation electrode as its division uses it (the equations, names
// and parameter values; the reader's record is UserEquationElectrodes).
struct UserEquationSurface {
  std::array<std::string, 3> equations;  // x, y, z (100 characters each)
  // Name 1 is that of u, name 2 that of v, names 3 to 6 those of the
  // parameters (6 characters each; blank when unused).
  std::array<std::string, 6> names;
  // Slots 3 to 6 hold the parameter values; slots 1 and 2 take u and v at
  // each evaluation.
  std::array<double, 6> values{};
};

// The user-equation electrodes of the data file and the one being cut.
struct UserEquationTable {
  static constexpr int max_electrodes = 20;

  std::array<UserEquationSurface, max_electrodes> electrodes;  // electrode k is electrodes[k - 1]

  // The current electrode, set by the electrode reader before it cuts it.
  int current = 1;
  double u_min = 0.0;
  double u_max = 0.0;
  double v_min = 0.0;
  double v_max = 0.0;
  int clipping_switch = 0;  // 1: drop triangles clipped by `clipping`
  ClippingTable clipping;

  const UserEquationSurface& current_electrode() const;
};

// The voltage, dielectric, colour and number data that every triangle of the
// electrode carries into its record (meaning as in PrimarySegmentRecordArgs).
struct UserElectrodeData {
  int nv1 = 1;
  int nv2 = 1;
  double value1 = 0.0;
  double value2 = 0.0;
  int gradient_direction = 1;
  int colour = 1;
  int electrode_number = 1;
  Vec3 reference_point{};
  std::array<int, 2> field_numbers{};
};

// Evaluates `equations` (compiled as functions 1, 2, ... of a fresh set in
// `parser`) with variable k named names[k - 1] bound to values[k - 1], into
// results[0..]. A syntax error, or an evaluation that fails, is reported
// through the error box (throws RunAborted); every failing equation is named.
void FPTEST(Session& session, parser::ParserState& parser, std::span<double> results,
            std::span<const std::string> equations, std::span<const std::string> names,
            std::span<const double> values);

// The equations of the current electrode, compiled once and evaluated at
// many points of its grid.
struct UserEquationEvaluator {
  parser::ParserState parser;
  bool compiled = false;
  std::array<double, 6> values{};
};

// The point (mm) of the current electrode at (u, v).
Vec3 USER_XYZ(Session& session, const UserEquationTable& table, UserEquationEvaluator& evaluator, double u,
              double v);

// Hands one flat triangle of the electrode to the processed data file
// writer: kind "tri", one final segment.
void PRINT_USERS_DATA(Session& session, GeometryRunState& state, std::span<const Vec3, 3> corners,
                      const UserElectrodeData& data);

// Cuts the current electrode into the triangles of an nU x nV grid and
// writes them. Grids of more than 3000 points are refused.
void USER_GENERATE_TRIANGLES(Session& session, GeometryRunState& state, const UserEquationTable& table, int nU,
                             int nV, const UserElectrodeData& data);

// The electrode reader's entry: nU and nV are the electrode's two
// subdivision numbers (grid points in u and in v).
void USER_DIVIDE(Session& session, GeometryRunState& state, const UserEquationTable& table, int nU, int nV,
                 const UserElectrodeData& data);

}  // namespace tyx
