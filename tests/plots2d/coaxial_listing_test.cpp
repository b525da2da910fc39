// A potential listing over two long coaxial cylinders whose segment charges
// are solved here with the landed ring kernel (collocation at the segment
// centres, dense elimination), standing in for the charge solution: in the
// middle of the tubes the listed potentials follow the infinite-coaxial law
// V0 ln(r2/r) / ln(r2/r1).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/fortran_format.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "frame2d/plots/field_map2d.hpp"
#include "tests/plots2d/ring_cylinders.hpp"

namespace tyx::plots2d {
namespace {

// The cylinders with their charges solved for V0 on the inner and 0 on the
// outer one: A q = V at the segment centres, by Gaussian elimination with
// partial pivoting.
struct SolvedCylinders {
  static constexpr double r1 = 2.0, r2 = 4.0, V0 = 100.0;
  test::RingCylinders field{r1, r2, 200.0, 200, 1e-5};

  SolvedCylinders() {
    const int n = field.n;
    const fields2d::SegmentKernelInputs in = field.inputs();
    std::vector<double> A(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double r = field.centre_r(i + 1), z = field.centre_z(i + 1);
      for (int j = 0; j < n; ++j) A[static_cast<std::size_t>(i * n + j)] = fields2d::POT_CYL(in, r, z, r * r, j + 1);
      b[static_cast<std::size_t>(i)] = r < 3.0 ? V0 : 0.0;
    }
    const auto a = [&](int i, int j) -> double& { return A[static_cast<std::size_t>(i * n + j)]; };
    for (int k = 0; k < n; ++k) {
      int p = k;
      for (int i = k + 1; i < n; ++i)
        if (std::fabs(a(i, k)) > std::fabs(a(p, k))) p = i;
      for (int j = 0; j < n; ++j) std::swap(a(k, j), a(p, j));
      std::swap(b[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(p)]);
      for (int i = k + 1; i < n; ++i) {
        const double f = a(i, k) / a(k, k);
        for (int j = k; j < n; ++j) a(i, j) -= f * a(k, j);
        b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
      }
    }
    std::vector<double>& q = field.charges;
    for (int i = n - 1; i >= 0; --i) {
      double s = b[static_cast<std::size_t>(i)];
      for (int j = i + 1; j < n; ++j) s -= a(i, j) * q[static_cast<std::size_t>(j)];
      q[static_cast<std::size_t>(i)] = s / a(i, i);
    }
  }
};

TEST(CoaxialListing, ListedPotentialsFollowTheCoaxialLawBetweenSolvedCylinders) {
  const SolvedCylinders solved;
  const test::RingCylinders& field = solved.field;
  ASSERT_EQ(field.n, 400);
  Session session;
  std::vector<std::string> box;
  session.units.attach_sink(2, [&](std::string_view r) { box.emplace_back(r); });
  GridListing g;
  g.r_lo = 2.2;
  g.r_hi = 3.8;
  g.nr = 5;
  g.z_lo = g.z_hi = 100.0;
  g.output_headers = 0;
  RunForPlots2d run;
  WRITE_GRID_DATA(session, g, run, {}, field, 3);
  ASSERT_EQ(box.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    double r = 0.0, z = 0.0, V = 0.0;
    ASSERT_EQ(fio::read_list(box[static_cast<std::size_t>(i)], r, z, V), fio::IoStat::ok);
    const double expected = SolvedCylinders::V0 * std::log(SolvedCylinders::r2 / r) /
                            std::log(SolvedCylinders::r2 / SolvedCylinders::r1);
    // Far from the tube ends the solved field is the coaxial one to well
    // within the listing's five digits.
    EXPECT_NEAR(V, expected, 1.0e-4 * SolvedCylinders::V0) << r;
  }
}

}  // namespace
}  // namespace tyx::plots2d
