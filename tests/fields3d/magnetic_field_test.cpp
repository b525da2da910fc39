// The sum over the magnetic items: scale factors, negligible components,
// the user field through the plug-in glue's routine and its divergence and
// curl test.
#include <gtest/gtest.h>

#include <cmath>

#include "magnetic_test_support.hpp"

namespace tyx::magnetic_testing {
namespace {

TEST(MagneticField, NoItemsGiveNoField) {
  MagneticRig rig;
  EXPECT_EQ(norm(rig.B({1, 2, 3})), 0.0);
  EXPECT_EQ(norm(rig.B({1, 2, 3}, MagneticQuantity::vector_potential)), 0.0);
}

TEST(MagneticField, ScaleFactorsApplyToTheWholeFieldOrToEachQuarter) {
  MagneticRig rig;
  for (int k = 1; k <= 4; ++k) rig.add(magnetic_kind::uniform, {1.0}, {0, 0, 0, 0, 0, 1});
  rig.scale.scale_factor = {2, 3, 4, 5, 10};
  for (int k = 1; k <= 4; ++k) rig.scale.item_quarter(k) = k;
  EXPECT_EQ(rig.B({0, 0, 0}).z, 4.0);
  rig.scale.quarter_scaling = 1;
  EXPECT_EQ(rig.B({0, 0, 0}).z, 2.0 + 3.0 + 4.0 + 5.0);
  rig.scale.total_scaling = 1;  // with both flags the total factor applies
  EXPECT_EQ(rig.B({0, 0, 0}).z, 40.0);
}

TEST(MagneticField, ComponentsBelow1e10OfTheLargestAreZero) {
  MagneticRig rig;
  rig.add(magnetic_kind::uniform, {1.0}, {0, 0, 0, 1e-11, 0, 1});
  const Vec3 B = rig.B({0, 0, 0});
  EXPECT_EQ(B.x, 0.0);
  EXPECT_NEAR(B.z, 1.0, 1e-15);
  MagneticRig kept;
  kept.add(magnetic_kind::uniform, {1.0}, {0, 0, 0, 1e-9, 0, 1});
  EXPECT_GT(kept.B({0, 0, 0}).x, 0.0);
}

// The user routine receives the point (mm), the first three values as
// whole numbers (value + 0.1, truncated) and the other nine as reals.
TEST(MagneticField, UserFieldGoesThroughTheGluesRoutineWithItsParameters) {
  MagneticRig rig;
  rig.add(magnetic_kind::user, {2.95, -1.0, 7.0, 0.5, 0.25, 0.125}, {1, 2, 3, 4, 5, 6});
  UserRoutineBlock seen;
  rig.records.services.USERBC = [&seen](UserRoutineBlock& b) {
    seen = b;
    b.out = {b.position.x * 0.001, 0.0, 0.0};
  };
  const Vec3 B = rig.B({40, 5, 6});
  EXPECT_EQ(B.x, 0.04);
  EXPECT_EQ(seen.mode, 0);
  EXPECT_EQ(seen.position, (Vec3{40, 5, 6}));
  // The integers are the item's first three values as whole numbers: 2.95
  // is 3, and a negative one keeps its sign (-1, not the 0 that adding 0.1
  // before truncation would give).
  EXPECT_EQ(seen.integers, (std::array<int, 3>{3, -1, 7}));
  const std::array<double, 9> reals{0.5, 0.25, 0.125, 1, 2, 3, 4, 5, 6};
  for (int j = 1; j <= 9; ++j) EXPECT_EQ(seen.value(j), reals[static_cast<std::size_t>(j - 1)]);
}

TEST(MagneticField, UserRoutineErrorStopsTheRun) {
  MagneticRig rig;
  rig.add(magnetic_kind::user, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
  EXPECT_THROW(rig.B({1, 1, 1}), RunAborted);  // services without glue mark a failure
  EXPECT_EQ(rig.ui.error_text(), "Stopped because of an error\nin User-supplied magnetic field routine");
  EXPECT_NE(rig.info_box.find("in User-supplied magnetic field routine"), std::string::npos);
}

// A field free of divergence and curl passes the test; B = (x, 0, 0) has
// divergence 1 per mm and fails it; no test where the field is below 1e-10
// T or with a tolerance of 1 or more.
TEST(MagneticField, UserFieldIsTestedForDivergenceAndCurl) {
  MagneticRig rig;
  rig.add(magnetic_kind::user, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
  rig.records.services.USERBC = [](UserRoutineBlock& b) { b.out = {b.position.x, -b.position.y, 0.0}; };
  MagneticContext ctx = rig.ctx();
  EXPECT_EQ(BFIELD(ctx, {3, 4, 0}, 0.01, 1e-6).y, -4.0);

  rig.records.services.USERBC = [](UserRoutineBlock& b) { b.out = {b.position.x, 0.0, 0.0}; };
  EXPECT_EQ(BFIELD(ctx, {3, 4, 0}, 0.01, 1.0).x, 3.0);
  EXPECT_EQ(BFIELD(ctx, {1e-11, 4, 0}, 0.01, 0.5).x, 1e-11);
  EXPECT_EQ(BFIELD(ctx, {3, 4, 0}, 0.01, 0.5).x, 3.0);  // |div B| / |B| = 1/3 per mm
  EXPECT_THROW(BFIELD(ctx, {3, 4, 0}, 0.01, 0.3), RunAborted);
  EXPECT_EQ(rig.ui.error_text(),
            "div/b or curl/b greater than  3.00E-01\n"
            "at x,y,z=  3.0000E+00  4.0000E+00  0.0000E+00\n"
            "Is this outside the region in which the field is defined?\n"
            "magnetic field =   3.0000E+00  0.0000E+00  0.0000E+00\n"
            "curl =             0.0000E+00  0.0000E+00  0.0000E+00\n"
            "divergence =       1.0000E+00");
}

TEST(MagneticField, TinySizesAndPositionsAreTakenAs1em15InTheItems) {
  MagneticRig rig;
  const int k = rig.add(magnetic_kind::hoop, {1.0, 10.0}, {0, 0, 0, 0, 0, 1});
  rig.B({0, 0, 1});
  EXPECT_EQ(rig.items.item_coords(1, k), 1e-15);
  EXPECT_EQ(rig.items.item_coords(6, k), 1.0);
  EXPECT_EQ(rig.items.item_values(1, k), 1.0);  // the current is not a size
}

}  // namespace
}  // namespace tyx::magnetic_testing
