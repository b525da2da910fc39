#include "fields3d/dielectric_constant.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "field_system.hpp"
#include "test_segments.hpp"

namespace tyx {
namespace {

// One conductor segment, then an interface in the plane z = z0 (4 x 4
// rectangles over -2..2) with eps1 = 2 and eps2 = 4 and its reference point
// at height z_ref, in the second medium.
struct InterfaceSystem : test::FieldSystem {
  explicit InterfaceSystem(double z0 = 0.0, double z_ref = 5.0) {
    std::vector<SegmentRecord> segs{test::flat_triangle({10, 10, 10}, {11, 10, 10}, {10, 11, 10})};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        SegmentRecord r = test::flat_rectangle({-2.0 + i, -2.0 + j, z0}, {-1.0 + i, -2.0 + j, z0},
                                               {-1.0 + i, -1.0 + j, z0});
        r(seg::voltage1) = -1.1;
        r(seg::voltage2) = 2.1;
        r(seg::application1) = 2.0;
        r(seg::application2) = 4.0;
        r.set_vec(seg::reference_point, {0.3, 0.2, z_ref});
        segs.push_back(r);
      }
    set(segs, 0.0);
    records.conductor_segments = 1;
  }
  double eps(const Vec3& p) {
    auto c = ctx();
    return DIELECTRIC_CONSTANT(c, p);
  }
};

TEST(DielectricConstant, NoInterfaceSegmentsMeansVacuum) {
  test::FieldSystem sys;
  sys.set(test::sphere_segments(3.0, 1));
  auto ctx = sys.ctx();
  EXPECT_EQ(DIELECTRIC_CONSTANT(ctx, {1, 2, 3}), 1.0);
}

TEST(DielectricConstant, MediumOnEachSideOfTheInterface) {
  InterfaceSystem sys;
  EXPECT_EQ(sys.eps({0.4, -0.3, 1.5}), 4.0);   // the side of the reference point
  EXPECT_EQ(sys.eps({-1.2, 0.7, -0.8}), 2.0);  // the other side
  EXPECT_EQ(sys.eps({1.1, 1.3, 3.0}), 4.0);
  // The same with the reference point in the first medium.
  for (int m = 2; m <= sys.n; ++m) sys.segments[m](seg::voltage2) = -2.1;
  EXPECT_EQ(sys.eps({0.4, -0.3, 1.5}), 2.0);
  EXPECT_EQ(sys.eps({-1.2, 0.7, -0.8}), 4.0);
}

TEST(DielectricConstant, PointOnTheInterfaceGetsTheSmallerPermittivity) {
  InterfaceSystem sys;
  // Within sqrt(0.001) segment radii of the plane, near the crossing.
  EXPECT_EQ(sys.eps({-1.3, -1.4, 1e-4}), 2.0);
  EXPECT_EQ(sys.eps({-1.3, -1.4, -1e-4}), 2.0);
  // Just above the interface but far from the crossing: the medium above.
  EXPECT_EQ(sys.eps({0.37, -0.61, 1e-4}), 4.0);
}

// A point in the plane of the first interface segment: the line towards
// that segment's centre would lie in its plane and cross nothing.
TEST(DielectricConstant, PointInThePlaneOfTheFirstInterfaceSegment) {
  InterfaceSystem sys;
  EXPECT_EQ(sys.eps({0.37, -0.61, 0.0}), 2.0);  // on the interface
  // A closed box: the point lies in the plane of its bottom face but outside.
  InterfaceSystem box;
  std::vector<SegmentRecord> segs;
  for (int m = 1; m <= box.n; ++m) segs.push_back(box.segments[m]);
  SegmentRecord side = test::flat_rectangle({2, -2, 0}, {2, 2, 0}, {2, 2, 1});
  side(seg::voltage1) = -1.1;
  side(seg::voltage2) = 2.1;
  side(seg::application1) = 2.0;
  side(seg::application2) = 4.0;
  side.set_vec(seg::reference_point, {5.0, 0.0, 0.5});  // medium 2 at x > 2
  segs.push_back(side);
  box.set(segs, 0.0);
  box.records.conductor_segments = 1;
  EXPECT_EQ(box.eps({3.0, 0.5, 0.0}), 4.0);
}

// With the plane z = 0 as a plane of symmetry, the interface z = 3 has an
// image at z = -3 whose reference point is reflected too.
TEST(DielectricConstant, NearestCrossingWithAnImageOfTheInterface) {
  InterfaceSystem sys(3.0, 10.0);
  sys.geometry.reflection = test::symmetry({0, 0, 1, 0});
  EXPECT_EQ(sys.eps({0.2, 0.1, -3.5}), 4.0);  // beyond the image interface
  EXPECT_EQ(sys.eps({0.2, 0.1, -2.5}), 2.0);  // between the interface and its image
  EXPECT_EQ(sys.eps({0.2, 0.1, 2.5}), 2.0);
  EXPECT_EQ(sys.eps({0.2, 0.1, 3.5}), 4.0);
}

}  // namespace
}  // namespace tyx
