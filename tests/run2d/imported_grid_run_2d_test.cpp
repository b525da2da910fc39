// Batch runs of tyx2d with imported potentials: the coaxial cylinders of
// coax.dat (2 mm at 100 V, 10 mm at 0 V) with a lattice file sampled from
// the closed form V = V0 ln(r2/r)/ln(r2/r1), Er = V0/(r ln(r2/r1)) between
// r = 2.2 and 9.8 mm. Along a line across the gap at the cells' mid radii
// the printed potentials and fields are the bilinear interpolation of the
// closed form: their error is about h^2/8 times the second derivative, and
// falls about 4x when the spacing halves.
//
// And a magnetic grid of the point-list form (kind 11) sampled from a
// current hoop (radius 10 mm, 1000 A, at z = 0): on the axis, at the cells'
// mid heights, the printed Bz follows mu0 I a^2 / (2 (a^2 + z^2)^1.5) to
// second order in the spacing, and Br is 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fields2d/magnetic_field_2d.hpp"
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

constexpr double hoop_a = 10.0, hoop_I = 1000.0;

double hoop_axis_bz(double z) {
  const double mu0 = 4.0e-7 * 3.14159265358979323846;
  const double a = hoop_a * 1e-3, h = z * 1e-3;
  return mu0 * hoop_I * a * a / (2.0 * std::pow(a * a + h * h, 1.5));
}

// The kind-11 file: r and z ranges, the count and spacings, then r z Br Bz
// per point (sampled from the hoop's field), then the scale factor.
std::string hoop_lattice(double h) {
  const int nr = static_cast<int>(std::lround(4.0 / h));
  const int nz = static_cast<int>(std::lround(20.0 / h));
  std::ostringstream f;
  f.precision(15);
  f << "0 4        r range\n-10 10     z range\n" << (nr + 1) * (nz + 1) << " " << h << " " << h << "\n";
  for (int i = 0; i <= nr; ++i) {
    for (int j = 0; j <= nz; ++j) {
      const double r = i * h, z = -10.0 + j * h;
      fields2d::FieldPair B{};
      fields2d::HOOPB({r * 1e-3, z * 1e-3}, B, hoop_I, hoop_a * 1e-3, 0.0);
      f << r << " " << z << " " << B[0] << " " << B[1] << "\n";
    }
  }
  f << "1.0\n";
  return f.str();
}

struct HoopErrors {
  double bz = 0.0;
  double br = 0.0;
  std::size_t rows = 0;
};

HoopErrors hoop_grid_run(double h, double first, double last, int points) {
  const std::filesystem::path old = std::filesystem::current_path();
  tyx::testing::ScratchDir dir;
  std::filesystem::current_path(dir.path);
  make_file("hoop.grd", hoop_lattice(h));
  std::ostringstream request;
  request << "n n y      magnetic fields along a line\n"
          << "0.0 " << first << "    first point\n"
          << "0.0 " << last << "     second point\n"
          << points << "          number of points\n"
          << "n n n\nn      no ray tracing\n";
  const std::string text = replaced(fixture_text("coax.dat"), "n          no more magnetic fields\n",
                                    "y          magnetic grid, points in any order\nhoop.grd\n"
                                    "n          no more magnetic fields\n");
  make_file("coax.dat", text + request.str());
  const int code = tyx::testing::run_tyx2d("coax.dat");
  const std::string out = file_text("coax.out");
  const std::string err = file_text("stderr.txt");
  std::filesystem::current_path(old);
  EXPECT_EQ(code, 0) << err;
  HoopErrors e;
  std::istringstream in(out.substr(std::min(out.size(), out.find("btotal"))));
  std::string line;
  std::getline(in, line);
  for (; std::getline(in, line);) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double x; row >> x;) v.push_back(x);
    if (v.size() != 5) break;
    ++e.rows;
    e.br = std::max(e.br, std::fabs(v[2]));
    e.bz = std::max(e.bz, std::fabs(v[3] - hoop_axis_bz(v[1])));
  }
  if (e.rows == 0) ADD_FAILURE() << out;
  return e;
}

TEST(ImportedGridRun2D, HoopFieldGridFollowsTheAxialLawToSecondOrder) {
  // Mid heights of the cells of 0.4 and 0.2 mm from z = -6 to 6.
  const HoopErrors coarse = hoop_grid_run(0.4, -5.8, 5.8, 30);
  const HoopErrors fine = hoop_grid_run(0.2, -5.9, 5.9, 60);
  ASSERT_EQ(coarse.rows, 30u);
  ASSERT_EQ(fine.rows, 60u);
  EXPECT_EQ(coarse.br, 0.0);
  // h^2/8 |Bz''|, |Bz''| at most 3 Bz(0)/a^2 (its value at the hoop's centre).
  const double bound = 0.16 / 8.0 * 3.0 * hoop_axis_bz(0.0) / (hoop_a * hoop_a);
  EXPECT_LT(coarse.bz, 1.1 * bound);
  EXPECT_GT(coarse.bz, 0.3 * bound) << "the grid did not answer";
  const double ratio = coarse.bz / fine.bz;
  EXPECT_GT(ratio, 3.3);
  EXPECT_LT(ratio, 4.7);
}

}  // namespace
}  // namespace tyx::run2d_testing
