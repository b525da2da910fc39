#include <gtest/gtest.h>

#include <cmath>

#include "fields2d/planar_reference_length.hpp"
#include "fields2d/reflection_images_2d.hpp"

namespace tyx::fields2d {
namespace {

TEST(RunRecords2d, PlanarReferenceLength) {
  const PlanarReferenceLength p = planar_reference_length(7.5, true);
  EXPECT_EQ(p.G, 75.0);
  EXPECT_DOUBLE_EQ(p.H, 2.0 * std::log(150.0));
  EXPECT_EQ(planar_reference_length(7.5, false).H, 0.0);
}

TEST(RunRecords2d, ReflectionImages) {
  // Planar, anti-symmetric across x = 0, symmetric across z = 0.
  const ReflectionImages2d p = reflection_images_2d(-1, 1, false);
  EXPECT_EQ(p.n_x, 2);
  EXPECT_EQ(p.n_z, 2);
  EXPECT_EQ(p.S[0][1], -1.0);
  // The x field of the image in x: charge sign -1, component negated: +1.
  EXPECT_EQ(p.F[0][1][0], 1.0);
  EXPECT_EQ(p.F[1][1][0], -1.0);
  EXPECT_EQ(p.F[1][0][1], -1.0);
  EXPECT_EQ(p.F[0][1][1], 1.0);
  // Rotational symmetry: one image in r whatever s1 says.
  const ReflectionImages2d c = reflection_images_2d(1, 0, true);
  EXPECT_EQ(c.n_x, 1);
  EXPECT_EQ(c.n_z, 1);
}

}  // namespace
}  // namespace tyx::fields2d
