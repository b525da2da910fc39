// bench-libs: run2d
// The set-up of a 200-segment thermionic cathode of tyx2d (a convex cap of
// ring segments with thermal starts: the lines, the curvatures, 6 virtual
// segments per cathode segment) and the first-pass Langmuir currents of its
// 200 rays, the work a Langmuir cathode adds to a tracing pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "run2d/cathode_laws_2d.hpp"
#include "run2d/cathode_setup_2d.hpp"

namespace {

using namespace tyx;
using namespace tyx::run2d;
namespace el = geometry2d::el;

constexpr std::array<double, 68> bench_eta{
    -3.4, -3.2, -3.0, -2.8, -2.6, -2.4, -2.2, -2.0, -1.8, -1.6, -1.4, -1.2, -1.1, -1.0, -0.9, -0.8, -0.7,
    -0.6, -0.5, -0.45, -0.4, -0.35, -0.3, -0.25, -0.2, -0.15, -0.1, -0.05, 0.0, 0.05, 0.1, 0.15, 0.2, 0.25,
    0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4,
    2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0};
constexpr std::array<double, 68> bench_xi{
    -2.293, -2.265, -2.2338, -2.199, -2.1602, -2.1168, -2.0681, -2.0134, -1.9515, -1.8813, -1.8009, -1.7081,
    -1.6561, -1.5996, -1.538, -1.4704, -1.3956, -1.312, -1.2173, -1.1648, -1.1081, -1.0464, -0.9785, -0.9028,
    -0.817, -0.7167, -0.5941, -0.4281, 0.0, 0.4657, 0.6693, 0.8296, 0.9674, 1.0909, 1.2042, 1.3098,
    1.4092, 1.5035, 1.5936, 1.7636, 1.9224, 2.0725, 2.2154, 2.3522, 2.4839, 2.611, 2.8539, 3.0842,
    3.304, 3.5151, 3.7187, 3.9158, 4.1071, 4.2934, 4.475, 4.6524, 4.8261, 4.9963, 5.1634, 5.3274,
    5.7259, 6.1098, 6.4811, 6.8416, 7.1924, 7.5345, 7.869, 8.1963};

class BenchRandom : public CathodeRandom {
 public:
  void seed(int value) override { engine.seed(static_cast<unsigned>(value + 40000)); }
  void seed_from_clock() override { engine.seed(7u); }
  double uniform() override { return std::uniform_real_distribution<double>(1e-12, 1.0)(engine); }
  std::mt19937 engine;
};

constexpr int cathode_count = 200;

struct CapSetting {
  Session session;
  CathodeData cathode;
  ParticleConstants constants;
  ParticleSettings particle;
  geometry2d::SegmentTable segments;
  BenchRandom random;
  std::vector<double> charge_mass = std::vector<double>(6000, 0.0);
  CathodeSetupRecords2D records{session, cathode, constants, particle, segments, random};
  std::vector<double> ray_start = std::vector<double>(6 * 3000, 0.0);
  std::vector<double> potentials = std::vector<double>(3000, 0.0);
  std::vector<double> voltages{0.0, 1000.0};
  std::string path;

  CapSetting() {
    records.batch_mode = 1;
    records.ray_charge_mass = charge_mass;
    constants.particle_mass = 9.109534e-31;
    constants.charge_number = -1.0;
    const double a = 1.758805e11;
    particle.charge_sign = -1.0;
    particle.cathode_factor_1 = 1.0 / (8.987552e9 * 28.274337);
    particle.cathode_factor_2 = std::sqrt(2.0 * a) * particle.cathode_factor_1 * 1000.0;
    particle.cathode_factor_3 = std::pow(a, -0.25) * 266036.12 / 31.6227766;
    particle.cathode_factor_4 = std::sqrt(6.28318 / a);
    // A cap of radius 10 mm from the axis to 60 degrees, in arcs.
    for (int i = 1; i <= cathode_count; ++i) {
      const double a1 = (i - 1) * (pi / 3.0) / cathode_count;
      const double a2 = i * (pi / 3.0) / cathode_count;
      const double am = 0.5 * (a1 + a2);
      geometry2d::SegmentRecord& s = segments[i];
      s(el::type_code) = 2.1;
      s(el::first_end) = 10.0 * std::sin(a1);
      s(el::first_end + 1) = 10.0 * std::cos(a1);
      s(el::second_end) = 10.0 * std::sin(a2);
      s(el::second_end + 1) = 10.0 * std::cos(a2);
      s(el::mid_point) = 10.0 * std::sin(am);
      s(el::mid_point + 1) = 10.0 * std::cos(am);
      s(el::length) = 10.0 * (a2 - a1);
      s(el::first_voltage) = s(el::second_voltage) = 1.1;
      s(el::position) = 1.1;
      s(el::radius) = 10.0;
    }
    geometry2d::SegmentRecord& anode = segments[cathode_count + 1];
    anode(el::first_end + 1) = anode(el::second_end + 1) = 30.0;
    anode(el::second_end) = 10.0;
    anode(el::length) = 10.0;
    anode(el::mid_point) = 5.0;
    anode(el::first_voltage) = anode(el::second_voltage) = 2.1;
    anode(el::position) = 2.1;
    path = "bench_cathodes2d_set.dat";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("-1 1500 2.5 60\ni 0 0\n0.15     s\n0.5 6\n", f);
    std::fclose(f);
    cathode.cathode_present = cathode.thermionic_cathode = 1;
  }

  ~CapSetting() { std::remove(path.c_str()); }

  void set_up() {
    session.units.open(channel::input_data, path);
    int rays = 0;
    int virtual_count = 0;
    CATHODE_TRAJ(records, 'c', rays, ray_start, 10.0, virtual_count, cathode_count + 1, voltages, potentials, -1,
                 "the");
  }
};

void LangmuirCathodeSetUp2D(benchmark::State& state) {
  CapSetting s;
  for (auto _ : state) {
    s.set_up();
    benchmark::DoNotOptimize(s.ray_start.data());
  }
}
BENCHMARK(LangmuirCathodeSetUp2D)->Unit(benchmark::kMicrosecond);

void LangmuirFirstPassCurrents2D(benchmark::State& state) {
  CapSetting s;
  s.set_up();
  const LangmuirPackage package{s.session, bench_eta, bench_xi};
  CathodeUserBlock2D block;
  EmissionRecords2D laws{s.session, s.cathode, s.particle, s.constants, s.segments, package, block, {}};
  std::vector<double> charges(1500, 0.0);
  std::vector<double> times(3000, 0.0);
  std::vector<int> ends(3000, 0);
  for (auto _ : state) {
    for (int k = 1; k <= cathode_count; ++k) {
      double current = 0.0, Vmin = 0.0;
      int inside = 0, flag = 0;
      LANGMUIR_J(laws, k, cathode_count + 1, current, Vmin, charges, 60.0, -1e5, 1e-3, inside, 'b', 0.1,
                 times[static_cast<std::size_t>(k - 1)], 0, ends, flag);
      benchmark::DoNotOptimize(current);
    }
  }
}
BENCHMARK(LangmuirFirstPassCurrents2D)->Unit(benchmark::kMicrosecond);

}  // namespace
