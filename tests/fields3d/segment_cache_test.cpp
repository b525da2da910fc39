// The block bounds of the segment cache: a block that the field sums take
// without its far forms must have no segment that the field's criteria
// would give the point charge or the second moments.
#include "fields3d/segment_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/fields3d/test_segments.hpp"

namespace tyx {
namespace {

TEST(SegmentCacheBlocks, ABlockWithoutFarFieldHasNoSegmentOfAFarForm) {
  // A sphere of 1280 triangles and a tube of 960 rectangles beside it: nine
  // blocks of 256 segments, compact ones and spread ones.
  std::vector<SegmentRecord> segs = test::sphere_segments(10.0, 3);
  for (const SegmentRecord& r : test::tube_segments(4.0, 15.0, 45.0, 32, 30)) segs.push_back(r);
  const auto table = std::make_unique<SegmentTable>();
  const int n = static_cast<int>(segs.size());
  for (int m = 1; m <= n; ++m) (*table)[m] = segs[static_cast<std::size_t>(m - 1)];
  SegmentCache c;
  c.build(*table, n);
  ASSERT_EQ(c.block_bounds.size(), static_cast<std::size_t>((n + 255) / 256));
  std::mt19937_64 g(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int without = 0, with = 0;
  for (const double e : {3e-3, 3e-5, 3e-7, 3e-9}) {
    for (int p = 0; p < 400; ++p) {
      // Points from inside the sphere to 200 mm away.
      const double scale = std::pow(10.0, 0.5 + 1.8 * (u(g) + 1.0) / 2.0);
      const Vec3 P{scale * u(g), scale * u(g), 15.0 + scale * u(g)};
      for (int b = 0; b < static_cast<int>(c.block_bounds.size()); ++b) {
        if (!c.block_has_no_far_field(b, P, e)) {
          ++with;
          continue;
        }
        ++without;
        for (int i = b * SegmentCache::bound_block; i < std::min(n, (b + 1) * SegmentCache::bound_block); ++i) {
          const std::size_t I = static_cast<std::size_t>(i);
          const double dx = P.x - c.cx[I], dy = P.y - c.cy[I], dz = P.z - c.cz[I];
          const double r2 = dx * dx + dy * dy + dz * dz;
          const double H = c.hp[I] / r2;
          ASSERT_FALSE(e > c.mono3[I] * H) << "point charge, segment " << i + 1 << " e " << e;
          ASSERT_FALSE(c.quad5[I] * (H * H) < e) << "second moments, segment " << i + 1 << " e " << e;
        }
      }
    }
  }
  // Both answers occur, so that the test covers the bound's edge.
  EXPECT_GT(without, 1000);
  EXPECT_GT(with, 1000);
}

}  // namespace
}  // namespace tyx
