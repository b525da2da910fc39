/*
 * Turns a surface given by equations into flat triangles: the grid loop computes each point
 * through the expression parser and passes the triangles that survive the pole and clipping tests
 * to a caller-supplied sink. Equations have to be parsed before they are evaluated, which USER_XYZ
 * does on its first call with an evaluator. Since the evaluator lives for one electrode, no
 * compiled equation carries over to the next. Evaluation errors and oversized grids end the run
 * through the error box.
 */
#include "geometry3d/user_equation_division.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/stretching_and_clipping.hpp"

namespace tyx {

namespace {

// Evaluates functions 1..results.size() of `parser`; every equation whose
// evaluation fails is named in one error box.
void evaluate_equations(Session& session, parser::ParserState& parser, std::span<double> results,
                        std::span<const double> values) {
  std::string failures;
  for (std::size_t i = 0; i < results.size(); ++i) {
    results[i] = parser::EVALF(parser, static_cast<int>(i) + 1, values);
    if (parser.eval_error != parser::evaluation_error::none) {
      if (!failures.empty()) failures += '\n';
      failures += "Error in evaluation of users equation: " + parser::EVALERRMSG(parser);
    }
  }
  // Reached only after the whole loop, so one message can list the failures of all equations.
  if (failures.empty()) return;
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, failures);
  STOP_MESSAGE2(session, lines);
}

// A triangle whose shortest side is a vanishing fraction of its longest: a
// grid edge that the equations map to a single point (a pole).
bool collapsed(const Vec3& a, const Vec3& b, const Vec3& c) {
  const double s1 = norm2(a - b);
  const double s2 = norm2(b - c);
  const double s3 = norm2(c - a);
  const double shortest = std::min({s1, s2, s3});
  const double longest = std::max({s1, s2, s3});
  // The lengths are squared, so 1e-6 means a side ratio of 1e-3: a 0.0005 mm side against 1 mm
  // gives 2.5e-7 and counts as collapsed. Testing for zero first avoids 0/0 when all three corners
  // coincide.
  return longest == 0.0 || shortest / longest < 1e-6;
}

}  // namespace

const UserEquationElectrode& current_user_electrode(const UserEquationElectrodes& user) {
  const int n = user.user_electrode_count;
  if (n < 1 || n > UserEquationElectrodes::max_electrodes) {
    throw std::out_of_range("user-equation electrode number out of range");
  }
  return user[n];
}

void FPTEST(Session& session, parser::ParserState& parser, std::span<double> results,
            std::span<const std::string> equations, std::span<const std::string> names,
            std::span<const double> values) {
  if (results.size() < equations.size()) throw std::invalid_argument("FPTEST: fewer results than equations");
  parser::INITF(parser, static_cast<int>(equations.size()));
  for (std::size_t i = 0; i < equations.size(); ++i) {
    parser::PARSEF(parser, session, static_cast<int>(i) + 1, equations[i], names);
    // Leaves before evaluation, since the set of functions is not completely compiled; results are
    // then untouched.
    if (session.flags.abort_run != 0) return;
  }
  // Trims a longer results span, because the evaluation runs one function per result and only this
  // many were compiled.
  evaluate_equations(session, parser, results.first(equations.size()), values);
}

Vec3 USER_XYZ(Session& session, const UserEquationElectrode& electrode, UserEquationEvaluator& evaluator, double u,
              double v) {
  // The flag is tied to the evaluator, not to the electrode: passing the same evaluator with
  // another electrode would go on using the first one's equations.
  if (!evaluator.compiled) {
    parser::INITF(evaluator.parser, 3);
    for (int i = 0; i < 3; ++i) {
      parser::PARSEF(evaluator.parser, session, i + 1, electrode.user_equations[i], electrode.user_names);
    }
    evaluator.compiled = true;
  }
  // Copying all six values brings in the parameters in slots 2 to 5; u and v must be stored
  // afterwards or the copy would overwrite them.
  evaluator.values = electrode.user_values;
  evaluator.values[0] = u;
  evaluator.values[1] = v;
  std::array<double, 3> xyz{};
  evaluate_equations(session, evaluator.parser, xyz, evaluator.values);
  return {xyz[0], xyz[1], xyz[2]};
}

void PRINT_USERS_DATA(std::span<const Vec3, 3> corners, const ElectrodeSegmentData& data,
                      const PrimarySegmentSink& write) {
  PrimarySegmentRecordArgs args;
  args.kind = "tri";
  std::copy(corners.begin(), corners.end(), args.corners.begin());
  args.end_circle_index = 0;
  args.m = 1;
  set_electrode_data(args, data);
  write(args);
}

void USER_GENERATE_TRIANGLES(Session& session, const UserEquationElectrodes& user, int nU, int nV,
                             const ElectrodeSegmentData& data, const PrimarySegmentSink& write) {
  const int number = user.user_electrode_count;
  // Widened before multiplying so that large subdivision numbers cannot overflow int and slip
  // under the limit. A grid of 60 x 50 = 3000 points passes, 61 x 50 = 3050 is refused.
  const long long point_count = static_cast<long long>(nU) * nV;
  if (point_count > max_user_grid_points) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             fio::write("(A,I3)", "An electrode defined by users equations, number", number) +
                                 "\nhas more subdivisions than the allowed total number of segments");
    STOP_MESSAGE2(session, lines);
  }
  // This also keeps nU - 1 and nV - 1 from being zero as divisors below, and stops two negative
  // counts, whose product is positive, before the grid is sized.
  if (nU < 2 || nV < 2) return;  // no grid cell
  // The equations come from the table entry but the limits from user.current, so both must
  // describe the same electrode, as they do right after the reader has copied one into the other.
  const UserEquationElectrode& electrode = current_user_electrode(user);
  // The limits of the electrode in hand.
  const double u_min = user.current.u_range[0];
  const double u_max = user.current.u_range[1];
  const double v_min = user.current.v_range[0];
  const double v_max = user.current.v_range[1];
  // No reflection folding: the planes apply to the corners as they are.
  const std::array<int, 4> no_folding{0, 0, 0, 0};

  // Grid points are evaluated when a cell first needs them and reused by
  // the neighbouring cells.
  UserEquationEvaluator evaluator;
  std::vector<Vec3> grid(static_cast<std::size_t>(point_count));
  std::vector<char> evaluated(static_cast<std::size_t>(point_count), 0);
  const auto point = [&](int i, int j) {
    // i and j count from 1 and j runs fastest: with nV = 4, point (2, 3) has index 1 * 4 + 2 = 6.
    const std::size_t k = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(nV) + (j - 1);
    if (evaluated[k] == 0) {
      // Both limits are grid points: nU = 5 over 0 to 2 gives u = 0, 0.5, 1, 1.5, 2.
      const double u = u_min + (u_max - u_min) * (i - 1) / (nU - 1);
      const double v = v_min + (v_max - v_min) * (j - 1) / (nV - 1);
      grid[k] = USER_XYZ(session, electrode, evaluator, u, v);
      evaluated[k] = 1;
    }
    return grid[k];
  };

  for (int i = 1; i <= nU - 1; ++i) {
    for (int j = 1; j <= nV - 1; ++j) {
      const Vec3 p1 = point(i, j);
      const Vec3 p2 = point(i + 1, j);
      const Vec3 p3 = point(i, j + 1);
      const Vec3 p4 = point(i + 1, j + 1);
      const bool border = i == 1 || i == nU - 1 || j == 1 || j == nV - 1;
      // The two triangles share the diagonal p1-p4 and run round the cell in opposite senses, so
      // corner order gives no common orientation.
      const std::array<std::array<Vec3, 3>, 2> triangles{{{p1, p2, p4}, {p1, p3, p4}}};
      for (const auto& t : triangles) {
        // Where the edge j = 1 is a pole, p1 and p2 coincide: the first triangle is dropped and
        // the second still covers the cell.
        if (border && collapsed(t[0], t[1], t[2])) continue;
        if (user.clipping_on != 0) {
          int keep = 1;
          const std::array<Vec3, 4> corners{t[0], t[1], t[2], Vec3{}};
          LOOK_FOR_CLIPPING(keep, 3, corners, no_folding, user.clip_table);
          if (keep == 0) continue;
        }
        PRINT_USERS_DATA(t, data, write);
      }
    }
  }
}

void USER_DIVIDE(Session& session, const UserEquationElectrodes& user, int nU, int nV, const ElectrodeSegmentData& data,
                 const PrimarySegmentSink& write) {
  USER_GENERATE_TRIANGLES(session, user, nU, nV, data, write);
}

// The lambda holds session and state by reference, which is sound because the sink is used only
// during this call.
void USER_DIVIDE(Session& session, GeometryRunState& state, const UserEquationElectrodes& user, int nU, int nV,
                 const ElectrodeSegmentData& data) {
  USER_DIVIDE(session, user, nU, nV, data, [&](PrimarySegmentRecordArgs& s) { PRINT_PROC(session, state, s); });
}

}  // namespace tyx
