// The lens properties of a solved two-tube lens: the axial values of the
// lens mode, and the whole request with letter p and an object line.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"
#include "fields2d/charge_matrix_2d.hpp"
#include "fields2d/lens_report_2d.hpp"
#include "fields2d/lens_request_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::ChargeRun2d;
using testing::line;

// Two tubes of radius 5 mm with a 2 mm gap at z = 0, voltages 1 and 2.
struct TwoTubeLens {
  ChargeRun2d run{'c', 1, 0, 1e-4};
  int n = 0;
  std::vector<double> V{1000.0, 3000.0};
  std::vector<double> q;
  std::unique_ptr<LensAxialTables> tables = std::make_unique<LensAxialTables>();
  TwoTubeLens() {
    run.add(line(5.0, -60.0, 5.0, -1.0, 60, 1));
    run.add(line(5.0, 1.0, 5.0, 60.0, 60, 2));
    n = run.solve(2);
    q.resize(static_cast<std::size_t>(n));
    superpose_unit_charges_2d(run.charge.unit_charges, n, V, q);
  }
};

TEST(LensAxialValues, SameOnOneAndEightThreads) {
  TwoTubeLens lens;
  LensAxialTables& t = *lens.tables;
  const int points = 1001;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  lens_axial_values(lens.run.field, t, 1, points, -30.0, 30.0, lens.n, lens.q, {0, 0}, 0);
  omp_set_num_threads(8);
  lens_axial_values(lens.run.field, t, 2, points, -30.0, 30.0, lens.n, lens.q, {0, 0}, 0);
  omp_set_num_threads(saved);
  for (int i = 1; i <= points; ++i) {
    ASSERT_EQ(std::memcmp(&t.LensAxialPotentials(i, 1), &t.LensAxialPotentials(i, 2), sizeof(double)), 0) << i;
    ASSERT_EQ(std::memcmp(&t.LensAxialFields(i, 1), &t.LensAxialFields(i, 2), sizeof(double)), 0) << i;
  }
  // Deep in each tube the axis takes the tube's voltage; the field points
  // from high to low potential, so Ez < 0 in the gap (V rises along z).
  EXPECT_NEAR(t.LensAxialPotentials(1, 1), 1000.0, 2.0);
  EXPECT_NEAR(t.LensAxialPotentials(points, 1), 3000.0, 2.0);
  EXPECT_LT(t.LensAxialFields(501, 1), 0.0);
  // The stored field is that of ELECFIELD at the point.
  Point2d E{0.0, 0.0};
  ELECFIELD(lens.run.field, 'd', {0.0, -30.0 + 501 * (60.0 / 1000)}, E, lens.n, lens.q, {0, 0}, 0);
  EXPECT_EQ(t.LensAxialFields(502, 1), E[1]);
}

TEST(LensAxialValues, ClosingTheProgressWindowEndsTheRun) {
  TwoTubeLens lens;
  lens.run.ui.close_caption = "Evaluating lens axial potentials";
  lens.run.ui.close_after_updates = 0;
  EXPECT_THROW(lens_axial_values(lens.run.field, *lens.tables, 1, 3001, -30.0, 30.0, lens.n, lens.q, {0, 0}, 0),
               RunAborted);
  EXPECT_EQ(lens.run.session.flags.abort_run, 1);
  ASSERT_FALSE(lens.run.ui.windows.empty());
  EXPECT_EQ(lens.run.ui.windows.back().caption, "Evaluating lens axial potentials");
  // Stopped after the first slice.
  EXPECT_EQ(lens.run.ui.windows.back().fractions.size(), 1u);
  EXPECT_TRUE(lens.run.ui.windows.back().closed);
}

TEST(LensAxialValues, TwoTubeLensReportHasNoInfOrNaN) {
  TwoTubeLens lens;
  GeneralOptions& options = lens.run.general;
  const std::string path = lens.run.dir.file("focal.dat");
  std::ofstream(path) << "-30 30 1201\n0.001 2\np\n";
  lens.run.session.units.open(channel::input_data, path);
  LensRequestContext ctx{lens.run.session, options, lens.run.thresholds, lens.run.field_records,
                         lens.run.charge.unit_charges, *lens.tables, {}, {}};
  ctx.fill_axial_set = [&](int s, int n, double z1, double z2, std::span<double> q) {
    lens_axial_values(lens.run.field, *lens.tables, s, n, z1, z2, lens.n, q, {0, 0}, 0);
  };
  ctx.axial_potential = [&](double z, std::span<double> q) {
    return POTENTIAL(lens.run.field, 'd', {0.0, z}, lens.n, q, {0, 0}, 0);
  };
  EVAL_FOCPROP(ctx, lens.n, lens.q, {1, 0}, 0, 'c', lens.V, 2, 0.0, 1, -150.0);
  const std::string info = lens.run.info_text();
  const std::string all = info + lens.run.ray_text();
  for (const char* bad : {"Inf", "NaN", "inf", "nan", "***"}) EXPECT_EQ(all.find(bad), std::string::npos) << bad;
  for (const char* wanted : {" Axial potentials and fields", "voltages=", "f1,2, F1,2 =", "cs0,1,2,3,4=",
                             "cc0,1,2,ptz=", "g1, g2, g3 =", "Values of Q,M,Cso,Cco,Csi,Cci"})
    EXPECT_NE(info.find(wanted), std::string::npos) << wanted << "\n" << info;
  // The ratio of the focal lengths is the square root of the ratio of the
  // (relativistically corrected) end potentials.
  const double eps = 9.78483e-7;
  const double p1 = lens.tables->LensAxialPotentials(1, 3), p2 = lens.tables->LensAxialPotentials(1201, 3);
  const double ratio = std::sqrt(p2 * (1.0 + eps * p2) / (p1 * (1.0 + eps * p1)));
  LensReportContext report{lens.run.session, LensOutputForm{}, *lens.tables, 0.001, {}};
  const LensResults r = LENS_PARAMS(report, 1201, -30.0, 0.05, 'c', 3, 1.0, 3, 0.0, 0.0, 0, 0, 0.0);
  EXPECT_GT(r.f[0], 0.0);
  EXPECT_NEAR(r.f[1] / r.f[0], ratio, 2e-3 * ratio);
}

}  // namespace
}  // namespace tyx::fields2d
