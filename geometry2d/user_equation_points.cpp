#include <array>
#include <stdexcept>
#include <string>

#include "geometry2d/segment_subdivision.hpp"
#include "geometry3d/user_equation_division.hpp"

namespace tyx::geometry2d {

void USER_RANDZ(Session& session, const UserEquationStore& store, double u, double& r, double& z) {
  if (store.current < 1 || store.current > UserEquationStore::max_electrodes) {
    throw std::out_of_range("USER_RANDZ: users-equation electrode number out of range");
  }
  const UserEquationCurve& curve = store[store.current];
  std::array<double, 5> values = curve.values;
  values[0] = u;
  // The equations are compiled afresh for every point, as the expression
  // evaluation of the electrode input does for every curve.
  parser::ParserState parser;
  std::array<double, 2> results{};
  FPTEST(session, parser, results, curve.equations, curve.names, values);
  if (session.flags.abort_run != 0) return;
  r = results[0];
  z = results[1];
}

}  // namespace tyx::geometry2d
