/*
 * Checks how potentials and fields are read from an imported grid file and interpolated. The tests
 * write the exact potential and field of a charged sphere at the points of a box, open the text on
 * the imported-potentials channel and query points through EGRID or CALC_V. Opening does not read
 * the grid: the first query does, so what the reader stores can be checked only after a query, and
 * a faulty file aborts there. Messages are then looked up among the records captured from the
 * information box.
 */
#include "fields3d/imported_potentials.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fields3d/potential_at_point.hpp"
#include "field_system.hpp"

namespace tyx {
namespace {

constexpr double R = 5.0;  // the sphere at 1 V: R / r outside

// V = R / r and E = R p / r^3, which is minus the gradient of V. Both are singular at the origin,
// so the grids here are placed clear of it.
double sphere_V(const Vec3& p) { return R / norm(p); }
Vec3 sphere_E(const Vec3& p) { return (R / std::pow(norm(p), 3)) * p; }

// Owns a temporary directory for the grid files and removes it with all its contents on
// destruction, so a path from write() must not be used after this object is gone.
class GridFile {
 public:
  GridFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tyx-grid-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer; the
    // finished name is then read back from it.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~GridFile() {
    // The error_code overload is taken so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string write(const std::string& text) {
    // The count rises with every call (grid1.dat, grid2.dat), so a later file does not overwrite
    // an earlier one.
    const std::string path = (dir_ / ("grid" + std::to_string(++count_) + ".dat")).string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out for reading.
    std::ofstream(path) << text;
    return path;
  }

 private:
  std::filesystem::path dir_;
  int count_ = 0;
};

// The grid points of a box from `low` with n(a) points of spacing h, one
// record per point: x y z V (with_fields: and Ex Ey Ez), in the form the
// field output writes for re-use.
std::string grid_text(const Vec3& low, const std::array<int, 3>& n, const std::array<double, 3>& h, bool with_fields,
                      bool header = true) {
  std::string text;
  // With the header off, the text starts directly at the three spacing numbers.
  if (header) text += " Potentials and fields\nSpacings: (repeated here in case the data are re-used later as imported data)\n";
  char line[200];
  std::snprintf(line, sizeof line, "%.10g %.10g %.10g\n", h[0], h[1], h[2]);
  text += line;
  // z runs fastest, then y, then x, so consecutive records normally differ in z alone.
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k) {
        const Vec3 p{low.x + i * h[0], low.y + j * h[1], low.z + k * h[2]};
        const Vec3 E = sphere_E(p);
        if (with_fields) {
          // Ten decimals keep offsets as small as 2.5e-9 in the symmetry test, and a test below
          // searches for a point in exactly this format. Sixteen significant digits of V and E
          // allow the 1e-13 tolerances.
          std::snprintf(line, sizeof line, "%.10f %.10f %.10f %.15e %.15e %.15e %.15e\n", p.x, p.y, p.z, sphere_V(p),
                        E.x, E.y, E.z);
        } else {
          std::snprintf(line, sizeof line, "%.10f %.10f %.10f %.15e\n", p.x, p.y, p.z, sphere_V(p));
        }
        text += line;
      }
  return text;
}

struct ImportRig {
  test::FieldSystem sys;
  GridFile files;

  // Must be called before at(). It returns void because ASSERT_EQ needs that; a failed assertion
  // leaves only this function, with import_file_open not yet set.
  void open(const std::string& text, const std::array<int, 4>& planes = {0, 0, 0, 0}) {
    const std::string path = files.write(text);
    sys.geometry.reflection = test::symmetry(planes);
    sys.records.import.import_potentials = 1;
    sys.records.import.import_file_name = path;
    sys.session.units.close(channel::imported_potentials);
    ASSERT_EQ(sys.session.units.open(channel::imported_potentials, path, {fio::OpenStatus::old}), fio::IoStat::ok);
    sys.records.import.import_file_open = 1;
  }
  // Mode 1 is used here for the potential; mode 2 gives the field, and the potential with it.
  GridValue at(const Vec3& p, int mode) {
    auto ctx = sys.ctx();
    return EGRID(ctx, p, mode);
  }
  bool info_has(const std::string& text) const {
    for (const std::string& r : sys.info_box)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// With the counts and spacings below, the box spans x 8 to 10, y -1 to 2 and z 2 to 3, 315 points
// in all.
const Vec3 low{8.0, -1.0, 2.0};
const std::array<int, 3> counts{9, 7, 5};
const std::array<double, 3> spacing{0.25, 0.5, 0.25};

TEST(ImportedPotentials, WrittenGridIsReadBackAndInterpolated) {
  ImportRig rig;
  rig.open(grid_text(low, counts, spacing, true));
  // At the grid points: the values written.
  for (const Vec3& p : {Vec3{8.0, -1.0, 2.0}, Vec3{8.5, 0.5, 2.75}, Vec3{10.0, 2.0, 3.0}}) {
    const GridValue v = rig.at(p, 1);
    ASSERT_EQ(v.outside, 0);
    EXPECT_NEAR(v.potential, sphere_V(p), 1e-13);
    const GridValue e = rig.at(p, 2);
    EXPECT_LT(norm(e.field - sphere_E(p)), 1e-13);
  }
  EXPECT_EQ(rig.sys.records.import.potentials_only, 0);
  EXPECT_EQ(rig.sys.records.import_grid.records_read, 9 * 7 * 5);
  EXPECT_EQ(rig.sys.records.import_grid.counts, counts);
  // Between them: R / r to the trilinear interpolation error, h^2 / 8 times
  // the second derivatives on each axis (3 R / r^3 at most).
  for (const Vec3& p : {Vec3{8.13, -0.8, 2.1}, Vec3{9.61, 1.7, 2.9}, Vec3{9.9, 0.01, 2.4}}) {
    const double r = norm(p);
    // For the first point r is about 8.44, so the bound is 0.375 / 8 * 15 / 600, about 1.2e-3 V,
    // against a potential of about 0.59 V.
    const double bound = (spacing[0] * spacing[0] * 2 + spacing[1] * spacing[1]) / 8.0 * 3.0 * R / std::pow(r, 3);
    EXPECT_NEAR(rig.at(p, 1).potential, sphere_V(p), bound);
    // The field falls off one power of r faster than the potential, hence the bound divided by r.
    EXPECT_LT(norm(rig.at(p, 2).field - sphere_E(p)), 5.0 * bound / r);
  }
}

TEST(ImportedPotentials, FieldRoutinesUseTheGridInsideAndTheChargesOutside) {
  ImportRig rig;
  rig.open(grid_text(low, counts, spacing, true));
  // The typed empty vector selects the overload taking a list of charges. Without segments, a
  // nonzero potential can come only from the grid.
  rig.sys.set({}, std::vector<double>{});  // no segments: 0 V outside the grid
  auto ctx = rig.sys.ctx();
  EXPECT_NEAR(CALC_V(ctx, {8.5, 0.5, 2.75}, 0, rig.sys.charges, 0, 0), sphere_V({8.5, 0.5, 2.75}), 1e-13);
  EXPECT_EQ(CALC_V(ctx, {20.0, 0.5, 2.75}, 0, rig.sys.charges, 0, 0), 0.0);
}

TEST(ImportedPotentials, PotentialsOnlyFieldIsMinusTheGradientOfTheInterpolant) {
  ImportRig rig;
  // The first two points differ in y and z (k runs innermost, and the y
  // count is 1): the seven-number rule alone would take the file for one
  // with fields; four numbers a record decide.
  std::string text = "Spacings:\n0.25 0.5 0.25\n";
  text += "8.0 -1.0 2.0 0.1\n8.0 -0.5 2.25 0.2\n";
  const std::string points = grid_text(low, counts, spacing, false, false);
  // Drops the spacing line of the generated text, since this file already has its own. The two
  // points above then occur again with the sphere's values, about 0.60 V at the first one instead
  // of 0.1 V.
  text += points.substr(points.find('\n') + 1);
  rig.open(text);
  const GridValue first = rig.at({8.0, -1.0, 2.0}, 1);
  EXPECT_EQ(rig.sys.records.import.potentials_only, 1);
  EXPECT_NEAR(first.potential, 0.1, 1e-15);  // a repeated point keeps its first record

  ImportRig plain;
  plain.open(grid_text(low, counts, spacing, false));
  EXPECT_EQ(plain.at({9.0, 0.0, 3.0}, 1).outside, 0);
  ASSERT_EQ(plain.sys.records.import.potentials_only, 1);
  // This point and its neighbours 0.01 away on each axis stay in one cell (x 9.0 to 9.25, y 0 to
  // 0.5, z 2.5 to 2.75); across a cell face the slope would change and the comparison fail.
  const Vec3 p{9.1, 0.3, 2.6};
  const GridValue g = plain.at(p, 2);
  ASSERT_EQ(g.outside, 0);
  for (int a = 0; a < 3; ++a) {
    // Within a cell the interpolant is linear along each axis: the central
    // difference is its exact derivative.
    Vec3 d{};
    d[a] = 0.01;
    const double slope = (plain.at(p + d, 1).potential - plain.at(p - d, 1).potential) / 0.02;
    EXPECT_NEAR(g.field[a], -slope, 1e-10) << "axis " << a;
  }
  EXPECT_NEAR(g.potential, plain.at(p, 1).potential, 1e-15);
}

TEST(ImportedPotentials, InsideAndOutsideRules) {
  ImportRig rig;
  rig.open(grid_text(low, counts, spacing, true));
  struct Case {
    Vec3 p;
    int outside;
  };
  // Nine points make eight cells along x, so the last plane is at 8 + 8 * 0.25 = 10.
  const double top_x = low.x + 8 * spacing[0];
  const std::vector<Case> cases{
      {{low.x - 0.0005 * spacing[0], 0.0, 2.5}, 0},  // within 0.001 cell below the first plane
      {{low.x - 0.002 * spacing[0], 0.0, 2.5}, 1},
      {{top_x, 0.0, 2.5}, 0},                         // on the last plane
      {{top_x + 1e-3, 0.0, 2.5}, 1},
      {{9.0, 2.0, 3.0}, 0},
      {{9.0, 2.01, 3.0}, 1},
      {{9.0, 0.0, 1.99}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.at(c.p, 1).outside, c.outside) << c.p.x << " " << c.p.y << " " << c.p.z;
  EXPECT_NEAR(rig.at({top_x, 0.0, 2.5}, 1).potential, sphere_V({top_x, 0.0, 2.5}), 1e-12);

  // A missing point: every cell that touches it is outside.
  std::string text = grid_text(low, counts, spacing, true);
  const std::string missing = "8.7500000000 0.0000000000 2.5000000000";
  const std::size_t at = text.find(missing);
  ASSERT_NE(at, std::string::npos);
  // Removes the whole record with its line end, so that no blank or partial line is left for the
  // reader.
  text.erase(at, text.find('\n', at) - at + 1);
  ImportRig holed;
  holed.open(text);
  // This cell (x 8.5 to 8.75, y -0.5 to 0, z 2.25 to 2.5) has the missing point as its upper
  // corner; in the next query it is the lower corner. The last query lies in a cell that does not
  // touch it.
  EXPECT_EQ(holed.at({8.6, -0.2, 2.4}, 1).outside, 1);
  EXPECT_EQ(holed.at({8.9, 0.3, 2.6}, 2).outside, 1);
  EXPECT_EQ(holed.at({8.6, 0.0, 2.5}, 1).outside, 1);  // the point as the cell's upper x corner
  EXPECT_EQ(holed.at({8.4, -0.6, 2.1}, 1).outside, 0);
}

TEST(ImportedPotentials, SymmetryPlaneBoundsTheMinimum) {
  // The lowest x is -2.5e-9 in the accepted case and -2.5e-7 in the refused one: a minimum below
  // the plane by a tiny fraction of a cell is tolerated.
  for (const auto& [fraction, refused] : std::vector<std::pair<double, bool>>{{-1e-8, false}, {-1e-6, true}}) {
    ImportRig rig;
    rig.open(grid_text({fraction * spacing[0], 1.0, 1.0}, {3, 3, 3}, spacing, true), {1, 0, 0, 0});
    if (refused) {
      EXPECT_THROW(rig.at({0.1, 1.1, 1.1}, 1), RunAborted);
      EXPECT_TRUE(rig.info_has("should therefore all be for positive x"));
    } else {
      EXPECT_EQ(rig.at({0.1, 1.1, 1.1}, 1).outside, 0);
    }
  }
  ImportRig xy;
  // Equal counts with unequal spacings give x 1 to 1.5 but y 1 to 2, which the x=y plane does not
  // allow.
  xy.open(grid_text({1, 1, 1}, {3, 3, 3}, spacing, true), {0, 0, 0, 1});
  EXPECT_THROW(xy.at({0.1, 0.1, 0.1}, 1), RunAborted);
  EXPECT_TRUE(xy.info_has("must therefore extend the same distances in the x and y directions."));
}

TEST(ImportedPotentials, RecordLimit) {
  for (const int extra : {0, 1}) {
    ImportRig rig;
    // 50 * 50 * 30 is exactly the 75000 records allowed. The extra record repeats the first point,
    // so the limit counts lines, not distinct points.
    std::string text = grid_text({10, 0, 0}, {50, 50, 30}, {0.1, 0.1, 0.1}, false);
    if (extra) text += "10.0 0.0 0.0 1.0\n";
    rig.open(text);
    if (extra) {
      EXPECT_THROW(rig.at({12, 1, 1}, 1), RunAborted);
      EXPECT_TRUE(rig.info_has("the number of lines exceeds the maximum allowed,    75000"));
    } else {
      EXPECT_EQ(rig.at({12, 1, 1}, 1).outside, 0);
      EXPECT_EQ(rig.sys.records.import_grid.keys.size(), 75000u);
    }
  }
}

TEST(ImportedPotentials, RepeatedPointKeepsTheFirstAndWarnsAtLevelA) {
  for (const int level : {1, 2}) {
    ImportRig rig;
    rig.sys.records.import_grid.print_level = level;
    std::string text = grid_text(low, {2, 2, 2}, spacing, false);
    // Both repeats carry 99 V, so a reader that kept the last record would show it at once; the
    // number of keys stays at 2 * 2 * 2 = 8.
    text += "8.0 -1.0 2.0 99.0\n8.25 -1.0 2.0 99.0\n";
    rig.open(text);
    EXPECT_NEAR(rig.at(low, 1).potential, sphere_V(low), 1e-13);
    EXPECT_EQ(rig.sys.records.import_grid.keys.size(), 8u);
    EXPECT_EQ(rig.info_has("the set of coordinates is a repeat of a previous set."), level == 2);
  }
}

TEST(ImportedPotentials, FaultyFilesAreReported) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"Spacings:\n0.5 0.5 0.5\n1.0 2.0\n", "Error at line number       1 of file:"},  // ends during detection
      {"Spacings:\n0.5 0.5\n", "that has electrostatic field grid data."},
      {"Spacings:\n0.5 0.5 0.5\n0 0 0 1\n0.5 0 0 1\n0.3 0 0 1\n", " a x coordinate is  0.300E+00"},
      {"Spacings:\n0.5 0.5 0.5\n0 0 0 1\n0.5 0 x 1\n", "Error at line number       2 of file:"},
      {"Spacings:\n0.0 0.5 0.5\n0 0 0 1\n", "the grid spacings must be greater than zero"},
      // The file is read as untrusted: no value may be too large to sum.
      {"Spacings:\n0.5 0.5 0.5\n0 0 0 1\n0.5 0 0 1e300\n", "Error at line number       2 of file:"},
      {"Spacings:\n0.5 0.5 0.5\n0 0 0 1\n-1e31 0 0 1\n",
       "A coordinate, coefficient or field value can be at most 1E+30 in magnitude."},
      {"Spacings:\n0.5 1e40 0.5\n0 0 0 1\n", "at most 1E+30 in magnitude."},
  };
  for (const Case& c : cases) {
    ImportRig rig;
    rig.open(c.text);
    EXPECT_THROW(rig.at({0.1, 0.1, 0.1}, 1), RunAborted) << c.text;
    EXPECT_TRUE(rig.info_has(c.message)) << c.text;
    // The run is unwinding: later calls find no grid and no file to read.
    EXPECT_EQ(rig.sys.records.import.import_file_open, 0);
  }
}

TEST(ImportedPotentials, FileWithoutSpacingLineIsReadFromItsFirstLine) {
  ImportRig rig;
  // Only the heading text is left out; the first line still holds the three spacings.
  rig.open(grid_text(low, counts, spacing, true, false));
  EXPECT_NEAR(rig.at({9.0, 0.0, 3.0}, 1).potential, sphere_V({9.0, 0.0, 3.0}), 1e-13);
}

}  // namespace
}  // namespace tyx
