// tyx2d's segment charges corrected for the ray space charge, from a known
// 3 x 3 matrix in the Inverse matrix file (its LU factors or its inverse):
// the segments stay at their applied potentials, a graded segment at its
// linear one; the matrix is read once per run; a short file is reported.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <omp.h>

#include "fields3d/lu_decomposition.hpp"
#include "fields3d/side_files.hpp"
#include "run2d/run_state_2d.hpp"
#include "run2d/space_charge_binding_2d.hpp"
#include "run2d/space_charge_surface_2d.hpp"
#include "tests/support/known_matrix_file.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::run2d {
namespace {

// Also the size of the array solve returns from three named elements, so a smaller known matrix
// would not compile there.
constexpr int n = tyx::testing::known_matrix_size;

// One run's worth of state. The matrix lives here and not in solve, so that a second solve on the
// same Fixture can use what the first one read. Members are constructed in the order declared, so
// ui has to stay above session, which is built from it.
struct Fixture {
  tyx::testing::ScratchDir dir;
  tyx::testing::RecordingUserInterface ui;
  Session session{ui};
  geometry2d::SegmentTable segments;
  AppliedVoltages V;
  StoredChargeMatrix matrix;
  std::string inverse_path;

  Fixture() {
    namespace el = geometry2d::el;
    auto centre = [&](int i, double r, double z) {
      segments[i](el::mid_point) = r;
      segments[i](el::mid_point + 1) = z;
    };
    centre(1, 1.0, 0.0);
    // Voltage numbers are stored as reals with 0.1 added: 1.1 stands for voltage 1 and 2.1 for
    // voltage 2. Equal first and second numbers give an ungraded segment.
    segments[1](el::first_voltage) = 1.1;
    segments[1](el::second_voltage) = 1.1;
    // Graded along z: voltage 1 at z = 0, voltage 2 at z = 10; the centre
    // at z = 12.5 lies beyond them (125 V).
    centre(2, 1.0, 12.5);
    segments[2](el::first_voltage) = 1.1;
    segments[2](el::second_voltage) = 2.1;
    // 2.1 stands for the second coordinate, z. The potential at the centre is 0 + (12.5 - 0) / (10
    // - 0) * 100 = 125 V, so a value held at the end voltage, 100 V, would fail.
    segments[2](el::application_direction) = 2.1;
    segments[2](el::first_application) = 0.0;
    segments[2](el::second_application) = 10.0;
    centre(3, 3.0, 5.0);
    segments[3](el::first_voltage) = 2.1;
    segments[3](el::second_voltage) = 2.1;
    V.voltage(1) = 0.0;
    V.voltage(2) = 100.0;
    inverse_path = (dir.path / "run.yyy").string();
  }

  void write_matrix(bool inverse, int short_by = 0) {
    tyx::testing::write_known_matrix(session, inverse_path, inverse, short_by);
  }

  // inverse_stored must agree with the form write_matrix put in the file: 0 for the LU factors, 1
  // for the inverse. Without spch the record holds an empty function.
  std::array<double, n> solve(int inverse_stored, std::function<double(const Point2&)> spch = {}) {
    SurfaceChargeRecords2d r{.segments = segments,
                             .matrix = matrix,
                             .inverse_stored = inverse_stored,
                             .requested_inaccuracy = nullptr,
                             .inaccuracy_in_use = 0.0,
                             .space_charge_potential = std::move(spch),
                             .virtual_cathode_potential = {}};
    // Longer than the three segments need; just the first three charges are returned.
    std::vector<double> q(10, 0.0);
    CALC_CHARGESC(session, r, n, q, V);
    return {q[0], q[1], q[2]};
  }
};

TEST(SurfaceCharges2d, SegmentsKeepTheirPotentialsWithTheSpaceCharge) {
  for (int inverse : {0, 1}) {
    Fixture f;
    f.write_matrix(inverse == 1);
    auto spch = [](const Point2& p) { return 7.0 + 2.0 * p[0] - 0.5 * p[1]; };
    // Multiplying the charges by the known matrix gives back the potentials they make at the
    // centres. With the space charge added these must be the applied ones: at segment 2 the space
    // charge gives 7 + 2 - 6.25 = 2.75 V, which leaves 122.25 V to the charges.
    const auto b = tyx::testing::known_matrix_times(f.solve(inverse, spch));
    EXPECT_NEAR(b[0] + spch({1.0, 0.0}), 0.0, 1e-9) << inverse;
    EXPECT_NEAR(b[1] + spch({1.0, 12.5}), 125.0, 1e-9) << inverse;
    EXPECT_NEAR(b[2] + spch({3.0, 5.0}), 100.0, 1e-9) << inverse;
  }
}

TEST(SurfaceCharges2d, MatrixIsReadOncePerRun) {
  Fixture f;
  f.write_matrix(false);
  const auto q1 = f.solve(0);
  std::filesystem::resize_file(f.inverse_path, 16);  // the file is not read again
  const auto q2 = f.solve(0);
  EXPECT_EQ(q1, q2);
  EXPECT_TRUE(f.ui.errors.empty());
}

TEST(SurfaceCharges2d, OneAndEightThreadsGiveTheSameBytes) {
  std::array<std::array<double, n>, 2> q{};
  // The thread count is global to the process, so it is put back after the loop for the tests that
  // follow.
  const int before = omp_get_max_threads();
  for (int run = 0; run < 2; ++run) {
    omp_set_num_threads(run == 0 ? 1 : 8);
    Fixture f;
    f.write_matrix(false);
    // The space charge of 300 ring tubes, summed by SPCH_V.
    SpaceChargeState2d sc;
    SpaceChargeKernels2d k;
    k.thresholds = fields2d::accuracy_thresholds(3e-3, 1e-7);
    // The tubes join end to end, from r = 0.501, z = 0.05 to r = 0.801, z = 15.05, and so pass
    // beside the centre of segment 2.
    for (int t = 1; t <= 300; ++t) {
      TubeRecord2d tube;
      tube(tube2d::first_end) = 0.5 + 0.001 * t;
      tube(tube2d::first_end + 1) = 0.05 * t;
      tube(tube2d::second_end) = 0.5 + 0.001 * t + 1e-3;
      tube(tube2d::second_end + 1) = 0.05 * t + 0.05;
      tube(tube2d::length) = std::hypot(1e-3, 0.05);
      tube(tube2d::sin_angle) = 1e-3 / tube(tube2d::length);
      tube(tube2d::cos_angle) = 0.05 / tube(tube2d::length);
      // This value and the next are those of ring_band at radius 0.5 and eps0 = 1e-3: 3 * 0.5 *
      // 0.5 = 0.75, and 3 + 1 + 0.1 = 4.1. The moment is its formula at mean radius 0.5, cosine 1
      // and length 0.05.
      tube(tube2d::near_distance) = 0.75;
      tube(tube2d::ring_points) = 4.1;
      tube(tube2d::axial_moment) = (12.0 * 0.25 - 2.0 * 0.0025) / 16.0;
      tube(tube2d::thickness) = 0.05;
      sc.tubes.records.push_back(tube);
      sc.run.charge.push_back(-1e-13);
    }
    sc.run.tube_count = 300;
    const SpaceChargeSum2d sum{k, sc.mesh, sc.run, sc.tubes, true, 1, 1};
    q[static_cast<std::size_t>(run)] = f.solve(0, [&](const Point2& p) { return SPCH_V(sum, p); });
  }
  omp_set_num_threads(before);
  // Floating-point sums depend on the order of their terms, so a comparison of bytes shows up a
  // sum that changes with the number of threads, which a tolerance would hide.
  EXPECT_EQ(std::memcmp(q[0].data(), q[1].data(), sizeof(q[0])), 0);
}

TEST(SurfaceCharges2d, ShortInverseMatrixFileIsReportedAndTheSideFilesDeleted) {
  Fixture f;
  f.write_matrix(false, 2);
  const std::string binary = (f.dir.path / "run.xxx").string();
  // The file must exist before the solve, or the check that it has been deleted would pass without
  // testing anything.
  ASSERT_EQ(f.session.units.open(channel::binary, binary, {.status = fio::OpenStatus::replace, .access = fio::Access::direct}),
            fio::IoStat::ok);
  EXPECT_THROW(f.solve(0), RunAborted);
  const std::string text = f.ui.error_text();
  EXPECT_NE(text.find("Information on the previous saved ray data is missing"), std::string::npos) << text;
  EXPECT_NE(text.find("run.yyy"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(f.inverse_path));
  EXPECT_FALSE(std::filesystem::exists(binary));
}

// The run's settings reach the kernels; the images follow the symmetry planes.
TEST(SpaceChargeBinding2d, KernelsAndImagesOfTheRun) {
  Run2DState state;
  state.geometry_kind = 'p';
  state.thresholds = fields2d::accuracy_thresholds(3e-4, 1e-7);
  state.geometry.planar_constant = 2.0 * std::log(1400.0);
  state.geometry.system_size = 700.0;
  // A symmetry plane in the first coordinate and none in z: the plane doubles the images to 2, and
  // no plane leaves 1.
  state.geometry.symmetry = {1, 0};
  SpaceChargeState2d sc;
  sc.mesh.spacing = 0.2;
  set_kernel_constants('p', sc.mesh, sc.run);
  const SpaceChargeKernels2d k = space_charge_kernels_of_run(state, sc);
  EXPECT_EQ(k.thresholds.e, 3e-4);
  EXPECT_EQ(k.reference_voltage, 3.0);
  // Held against the mesh's own field, not a number, so this checks that the value is handed on
  // and not how it is computed.
  EXPECT_EQ(k.rod_radius_sq, sc.mesh.effective_radius_sq);
  EXPECT_EQ(k.planar_constant, state.geometry.planar_constant);
  const SpaceChargeSum2d s = space_charge_sum_of_run(state, k, sc, false);
  EXPECT_EQ(s.images_1, 2);
  EXPECT_EQ(s.images_z, 1);
}

}  // namespace
}  // namespace tyx::run2d
