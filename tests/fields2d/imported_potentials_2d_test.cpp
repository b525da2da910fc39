// The imported potentials grid of tyx2d: the record forms, the lattice and
// its edges, holes, symmetry, repeats, limits and faulty files, and the
// interpolation of a coaxial potential against its closed form.
#include "fields2d/imported_potentials_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <omp.h>

#include "charge_run_2d.hpp"
#include "fields2d/lens_request_2d.hpp"

namespace tyx::fields2d {
namespace {

using testing::ChargeRun2d;

struct GridRun {
  ChargeRun2d run;
  explicit GridRun(int s2 = 0, char kind = 'c') : run(kind, kind == 'c' ? 1 : 0, s2, 1e-4) {}
  void file(const std::string& text, int print_level = 0) {
    const std::string path = run.dir.file("grid.txt");
    std::ofstream(path) << text;
    run.session.units.close(channel::imported_potentials);
    run.session.units.open(channel::imported_potentials, path, fio::OpenOptions{});
    ImportGrid2d& g = run.field_records.import_grid;
    g.fresh_reading = 1;
    g.file_name = "grid.txt";
    g.print_level = print_level;
    run.field_records.import_potentials = 1;
  }
  struct Out {
    double V = 0.0;
    Point2d E{};
    int status = -1;
  };
  Out at(Point2d p, int mode) {
    Out o;
    EGRID(run.field, p, o.V, o.E, o.status, mode);
    return o;
  }
  std::string error() const { return run.ui.error_texts.empty() ? std::string() : run.ui.error_texts[0]; }
};

// r, z, V on a 3 x 3 lattice: V = 10 r + z (+ 100 at (1, 1)).
std::string three_by_three() {
  std::ostringstream s;
  s << "Potentials for later use\nSpacings:\n 1.0 1.0\n";
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) s << i << " " << k << " " << 10 * i + k + (i == 1 && k == 1 ? 100 : 0) << "\n";
  return s.str();
}

TEST(ImportedPotentials2d, ThreeValueLatticeAndItsEdges) {
  GridRun g;
  g.file(three_by_three());
  const auto centre = g.at({0.5, 0.5}, 1);
  EXPECT_EQ(centre.status, 0);
  EXPECT_EQ(g.run.field_records.import_grid.five_values, 0);
  EXPECT_EQ(g.run.field_records.import_grid.counts[0], 3);
  EXPECT_EQ(g.run.field_records.import_grid.counts[1], 3);
  EXPECT_DOUBLE_EQ(centre.V, (0 + 1 + 10 + 111) / 4.0);
  EXPECT_EQ(centre.E[0], 0.0);  // mode 1 forms the potential only
  // Minus the gradient of the bilinear interpolant in the cell (1..2, 1..2).
  const auto f = g.at({1.25, 1.5}, 2);
  EXPECT_EQ(f.status, 0);
  EXPECT_NEAR(f.E[0], -((21 + 22) / 2.0 - (111 + 12) / 2.0), 1e-12);
  EXPECT_NEAR(f.E[1], -(0.75 * (12 - 111) + 0.25 * (22 - 21)), 1e-12);
  struct Edge {
    Point2d p;
    int status;
  };
  for (const Edge& e : {Edge{{2.0, 1.5}, 0}, Edge{{1.5, 2.0}, 0}, Edge{{-0.0005, 0.5}, 0}, Edge{{0.5, -0.0005}, 0},
                        Edge{{0.5, -0.002}, 1}, Edge{{2.001, 0.5}, 1}, Edge{{0.5, 2.0001}, 1}}) {
    SCOPED_TRACE(e.p[0] + 10 * e.p[1]);
    EXPECT_EQ(g.at(e.p, 1).status, e.status);
  }
  // On the upper line: that line's value.
  EXPECT_DOUBLE_EQ(g.at({2.0, 0.0}, 1).V, 20.0);
}

// The coaxial potential V0 ln(r2/r)/ln(r2/r1) sampled on a lattice with its
// field: the interpolation error stays within the bilinear bound and falls
// fourfold when the spacing halves; a 3-value file gives the field from the
// potentials, first order inside the cell.
TEST(ImportedPotentials2d, CoaxialLawWithinTheSquareOfTheSpacing) {
  const double V0 = 1000.0, r1 = 1.0, r2 = 3.0, L = std::log(r2 / r1);
  const auto V = [&](double r) { return V0 * std::log(r2 / r) / L; };
  const auto Er = [&](double r) { return V0 / (r * L); };
  std::array<double, 2> errV{}, errE{};
  for (int pass = 0; pass < 2; ++pass) {
    const double h = pass == 0 ? 0.1 : 0.05;
    std::ostringstream s;
    s.precision(17);
    s << "Spacings:\n" << h << " " << h << "\n";
    const int n = static_cast<int>(std::lround((r2 - r1) / h));
    for (int i = 0; i <= n; ++i)
      for (int k = 0; k <= 20; ++k) {
        const double r = r1 + i * h;
        s << r << " " << (k * h - 0.5) << " " << V(r) << " " << Er(r) << " 0\n";
      }
    GridRun g;
    g.file(s.str());
    for (double r : {1.23, 1.57, 2.11, 2.86}) {
      const auto p = g.at({r, 0.2}, 1);
      const auto f = g.at({r, 0.2}, 2);
      ASSERT_EQ(p.status, 0);
      EXPECT_EQ(f.V, 0.0);  // mode 2 with fields leaves the potential at 0
      EXPECT_LT(std::fabs(p.V - V(r)), h * h / 8 * V0 / (L * r * r) * 1.01);
      errV[static_cast<std::size_t>(pass)] += std::fabs(p.V - V(r));
      errE[static_cast<std::size_t>(pass)] += std::fabs(f.E[0] - Er(r));
      EXPECT_EQ(f.E[1], 0.0);
    }
  }
  EXPECT_NEAR(errV[0] / errV[1], 4.0, 1.0);
  EXPECT_NEAR(errE[0] / errE[1], 4.0, 1.0);

  // Potentials only: the field is the difference quotient across the cell.
  GridRun g;
  std::ostringstream s;
  s.precision(17);
  s << "Spacings:\n0.1 0.1\n";
  for (int i = 0; i <= 20; ++i)
    for (int k = 0; k <= 4; ++k) s << r1 + 0.1 * i << " " << 0.1 * k << " " << V(r1 + 0.1 * i) << "\n";
  g.file(s.str());
  const auto f = g.at({1.55, 0.2}, 2);
  EXPECT_NEAR(f.E[0], (V(1.5) - V(1.6)) / 0.1, 1e-9);
  EXPECT_NEAR(f.E[0], Er(1.55), 1e-3 * Er(1.55));
}

// A coordinate 0.0005 spacing below a lattice line is on that line, not on
// the one below; the lattice is sized by the nearest line too.
TEST(ImportedPotentials2d, NearLinesAreTakenAsTheNearest) {
  GridRun g;
  g.file("Spacings:\n1 1\n0 0 0\n0 1 0\n0.9995 0 5\n0.9995 1 5\n1.9995 0 7\n1.9995 1 7\n");
  EXPECT_EQ(g.at({1.0, 0.5}, 1).V, 5.0);
  EXPECT_EQ(g.run.field_records.import_grid.counts[0], 3);
  EXPECT_EQ(g.at({1.9995, 0.5}, 1).status, 0);
}

// A hole: cells touching the missing point are outside, and CALC_V falls
// back to the segment sums there (no segments: 0).
TEST(ImportedPotentials2d, HolesSymmetryAndFolding) {
  GridRun g;
  g.file("Spacings:\n1 1\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n2 0 7\n2 1 8\n");
  EXPECT_EQ(g.at({0.5, 0.5}, 1).status, 0);
  EXPECT_EQ(g.at({1.5, 1.5}, 1).status, 1);
  EXPECT_EQ(g.at({2.0, 2.0}, 1).status, 1);
  EXPECT_EQ(CALC_V(g.run.field, {1.5, 1.5}, 0, {}, 0), 0.0);
  EXPECT_EQ(CALC_V(g.run.field, {1.0, 0.5}, 0, {}, 0), 4.5);
  // r < 0: the potential at |r|, the radial field reversed.
  GridRun c;
  c.file("Spacings:\n1 1\n0 0 0 1 2\n0 1 0 1 2\n1 0 0 3 4\n1 1 0 3 4\n");
  EXPECT_EQ(c.at({-0.5, 0.5}, 2).E[0], -2.0);
  EXPECT_EQ(c.at({-0.5, 0.5}, 2).E[1], 3.0);
  EXPECT_EQ(c.at({-0.5, 0.5}, 2).status, 0);

  // z = 0 plane of symmetry: a record at z = -0.001 stops the run, one at
  // -1e-8 is accepted; anti-symmetric (-1): at -z the potential and Er
  // change sign, Ez keeps it.
  GridRun bad(1);
  bad.file("Spacings:\n1 1\n0 -0.001 1\n0 1 2\n1 -0.001 3\n1 1 4\n");
  EXPECT_THROW(bad.at({0.5, 0.5}, 1), RunAborted);
  EXPECT_EQ(bad.error(),
            "The z=0 plane is a plane of symmetry.\nThe imported electrostatic potentials and fields\n"
            "should therefore all be for positive z");
  GridRun odd(-1);
  odd.file("Spacings:\n1 1\n0 -1e-8 1 1 2\n0 1 2 1 2\n1 -1e-8 3 1 2\n1 1 4 1 2\n");
  const auto up = odd.at({0.5, 0.5}, 1);
  EXPECT_EQ(up.status, 0);
  EXPECT_EQ(odd.at({0.5, -0.5}, 1).V, -up.V);
  const auto down = odd.at({0.5, -0.5}, 2);
  EXPECT_EQ(down.E[0], -1.0);
  EXPECT_EQ(down.E[1], 2.0);
}

// Repeats keep the first record (the warning once, at level 2); the record
// limit; faulty files.
TEST(ImportedPotentials2d, RepeatsLimitsAndFaultyFiles) {
  for (int level : {1, 2}) {
    GridRun g;
    g.file("Spacings:\n1 1\n0 0 1\n0 1 1\n1 0 1\n1 1 1\n0 0 50\n1 1 60\n", level);
    EXPECT_EQ(g.at({0.0, 0.0}, 1).V, 1.0);
    EXPECT_EQ(g.at({1.0, 1.0}, 1).V, 1.0);
    ASSERT_EQ(g.run.ui.pause_texts.size(), level == 2 ? 1u : 0u);
    if (level == 2) {
      EXPECT_EQ(g.run.ui.pause_texts[0],
                "In file:\ngrid.txt\non line        5\nthe set of coordinates is a repeat of a previous set.\n"
                "This message does not appear at lower print levels.");
    }
  }
  for (int n : {150000, 150001}) {
    std::string text = "Spacings:\n1 1\n";
    text.reserve(static_cast<std::size_t>(n) * 14);
    for (int j = 0; j < n; ++j) text += std::to_string(j / 400) + " " + std::to_string(j % 400) + " 1 0 0\n";
    GridRun g;
    g.file(text);
    if (n == 150000) {
      EXPECT_EQ(g.at({1.5, 1.5}, 1).status, 0);
      EXPECT_EQ(g.run.field_records.import_grid.keys.size(), 150000u);
    } else {
      EXPECT_THROW(g.at({1.5, 1.5}, 1), RunAborted);
      EXPECT_EQ(g.error(),
                "In the file that holds the pre-calculated potentials\ngrid.txt\n"
                "the number of lines exceeds the maximum allowed,   150000");
    }
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  for (const Bad& b : {
           Bad{"Spacings:\n1 1\n0 0 1\n0 1.5 1\n", "In file:\ngrid.txt\non line        2 a z coordinate is  1.500E+00\n"
                                                  " which is not consistent with the specified minimum value:\n"
                                                  "  0.000E+00\nand the specified grid spacing:\n  1.000E+00"},
           Bad{"Spacings:\n", "Error at line number       2 of file:\ngrid.txt\nthat has electrostatic field grid data."},
           Bad{"Spacings:\n1 1\n", "Error at line number       3 of file:\ngrid.txt\nthat has electrostatic field grid data."},
           Bad{"Spacings:\n1 1\n0 0\n", "Error at line number       3 of file:\ngrid.txt\nthat has electrostatic field grid data."},
           Bad{"Spacings:\n0 1\n0 0 1\n", "In file:\ngrid.txt\nthe grid spacings must be greater than zero:\n"
                                          "  0.000E+00  1.000E+00"},
           Bad{"Spacings:\n1 1\n0 0 1e300\n", nullptr},
       }) {
    GridRun g;
    g.file(b.text);
    EXPECT_THROW(g.at({0.5, 0.5}, 1), RunAborted) << b.text;
    if (b.error != nullptr) {
      EXPECT_EQ(g.error(), b.error) << b.text;
    }
  }
}

// The lens request evaluates the grid on several threads: 1 and 8 threads
// give the same axial tables, also where the grid hands over to the (here
// empty) segment sums beyond its end.
TEST(ImportedPotentials2d, ParallelEvaluationMatchesTheSerialOne) {
  std::ostringstream s;
  s.precision(17);
  s << "Spacings:\n0.1 0.05\n";
  for (int i = 0; i <= 4; ++i)
    for (int k = 0; k <= 400; ++k) {
      const double r = 0.1 * i, z = 0.05 * k;
      s << r << " " << z << " " << 100.0 * std::sin(0.3 * z) * (1.0 - 0.1 * r * r) << "\n";
    }
  const int saved = omp_get_max_threads();
  std::vector<std::vector<double>> tables;
  for (int threads : {1, 8}) {
    GridRun g;
    g.file(s.str());
    omp_set_num_threads(threads);
    auto t = std::make_unique<LensAxialTables>();
    std::vector<double> q;
    lens_axial_values(g.run.field, *t, 1, 3000, -1.0, 25.0, 0, q, {1, 0}, 0);
    std::vector<double> v;
    for (int i = 1; i <= 3000; ++i) {
      v.push_back(t->LensAxialPotentials(i, 1));
      v.push_back(t->LensAxialFields(i, 1));
    }
    tables.push_back(v);
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_NE(tables[0][2 * 1500], 0.0);
}

}  // namespace
}  // namespace tyx::fields2d
