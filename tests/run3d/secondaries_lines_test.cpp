// The lines of the secondaries options: the parameter line of the
// secondary emission (numbers by the letter pair, the energy tests, the
// empirical yield curve), the multiplication line and the species line.
#include <map>

#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// The records the secondaries lines set, as key=value.
std::map<std::string, std::string> secondaries_records(const Run3DState& s) {
  const SecondaryOptions& o = s.secondaries;
  const RayLimits& l = s.ray_limits;
  std::map<std::string, std::string> d;
  d["letters"] = std::string{o.emission_direction, o.emission_energy};
  d["seed"] = g(o.random_seed);
  d["min"] = g(o.min_primary_energy);
  d["value"] = g(o.energy_value);
  d["top_hat"] = g(o.top_hat_min) + "," + g(o.energy_upper);
  d["factor"] = g(l.multiplication_factor);
  d["empirical"] = std::to_string(l.empirical_multiplication) + ":" + g(l.empirical_constants[0]) + "," +
                   g(l.empirical_constants[1]) + "," + g(l.empirical_constants[2]);
  d["poisson"] = std::to_string(l.poisson_multiplication) + "," + std::to_string(l.hybrid_multiplication);
  d["hybrid_hits"] = std::to_string(l.hybrid_poisson_hits);
  d["species"] = g(l.secondary_charge_number) + "," + g(l.secondary_atomic_mass);
  return d;
}

class SecondariesLines : public ::testing::Test {
 protected:
  // A run with the option letter and the lines after the electrode-hit line.
  bool run(char letter, const std::vector<std::string>& lines) {
    std::vector<std::string> all{std::string("+ ") + letter + "   direction of time, secondaries option"};
    all.insert(all.end(), lines.begin(), lines.end());
    return s.run_text("plates.dat", edited(fixture, {{hit_line, all}}));
  }
  std::string first_error_line() const { return s.ui.errors.empty() ? "" : trimmed(s.ui.errors.front()(1)); }

  WorkingDirectory dir;
  RunDriverSession s;
  std::string fixture = fixture_text("plates_rays.dat");
};

TEST_F(SecondariesLines, ParameterLineByLetters) {
  struct Case {
    std::string line;
    std::vector<std::string> expected;  // key=value of the dump
    std::string error;                  // first line of the error box; "" when the run goes on
  };
  const std::vector<Case> cases{
      {"nc 10 5 1  min en, constant, mult",
       {"letters=nc", "min=10", "value=5", "factor=1", "seed=1001", "empirical=0:0,0,0"},
       ""},
      {"ss 20 2  min en, mult", {"letters=ss", "min=20", "factor=2", "seed=1001"}, ""},
      {"rm 0 10 2 1 1  seed, min en, kT, add, mult",
       {"letters=rm", "seed=0", "min=10", "value=2", "top_hat=0,1", "factor=1"},
       ""},
      {"rs 7 10 3  seed, min en, mult", {"seed=7", "min=10", "factor=3"}, ""},
      {"rf 7 10 0.5 3  seed, min en, fraction, mult", {"seed=7", "min=10", "value=0.5", "factor=3"}, ""},
      {"nr 5 10 2 8 1  seed, min en, sec min, max, mult", {"seed=5", "min=10", "top_hat=2,8", "factor=1"}, ""},
      {"su 5 10 2 1 1  seed, min en, kT, add, mult", {"letters=su", "value=2", "top_hat=0,1"}, ""},
      // The empirical yield curve.
      {"bf 10 0.5 -1.2 300 2.5  min en, fraction, empirical constants",
       {"factor=-1.2", "empirical=1:1.2,300,2.5", "min=10", "value=0.5"},
       ""},
      {"nf 10 0.5 -1.2 300  min en, fraction, two constants only", {}, "The following line in the input data file has a format error:"},
      // Multiplication factor 0 is the constant form.
      {"nc 10 5 0  min en, constant, mult", {"factor=0", "empirical=0:0,0,0"}, ""},
      // The energy tests, in order.
      {"nc 0 5 1", {}, "The primary minimum energy, a parameter of the"},
      {"nr 1 0 -1 5 1", {}, "The primary minimum energy, a parameter of the"},
      {"nf 10 0 1", {}, "Either the fraction of the primary energy or the constant"},
      {"nf 10 1.5 1", {"value=1.5"}, ""},
      {"nr 1 10 -1 5 1", {}, "Either the secondary minimum or maximum energy or kT,"},
      {"nr 1 10 1 -5 1", {}, "Either the secondary minimum or maximum energy or kT,"},
      {"nr 1 10 8 2 1", {"top_hat=8,2"}, ""},
      {"nm 1 10 -2 1 1", {}, "Either the secondary minimum or maximum energy or kT,"},
      {"nm 1 10 0 -1 1", {"value=0", "top_hat=0,-1"}, ""},
      // An energy letter without a meaning reads like f and c.
      {"nx 10 5 1", {"letters=nx", "value=5"}, ""},
      {"nx 10 0 1", {}, "Either the fraction of the primary energy or the constant"},
      // A direction letter without a meaning, numbers missing or not numeric.
      {"xc 10 5 1", {}, "The following line in the input data file has a format error:"},
      {"nc 10 5", {}, "The following line in the input data file has a format error:"},
      {"nc 10 five 1", {}, "The following line in the input data file has a format error:"},
  };
  for (const Case& c : cases) {
    const bool ok = run('s', {c.line, "c  constant multiplication factor"});
    EXPECT_EQ(ok, c.error.empty()) << c.line << ": " << s.error_text();
    if (!c.error.empty()) {
      EXPECT_EQ(first_error_line(), c.error) << c.line;
      continue;
    }
    const auto d = secondaries_records(*s.state);
    for (const std::string& e : c.expected) {
      const std::size_t eq = e.find('=');
      EXPECT_EQ(d.at(e.substr(0, eq)), e.substr(eq + 1)) << c.line;
    }
  }
}

TEST_F(SecondariesLines, EnergyRefusalsGoToBothFilesAndTheBox) {
  EXPECT_FALSE(run('s', {"nf 10 0 1", "c"}));
  EXPECT_EQ(s.error_text(),
            "Either the fraction of the primary energy or the constant\n"
            "secondary energy, parameters of the secondaries option, is 0");
  EXPECT_NE(s.info_box.find("secondary energy, parameters of the secondaries option, is 0"), std::string::npos);
}

TEST_F(SecondariesLines, MultiplicationAndSpeciesLines) {
  struct Case {
    char letter;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    bool format_error = false;
  };
  const std::vector<Case> cases{
      {'s', {"nc 10 5 1", "p  poisson distribution of multiplication factor"}, {"poisson=1,0"}},
      {'s', {"nc 10 5 1", "c  constant multiplication factor"}, {"poisson=0,0"}},
      {'s', {"nc 10 5 1", "   blank letter"}, {"poisson=0,0"}},
      {'s', {"nc 10 5 1", "h 3 hybrid distribution of poisson multiplication factor"}, {"poisson=0,1", "hybrid_hits=3"}},
      {'s', {"nc 10 5 1", "h hybrid distribution, no number"}, {}, true},
      // With 's' no species line is read; the final-time line follows.
      {'s', {"nc 10 5 1", "c"}, {"species=1,0"}},
      {'S', {"nc 10 5 1", "c", "-1 1   charge number and atomic mass of secondaries"}, {"species=-1,1"}},
      {'S', {"nc 10 5 1", "c", "-1   one number"}, {}, true},
  };
  for (const Case& c : cases) {
    const bool ok = run(c.letter, c.lines);
    if (c.format_error) {
      EXPECT_FALSE(ok) << c.lines[1];
      EXPECT_EQ(first_error_line(), "The following line in the input data file has a format error:") << c.lines[1];
      continue;
    }
    ASSERT_TRUE(ok) << c.lines[1] << ": " << s.error_text();
    const auto d = secondaries_records(*s.state);
    for (const std::string& e : c.expected) {
      const std::size_t eq = e.find('=');
      EXPECT_EQ(d.at(e.substr(0, eq)), e.substr(eq + 1)) << c.lines[1];
    }
  }
}

}  // namespace
}  // namespace tyx::run3d_testing
