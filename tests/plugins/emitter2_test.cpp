// emitter2's cathode entry: Child's law gives the space-charge-limited
// current density J = (4 eps0 / 9) sqrt(2 e / m) V^1.5 / d^2 (73.8 mA/mm^2
// for electrons at 1 kV over 1 mm), capped by J0 in the first iteration
// and by the program's limit after it, with the starting velocity of the
// energy |V| along the emission direction, or random thermal energies.
#include <cmath>

#include "tests/plugins/plugin_test_support.hpp"

namespace tyx {
namespace {

using testing::PluginWorkingDirectory;

constexpr double e = 1.602189e-19;
constexpr double m_e = 9.109534e-31;
constexpr double eps0 = 8.8541878128e-12;

// J in mA/mm^2 for a gap of d mm at V volts.
double child_density(double V, double d_mm) {
  const double d = d_mm * 1.0e-3;
  const double J = 4.0 * eps0 / 9.0 * std::sqrt(2.0 * e / m_e) * std::pow(V, 1.5) / (d * d);  // A/m^2
  return J * 1.0e-3;
}

struct Emitter {
  Emitter() : entry(library.entry<Entry>("cmuser_cathode")) {}
  using Entry = int (*)(double*, double*, char*);
  // One call for an electron segment from (0, 0) to (0, d), at V volts, in
  // iteration `iteration`, with the cap `cap`; the output preset to -7.
  std::array<double, 4> call(double V, double d, double iteration = 0.1, double cap = 1.0e9,
                             double law = 1.0) {
    std::array<double, 14> in{law, read_switch, 0.0, 0.0, 0.0, d, 1.0, 0.0, 0.0, V, -1.0, m_e, iteration, cap};
    std::array<double, 4> out{-7.0, -7.0, -7.0, -7.0};
    entry(in.data(), out.data(), name.data());
    read_switch = 1.0;
    return out;
  }
  testing::LoadedLibrary library{"emitter2"};
  Entry entry;
  PluginName name = plugin_name("emitter2.dat");
  double read_switch = 0.0;
};

TEST(UserCathode, ChildLawGivesTheSpaceChargeLimitedDensity) {
  PluginWorkingDirectory dir;
  dir.write("emitter2.dat", "1e9 0 5\n");
  Emitter emitter;
  const std::array<double, 4> out = emitter.call(1000.0, 1.0);
  EXPECT_EQ(emitter.library.error(), "");
  EXPECT_NEAR(out[0], -child_density(1000.0, 1.0), 1e-5 * 73.8);
  EXPECT_NEAR(out[0], -73.8, 0.05);
  EXPECT_EQ(out[1], 1000.0);
  // The starting velocity of 1000 eV along the emission direction (+z).
  EXPECT_NEAR(out[2], 0.0, 1e-9);
  EXPECT_NEAR(out[3], std::sqrt(2.0 * 1000.0 * e / m_e), 1e-6 * 1.9e7);
  // V^1.5 and 1/d^2.
  EXPECT_NEAR(emitter.call(4000.0, 1.0)[0] / out[0], 8.0, 1e-9);
  EXPECT_NEAR(emitter.call(1000.0, 2.0)[0] / out[0], 0.25, 1e-9);
  // The field holds the electrons back: no current, nothing else written.
  EXPECT_EQ(emitter.call(-1000.0, 1.0), (std::array<double, 4>{0.0, -7.0, -7.0, -7.0}));
}

TEST(UserCathode, TheCapIsJ0InTheFirstIterationAndTheProgramsLimitAfterIt) {
  PluginWorkingDirectory dir;
  dir.write("emitter2.dat", "10 0 5\n");
  Emitter emitter;
  EXPECT_EQ(emitter.call(1000.0, 1.0, 0.1, 20.0)[0], -10.0);
  EXPECT_EQ(emitter.call(1000.0, 1.0, 1.1, 20.0)[0], -20.0);
  EXPECT_NEAR(emitter.call(1000.0, 1.0, 1.1, 1e9)[0], -child_density(1000.0, 1.0), 1e-3);
}

TEST(UserCathode, ThermalEnergiesAreTakenInEVUpTo200AndInKelvinAbove) {
  for (const double T : {200.0, 201.0}) {
    PluginWorkingDirectory dir;
    dir.write("emitter2.dat", "1e9 " + std::to_string(T) + " 5\n");
    Emitter emitter;
    const double kT = T <= 200.0 ? T : T / 11604.4;
    double excess = 0.0;
    constexpr int calls = 4000;
    for (int n = 0; n < calls; ++n) {
      const std::array<double, 4> out = emitter.call(1000.0, 1.0, 1.1);
      const double En = out[3] * out[3] * m_e / (2.0 * e);
      ASSERT_GE(En, 1000.0 * (1.0 - 1e-12));
      excess += En - 1000.0;
    }
    EXPECT_NEAR(excess / calls, kT, 0.06 * kT) << T;
  }
}

TEST(UserCathode, EachIterationDrawsTheSameSequence) {
  PluginWorkingDirectory dir;
  dir.write("emitter2.dat", "1e9 2 17\n");
  Emitter emitter;
  const std::array<double, 4> a = emitter.call(1000.0, 1.0, 1.1);
  const std::array<double, 4> b = emitter.call(1000.0, 1.0, 1.1);
  EXPECT_NE(a, b);
  EXPECT_EQ(emitter.call(1000.0, 1.0, 2.1), a);
  EXPECT_EQ(emitter.call(1000.0, 1.0, 2.1), b);
}

TEST(UserCathode, FaultsStopTheRunInsteadOfGivingNoNumbers) {
  struct Case {
    std::string file;
    double d;
    double law;
    double V;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", 1.0, 1.0, 1000.0, "Error, cannot locate cathode data file emitter2.dat"},
      {"1e9 0\n", 1.0, 1.0, 1000.0, "Error in cathode data file emitter2.dat:\nthe file ends before the random seed."},
      {"0\n", 1.0, 2.0, -5000.0, "Error in cathode data file emitter2.dat:\nthe work function must be above 0."},
      {"4.5\n", 1.0, 2.0, 0.0, "emitter2: field emission from a cathode segment without a field (E = 0)."},
      {"1e9 0 5\n", 0.0, 1.0, 1000.0, "emitter2: the two points of a cathode segment coincide (d = 0)."},
  };
  for (const Case& c : cases) {
    PluginWorkingDirectory dir;
    if (!c.file.empty()) dir.write("emitter2.dat", c.file);
    Emitter emitter;
    const std::array<double, 4> out = emitter.call(c.V, c.d, 0.1, 1e9, c.law);
    EXPECT_EQ(emitter.library.error(), c.message);
    EXPECT_EQ(out, (std::array<double, 4>{-7.0, -7.0, -7.0, -7.0}));
  }
  // A working field-emission call gives numbers, and no starting velocity.
  PluginWorkingDirectory dir;
  dir.write("emitter2.dat", "4.5\n");
  Emitter emitter;
  const std::array<double, 4> out = emitter.call(-5000.0, 1.0, 0.1, 1e9, 2.0);
  EXPECT_EQ(emitter.library.error(), "");
  EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
  EXPECT_EQ(out[2], 0.0);
  EXPECT_EQ(out[3], 0.0);
}

}  // namespace
}  // namespace tyx
