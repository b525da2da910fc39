// Scaling, shifting, reflecting and rotating ranges of electrodes.
#include <gtest/gtest.h>

#include <cmath>

#include "builder3d/electrode_list.hpp"
#include "builder3d/electrode_transform.hpp"

namespace tyx::builder3d {
namespace {

Electrode cylinder() {
  Electrode e = new_electrode_record();
  e.type_word = "cyl";
  e.radius1 = 2;
  e.point2 = {0, 0, 10};
  e.volt1 = e.volt2 = 1;
  e.subdiv1 = 10;
  e.subdiv2 = 8;
  return e;
}

class Transform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(allocate_electrodes(list, 10)); }

  void add(const Electrode& e) {
    list.work = e;
    ASSERT_TRUE(add_electrode(list, ui));
  }
  // The Transform button, then OK with `adjust` applied to the settings.
  template <class Adjust>
  void apply(Adjust adjust) {
    ASSERT_TRUE(start_transform(list, settings, ui));
    adjust(settings);
    transform_primary_data(list, settings, symmetry, ui);
  }
  const Electrode& at(int k) const { return list.items[static_cast<std::size_t>(k)]; }

  RecordingBuilderUi ui;
  ElectrodeList list;
  TransformSettings settings;
  symmetry_info symmetry;
};

TEST_F(Transform, ScaleThenShiftOfACylinder) {
  add(cylinder());
  apply([](TransformSettings& s) {
    s.scale = 2;
    s.shift = {1, 0, 0};
  });
  EXPECT_EQ(at(0).radius1, 4);
  EXPECT_EQ(at(0).point1, (Point{1, 0, 0}));
  EXPECT_EQ(at(0).point2, (Point{1, 0, 20}));
  EXPECT_TRUE(ui.warnings.empty());
}

TEST_F(Transform, ReflectionOfAConeNegatesXAndKeepsTheRadii) {
  Electrode cone = cylinder();
  cone.type_word = "con";
  cone.radius1 = 5;
  cone.radius2 = 2;
  cone.point1 = {3, 1, 0};
  cone.point2 = {3, 1, 30};
  add(cone);
  apply([](TransformSettings& s) { s.reflect = {1, 0, 0}; });
  EXPECT_EQ(at(0).point1, (Point{-3, 1, 0}));
  EXPECT_EQ(at(0).point2, (Point{-3, 1, 30}));
  EXPECT_EQ(at(0).radius1, 5);
  EXPECT_EQ(at(0).radius2, 2);
}

TEST_F(Transform, RotatedRectangleInAnAxisPlaneBecomesAGeneralRectangle) {
  Electrode rex = new_electrode_record();
  rex.type_word = "rex";
  rex.radius1 = 5;
  rex.corners[0] = {-1, -2, 0};
  rex.corners[1] = {1, 2, 0};
  rex.volt1 = rex.volt2 = 1;
  add(rex);
  apply([](TransformSettings& s) { s.rotation = {0, 0, 90}; });
  EXPECT_EQ(at(0).type_word, "rec");
  for (const Point& c : at(0).corners) EXPECT_NEAR(c[1], 5.0, 1e-9);
  // Corner 1 (5, -1, -2) turned by 90 degrees about z.
  EXPECT_NEAR(at(0).corners[0][0], 1.0, 1e-9);
  EXPECT_EQ(at(0).corners[0][2], -2);
  EXPECT_EQ(list.work.type_word, "rec");  // shown as transformed
}

TEST_F(Transform, RectangleInAnAxisPlaneWithoutRotationKeepsItsForm) {
  Electrode rey = new_electrode_record();
  rey.type_word = "rey";
  rey.radius1 = -7;
  rey.corners[0] = {0, -3, 0};   // (z, x)
  rey.corners[1] = {40, 3, 0};
  rey.volt1 = rey.volt2 = 1;
  add(rey);
  apply([](TransformSettings& s) { s.shift = {1, 2, 3}; });
  EXPECT_EQ(at(0).type_word, "rey");
  EXPECT_EQ(at(0).radius1, -5);
  EXPECT_EQ(at(0).corners[0][0], 3);
  EXPECT_EQ(at(0).corners[0][1], -2);
  EXPECT_EQ(at(0).corners[1][0], 43);
  EXPECT_EQ(at(0).corners[1][1], 4);
}

TEST_F(Transform, ClippingPlaneFollowsShiftAndReflection) {
  Electrode sphere = new_electrode_record();
  sphere.type_word = "sph";
  sphere.radius1 = 10;
  sphere.point2 = {0, 0, -8};
  sphere.point3 = {0, 0, 9};
  sphere.volt1 = sphere.volt2 = 1;
  sphere.subdiv1 = 64;
  sphere.clip_on = 1;
  sphere.clip_count = 1;
  sphere.clip_planes[0] = {1, 0, 0, 5};
  sphere.clip_kind[0] = {1, 0};
  sphere.stretch_on = 1;
  sphere.stretch_factor = 2;
  sphere.stretch_to = {1, 0, 0};
  add(sphere);
  apply([](TransformSettings& s) { s.shift = {2, 0, 0}; });
  EXPECT_EQ(at(0).clip_planes[0], (std::array<double, 4>{1, 0, 0, 7}));
  EXPECT_EQ(at(0).stretch_from, (Point{2, 0, 0}));  // stretching points move too
  EXPECT_EQ(at(0).stretch_to, (Point{3, 0, 0}));
  EXPECT_EQ(at(0).stretch_factor, 2);

  list.items[0].clip_planes[0] = {1, 0, 0, 5};
  apply([](TransformSettings& s) { s.reflect = {1, 0, 0}; });
  EXPECT_EQ(at(0).clip_planes[0], (std::array<double, 4>{-1, 0, 0, 5}));
}

TEST_F(Transform, OffsetOfAnOffCentredSphereIsScaled) {
  Electrode sphere = new_electrode_record();
  sphere.type_word = "sph";
  sphere.radius1 = 10;
  sphere.off_centre = 1;
  sphere.offset = 0.5;
  add(sphere);
  apply([](TransformSettings& s) { s.scale = 3; });
  EXPECT_EQ(at(0).radius1, 30);
  EXPECT_EQ(at(0).offset, 1.5);
}

TEST_F(Transform, ConeAngleIsUnchanged) {
  Electrode ctr = new_electrode_record();
  ctr.type_word = "ctr";
  ctr.corners = {Point{1, 0, 2}, Point{0, 1, 2}, Point{0, 0.5, 1}, Point{}};
  ctr.cone_angle = 0.46364761;
  ctr.axis_b = {0, 0, 1};
  ctr.volt1 = ctr.volt2 = 1;
  add(ctr);
  apply([](TransformSettings& s) {
    s.scale = 2;
    s.shift = {1, 1, 1};
    s.reflect = {1, 1, 1};
    s.rotation = {10, 20, 30};
  });
  EXPECT_EQ(at(0).cone_angle, 0.46364761);
}

TEST_F(Transform, RotationAgainstAReflectionSymmetryIsRefusedAndTheRangeRestored) {
  add(cylinder());
  Electrode second = cylinder();
  second.point1 = {5, 0, 0};
  add(second);
  symmetry.plane_value = {0, 0, 1, 0};  // z=0
  apply([](TransformSettings& s) {
    s.shift = {0, 0, 4};
    s.rotation = {30, 0, 0};
  });
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "You have asked for a rotation about the x axis,\n"
            "but one or both of the planes y=0 and z=0 are planes of reflection symmetry,\n"
            "so this rotation is not allowed\n"
            "(because the reflection symmetries would become invalid).\n"
            "You might be able to remove the reflection symmetries, then save,\n"
            "then rotate, then restore the suitably transformed reflection symmetries.\n");
  EXPECT_EQ(at(0).point1, (Point{0, 0, 0}));
  EXPECT_EQ(at(0).point2, (Point{0, 0, 10}));
  EXPECT_EQ(at(1).point1, (Point{5, 0, 0}));
}

TEST_F(Transform, GradientApplicationPointsSurviveOnlyARotationAboutTheirOwnAxis) {
  Electrode z_gradient = cylinder();
  z_gradient.volt2 = 2;
  z_gradient.gradient_dir = 3;
  z_gradient.apply2 = 10;
  add(z_gradient);
  apply([](TransformSettings& s) { s.rotation = {0, 0, 45}; });
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(at(0).apply2, 10);

  apply([](TransformSettings& s) { s.rotation = {0, 45, 0}; });
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0].rfind("You have asked for a rotation about the x or y axis of an\n"
                                 "electrode that has two different voltages applied to it.\n"
                                 "The z values of the points of application of the voltages\n",
                                 0),
            0u);

  // A gradient along x is refused under a rotation about z (its
  // application coordinates would need recomputing), not turned as a point.
  list.items[0].gradient_dir = 1;
  list.items[0].apply1 = -2;
  list.items[0].apply2 = 2;
  apply([](TransformSettings& s) { s.rotation = {0, 0, 90}; });
  ASSERT_EQ(ui.warnings.size(), 2u);
  EXPECT_NE(ui.warnings[1].find("rotation about the y or z axis"), std::string::npos);
  EXPECT_EQ(at(0).apply1, -2);
  EXPECT_EQ(at(0).apply2, 2);
}

TEST_F(Transform, SettingsReturnToTheirDefaultsAtEveryOpening) {
  add(cylinder());
  apply([](TransformSettings& s) { s.reflect = {1, 0, 0}; });
  ASSERT_TRUE(start_transform(list, settings, ui));
  EXPECT_EQ(settings.reflect, (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(settings.scale, 1);
}

TEST_F(Transform, RangeIsCutToTheList) {
  for (double x : {0.0, 1.0, 2.0}) {
    Electrode e = cylinder();
    e.point1 = {x, 0, 0};
    add(e);
  }
  ASSERT_TRUE(start_transform(list, settings, ui));
  EXPECT_EQ(settings.last, 3);  // set to the count at the first use
  goto_electrode(list, 3, ui);
  delete_electrode(list, ui);
  apply([](TransformSettings& s) {
    s.first = 2;
    s.shift = {0, 5, 0};
  });
  EXPECT_EQ(settings.last, 3);  // kept, though larger than the count now
  EXPECT_EQ(at(0).point1, (Point{0, 0, 0}));
  EXPECT_EQ(at(1).point1, (Point{1, 5, 0}));
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.items[2].type_word, "");
  EXPECT_EQ(list.current, 1);  // the last electrode of the range is shown
  EXPECT_EQ(list.work.point1, (Point{1, 5, 0}));
}

TEST_F(Transform, EmptyListChangesNothing) {
  apply([](TransformSettings& s) { s.scale = 2; });
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.current, 0);
  EXPECT_EQ(list.status, "Electrode 0 of 0");
}

TEST_F(Transform, TinyCoordinatesBecomeZero) {
  Electrode tri = new_electrode_record();
  tri.type_word = "tri";
  tri.corners = {Point{1e-14, 0, 0}, Point{4, 0, 0}, Point{0, 3, 0}, Point{}};
  tri.volt1 = tri.volt2 = 1;
  add(tri);
  apply([](TransformSettings& s) { s.scale = 1; });
  EXPECT_EQ(at(0).corners[0][0], 0.0);
}

TEST_F(Transform, UsersEquationElectrodesCannotBeTransformed) {
  add(cylinder());
  Electrode usr = new_electrode_record();
  usr.type_word = "usr";
  add(usr);
  EXPECT_FALSE(start_transform(list, settings, ui));
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "At least one of the electrodes is defined by users equations\nand so the transform option cannot be "
            "used.");
}

TEST(TransformValues, PlaneAndPointCodes) {
  RecordingBuilderUi ui;
  symmetry_info symmetry;
  TransformSettings s;
  s.scale = 2;
  s.shift = {1, 2, 3};
  double a = 0, b = 1, c = 0, d = 4;  // the plane y = 4
  EXPECT_EQ(transform(4, a, b, c, d, "xyzd", s, symmetry, ui), 0);
  EXPECT_EQ(d, 10);  // y' = 2 y + 2 = 10 on the plane
  double r = 3, x = 1, y = 1, z = 1;
  EXPECT_EQ(transform(4, r, x, y, z, "sxyz", s, symmetry, ui), 0);
  EXPECT_EQ(r, 6);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(z, 5);
  double angle = 0.5, unused = 0;
  EXPECT_EQ(transform(1, angle, unused, unused, unused, "cbbb", s, symmetry, ui), 0);
  EXPECT_EQ(angle, 0.5);
  TransformSettings turn;
  turn.rotation = {0, 0, 90};
  double px = 1, py = 0, pz = 0;
  EXPECT_EQ(transform(3, px, py, pz, unused, "xyzb", turn, symmetry, ui), 0);
  EXPECT_NEAR(px, 0.0, 1e-9);
  EXPECT_NEAR(py, 1.0, 1e-12);
  EXPECT_EQ(pz, 0.0);
}

}  // namespace
}  // namespace tyx::builder3d
