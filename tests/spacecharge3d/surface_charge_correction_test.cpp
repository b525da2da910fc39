// The surface charges corrected for the space charge, from a matrix kept in
// the Inverse matrix file: the plain solution without space charge, the
// linear voltage of a graded segment, conductors at their voltages and a
// dielectric interface meeting its displacement condition with the space
// charge present; a short file is reported and the side files deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <omp.h>

#include "fields3d/lu_decomposition.hpp"
#include "fields3d/side_files.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "tests/spacecharge3d/space_charge_test_support.hpp"
#include "tests/support/known_matrix_file.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::space_charge_testing {
namespace {

constexpr int n = tyx::testing::known_matrix_size;

struct Fixture {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  SegmentTable segments;
  AppliedVoltages V;
  std::string inverse_path;

  Fixture() {
    segments.records.resize(n);
    SegmentRecord& s1 = segments[1];
    s1.set_vec(seg::centre, Vec3{0.0, 0.0, 0.0});
    s1(seg::voltage1) = 1.1;
    s1(seg::voltage2) = 1.1;
    // Voltage 1 at x = 0 and voltage 2 at x = 10: 25 V at x = 2.5.
    SegmentRecord& s2 = segments[2];
    s2.set_vec(seg::centre, Vec3{2.5, 0.0, 0.0});
    s2(seg::voltage1) = 1.1;
    s2(seg::voltage2) = 2.1;
    s2(seg::gradient_direction) = 1.1;
    s2(seg::application1) = 0.0;
    s2(seg::application2) = 10.0;
    SegmentRecord& s3 = segments[3];
    s3.set_vec(seg::centre, Vec3{5.0, 0.0, 0.0});
    s3.set_vec(seg::normal, Vec3{0.0, 0.0, 1.0});
    s3.set_vec(seg::reference_point, Vec3{5.0, 0.0, -1.0});
    s3(seg::voltage1) = -1.1;
    s3(seg::voltage2) = 2.0;
    s3(seg::application1) = 1.0;  // permittivities
    s3(seg::application2) = 4.0;
    V.voltage(1) = 0.0;
    V.voltage(2) = 100.0;
    inverse_path = (dir.path / "run.yyy").string();
  }

  // Writes the LU factors (or the inverse) of the known matrix, records
  // short of the end.
  void write_matrix(bool inverse, int short_by = 0) {
    tyx::testing::write_known_matrix(session, inverse_path, inverse, short_by);
  }

  std::array<double, n> solve(SpaceChargeState& sc, int inverse_stored) {
    SurfaceChargeRecords r{.segments = segments};
    r.inverse_stored = inverse_stored;
    std::vector<double> q(10, 0.0);
    CALC_CHARGESC(session, r, sc, n, q, V, {0, 0, 0, 0});
    return {q[0], q[1], q[2]};
  }
};

TEST(SurfaceChargeCorrection, WithoutSpaceChargeTheChargesAreThePlainSolution) {
  for (int inverse : {0, 1}) {
    Fixture f;
    f.write_matrix(inverse == 1);
    SpaceChargeState none;
    const auto q = f.solve(none, inverse);
    const auto b = tyx::testing::known_matrix_times(q);
    EXPECT_NEAR(b[0], 0.0, 1e-9) << inverse;
    EXPECT_NEAR(b[1], 25.0, 1e-9) << inverse;  // the graded segment at x = 2.5
    EXPECT_NEAR(b[2], 0.0, 1e-9) << inverse;
  }
}

TEST(SurfaceChargeCorrection, ConductorsStayAtTheirVoltagesAndTheInterfaceMeetsItsCondition) {
  for (int inverse : {0, 1}) {
    Fixture f;
    f.write_matrix(inverse == 1);
    SpaceChargeState sc;
    sc.run.space_charge_on = 1;
    sc.mesh.cell_size = 0.2;
    sc.mesh.cell_points = {{1.0, 0.0, 1.0}};
    sc.mesh.space_charges = {-2.0e-12};
    sc.mesh.highest_cell = 0;
    const auto q = f.solve(sc, inverse);
    const auto b = tyx::testing::known_matrix_times(q);
    const SymmetryIntegers none{0, 0, 0, 0};
    // The potential at a conductor centre: its segment charges' plus the
    // space charge's, equal to the applied voltage.
    EXPECT_NEAR(b[0] + SPCH_V(sc, {0.0, 0.0, 0.0}, none), 0.0, 1e-9) << inverse;
    EXPECT_NEAR(b[1] + SPCH_V(sc, {2.5, 0.0, 0.0}, none), 25.0, 1e-9) << inverse;
    // The interface row with the normal field of the space charge:
    // row . q - o (eps2 - eps1) N . E_sc = 0 (o = +1 here).
    const Vec3 E = SPCH_E(sc, {5.0, 0.0, 0.0}, none, 1);
    ASSERT_GT(std::abs(E.z), 0.0);
    EXPECT_NEAR(b[2] - (4.0 - 1.0) * E.z, 0.0, 1e-9) << inverse;
  }
}

TEST(SurfaceChargeCorrection, OneAndEightThreadsGiveTheSameBytes) {
  std::array<std::array<double, n>, 2> q{};
  const int before = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 8);
    Fixture f;
    f.write_matrix(false);
    SpaceChargeState sc = tube_state(0.1, 1.0e-4);
    for (int k = 0; k < 200; ++k) {
      add_tube(f.session, sc, {0.1 * k, 0.2, 0.5}, {0.1 * k + 0.1, 0.25, 0.6}, -1.0e-13, k + 1);
    }
    sc.rebuild_index();
    q[static_cast<std::size_t>(run)] = f.solve(sc, 0);
  }
  omp_set_num_threads(before);
  EXPECT_EQ(std::memcmp(q[0].data(), q[1].data(), sizeof(q[0])), 0);
}

TEST(SurfaceChargeCorrection, ShortInverseMatrixFileIsReportedAndTheSideFilesDeleted) {
  Fixture f;
  f.write_matrix(false, 2);
  const std::string binary = (f.dir.path / "run.xxx").string();
  ASSERT_EQ(f.session.units.open(channel::binary, binary, {.status = fio::OpenStatus::replace, .access = fio::Access::direct}),
            fio::IoStat::ok);
  SpaceChargeState sc;
  EXPECT_THROW(f.solve(sc, 0), RunAborted);
  const std::string text = f.ui.error_text();
  EXPECT_NE(text.find("Information on the previous saved ray data is missing"), std::string::npos) << text;
  EXPECT_NE(text.find("run.yyy"), std::string::npos) << text;
  EXPECT_NE(text.find("so the processed data, binary and Inverse matrix files"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(f.inverse_path));
  EXPECT_FALSE(std::filesystem::exists(binary));
}

TEST(SurfaceChargeCorrection, InverseImprovementOptionStopsTheIterations) {
  Fixture f;
  f.write_matrix(false);
  SpaceChargeState sc;
  SurfaceChargeRecords r{.segments = f.segments};
  r.improve_inverse = 1;
  std::vector<double> q(10, 0.0);
  EXPECT_THROW(CALC_CHARGESC(f.session, r, sc, n, q, f.V, {0, 0, 0, 0}), RunAborted);
  EXPECT_NE(f.ui.error_text().find("for improving the invertion of the matrix is in use."), std::string::npos);
}

}  // namespace
}  // namespace tyx::space_charge_testing
