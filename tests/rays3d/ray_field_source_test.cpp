// The fields of the segment charges behind the tracer's field interface:
// the segment charges rebuilt for the voltages at a time, the time factor
// of the mesh method, the user routine's voltages, the magnetic field
// function, and the nearest surface for the image force.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fields3d/wave_form.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/ray_field_source.hpp"
#include "tests/fields3d/field_system.hpp"
#include "tests/fields3d/test_segments.hpp"
#include "tests/rays3d/closed_form_fields.hpp"

namespace tyx::rays_testing {
namespace {

// Three segments of a plate at z = 0 and two applied voltages, with unit
// charge sets of known values.
struct PlateSystem {
  PlateSystem() {
    sys.set({test::flat_rectangle({-30, -30, 0}, {-10, -30, 0}, {-10, 30, 0}),
             test::flat_rectangle({-10, -30, 0}, {10, -30, 0}, {10, 30, 0}),
             test::flat_rectangle({10, -30, 0}, {30, -30, 0}, {30, 30, 0})},
            std::vector<double>(3, 0.0));
    sys.set_inaccuracy(1e-6);
    AppliedVoltages& a = sys.records.voltages;
    a.voltage_count = 2;
    a.voltage(1) = 100.0;
    a.voltage(2) = -40.0;
    for (int i = 1; i <= 3; ++i) {
      (*unit)(i, 1) = 1e-12 * i;
      (*unit)(i, 2) = -2e-12 * (4 - i);
    }
  }
  std::unique_ptr<SegmentChargeFieldSource> source(int image_force = 0, MagneticFieldFunction b = {}) {
    return std::make_unique<SegmentChargeFieldSource>(sys.ctx(), 'd', sys.n, sys.charges, SymmetryIntegers{0, 0, 0, 0},
                                                      0, *unit, image_force, std::move(b));
  }
  double q(int i) const { return sys.charges[static_cast<std::size_t>(i - 1)]; }

  test::FieldSystem sys;
  std::unique_ptr<UnitChargeSets> unit = std::make_unique<UnitChargeSets>();
};

TEST(SegmentChargeFieldSource, OscillatingVoltagesRebuildTheChargesForTheirTime) {
  PlateSystem plate;
  AppliedVoltages& a = plate.sys.records.voltages;
  a.time_dependence_letter = 's';
  // Voltage 1: +19 V for the first half of each millisecond, -19 V after.
  a.set_oscillation(1, {19, 19, -19, -19, 0, 0.5, 0.5, 1.0, 1.0, 0, 2.1});
  // Voltage 2: a sine of 10 V and 4 ms.
  a.set_oscillation(2, {10, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1.1});
  auto source = plate.source();
  for (const double t : {0.25, 0.75, 1.0}) {
    ASSERT_TRUE(source->voltages_at(t));
    const double f1 = 100.0 + WAVE_FORM(a.oscillation_slots_of(1), t);
    const double f2 = -40.0 + 10.0 * std::sin(two_pi * t / 4.0);
    for (int i = 1; i <= 3; ++i) {
      const double expected = (*plate.unit)(i, 1) * f1 + (*plate.unit)(i, 2) * f2;
      EXPECT_NEAR(plate.q(i), expected, 1e-15 * std::fabs(expected)) << t << " " << i;
    }
  }
  EXPECT_EQ(100.0 + WAVE_FORM(a.oscillation_slots_of(1), 0.25), 119.0);
  EXPECT_EQ(100.0 + WAVE_FORM(a.oscillation_slots_of(1), 0.75), 81.0);
}

// The mesh method's caches belong to one pass: the start of the next pass
// (here with every charge doubled, as after a voltage step) empties them,
// so the potential at a cached node follows the new charges.
TEST(SegmentChargeFieldSource, StartOfAPassEmptiesTheMeshCaches) {
  PlateSystem plate;
  for (double& q : plate.sys.charges) q = 1e-12;
  plate.sys.records.mesh.h = {1.0, 1.0, 1.0};
  const Vec3 start{0.3, 0.2, 5.4};
  auto mesh = std::make_unique<SegmentChargeFieldSource>(plate.sys.ctx(), 'm', plate.sys.n, plate.sys.charges,
                                                         SymmetryIntegers{0, 0, 0, 0}, 0, *plate.unit, 0);
  mesh->start_pass(start);
  const double first = mesh->potential(start, 0.0);
  ASSERT_NE(first, 0.0);
  EXPECT_NEAR(first, plate.source()->potential(start, 0.0), 1e-3 * std::fabs(first));

  for (double& q : plate.sys.charges) q *= 2.0;
  EXPECT_EQ(mesh->potential(start, 0.0), first);  // the same pass: the cached nodes
  mesh->start_pass(start);
  EXPECT_NEAR(mesh->potential(start, 0.0), 2.0 * first, 1e-12 * std::fabs(first));
}

TEST(SegmentChargeFieldSource, MeshMethodTakesOneTimeFactorForTheOscillatingCharges) {
  PlateSystem plate;
  FieldRecords& rec = plate.sys.records;
  rec.voltages.time_dependence_letter = 's';
  rec.sine_mesh_mode = 1;
  rec.general.waveform_table = {2, 8, 0, 0, 0, 0, 0, 0, 0, 0, 1.1};
  rec.sine.steady = {1e-12, 2e-12, 3e-12};
  rec.sine.amplitude = {1e-13, -1e-13, 5e-13};
  auto source = plate.source();
  ASSERT_TRUE(source->voltages_at(2.0));  // a quarter period: the factor is 2
  EXPECT_DOUBLE_EQ(rec.sine.wave_factor, 2.0);
  EXPECT_DOUBLE_EQ(plate.q(3), 3e-12 + 2.0 * 5e-13);
  // A field evaluation at another time sets the factor for that time.
  source->electric_field({0, 0, 5}, 6.0);
  EXPECT_DOUBLE_EQ(rec.sine.wave_factor, -2.0);
  EXPECT_EQ(rec.current_time, 6.0);
}

TEST(SegmentChargeFieldSource, UserRoutineGivesTheVoltagesOrItsFailure) {
  PlateSystem plate;
  plate.sys.records.voltages.time_dependence_letter = 't';
  {
    // Without a library the user routine reports its failure.
    auto source = plate.source();
    EXPECT_FALSE(source->voltages_at(0.5));
  }
  double time_asked = 0.0;
  plate.sys.services.user_volts = [&time_asked](UserRoutineBlock& b) {
    time_asked = b.value(1);
    EXPECT_EQ(b.value(2), 2.1);
    EXPECT_EQ(b.mode, 1);
    b.value(3) = 7.0;
    b.value(4) = 3.0;
    b.value(9) = 0.0;  // no failure
  };
  auto source = plate.source();
  ASSERT_TRUE(source->voltages_at(0.5));
  EXPECT_EQ(time_asked, 0.5);
  for (int i = 1; i <= 3; ++i) {
    const double expected = (*plate.unit)(i, 1) * 7.0 + (*plate.unit)(i, 2) * 3.0;
    EXPECT_NEAR(plate.q(i), expected, 1e-15 * std::fabs(expected)) << i;
  }
  plate.sys.services.user_volts = [](UserRoutineBlock& b) { b.value(9) = 5e9; };
  auto failing = plate.source();
  EXPECT_FALSE(failing->voltages_at(0.5));
}

TEST(SegmentChargeFieldSource, MagneticFieldComesFromTheFunctionGiven) {
  PlateSystem plate;
  EXPECT_EQ(plate.source()->magnetic_field({1, 2, 3}, 0.0), Vec3{});
  auto source = plate.source(0, [](const Vec3& p) { return Vec3{0.0, 0.0, 0.01 * p.x}; });
  EXPECT_EQ(source->magnetic_field({2, 0, 0}, 0.0), (Vec3{0, 0, 0.02}));
}

// A particle at d from an uncharged conducting plate: the field routines
// find the plate at d below it, and the equations of motion add the field
// e / (4 pi eps0 (2d)^2) of its image, towards the plate.
TEST(SegmentChargeFieldSource, ImageFieldAtDistanceFromAConductingPlane) {
  PlateSystem plate;
  const double d = 0.4;  // mm
  {
    auto untracked = plate.source(0);
    untracked->electric_field({1, 2, d}, 0.0);
    EXPECT_EQ(untracked->image().image_distance, 1.0e10);
  }
  auto source = plate.source(1);
  const Vec3 E = source->electric_field({1, 2, d}, 0.0);
  EXPECT_EQ(E, Vec3{});
  const ImageRecord image = source->image();
  EXPECT_NEAR(image.image_distance, d, 1e-12);
  EXPECT_EQ(image.image_direction, (Vec3{0, 0, -1}));
  EXPECT_EQ(image.image_strength, 1.0);

  tyx::testing::RecordingUserInterface ui;
  Session session(ui);
  MotionSwitches switches;
  switches.image_force = 1;
  RayKinematics k;
  k.charge_to_mass = -e_charge / m_electron;
  MotionContext m{session, *source, switches, k};
  const RayState dydx = DERIVS(m, 0.0, {1, 2, d, 0, 0, 0});
  const double field = 8.987552e9 * e_charge / std::pow(2.0 * d * 1e-3, 2) * 1e-3;  // V/mm
  EXPECT_NEAR(dydx[5], -e_charge / m_electron * field, 1e-12 * e_charge / m_electron * field);
  EXPECT_EQ(dydx[3], 0.0);
  EXPECT_EQ(dydx[4], 0.0);
}

}  // namespace
}  // namespace tyx::rays_testing
