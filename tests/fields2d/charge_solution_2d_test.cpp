#include "fields2d/charge_solution_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "charge_run_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::ChargeRun2d;

TEST(ChargeSolution2d, ProbeSphere) {
  for (double e : {1e-4, 1e-7}) {
    for (int N : {25, 50, 100, 200}) {
      const double R = 10.0;
      ChargeRun2d run('c', 1, 1, e);
      run.add(testing::arc(0.0, R, R, 0.0, 0.0, 0.0, N));
      const int n = run.solve();
      const double q = 2.0 * run.total_charge(1, 1, n);
      std::printf("e %g N %d q/exact-1 %.3e V(0,3) %.8f\n", e, N, q / (R / coulomb_factor_2d) - 1.0,
                  run.potential(3.0, 2.0));
    }
  }
}

}  // namespace
}  // namespace tyx::fields2d
