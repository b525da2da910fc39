// The Bulirsch-Stoer step: its tables and step control, the rational
// extrapolation, the step-size underflow stop, and rays integrated through
// closed-form fields against their exact orbits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "rays3d/bulirsch_stoer.hpp"
#include "tests/rays3d/closed_form_fields.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays_testing {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BulirschStoerTables, ColumnsAndWorkFollowTheAccuracy) {
  const struct {
    double eps;
    int kmax;
  } rows[] = {{1e-2, 4}, {1e-3, 5}, {1e-4, 6}, {1e-5, 7}, {1e-6, 8}, {1e-9, 8}, {1e-12, 8}};
  for (const auto& row : rows) {
    BulirschStoerTables tables;
    bulirsch_stoer_tables(tables, row.eps);
    EXPECT_EQ(tables.kmax, row.kmax) << row.eps;
  }
  BulirschStoerTables tables;
  bulirsch_stoer_tables(tables, 1e-6);
  const double work[] = {3, 7, 13, 21, 31, 43, 57, 73, 91};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(tables.a[static_cast<std::size_t>(k)], work[k - 1]) << k;
  // alf(k, q) = (0.25 eps)^((a(k+1) - a(q+1)) / ((a(q+1) - a(1) + 1)(2k + 1))).
  EXPECT_DOUBLE_EQ(tables.alf[1][2], std::pow(0.25e-6, (7.0 - 13.0) / ((13.0 - 3.0 + 1.0) * 3.0)));
  EXPECT_DOUBLE_EQ(tables.alf[3][7], std::pow(0.25e-6, (21.0 - 73.0) / ((73.0 - 3.0 + 1.0) * 7.0)));
}

// The rational extrapolation of T(h) = sinh(h) / h, an even series in h,
// from the substep lengths of the step's columns converges on T(0) = 1; a
// column of values whose differences vanish takes the earlier difference
// and divides by nothing.
TEST(RationalExtrapolation, ConvergesOnTheLimitOfAnEvenSeries) {
  RationalExtrapolationTables tables;
  RayState yz{}, dy{};
  const double H = 1.0;
  double last_correction = 1.0;
  for (int k = 1; k <= 7; ++k) {
    const double h = H / bulirsch_stoer_sequence[static_cast<std::size_t>(k - 1)];
    RayState yest{};
    for (int j = 0; j < 6; ++j) yest[static_cast<std::size_t>(j)] = (1.0 + j) * std::sinh(h) / h;
    RZEXTR(tables, k, h * h, yest, yz, dy);
    if (k > 1 && last_correction > 1e-13) {
      EXPECT_LT(std::fabs(dy[0]), last_correction) << "column " << k;
      last_correction = std::fabs(dy[0]);
    }
  }
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(yz[static_cast<std::size_t>(j)], 1.0 + j, 1e-14 * (1.0 + j)) << j;

  RationalExtrapolationTables zeros;
  const RayState none{};
  RZEXTR(zeros, 1, 0.25, none, yz, dy);
  RZEXTR(zeros, 2, 0.0625, none, yz, dy);
  RZEXTR(zeros, 3, 1.0 / 36.0, none, yz, dy);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(yz[static_cast<std::size_t>(j)], 0.0);
    EXPECT_EQ(dy[static_cast<std::size_t>(j)], 0.0);
  }
}

// With no error at all (no field, no motion) the step is accepted after the
// second column: 2 + 4 evaluations of the equations of motion.
TEST(BulirschStoerStep, StepWithoutErrorIsAcceptedAfterTwoColumns) {
  UniformFields fields({0, 0, 0});
  TracedRay ray(fields, 1e-6);
  ray.y = {1, 2, 3, 0, 0, 0};
  ray.htry = 1e-3;
  ray.step();
  EXPECT_EQ(fields.electric_calls, 1 + 6);
  EXPECT_EQ(ray.t, 1e-3);
  const RayState start{1, 2, 3, 0, 0, 0};
  EXPECT_EQ(ray.y, start);
}

// Two calls with the same arguments give the same results bit for bit,
// whether the tables are fresh or those of an earlier step of the ray.
TEST(BulirschStoerStep, IdenticalCallsAgreeBitForBit) {
  FunctionFields fields;
  fields.E = [](const Vec3& p) { return Vec3{-p.x / (1.0 + p.z * p.z), 0.3 * p.y, 50.0 / (1.0 + norm2(p))}; };
  fields.B = [](const Vec3& p) { return Vec3{0.001 * p.y, 0.0, 0.02 + 0.001 * p.x}; };
  const RayState start{0.5, -0.2, 0.1, 2e6, 1e6, 3e6};
  const auto one_step = [&](BulirschStoerTables& tables, RayState& y, double& t) {
    TracedRay ray(fields, 1e-7, 'y');
    ray.y = start;
    ray.start_step();
    MotionContext m = ray.motion();
    const RayState dydx = DERIVS(m, 0.0, start);
    y = start;
    t = 0.0;
    return BSSTEP(m, tables, y, dydx, t, 2e-7, 1e-7, ray.error_scales(dydx, 2e-7), 1);
  };
  BulirschStoerTables tables;
  RayState y1{}, y2{}, y3{};
  double t1 = 0.0, t2 = 0.0, t3 = 0.0;
  const BulirschStoerStep s1 = one_step(tables, y1, t1);
  const BulirschStoerStep s2 = one_step(tables, y2, t2);
  BulirschStoerTables fresh;
  const BulirschStoerStep s3 = one_step(fresh, y3, t3);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(same_bits(y1[i], y2[i]) && same_bits(y1[i], y3[i])) << i;
  }
  EXPECT_TRUE(same_bits(s1.hdid, s2.hdid) && same_bits(s1.hdid, s3.hdid));
  EXPECT_TRUE(same_bits(s1.hnext, s2.hnext) && same_bits(s1.hnext, s3.hnext));
  EXPECT_TRUE(same_bits(t1, t2) && same_bits(t1, t3));
}

// A step proposes at most ten times the step it did, and a step far too
// long is shrunk before it is accepted.
TEST(BulirschStoerStep, StepGrowsAtMostTenfoldAndShrinksWhenTooLong) {
  UniformFields easy({0, 0, 10});
  TracedRay ray(easy, 1e-6);
  ray.kinematics.charge_number = 1.0;
  ray.kinematics.particle_mass = m_electron * 1822.858;
  ray.kinematics.rest_charge_to_mass = e_charge / ray.kinematics.particle_mass;
  ray.y = {0, 0, 0, 0, 0, 1e5};
  ray.htry = 1e-12;
  for (int k = 0; k < 7; ++k) {
    const BulirschStoerStep s = ray.step();
    EXPECT_LE(s.hnext, 10.0 * s.hdid * (1.0 + 1e-15)) << k;
    EXPECT_GT(s.hnext, 0.0);
  }

  // An ion of mass number 100 at 1e4 m/s in 0.1 T gyrates at 96 rad/ms: a
  // first step of 1 ms would go round 15 times.
  UniformFields hard({0, 0, 0}, {0, 0, 0.1});
  TracedRay curl(hard, 1e-6, 'y');
  curl.kinematics.charge_number = 1.0;
  curl.kinematics.particle_mass = 100.0 * m_electron * 1822.858;
  curl.kinematics.rest_charge_to_mass = e_charge / curl.kinematics.particle_mass;
  curl.y = {0, 0, 0, 1e4, 0, 0};
  curl.htry = 1.0;
  const BulirschStoerStep s = curl.step();
  EXPECT_LE(s.hdid, 0.7);
  EXPECT_GT(s.hdid, 0.0);
  EXPECT_NEAR(norm(velocity_of(curl.y)), 1e4, 1e-5 * 1e4);
}

// A step whose time no longer changes when the step is added has
// underflowed: the run stops with a message naming the ray and the time,
// and the files of the run are kept.
TEST(BulirschStoerStep, StepSizeUnderflowStopsTheRunAndKeepsTheFiles) {
  tyx::testing::ScratchDir dir;
  UniformFields fields({0, 0, 10});
  TracedRay ray(fields, 1e-6);
  std::vector<std::string> info;
  ray.session.units.attach_sink(channel::info_box, [&info](std::string_view r) { info.emplace_back(r); });
  const int units[] = {channel::ray_output, 3, 5, 6, 8};
  for (const int u : units) {
    ASSERT_EQ(ray.session.units.open(u, dir.file("unit" + std::to_string(u)), {fio::OpenStatus::replace}),
              fio::IoStat::ok);
  }
  ray.y = {0, 0, 0, 0, 0, 1e6};
  ray.t = 1.0e14;  // 1e-3 ms no longer changes this time
  ray.htry = 1.0e-3;
  EXPECT_THROW(ray.step(), RunAborted);
  const std::string text =
      "Step-size underflow: the integration step of ray number    1\n"
      "has become too small to advance its time of flight,\n"
      "at t =  1.00000E+14 ms.\n"
      "Try a larger ray inaccuracy or a smaller maximum step length.\n"
      "The files of the run have been kept.";
  EXPECT_EQ(ray.ui.error_text(), text);
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], "Step-size underflow: the integration step of ray number    1");
  ray.session.units.close_all();
  for (const int u : units) EXPECT_TRUE(std::filesystem::exists(dir.file("unit" + std::to_string(u)))) << u;
  EXPECT_NE(tyx::testing::file_text(dir.file("unit7")).find("has become too small"), std::string::npos);
}

// A field that is not a number never passes the error test: the step
// shrinks until it underflows, and the run stops instead of going on with
// no numbers (or shrinking for ever).
TEST(BulirschStoerStep, FieldThatIsNotANumberEndsInTheUnderflowStop) {
  FunctionFields fields;
  fields.E = [](const Vec3& p) {
    return p.z > 0.0 ? Vec3{0, 0, std::numeric_limits<double>::quiet_NaN()} : Vec3{0, 0, 1};
  };
  TracedRay ray(fields, 1e-6);
  ray.y = {0, 0, 0, 0, 0, 1e6};
  ray.htry = 1e-6;
  EXPECT_THROW(ray.step(), RunAborted);
  EXPECT_EQ(ray.ui.errors.size(), 1u);
  EXPECT_EQ(ray.ui.error_text().rfind("Step-size underflow", 0), 0u);
}

// ---- rays through closed-form fields -------------------------------------

// A singly charged ion of mass number 100 from 1e4 m/s along a uniform
// field of 10 V/mm: after d = 10 mm it has gained q dV = 100 eV, in the time
// of flight (sqrt(v0^2 + 2 a d) - v0) / a. (Below the ray inaccuracy in
// (v/c)^2 the tracer takes Newton's equation with the mass of the speed at
// the step start, which differs from Newton's orbit by (v/c)^2, 3e-9 here.)
TEST(ClosedFormOrbits, UniformElectricFieldGivesTheEnergyAndTimeOfFlight) {
  UniformFields fields({0, 0, 10});
  TracedRay ray(fields, 1e-6);
  ray.kinematics.charge_number = 1.0;
  ray.kinematics.particle_mass = 100.0 * m_electron * 1822.858;
  ray.kinematics.rest_charge_to_mass = e_charge / ray.kinematics.particle_mass;
  const double v0 = 1e4;
  ray.y = {0, 0, 0, 0, 0, v0};
  ray.hmax = 1.0 / v0;  // a 1 mm maximum step at the start
  const double d = 10.0;
  RayState before = ray.y;
  double t_before = ray.t;
  while (ray.y[2] < d) {
    before = ray.y;
    t_before = ray.t;
    ray.step();
    ASSERT_EQ(ray.kinematics.relativistic, 0);
  }
  // The time of the plane z = d, by Newton steps of the integrator from the
  // last point before it.
  ray.y = before;
  ray.t = t_before;
  for (int k = 0; k < 6 && std::fabs(d - ray.y[2]) > 1e-13; ++k) {
    ray.htry = (d - ray.y[2]) / ray.y[5];
    ray.hmax = std::fabs(ray.htry);
    ray.step();
  }
  const double a = e_charge / ray.kinematics.particle_mass * 10.0;  // (m/s) per ms
  const double t_flight = (std::sqrt(v0 * v0 + 2.0 * a * d) - v0) / a;
  EXPECT_NEAR(ray.t, t_flight, 1e-8 * t_flight);
  const double v = ray.y[5];
  const double gain = 0.5 * ray.kinematics.particle_mass * (v * v - v0 * v0) / e_charge;
  EXPECT_NEAR(gain, 100.0, 1e-8 * 100.0);
  EXPECT_EQ(ray.y[0], 0.0);
  EXPECT_EQ(ray.y[3], 0.0);
}

// An electron of 100 keV moving along x across a uniform field along z
// gains the momentum q E t along the field, whatever its speed: the
// relativistic equation of motion.
TEST(ClosedFormOrbits, RelativisticElectronGainsTheMomentumQEt) {
  const double E_field = -100.0;  // V/mm along z: the force on the electron is along +z
  UniformFields fields({0, 0, E_field});
  TracedRay ray(fields, 3e-7);
  const double v0 = speed_of(m_electron, 1.0e5);
  ray.y = {0, 0, 0, v0, 0, 0};
  ray.hmax = 1.0 / v0;
  const double T = 2.0e-6;  // ms
  ray.run_to(T);
  EXPECT_EQ(ray.kinematics.relativistic, 1);
  const Vec3 v = velocity_of(ray.y);
  const double gamma = 1.0 / std::sqrt(1.0 - dot(v, v) / (c_light * c_light));
  const double gamma0 = 1.0 / std::sqrt(1.0 - v0 * v0 / (c_light * c_light));
  const double pz = gamma * m_electron * v.z;
  const double qEt = -e_charge * (E_field * 1000.0) * (T * 1e-3);  // kg m/s
  EXPECT_NEAR(ray.t, T, 1e-15 * T);
  EXPECT_NEAR(pz, qEt, 1e-8 * qEt);
  EXPECT_NEAR(gamma * m_electron * v.x, gamma0 * m_electron * v0, 1e-9 * gamma0 * m_electron * v0);
  // The energy gained is the charge times the potential difference.
  const double gain = kinetic_energy(m_electron, norm(v)) - 1.0e5;
  EXPECT_NEAR(gain, -E_field * ray.y[2], 1e-7 * gain);
}

// In a uniform magnetic field of 0.01 T an electron returns to its start
// after one period 2 pi gamma m0 / (|q| B), with the relativistic mass, at
// 1 keV and at 100 keV, to 1e-8 of its gyration radius.
TEST(ClosedFormOrbits, ElectronInUniformMagneticFieldReturnsAfterOnePeriod) {
  for (const double energy : {1.0e3, 1.0e5}) {
    const double B = 0.01;
    UniformFields fields({0, 0, 0}, {0, 0, B});
    TracedRay ray(fields, 3e-7, 'y');
    const double v0 = speed_of(m_electron, energy);
    const double gamma = 1.0 / std::sqrt(1.0 - v0 * v0 / (c_light * c_light));
    const double period = two_pi * gamma * m_electron / (e_charge * B) * 1e3;  // ms
    const double radius = gamma * m_electron * v0 / (e_charge * B) * 1e3;      // mm
    ray.y = {0, 0, 0, v0, 0, 0};
    ray.hmax = 1.0 / v0;  // 1 mm
    ray.run_to(period);
    EXPECT_NEAR(ray.t, period, 1e-15 * period) << energy;
    const double miss = norm(position_of(ray.y));
    EXPECT_LT(miss, 1e-8 * radius) << energy << " eV: missed by " << miss / radius << " radii";
    EXPECT_EQ(ray.kinematics.relativistic, 1) << energy;
    EXPECT_NEAR(norm(velocity_of(ray.y)), v0, 1e-8 * v0) << energy;
  }
}

}  // namespace
}  // namespace tyx::rays_testing
