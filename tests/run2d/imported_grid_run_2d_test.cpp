// Batch runs of tyx2d with imported potentials: the coaxial cylinders of
// coax.dat (2 mm at 100 V, 10 mm at 0 V) with a lattice file sampled from
// the closed form V = V0 ln(r2/r)/ln(r2/r1), Er = V0/(r ln(r2/r1)) between
// r = 2.2 and 9.8 mm. Along a line across the gap at the cells' mid radii
// the printed potentials and fields are the bilinear interpolation of the
// closed form: their error is about h^2/8 times the second derivative, and
// falls about 4x when the spacing halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

constexpr double coax_V0 = 100.0, coax_r1 = 2.0, coax_r2 = 10.0;

double coax_potential(double r) { return coax_V0 * std::log(coax_r2 / r) / std::log(coax_r2 / coax_r1); }
double coax_field(double r) { return coax_V0 / (r * std::log(coax_r2 / coax_r1)); }

// The lattice file: a title, the spacings, then r z V Er Ez per point.
std::string coax_lattice(double h) {
  std::ostringstream f;
  f.precision(15);
  f << "Coaxial law sampled on a lattice\nSpacings:\n" << h << " " << h << "\n";
  const int nr = static_cast<int>(std::lround((9.8 - 2.2) / h));
  const int nz = static_cast<int>(std::lround(4.0 / h));
  for (int i = 0; i <= nr; ++i) {
    const double r = 2.2 + i * h;
    for (int j = 0; j <= nz; ++j) f << r << " " << -2.0 + j * h << " " << coax_potential(r) << " " << coax_field(r) << " 0\n";
  }
  return f.str();
}

// The rows (r, z, V, Er, Ez, E) of the ray output file after the heading of
// the potentials along a line.
std::vector<std::vector<double>> line_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  const std::size_t at = text.find("etotal (V/mm)");
  if (at == std::string::npos) return rows;
  std::istringstream in(text.substr(text.find('\n', at) + 1));
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::vector<double> values;
    for (double v; row >> v;) values.push_back(v);
    if (values.size() != 6) break;
    rows.push_back(values);
  }
  return rows;
}

struct CoaxErrors {
  double potential = 0.0;
  double field = 0.0;
  std::size_t rows = 0;
};

// A batch run with the lattice of spacing h; the line's points lie at the
// mid radii of the lattice cells, from r1 + h/2 to r2 - h/2 on z = 0.
CoaxErrors imported_coax_run(double h, double first, double last, int points) {
  const std::filesystem::path old = std::filesystem::current_path();
  tyx::testing::ScratchDir dir;
  std::filesystem::current_path(dir.path);
  make_file("coax.grid", coax_lattice(h));
  std::ostringstream request;
  request << "y y n      potentials and fields along a line\n"
          << first << " 0.0    first point\n"
          << last << " 0.0     second point\n"
          << points << "          number of points\n"
          << "0.0001     inaccuracy\nn n n\nn      no ray tracing\n";
  std::string text = replaced(fixture_text("coax.dat"), "1.00E-05      n  inaccuracy, zero total charge, improve, space charge, import\n",
                              "1.00E-05      n  y  inaccuracy, zero total charge, improve, space charge, import\n"
                              "coax.grid     imported potentials file\n");
  make_file("coax.dat", text + request.str());
  const int code = tyx::testing::run_tyx2d("coax.dat");
  const std::string out = file_text("coax.out");
  const std::string err = file_text("stderr.txt");
  std::filesystem::current_path(old);
  EXPECT_EQ(code, 0) << err;
  CoaxErrors e;
  const auto rows = line_rows(out);
  e.rows = rows.size();
  for (const auto& row : rows) {
    e.potential = std::max(e.potential, std::fabs(row[2] - coax_potential(row[0])));
    e.field = std::max(e.field, std::fabs(row[3] - coax_field(row[0])));
  }
  if (rows.empty()) ADD_FAILURE() << out;
  return e;
}

TEST(ImportedGridRun2D, CoaxialLatticeIsInterpolatedToSecondOrder) {
  const CoaxErrors coarse = imported_coax_run(0.4, 3.2, 9.2, 16);
  const CoaxErrors fine = imported_coax_run(0.2, 3.1, 9.3, 32);
  ASSERT_EQ(coarse.rows, 16u);
  ASSERT_EQ(fine.rows, 32u);
  // h^2/8 |V''| at r = 3.1 mm, the largest curvature on the line.
  const double curvature = coax_V0 / std::log(coax_r2 / coax_r1) / (3.1 * 3.1);
  EXPECT_LT(coarse.potential, 1.1 * 0.16 / 8.0 * curvature);
  EXPECT_GT(coarse.potential, 0.5 * 0.16 / 8.0 * curvature) << "the segment sums answered, not the lattice";
  const double ratio = coarse.potential / fine.potential;
  EXPECT_GT(ratio, 3.3);
  EXPECT_LT(ratio, 4.7);
  const double field_ratio = coarse.field / fine.field;
  EXPECT_GT(field_ratio, 3.3);
  EXPECT_LT(field_ratio, 4.7);
}

}  // namespace
}  // namespace tyx::run2d_testing
