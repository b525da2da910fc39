// Densities of cells and tubes, the density report and the nearest ray
// points, on worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "spacecharge3d/space_charge.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::space_charge_testing {
namespace {

// Hand-built charge tubes and mesh cells with known answers check the density queries, the density
// report, the nearest-ray search and the deposit of tubes. Each test fills a SpaceChargeState,
// either by depositing tubes or by writing a sorted cell table directly, then queries it and
// compares the result with worked numbers. The state persists between queries, so mode flags set
// for one check stay in force for the next ones until they are reset. no_reference lies 1e10 away
// along x, so the reference-point correction cannot touch the cell checks.
const Vec3 no_reference{1.0e10, 0.0, 0.0};

TEST(SpaceChargeDensity, TubeDensityIsItsChargeOverItsVolume) {
  Session session;
  // The expected values below use the rounded 3.1416; full pi would differ by about 2.3e-6
  // relative, far more than the 1e-12 tolerance. Here 1e6 * 2e-12 / 31.416 gives 6.366e-8.
  const double Q = 2.0e-12;
  const double L = 10.0;
  SpaceChargeState sc = tube_state(2.0, 1.0e-4);  // R = 1
  add_tube(session, sc, {0.0, 0.0, 0.0}, {0.0, 0.0, L}, Q);
  const DensityQueryRecords q;
  const SymmetryIntegers none{0, 0, 0, 0};
  const Vec3 far_reference{50.0, 50.0, 50.0};
  // On the axis away from the ends: 1e6 Q / (pi R^2 L).
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, 0.1, 0, far_reference) /
                  (1.0e6 * Q / (3.1416 * L)),
              1.0, 1e-12);
  // 1.2 mm from the axis: outside.
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {1.2, 0.0, 5.0}, none, 0.1, 0, far_reference), 0.0);
  // On the reference point the sphere counts half.
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, 0.1, 0, {0.0, 0.0, 5.0}) /
                  (2.0e6 * Q / (3.1416 * L)),
              1.0, 1e-12);
  // The reference point is 0.05 away, inside the averaging radius of 0.1, so the sphere is cut
  // only in part. The result must lie strictly between the full-sphere value and the doubled
  // half-sphere value.
  const double near_ref = SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, 0.1, 0, {0.05, 0.0, 5.0});
  EXPECT_GT(near_ref, 1.0e6 * Q / (3.1416 * L));
  EXPECT_LT(near_ref, 2.0e6 * Q / (3.1416 * L));
  // The tubes of the ray left out while tracing do not count.
  sc.field.tracing_active = 1;
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, 0.1, 1, far_reference), 0.0);
  // The later checks share sc, so tracing has to be switched off again before them.
  sc.field.tracing_active = 0;
  // Current-density mode: the density times the mean velocity.
  sc.current_density_mode = 1;
  const double J = SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, 0.1, 0, far_reference);
  EXPECT_NEAR(J / (1.0e6 * Q / (3.1416 * L) * 1.0e6), 1.0, 1e-12);
  // The query leaves its vector in sc, so it is read after the call. The tube runs along z, so the
  // z component carries the whole of J.
  EXPECT_NEAR(sc.current_density_vector.z, J, 1e-9 * J);
  // Inside a solid electrode there is nothing.
  sc.current_density_mode = 0;
  DensityQueryRecords solid;
  // The query point z = 5 satisfies p.z > 4, so the result is 0 although the tube passes through
  // it. The test is put in separate records so that q stays without a solid for the check that
  // follows.
  solid.inside_solid = [](const Vec3& p) { return p.z > 4.0; };
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, solid, {0.0, 0.0, 5.0}, none, 0.1, 0, far_reference), 0.0);
  // The line form (a large averaging sphere): the charge of the part of the
  // tube inside the sphere.
  const double r = 3.0;
  // The sphere spans z = 2 to 8, that is 6 of the 10 units of length and 0.6 of the charge: 1e6 *
  // 1.2e-12 / (4.1888 * 27) = 1.061e-8. The tube's own width does not enter.
  const double line = SPACE_CHARGE_DENSITY(sc, session, q, {0.0, 0.0, 5.0}, none, r, 0, far_reference);
  EXPECT_NEAR(line / (1.0e6 * Q * (2.0 * r / L) / (4.1888 * r * r * r)), 1.0, 1e-9);
}

TEST(SpaceChargeDensity, CellDensityIsFoldedIntoTheMinimumSector) {
  Session session;
  SpaceChargeState sc;
  sc.mesh.cell_size = 1.0;
  sc.mesh.mesh_origin = {0.0, 0.0, 0.0};
  sc.mesh.reset();
  // Cells (0,0,0), (1,2,0) and (2,1,0), sorted by x index first.
  sc.mesh.cell_points = {{0.5, 0.5, 0.5}, {1.5, 2.5, 0.5}, {2.5, 1.5, 0.5}};
  sc.mesh.space_charges = {0.0, 1.0e-12, 3.0e-12};
  sc.mesh.highest_cell = 2;
  // The table is written by hand, so the extent must be set to cover it: x and y indices run 0 to
  // 2, z only 0. One x layer then takes 3 * 1 = 3 codes, so ordering by x index keeps the codes
  // ascending, as the search needs.
  sc.mesh.mesh_extent = {3, 3, 1};
  const DensityQueryRecords q;
  // The point falls in cell (2,1,0), of unit volume: 3e-12 * 1e6 / 1 = 3e-6.
  EXPECT_NEAR(SPACE_CHARGE_DENSITY(sc, session, q, {2.2, 1.2, 0.2}, {1, 0, 0, 0}, 0.1, 0, no_reference), 3.0e-6,
              1e-18);
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {-2.2, 1.2, 0.2}, {1, 0, 0, 0}, 0.1, 0, no_reference),
            SPACE_CHARGE_DENSITY(sc, session, q, {2.2, 1.2, 0.2}, {1, 0, 0, 0}, 0.1, 0, no_reference));
  // With the x = y plane active, (1.2, 2.2) is swapped to (2.2, 1.2) and reads cell (2,1,0). The
  // next check has no symmetry, so the same point reads cell (1,2,0) and its 1e-12.
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {1.2, 2.2, 0.2}, {0, 0, 0, 1}, 0.1, 0, no_reference), 3.0e-6);
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {1.2, 2.2, 0.2}, {0, 0, 0, 0}, 0.1, 0, no_reference), 1.0e-6);
  // No cell there, and a frozen mesh outside its cover: 0 and the mesh unchanged.
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {0.2, 2.2, 0.2}, {0, 0, 0, 0}, 0.1, 0, no_reference), 0.0);
  sc.mesh.mesh_frozen = 1;
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {9.0, 0.2, 0.2}, {0, 0, 0, 0}, 0.1, 0, no_reference), 0.0);
  EXPECT_EQ(sc.mesh.mesh_extent, (std::array<int, 3>{3, 3, 1}));
  // FINDADDRESS_SC raises point_outside on a frozen mesh, but a density query must not leave that
  // flag set.
  EXPECT_EQ(sc.mesh.point_outside, 0);
  // Current-density mode with cells gives 0.
  sc.current_density_mode = 1;
  EXPECT_EQ(SPACE_CHARGE_DENSITY(sc, session, q, {2.2, 1.2, 0.2}, {0, 0, 0, 0}, 0.1, 0, no_reference), 0.0);
}

// Two cells lie inside the unit box and one at x = 3 lies outside, so the average and the listing
// must both leave the third one out.
TEST(SpaceChargeDensity, ReportAveragesTheCellsOfTheRegion) {
  tyx::testing::ScratchDir dir;
  Session session;
  std::string info;
  // Each record gets a newline so that one search can match text spanning two records. The sink
  // refers to info, so info must be alive whenever something is written to this channel.
  session.units.attach_sink(channel::info_box, [&](std::string_view r) {
    info += r;
    info += '\n';
  });
  const std::string path = (dir.path / "rays.out").string();
  session.units.open(channel::ray_output, path, {.status = fio::OpenStatus::replace});
  SpaceChargeState sc;
  sc.mesh.cell_size = 0.5;
  sc.mesh.cell_points = {{0.25, 0.25, 0.25}, {0.75, 0.25, 0.25}, {3.0, 0.25, 0.25}};
  sc.mesh.space_charges = {1.0e-12, 3.0e-12, 5.0e-12};
  sc.mesh.highest_cell = 2;
  sc.tubes.density_shape = 'x';
  sc.tubes.density_limits = {{{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}}};
  SPCH_DENSITY(session, sc, 1, 0, 1, 0);
  // (1 + 3) e-12 x 1e6 / (0.125 x 2) = 1.6e-5.
  EXPECT_NE(info.find("The average space-charge density in the defined volume is approximately\n"
                      "  1.60E-05 Coulomb per metre cubed"),
            std::string::npos)
      << info;
  // The file is read back while the unit is still open, so buffered records have to be flushed
  // first.
  session.units.flush(channel::ray_output);
  const std::string out = tyx::testing::file_text(path);
  // The listed density is that of the first cell alone: 1e-12 * 1e6 / 0.5^3 = 8e-6.
  EXPECT_NE(out.find("  2.5000E-01  2.5000E-01  2.5000E-01    8.00E-06"), std::string::npos) << out;
  EXPECT_EQ(out.find("3.0000E+00"), std::string::npos) << out;
  // A region without cells: 1.0e10.
  info.clear();
  // The box starts at x = 10, beyond the last cell, so there is nothing to average and 1e10 is
  // reported instead. Clearing info first keeps the earlier report out of the match.
  sc.tubes.density_limits = {{{10.0, 0.0, 0.0}, {11.0, 1.0, 1.0}}};
  SPCH_DENSITY(session, sc, 0, 1, 1, 0);
  EXPECT_NE(info.find("  1.00E+10 Coulomb per metre cubed"), std::string::npos) << info;
  session.units.close_all();
}

TEST(NearestRays, WorkedPointsOfOneTube) {
  Session session;
  SpaceChargeState sc = tube_state(0.2, 1.0e-4);
  std::array<double, 6> p1{0.0, 0.0, 0.0, 0.0, 0.0, 1.0e6};
  std::array<double, 6> p2{0.0, 0.0, 10.0, 0.0, 0.0, 2.0e6};
  TubeDepositContext c;
  c.ray = 3;
  // dq is a variable rather than a literal because DEPOSIT_CHARGE_TUBE can rewrite the charge
  // passed to it.
  double dq = 1.0e-12;
  NearestRayTables out;
  // All flags are zero, so no ray counts as having emitted. This matters only when the last
  // argument of NEAREST_RAYS is 1.
  const OneBasedTable<int> flags(2, 8000, 0);
  // Before any tube: nothing found.
  NEAREST_RAYS(sc, {1.0, 0.0, 5.0}, {0, 0, 0, 0}, out, flags, 0);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(out.distances[static_cast<std::size_t>(k)], 1.0e10);
    EXPECT_EQ(out.ray_numbers[static_cast<std::size_t>(k)], 0);
    EXPECT_EQ(out.positions[static_cast<std::size_t>(k)].x, 1.0e10);
  }
  DEPOSIT_CHARGE_TUBE(session, sc, c, dq, p1, p2, 0.0, 1.0, 0.0);
  NEAREST_RAYS(sc, {1.0, 0.0, 5.0}, {0, 0, 0, 0}, out, flags, 0);
  EXPECT_DOUBLE_EQ(out.distances[0], 1.0);
  EXPECT_EQ(out.positions[0], (Vec3{0.0, 0.0, 5.0}));
  // Position and velocity are interpolated along the tube: z = 5 is halfway, so the speed is the
  // mean of 1e6 and 2e6.
  EXPECT_EQ(out.velocities[0], (Vec3{0.0, 0.0, 1.5e6}));
  EXPECT_EQ(out.ray_numbers[0], 3);
  EXPECT_EQ(out.distances[1], 1.0e10);
  NEAREST_RAYS(sc, {1.0, 0.0, 12.0}, {0, 0, 0, 0}, out, flags, 0);
  // The point is 2 beyond the end of the tube and 1 to the side, so the distance is measured to
  // the end: sqrt(1 + 4). Position and velocity are instead extrapolated along the line, to z = 12
  // and 1e6 + 1.2 * 1e6 = 2.2e6.
  EXPECT_DOUBLE_EQ(out.distances[0], std::sqrt(5.0));
  EXPECT_NEAR(distance(out.positions[0], Vec3{0.0, 0.0, 12.0}), 0.0, 1e-12);
  EXPECT_NEAR(out.velocities[0].z, 2.2e6, 1e-6);
  NEAREST_RAYS(sc, {0.0, 0.0, 25.0}, {0, 0, 0, 0}, out, flags, 0);
  // At 15 past the end of a tube of length 10 the tube is no longer accepted. The entry returns to
  // 1e10, so results of the previous call do not linger in out.
  EXPECT_EQ(out.distances[0], 1.0e10);
  // A cathode set: rays that did not emit are not searched.
  NEAREST_RAYS(sc, {1.0, 0.0, 5.0}, {0, 0, 0, 0}, out, flags, 1);
  EXPECT_EQ(out.distances[0], 1.0e10);

  // Found through the x = 0 image, returned on the side of P.
  SpaceChargeState s2 = tube_state(0.2, 1.0e-4);
  std::array<double, 6> a{2.0, 0.0, 0.0, 0.0, 0.0, 1.0e6};
  std::array<double, 6> b{2.0, 0.0, 10.0, 0.0, 0.0, 1.0e6};
  DEPOSIT_CHARGE_TUBE(session, s2, c, dq, a, b, 0.0, 1.0, 0.0);
  // The tube at x = 2 is 3 away directly, but its image at x = -2 is only 1 away.
  NEAREST_RAYS(s2, {-1.0, 0.0, 5.0}, {1, 0, 0, 0}, out, flags, 0);
  EXPECT_DOUBLE_EQ(out.distances[0], 1.0);
  EXPECT_EQ(out.positions[0], (Vec3{-2.0, 0.0, 5.0}));
  // With x = 0, y = 0 and x = y every image is brought back beside P.
  SpaceChargeState s3 = tube_state(0.2, 1.0e-4);
  std::array<double, 6> c1{2.0, 1.0, 0.0, 0.0, 0.0, 1.0e6};
  std::array<double, 6> c2{2.0, 1.0, 10.0, 0.0, 0.0, 1.0e6};
  DEPOSIT_CHARGE_TUBE(session, s3, c, dq, c1, c2, 0.0, 1.0, 0.0);
  // The planes turn (2, 1) into eight images, (±2, ±1) and (±1, ±2). For P = (-1.1, 2.2) the
  // nearest is (-1, 2), at sqrt(0.01 + 0.04) = 0.224.
  for (const Vec3& P : {Vec3{-1.1, 2.2, 4.0}, Vec3{1.2, -2.1, 4.0}, Vec3{-2.0, -1.0, 4.0}, Vec3{0.9, 1.9, 4.0}}) {
    NEAREST_RAYS(s3, P, {1, 1, 0, 1}, out, flags, 0);
    // Stops at the 1e10 of an empty result, so the comparison below is made only on a tube that
    // was found.
    ASSERT_LT(out.distances[0], 1.0);
    EXPECT_NEAR(distance(out.positions[0], P), out.distances[0], 1e-12) << P.x << " " << P.y;
  }
}

TEST(NearestRays, EqualDistancesKeepTheFirstFoundAndEveryTubeOfEveryRayIsSeen) {
  Session session;
  SpaceChargeState sc = tube_state(0.2, 1.0e-4);
  double dq = 1.0e-12;
  // Three rays of two steps each, at x = -1, +1 and +1 (the third equal to
  // the second, at the same distance from the point).
  const double xs[] = {-1.0, 1.0, 1.0};
  for (int ray = 1; ray <= 3; ++ray) {
    TubeDepositContext c;
    c.ray = ray;
    for (int s = 0; s < 2; ++s) {
      std::array<double, 6> a{xs[ray - 1], 0.0, 5.0 * s, 0.0, 0.0, 1.0e6};
      std::array<double, 6> b{xs[ray - 1], 0.0, 5.0 * (s + 1), 0.0, 0.0, 1.0e6};
      DEPOSIT_CHARGE_TUBE(session, sc, c, dq, a, b, 0.0, 1.0, 0.0);
    }
  }
  NearestRayTables out;
  const OneBasedTable<int> flags(2, 8000, 0);
  // All three rays pass at distance 1, so only the order of the search decides: ray 1 comes first,
  // then ray 2.
  NEAREST_RAYS(sc, {0.0, 0.0, 7.5}, {0, 0, 0, 0}, out, flags, 0);
  EXPECT_EQ(out.ray_numbers[0], 1);
  EXPECT_EQ(out.ray_numbers[1], 2);
  EXPECT_DOUBLE_EQ(out.distances[1], 1.0);
  // The last step of the last ray is found too (z 5..10).
  NEAREST_RAYS(sc, {1.5, 0.0, 9.5}, {0, 0, 0, 0}, out, flags, 0);
  EXPECT_DOUBLE_EQ(out.distances[0], 0.5);
  EXPECT_EQ(out.ray_numbers[0], 2);
  EXPECT_DOUBLE_EQ(out.distances[1], 0.5);
  // Rays 2 and 3 tie at 0.5. The matching step of ray 3 is the last tube deposited, so a search
  // ending one tube early would miss it.
  EXPECT_EQ(out.ray_numbers[1], 3);
}

}  // namespace
}  // namespace tyx::space_charge_testing

namespace tyx::space_charge_testing {
namespace {

// A charge smaller than one quantum is replaced by a whole quantum or by zero, with a probability
// that keeps the mean; larger charges pass unchanged.
TEST(SpaceChargeTubes, SmallChargesAreQuantisedAndTheTableHasItsLimit) {
  tyx::testing::RecordingUserInterface ui;
  Session session(ui);
  SpaceChargeState sc = tube_state(0.2, 1.0e-4);
  sc.run.quantised_charges = 1;
  std::mt19937_64 g(11);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  TubeDepositContext c;
  c.ray = 1;
  c.charge_number = -1.0;
  // The random source is supplied by the caller. The lambda refers to g and uniform, so both must
  // outlive every deposit made with c.
  c.uniform = [&] { return uniform(g); };
  const double quantum = -1.602189e-19 * 1000.0;
  const std::array<double, 6> a{0.0, 0.0, 0.0, 0.0, 0.0, 1.0e6};
  const std::array<double, 6> b{0.0, 0.0, 1.0, 0.0, 0.0, 1.0e6};
  int given = 0;
  const int steps = 4000;
  for (int k = 0; k < steps; ++k) {
    // The deposit overwrites dq with the quantum or 0, so it is set anew for each step.
    double dq = 0.3 * quantum;
    DEPOSIT_CHARGE_TUBE(session, sc, c, dq, a, b, 0.0, 1.0, 0.0);
    if (dq == quantum) ++given;
    EXPECT_TRUE(dq == quantum || dq == 0.0);
  }
  // The standard deviation of the fraction is sqrt(0.3 * 0.7 / 4000) = 0.007, so 0.03 allows about
  // four of them.
  EXPECT_NEAR(static_cast<double>(given) / steps, 0.3, 0.03);
  double big = 2.5 * quantum;
  DEPOSIT_CHARGE_TUBE(session, sc, c, big, a, b, 0.0, 1.0, 0.0);
  EXPECT_EQ(big, 2.5 * quantum);
  // The counters hold all deposits, those below one quantum, and those of the latter raised to a
  // quantum. The 2.5-quantum charge therefore adds to the first only.
  EXPECT_EQ(sc.run.quantisation_counts[0], steps + 1);
  EXPECT_EQ(sc.run.quantisation_counts[1], steps);
  EXPECT_EQ(sc.run.quantisation_counts[2], given);

  // The 50001st tube stops the run.
  SpaceChargeState full = tube_state(0.2, 1.0e-4);
  // Setting the count directly puts the table at its limit without making 50000 deposits.
  full.run.tube_count = 50000;
  double dq = 1.0e-12;
  EXPECT_THROW(DEPOSIT_CHARGE_TUBE(session, full, c, dq, a, b, 0.0, 1.0, 0.0), RunAborted);
  EXPECT_NE(ui.error_text().find("Too many trajectory space-charge tubes have been created."), std::string::npos);
  EXPECT_NE(ui.error_text().find("Maximum allowed number is   50000"), std::string::npos) << ui.error_text();
}

TEST(SpaceChargeTubes, RegionDiametersApplyStrictlyInsideTheirBounds) {
  Session session;
  SpaceChargeState sc = tube_state(0.4, 1.0e-4);
  sc.run.diameter_change = 1;
  // Region 1 gives radius 0.5. The 0 for region 2 means no diameter of its own, so z = 35 keeps
  // 0.4 / 2 = 0.2.
  sc.run.region_diameters = {1.0, 0.0};
  TubeDepositContext c;
  c.ray = 1;
  c.step_region_letter = 'z';
  c.step_region_count = 2;
  c.region_lower = {10.0, 30.0};
  c.region_upper = {20.0, 40.0};
  struct Case {
    double z, radius;
  };
  // Each step is centred on k.z. The step about 20 starts at 19.9 and the one about 10 ends at
  // 10.1, both inside region 1, yet they keep 0.2: one end inside is not enough.
  for (const Case k : {Case{15.0, 0.5}, Case{20.0, 0.2}, Case{10.0, 0.2}, Case{35.0, 0.2}, Case{50.0, 0.2}}) {
    const std::array<double, 6> a{0.0, 0.0, k.z - 0.1, 0.0, 0.0, 1.0e6};
    const std::array<double, 6> b{0.0, 0.0, k.z + 0.1, 0.0, 0.0, 1.0e6};
    double dq = 1.0e-12;
    DEPOSIT_CHARGE_TUBE(session, sc, c, dq, a, b, 0.0, 1.0, 0.0);
    // Tubes are numbered from 1, so tube_count is the index of the one just deposited.
    EXPECT_DOUBLE_EQ(sc.tubes.value(sc.run.tube_count, tube::radius), k.radius) << k.z;
  }
  // Following the beam (zv) with no ray crossing the plane: the diameter
  // falls back to the one read.
  SpaceChargeState follow = tube_state(0.4, 1.0e-4);
  follow.run.input_diameter = 0.4;
  follow.run.diameter_change = 1;
  follow.run.diameter_follows_beam = 1;
  follow.run.rms_beam_radius = 1;
  follow.run.diameter_factor = 0.5;
  RayStartData none;
  TubeDepositContext f;
  f.points = &none;
  const std::array<double, 6> a{0.0, 0.0, 0.0, 0.0, 0.0, 1.0e6};
  const std::array<double, 6> b{0.0, 0.0, 1.0, 0.0, 0.0, 1.0e6};
  double dq = 1.0e-12;
  DEPOSIT_CHARGE_TUBE(session, follow, f, dq, a, b, 0.0, 1.0, 0.0);
  // With no rays there is no beam radius to follow, so the radius is half of input_diameter.
  // Applying diameter_factor to the fallback as well would give 0.1.
  EXPECT_EQ(follow.tubes.value(1, tube::radius), 0.2);
}

}  // namespace
}  // namespace tyx::space_charge_testing
