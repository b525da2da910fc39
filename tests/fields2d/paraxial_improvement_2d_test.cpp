// The near-axis improvement: the fitted coefficients against the closed-form
// near-axis expansion of a ring charge, a field already odd and cubic in r,
// the fit kinds, the symmetric z range and the narrow-range stop.
#include "fields2d/paraxial_improvement_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "charge_run_2d.hpp"
#include "fields2d/mesh_method_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::ChargeRun2d;
using testing::line;

constexpr double R = 2.0;      // ring radius (mm)
constexpr double Q = 1.0e-10;  // its charge

// A ring charge: one short band at r = R, z = 0.
struct Ring {
  ChargeRun2d run{'c', 1, 0, 1e-5};
  std::vector<double> q{Q};
  GeneralOptions general;
  Ring(double h, double z1, double z2, double rho, int s2 = 0) : run('c', 1, s2, 1e-5) {
    run.add(line(R, -0.0005, R, 0.0005, 1));
    run.subdivide();
    MeshStore2d& m = run.field_records.mesh;
    m.h = {h, h};
    m.improve_z1 = z1, m.improve_z2 = z2, m.improve_radius = rho;
    reset_mesh_2d(run.field, {0.0, std::min(z1, z2)}, q, 1, {1, s2}, 0);
  }
  // The axis potential V(z) = k Q / sqrt(R^2 + z^2) and its derivatives.
  static double d2(double z) { return coulomb_factor_2d * Q * (2 * z * z - R * R) / std::pow(R * R + z * z, 2.5); }
  static double d4(double z) {
    const double u = R * R + z * z;
    return coulomb_factor_2d * Q * 3.0 * (8 * std::pow(z, 4) - 24 * z * z * R * R + 3 * std::pow(R, 4)) /
           std::pow(u, 4.5);
  }
  // The printed lines of z and the coefficients.
  std::vector<std::vector<double>> rows() const {
    std::vector<std::vector<double>> out;
    for (const std::string& l : run.info_box) {
      std::istringstream in(l);
      std::vector<double> v;
      double x = 0.0;
      while (in >> x) v.push_back(x);
      if (in.eof() && v.size() >= 3 && l.find("Improvement") == std::string::npos) out.push_back(v);
    }
    return out;
  }
};

// Near the axis Er = (V''/2) r - (V''''/16) r^3 + ...: the fitted a and b
// approach those, the three-term fit (rho 6 spacings) more closely, and the
// titles name the fit.
TEST(ParaxialImprovement2d, FitsTheNearAxisExpansionOfARingCharge) {
  for (int three = 0; three < 2; ++three) {
    SCOPED_TRACE(three);
    Ring ring(0.05, 1.0, 1.5, three != 0 ? 0.3 : 0.25);
    PARAXIAL_IMPROVEMENT(ring.run.field, ring.q, 1, {1, 0}, 1, ring.general);
    const std::vector<std::string>& box = ring.run.info_box;
    ASSERT_GE(box.size(), 4u);
    EXPECT_EQ(box[0], "Improvement of paraxial radial fields:");
    EXPECT_EQ(box[1], three != 0 ? "Values of z and coefficients a, b and c in expansion"
                                 : "Values of z and coefficients a and b in the expansion");
    EXPECT_EQ(box[2], three != 0 ? "Er = a*r + b*r**3 + c*r**5" : "Er = a*r + b*r**3");
    EXPECT_EQ(box[3], three != 0 ? "Improvement will use fields from r =  1.50E-01 to  3.00E-01"
                                 : "Improvement will use fields from r =  1.50E-01 to  2.50E-01");
    const auto rows = ring.rows();
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& v : rows) {
      ASSERT_EQ(v.size(), three != 0 ? 4u : 3u);
      const double z = v[0];
      EXPECT_NEAR(v[1], Ring::d2(z) / 2, (three != 0 ? 2e-3 : 5e-3) * std::fabs(Ring::d2(z) / 2)) << z;
      EXPECT_NEAR(v[2], -Ring::d4(z) / 16, (three != 0 ? 0.02 : 0.1) * std::fabs(Ring::d4(z) / 16)) << z;
    }
    // The stored radial field at one spacing is the fit's.
    const auto& v = rows[3];
    Point2d E{};
    MESH_E(ring.run.field, {0.05, v[0]}, E, ring.q, 1, {1, 0}, 0);
    EXPECT_NEAR(E[0], v[1] * 0.05 + v[2] * 1.25e-4 + (three != 0 ? v[3] * 3.125e-7 : 0.0), 1e-3 * std::fabs(E[0]));
    EXPECT_EQ(ring.run.field_records.mesh.pass_counter, 1);
  }
}

// Stored fields that already are a r + b r^3 stay as they were.
TEST(ParaxialImprovement2d, AnOddCubicFieldIsUnchanged) {
  Ring ring(0.1, 1.0, 1.4, 0.5);
  MeshCodeTable& t = ring.run.field_records.mesh.fields;
  const auto Er = [](double r, double z) { return (3.0 + z) * r - 0.7 * r * r * r; };
  for (int k = 10; k <= 14; ++k) {
    for (int i = 0; i <= 5; ++i) {
      Point2d E{};
      MESH_E(ring.run.field, {0.1 * i, 0.1 * k}, E, ring.q, 1, {1, 0}, 0);
      const int slot = field_node_slot_2d(ring.run.field, i, mesh_node_index_2d(ring.run.field, 0.1 * k, 1));
      ASSERT_GE(slot, 0);
      t.values[static_cast<std::size_t>(slot) * 2] = Er(0.1 * i, 0.1 * k);
    }
  }
  PARAXIAL_IMPROVEMENT(ring.run.field, ring.q, 1, {1, 0}, 0, ring.general);
  EXPECT_TRUE(ring.run.info_box.empty());
  for (int k = 10; k <= 14; ++k) {
    for (int i = 1; i <= 5; ++i) {
      Point2d E{};
      MESH_E(ring.run.field, {0.1 * i, 0.1 * k}, E, ring.q, 1, {1, 0}, 0);
      EXPECT_NEAR(E[0], Er(0.1 * i, 0.1 * k), 1e-12 * 10);
    }
  }
}

// Symmetric in z = 0 with z1 = -4, z2 = 2: the lines z = 0 .. 4; a range
// below two spacings stops the run with the three lines.
TEST(ParaxialImprovement2d, SymmetricRangeAndNarrowRangeStop) {
  Ring ring(1.0, -4.0, 2.0, 5.0, 1);
  ring.general.output_headers = 0;
  PARAXIAL_IMPROVEMENT(ring.run.field, ring.q, 1, {1, 1}, 1, ring.general);
  const auto rows = ring.rows();
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k][0], static_cast<double>(k));

  Ring narrow(1.0, 1.0, 2.4, 5.0);
  EXPECT_THROW(PARAXIAL_IMPROVEMENT(narrow.run.field, narrow.q, 1, {1, 0}, 0, narrow.general), RunAborted);
  ASSERT_EQ(narrow.run.ui.error_texts.size(), 1u);
  EXPECT_EQ(narrow.run.ui.error_texts[0],
            "Range of z values must be greater than 2 mesh spacings when\n"
            "near-axis fields are to be improved.\n"
            "Search for \"near-axis...\" in the Help file.");
}

// The first pass records its node fields on the Ray coordinates file; a
// later pass replays them in order instead of summing (charges of zero
// here would give zero fields), and so fits the same coefficients.
TEST(ParaxialImprovement2d, LaterPassesReplayTheFirstPassFields) {
  Ring ring(0.05, 1.0, 1.3, 0.3);
  ring.run.open_direct(channel::ray_coordinates, "rays.bin");
  MeshStore2d& m = ring.run.field_records.mesh;
  m.near_axis_improvement = 1;
  PARAXIAL_IMPROVEMENT(ring.run.field, ring.q, 1, {1, 0}, 1, ring.general);
  const auto first = ring.rows();
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(m.pass_counter, 1);
  EXPECT_GT(m.record_limit, 2 * 7 * 6);
  double x = 0.0;
  EXPECT_TRUE(ring.run.record(channel::ray_coordinates, m.record_limit - 1, x));

  ring.run.info_box.clear();
  std::vector<double> none{0.0};
  reset_mesh_2d(ring.run.field, {0.0, 1.0}, none, 1, {1, 0}, 0);
  m.pass_counter = 1;  // the next pass is the second
  PARAXIAL_IMPROVEMENT(ring.run.field, none, 1, {1, 0}, 1, ring.general);
  EXPECT_EQ(m.pass_counter, 2);
  const auto second = ring.rows();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(second[k], first[k]);
}

}  // namespace
}  // namespace tyx::fields2d
