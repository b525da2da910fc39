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
#include "geometry3d/expression_parser.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/user_equation_electrodes.hpp"

namespace tyx {

// Most grid points of one user-equation electrode (the final-segment limit).
inline constexpr int max_user_grid_points = 3000;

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

// The user-equation electrode being cut: the entry of `user` numbered by
// its count (the electrode the reader read last).
const UserEquationElectrode& current_user_electrode(const UserEquationElectrodes& user);

// The point (mm) of the electrode in hand at (u, v).
Vec3 USER_XYZ(Session& session, const UserEquationElectrode& electrode, UserEquationEvaluator& evaluator, double u,
              double v);

// Hands one flat triangle of the electrode to the primary-segment writer:
// kind "tri", one final segment.
void PRINT_USERS_DATA(std::span<const Vec3, 3> corners, const ElectrodeSegmentData& data,
                      const PrimarySegmentSink& write);

// Cuts the electrode in hand into the triangles of an nU x nV grid of its
// (u, v) rectangle and writes the kept ones. Grids of more than 3000 points
// are refused. With clipping on, a triangle with a corner strictly on the
// removed side of one of the electrode's clipping planes is dropped; the
// corners are judged as they are, not folded by the symmetry planes.
void USER_GENERATE_TRIANGLES(Session& session, const UserEquationElectrodes& user, int nU, int nV,
                             const ElectrodeSegmentData& data, const PrimarySegmentSink& write);

// The electrode reader's entry: nU and nV are the electrode's two
// subdivision numbers (grid points in u and in v). The first form hands the
// triangles to `write`, the second to the record writer of the processed
// data file.
void USER_DIVIDE(Session& session, const UserEquationElectrodes& user, int nU, int nV, const ElectrodeSegmentData& data,
                 const PrimarySegmentSink& write);
void USER_DIVIDE(Session& session, GeometryRunState& state, const UserEquationElectrodes& user, int nU, int nV,
                 const ElectrodeSegmentData& data);

}  // namespace tyx
