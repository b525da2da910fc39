/*
 * Writes request lines to a scratch file, runs EVAL_FOCPROP on them and checks the printed text,
 * the changed options and the axial tables. The lines hold, in order, the end points and number of
 * points, the inaccuracy and print level, a letter, and the voltages that letters i and v need.
 * EVAL_FOCPROP gets its potentials through two callbacks, which RequestFixture answers from a
 * closed form, so the results are known beforehand. A refused request ends in RunAborted, which
 * run() turns into true.
 */
#include "fields2d/lens_request_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lens_test_tables.hpp"

namespace tyx::fields2d {
namespace {

// A two-voltage "system" whose axial potential is V1 + V2 g(z) with g a
// Gaussian bump of width a: segment 1 carries V1, segment 2 V2 (unit
// charge sets of the identity), so the axial tables follow the voltages.
struct RequestFixture {
  LensSession out;
  GeneralOptions options;
  AccuracyThresholds thresholds;
  PointFieldRecords2d field_records;
  std::unique_ptr<UnitChargeSets2d> unit = std::make_unique<UnitChargeSets2d>();
  std::unique_ptr<LensAxialTables> tables = std::make_unique<LensAxialTables>();
  // The initializer dereferences unit and tables, and members are built in declaration order, so
  // both must stay declared above ctx.
  LensRequestContext ctx{out.session, options, thresholds, field_records, *unit, *tables, {}, {}};
  std::vector<double> q{100.0, 5.0};
  std::vector<double> V{100.0, 5.0};
  std::array<int, 2> symmetry{1, 0};
  double a = 5.0;
  std::vector<int> filled_sets;
  std::vector<int> filled_points;
  std::string path;

  static double bump(double a, double z) { return std::exp(-z * z / (a * a)); }
  explicit RequestFixture(const std::string& focal_lines) {
    (*unit)(1, 1) = 1.0;
    (*unit)(2, 2) = 1.0;
    // The callbacks capture this, so a fixture must stay where it was built. Points count from 1
    // and include both ends: -60 to 60 with 201 points gives dz = 120 / 200 = 0.6, and n must be
    // at least 2.
    ctx.fill_axial_set = [this](int s, int n, double z1, double z2, std::span<double> qq) {
      filled_sets.push_back(s);
      filled_points.push_back(n);
      const double dz = (z2 - z1) / (n - 1);
      for (int i = 1; i <= n; ++i) {
        const double z = z1 + (i - 1) * dz;
        tables->LensAxialPotentials(i, s) = qq[0] + qq[1] * bump(a, z);
        tables->LensAxialFields(i, s) = qq[1] * 2.0 * z / (a * a) * bump(a, z);
      }
    };
    ctx.axial_potential = [this](double z, std::span<double> qq) { return qq[0] + qq[1] * bump(a, z); };
    path = ::testing::TempDir() + "lens_request_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".dat";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the unit opens the file.
    std::ofstream(path) << focal_lines;
    out.session.units.open(channel::input_data, path);
  }
  ~RequestFixture() { std::remove(path.c_str()); }
  // Runs the request; true when it ended the run.
  bool run(int nvolt = 2, int object_flag = 0, double zo = 0.0) {
    try {
      EVAL_FOCPROP(ctx, 2, q, symmetry, 0, 'c', V, nvolt, 0.0, object_flag, zo);
    } catch (const RunAborted&) {
      return true;
    }
    return false;
  }
  std::string all() const { return out.info_text() + out.ray_text(); }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LensRequest, WeakLensGivesTheThinLensFocalLength) {
  // Phi = 100 (1 + 0.05 exp(-z^2/a^2)); 1/f = (3/16) of the integral of
  // (Phi'/Phi)^2.
  RequestFixture fx("-60 60 2401\n0.001 1\np\n");
  ASSERT_FALSE(fx.run());
  GaussianLens lens;
  lens.eps = 0.05;
  const double f = 1.0 / (3.0 / 16.0 * lens.integral_of_u_squared());
  const std::string info = fx.out.info_text();
  const std::size_t at = info.find("f1,2, F1,2 =");
  ASSERT_NE(at, std::string::npos) << info;
  // The label is 12 characters long and the numbers take 13 columns each, so skipping 12 + 13
  // passes f1 and lands on f2.
  const double f2 = std::stod(info.substr(at + 12 + 13, 13));
  EXPECT_NEAR(f2, f, 0.01 * f);
  EXPECT_TRUE(contains(info, "voltages=     1.00000E+02  5.00000E+00"));
  EXPECT_TRUE(contains(info, "cs0,1,2,3,4="));
  EXPECT_EQ(fx.options.potential_inaccuracy, 0.001 * 3.0);
  EXPECT_EQ(fx.thresholds.e, 0.003);
  EXPECT_EQ(fx.field_records.near_electrode_correction, 1);
}

TEST(LensRequest, NumberOfAxialPoints) {
  struct Case {
    const char* n;
    int used;
    bool notice;
  };
  // Too many points, and 0, end at 11997 with a notice, while 12000 itself is accepted unchanged.
  // The counts 5 and -3 are raised to 13 without one.
  for (const Case c : {Case{"0", 11997, true}, Case{"20000", 11997, true}, Case{"5", 13, false},
                       Case{"-3", 13, false}, Case{"12000", 12000, false}}) {
    RequestFixture fx(std::string("-60 60 ") + c.n + "\n0.001 0\np\n");
    ASSERT_FALSE(fx.run()) << c.n;
    ASSERT_EQ(fx.filled_points.size(), 1u);
    EXPECT_EQ(fx.filled_points[0], c.used) << c.n;
    EXPECT_EQ(contains(fx.out.info_text(), "The number of axial points has been changed\nto the maximum allowed value,11997"),
              c.notice)
        << c.n << fx.out.info_text();
  }
}

TEST(LensRequest, EndPointsTooClose) {
  for (const char* range : {"0 0 101", "1 1.000001 101"}) {
    RequestFixture fx(std::string(range) + "\n0.001 0\np\n");
    EXPECT_TRUE(fx.run()) << range;
    EXPECT_TRUE(contains(fx.all(), "End axial points for evaluation of lens properties\nare too close.")) << range;
    EXPECT_TRUE(fx.filled_sets.empty());
  }
  RequestFixture ok("-5 5 101\n0.001 0\np\n");
  EXPECT_FALSE(ok.run());
}

TEST(LensRequest, InaccuracyRules) {
  struct Case {
    const char* line;
    double working;
    int correction;
    bool notice;
  };
  // The working value is three times the size of the one read; a minus sign only turns the
  // near-electrode correction off. 0.5 gives 0.3 rather than 1.5, and 1e-9 gives 3e-7, three times
  // the floor of 1e-7 (1.0E-05 percent). The notice about the floor appears at print level 1 but
  // not at 0.
  for (const Case c : {Case{"-0.001 1", 0.003, 0, false}, Case{"0.5 1", 0.3, 1, false},
                       Case{"1e-9 1", 3e-7, 1, true}, Case{"1e-9 0", 3e-7, 1, false}}) {
    RequestFixture fx(std::string("-60 60 201\n") + c.line + "\np\n");
    ASSERT_FALSE(fx.run()) << c.line;
    EXPECT_NEAR(fx.options.potential_inaccuracy, c.working, 1e-15) << c.line;
    EXPECT_EQ(fx.field_records.near_electrode_correction, c.correction) << c.line;
    EXPECT_EQ(contains(fx.out.info_text(), "The inaccuracy has been reset to the lowest allowed value,  1.0E-05 percent"),
              c.notice)
        << c.line << fx.out.info_text();
  }
  // An imported potentials grid keeps the correction off.
  RequestFixture fx("-60 60 201\n0.001 0\np\n");
  // Must be set before run(); the positive inaccuracy alone would switch the correction on.
  fx.field_records.import_potentials = 1;
  ASSERT_FALSE(fx.run());
  EXPECT_EQ(fx.field_records.near_electrode_correction, 0);
}

TEST(LensRequest, LetterIStepsOneVoltage) {
  struct Case {
    const char* line;
    int sets;
    const char* step_text;
  };
  // The numbers are voltage number, first value, last value and step. 0 to 20 by 5 gives 0, 5, 10,
  // 15 and 20, hence five sets; a step of 0 or -1 becomes 5, a quarter of the range. Equal ends
  // give one set.
  for (const Case c : {Case{"2 0 20 5", 5, "in steps of 5.00000E+00"}, Case{"2 10 10 3", 1, "in steps of 0.00000E+00"},
                       Case{"2 0 20 0", 5, "in steps of 5.00000E+00"}, Case{"2 0 20 -1", 5, "in steps of 5.00000E+00"},
                       Case{"2 0 0 0", 1, "in steps of 0.00000E+00"}}) {
    RequestFixture fx(std::string("-60 60 401\n0.001 1\ni\n") + c.line + "\n");
    ASSERT_FALSE(fx.run()) << c.line;
    const std::string info = fx.out.info_text();
    EXPECT_TRUE(contains(info, c.step_text)) << c.line << info;
    int count = 0;
    for (std::size_t at = info.find("f1,2, F1,2 ="); at != std::string::npos; at = info.find("f1,2, F1,2 =", at + 1))
      ++count;
    EXPECT_EQ(count, c.sets) << c.line;
    // The axial tables are filled once per voltage however many steps are printed; the stepped
    // sets are combined from these two.
    EXPECT_EQ(fx.filled_sets, (std::vector<int>{1, 2}));
    EXPECT_TRUE(contains(info, "voltage  2 =")) << info;
  }
  // The interpolated set at v equals the set computed at v directly.
  RequestFixture stepped("-60 60 401\n0.001 0\ni\n2 0 20 10\n");
  ASSERT_FALSE(stepped.run());
  RequestFixture direct("-60 60 401\n0.001 0\nv\n2\n100 20\n0\n");
  ASSERT_FALSE(direct.run());
  const std::string s = stepped.out.info_text();
  const std::string d = direct.out.info_text();
  // The last step is v = 20, the same as the direct set. 64 characters hold the label of 12 and
  // four numbers of 13, so the runs must agree in every printed digit of that line.
  const std::string last_f = s.substr(s.rfind("f1,2, F1,2 ="), 64);
  EXPECT_EQ(last_f, d.substr(d.rfind("f1,2, F1,2 ="), 64));
}

TEST(LensRequest, LetterIVoltageNumberOutOfRange) {
  RequestFixture low("-60 60 201\n0.001 0\ni\n0 0 20 5\n");
  EXPECT_TRUE(low.run());
  EXPECT_TRUE(contains(low.all(), "Voltage number of lens potential is less than 1"));
  RequestFixture high("-60 60 201\n0.001 0\ni\n3 0 20 5\n");
  EXPECT_TRUE(high.run());
  EXPECT_TRUE(contains(high.all(), "Voltage number of lens potential is greater than\nthe stated total number of voltages,    2"));
}

TEST(LensRequest, LetterVListsSets) {
  // Two sets, then the end mark; seven values asked for, five read per set.
  RequestFixture fx("-60 60 201\n0.001 0\nv\n7\n100 5 1 1 1\n200 10 1 1 1\n0\n");
  ASSERT_FALSE(fx.run());
  // Unlike letter i, each listed set is computed afresh, into table set 1 again. V belongs to the
  // caller and keeps the last set read.
  EXPECT_EQ(fx.filled_sets, (std::vector<int>{1, 1}));
  EXPECT_EQ(fx.V, (std::vector<double>{200.0, 10.0}));
  EXPECT_TRUE(contains(fx.out.info_text(), "voltages=     2.00000E+02  1.00000E+01  1.00000E+00  1.00000E+00  1.00000E+00"));
  // A first set that starts with 0 evaluates nothing.
  RequestFixture none("-60 60 201\n0.001 0\nv\n2\n-5 3\n");
  ASSERT_FALSE(none.run());
  EXPECT_TRUE(none.filled_sets.empty());
}

TEST(LensRequest, LetterVWithoutValuesOrEndMarkIsAFormatError) {
  // In turn: a count of 0, a negative count, a list that runs out before the end mark, and a value
  // that is not a number.
  for (const char* tail : {"v\n0\n100 5\n0\n", "v\n-2\n", "v\n2\n100 5\n", "v\n2\n100 x\n"}) {
    RequestFixture fx(std::string("-60 60 201\n0.001 0\n") + tail);
    EXPECT_TRUE(fx.run()) << tail;
    EXPECT_TRUE(contains(fx.out.ray_text(), "format error") || contains(fx.out.ray_text(), "end")) << tail << fx.out.ray_text();
  }
}

TEST(LensRequest, AntisymmetricSingleVoltage) {
  // One voltage, antisymmetric about z = 0: the computed potential is odd.
  {
    RequestFixture fx("-60 60 201\n0.001 0\np\n");
    fx.symmetry = {1, -1};
    // Letter p is refused for a single antisymmetric voltage; the next case uses letter v to
    // supply the two end voltages v1 and v2.
    EXPECT_TRUE(fx.run(1));
    EXPECT_TRUE(contains(fx.all(), "For a system with voltage antisymmetry about z=0"));
  }
  {
    RequestFixture fx("-60 60 401\n0.001 0\nv\n9\n1000 1200\n0\n");
    fx.symmetry = {1, -1};
    // Phi = 100 tanh(z / a): -100 at z1, +100 at z2.
    fx.ctx.fill_axial_set = [&fx](int s, int n, double z1, double z2, std::span<double>) {
      fx.filled_sets.push_back(s);
      const double dz = (z2 - z1) / (n - 1);
      for (int i = 1; i <= n; ++i) {
        const double z = z1 + (i - 1) * dz;
        const double t = std::tanh(z / fx.a);
        fx.tables->LensAxialPotentials(i, s) = 100.0 * t;
        fx.tables->LensAxialFields(i, s) = -100.0 * (1.0 - t * t) / fx.a;
      }
    };
    ASSERT_FALSE(fx.run(1, 1, -200.0));
    // The combined potential is v1 = 1000 at z1 and v2 = 1200 at z2.
    EXPECT_NEAR(fx.tables->LensAxialPotentials(1, 3), 1000.0, 1e-9);
    EXPECT_NEAR(fx.tables->LensAxialPotentials(401, 3), 1200.0, 1e-9);
    EXPECT_TRUE(contains(fx.out.info_text(), "v1=  1.000E+03, v2=  1.200E+03"));
    EXPECT_TRUE(contains(fx.out.info_text(), "f1,2, F1,2 ="));
    EXPECT_TRUE(contains(fx.out.info_text(), "Values of Q,M"));
  }
  {
    RequestFixture fx("-60 60 201\n0.001 0\nv\n2\n1000 1200\n0\n");
    fx.symmetry = {1, -1};
    // With zero charges the default fill gives potential 0 at both ends, which leaves nothing to
    // scale up to 1000 and 1200.
    fx.q = {0.0, 0.0};
    EXPECT_TRUE(fx.run(1));
    EXPECT_TRUE(contains(fx.all(), "initial voltage is too small."));
  }
}

TEST(LensRequest, UnknownLetter) {
  RequestFixture fx("-60 60 201\n0.001 0\n  x\n");
  EXPECT_TRUE(fx.run());
  EXPECT_TRUE(contains(fx.all(), "Incorrect letter for type of lens voltages.\nSearch for \"lens...\" in the Help menu."));
}

TEST(LensRequest, TableOnlyAtPrintLevelTwo) {
  // The table belongs to level 2 alone: level 3 does not include what level 2 prints.
  for (int P : {1, 2, 3}) {
    RequestFixture fx("-60 60 201\n0.001 " + std::to_string(P) + "\np\n");
    ASSERT_FALSE(fx.run());
    EXPECT_EQ(contains(fx.out.info_text(), " Axial potentials and fields"), P == 2) << P;
  }
}

}  // namespace
}  // namespace tyx::fields2d
