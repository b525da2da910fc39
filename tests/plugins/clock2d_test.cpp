// clock2d: each voltage is a sum of up to three terms, each a sine, a
// rectangular pulse train or a triangle wave; the block carries the time
// (word 0), the count (word 1), the voltages (words 2 ...) and the re-read
// word (751).
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;

struct Clock {
  using Entry = int (*)(double*, char*);
  Clock() : entry(library.entry<Entry>("clock2d")) {}
  // The voltages at time t of n voltages, and word 0 as it came back.
  std::vector<double> at(double t, int n, double* word0 = nullptr) {
    std::array<double, 752> block{};
    block[0] = t;
    block[1] = n + 0.1;
    block[751] = 1.1;  // read the file
    entry(block.data(), name.data());
    if (word0 != nullptr) *word0 = block[0];
    EXPECT_EQ(block[751], -2.0);
    return std::vector<double>(block.begin() + 2, block.begin() + 2 + n);
  }
  testing::LoadedLibrary library{"clock2d"};
  Entry entry;
  PluginName name = plugin_name("clock2d.dat");
};

TEST(UserVoltages2D, SinePulseAndTriangleTermsAddUp) {
  PluginWorkingDirectory dir;
  // Voltage 1: sine 5 + 2 sin(2 pi t / 4); pulse from t0 = 1, 10 for 1 then
  // -10 for 3. Voltage 2: triangle from 0 between 0 and 6 over a period 2;
  // nothing else (its pulse term is all zeros but for a period of 1).
  dir.write("clock2d.dat",
            "3\n1 2 3\n"
            "5 2 4 0   1 10 -10 1 3   0 0 0 1\n"
            "0 0 1 0   0 0 0 0.5 0.5  0 0 6 2\n");
  Clock clock;
  const double pi = 3.1415926535;
  struct Case {
    double t;
    double v1, v2;
  };
  for (const Case c : {Case{1.0, 5 + 2 * std::sin(2 * pi * 0.25) + 10.0, 0.0 + 0.0 + 6.0},
                       Case{2.0, 5 + 2 * std::sin(pi) - 10.0, 0.0},          // r = d1: the second level
                       Case{1.5, 5 + 2 * std::sin(2 * pi * 1.5 / 4) + 10.0, 3.0},
                       Case{-7.0, 5 + 2 * std::sin(2 * pi * -7.0 / 4) + 10.0, 6.0}}) {  // t0 - 2T: r = 0
    const std::vector<double> v = clock.at(c.t, 2);
    EXPECT_EQ(clock.library.error(), "");
    EXPECT_NEAR(v[0], c.v1, 1e-9) << c.t;
    EXPECT_NEAR(v[1], c.v2, 1e-9) << c.t;
  }
}

TEST(UserVoltages2D, NoTermsGiveZeroAndAZeroPeriodMarksAFailure) {
  PluginWorkingDirectory dir;
  dir.write("clock2d.dat", "0\n1 1 1\n");
  Clock clock;
  EXPECT_EQ(clock.at(0.3, 3), (std::vector<double>{0.0, 0.0, 0.0}));
  // A sine of period 0 for voltage 1 only: that voltage is 0 plus the later
  // terms, the others as usual, and word 0 comes back 2e9.
  dir.write("clock2d.dat", "2\n1 1 0\n1 1 0 0   3 0 1 0\n1 1 2 0   4 0 1 0\n");
  double word0 = 0.0;
  const std::vector<double> v = clock.at(0.5, 2, &word0);
  EXPECT_EQ(word0, 2.0e9);
  EXPECT_NEAR(v[0], 3.0, 1e-12);
  EXPECT_NEAR(v[1], 1.0 + std::sin(3.1415926535 * 0.5) + 4.0, 1e-9);
}

TEST(UserVoltages2D, TheFileIsReadAgainAtEveryCallThatAsksForIt) {
  PluginWorkingDirectory dir;
  dir.write("clock2d.dat", "1\n1 0 0\n7 0 1 0\n");
  Clock clock;
  EXPECT_EQ(clock.at(0.0, 1)[0], 7.0);
  dir.write("clock2d.dat", "1\n1 0 0\n8 0 1 0\n");
  EXPECT_EQ(clock.at(0.0, 1)[0], 8.0);
  // With word 751 at 0 the parameters held are used.
  dir.write("clock2d.dat", "1\n1 0 0\n9 0 1 0\n");
  std::array<double, 752> block{};
  block[1] = 1.1;
  clock.entry(block.data(), clock.name.data());
  EXPECT_EQ(block[2], 8.0);
}

TEST(UserVoltages2D, FaultsOfTheDataFileAreReportedNotSkipped) {
  struct Case {
    std::string file;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", "Cannot find file clock2d.dat\ncontaining data for User-defined voltages"},
      {"4\n1 1 1\n", "Error in data file for User-defined voltages clock2d.dat:\n"
                     "the number of terms per voltage must be 0 to 3."},
      {"1\n1 1 1\n5 2\n", "Error in data file for User-defined voltages clock2d.dat:\n"
                          "the file ends before the period of a sine term."},
      {"1\n2 1 1\n0 1 x 1 1\n", "Error in data file for User-defined voltages clock2d.dat:\n"
                                "the second level of a pulse term is not a number: \"x\"."},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    if (!c.file.empty()) dir.write("clock2d.dat", c.file);
    Clock clock;
    std::array<double, 752> block{};
    block[1] = 1.1;
    block[2] = -3.0;
    block[751] = 1.1;
    clock.entry(block.data(), clock.name.data());
    EXPECT_EQ(clock.library.error(), c.message);
    EXPECT_EQ(block[2], -3.0);  // the block is left as it was
  }
}

}  // namespace
}  // namespace tyx
