// Batch runs of tyx2d with the focal section: the lens properties of a
// two-tube lens (1000 V, 3000 V) with an object line and the present
// voltages (letter p) print the axial table and finite lens lines, and a
// weak einzel lens (three tubes at 1000, 1050 and 1000 V) has the focal
// length of the thin-lens limit of Picht's equation,
// 1/f = (3/16) integral of (Phi'/Phi)^2 dz, taken from its own axial table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run2d/run2d_harness.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::run2d_testing {
namespace {

struct LensRun {
  int code = -1;
  std::string out;
  std::string info;
  std::string err;
};

LensRun lens_batch_run(const std::string& text) {
  const std::filesystem::path old = std::filesystem::current_path();
  tyx::testing::ScratchDir dir;
  std::filesystem::current_path(dir.path);
  make_file("lens.dat", text);
  LensRun result;
  result.code = tyx::testing::run_tyx2d("lens.dat");
  result.out = file_text("lens.out");
  result.info = file_text("stdout.txt");
  result.err = file_text("stderr.txt");
  std::filesystem::current_path(old);
  return result;
}

// The rows (point, z, potential, field) of the axial table.
std::vector<std::vector<double>> axial_rows(const std::string& out) {
  std::vector<std::vector<double>> rows;
  const std::size_t at = out.find(" Point          z             potl           field\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(out.substr(out.find('\n', at) + 1));
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double x; row >> x;) v.push_back(x);
    if (v.size() != 4) break;
    rows.push_back(v);
  }
  return rows;
}

// The numbers after a label such as "f1,2, F1,2 =".
std::vector<double> labelled_values(const std::string& out, const std::string& label) {
  std::vector<double> v;
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return v;
  std::istringstream in(out.substr(at + label.size(), out.find('\n', at) - at - label.size()));
  for (double x; in >> x;) v.push_back(x);
  return v;
}

bool has_inf_or_nan(const std::string& text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::istringstream in(lower);
  for (std::string word; in >> word;)
    if (word.find("nan") != std::string::npos || word == "inf" || word == "-inf" || word == "infinity") return true;
  return false;
}

TEST(LensFocalRun2D, TwoTubeLensPrintsTheAxialTableAndFiniteLensLines) {
  std::string text = fixture_text("two_tube_rays.dat");
  text = replaced(text, "0.0                 first tube\n1500.0              second tube\n",
                  "1000.0              first tube\n3000.0              second tube\n");
  text = replaced(text, "n          focal properties? (y/n)\n",
                  "y y        focal properties, with the object\n"
                  "-60.0      object position\n"
                  "-15 37 601 axial range and points\n"
                  "0.0001 2   inaccuracy, lens printing level\n"
                  "p          present voltages\n");
  const LensRun run = lens_batch_run(text);
  ASSERT_EQ(run.code, 0) << run.err;
  for (const std::string* file : {&run.out, &run.info}) {
    EXPECT_NE(file->find(" Axial potentials and fields\n  601 equally spaced points from z= -1.5000E+01 to  3.7000E+01"),
              std::string::npos)
        << *file;
    EXPECT_EQ(labelled_values(*file, "f1,2, F1,2 =").size(), 4u);
    EXPECT_EQ(labelled_values(*file, "cs0,1,2,3,4=").size(), 5u);
    EXPECT_FALSE(has_inf_or_nan(*file)) << *file;
  }
  // Every sixth point of the 601, from near the first tube's potential to
  // near the second's (the tubes are short and open: not quite 1000 V and
  // 3000 V).
  const auto rows = axial_rows(run.out);
  ASSERT_EQ(rows.size(), 101u);
  EXPECT_NEAR(rows.front()[2], 1000.0, 20.0);
  EXPECT_NEAR(rows.back()[2], 3000.0, 100.0);
  // An accelerating lens focuses: positive focal lengths, f2/f1 the square
  // root of the ratio of the end potentials.
  const auto f = labelled_values(run.out, "f1,2, F1,2 =");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_GT(f[0], 0.0);
  const double ratio = std::sqrt(rows.back()[2] / rows.front()[2]);
  EXPECT_NEAR(f[1] / f[0], ratio, 0.01 * ratio);
}

TEST(LensFocalRun2D, WeakEinzelLensHasTheThinLensFocalLength) {
  const LensRun run = lens_batch_run(fixture_text("weak_einzel.dat"));
  ASSERT_EQ(run.code, 0) << run.err;
  const auto rows = axial_rows(run.out);
  ASSERT_EQ(rows.size(), 199u) << run.out;
  // Simpson's rule over the table's (E/Phi)^2, E = -Phi'.
  const double h = rows[1][1] - rows[0][1];
  double sum = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double w = i == 0 || i + 1 == rows.size() ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += w * std::pow(rows[i][3] / rows[i][2], 2);
  }
  const double thin = 1.0 / (3.0 / 16.0 * sum * h / 3.0);
  const auto f = labelled_values(run.out, "f1,2, F1,2 =");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_NEAR(f[0], thin, 0.01 * thin);
  EXPECT_NEAR(f[1], thin, 0.01 * thin);
}

}  // namespace
}  // namespace tyx::run2d_testing
