// The uniform random numbers of a run: the beam sources, the pulsed start
// times, the cathode thermal starts and the secondaries draw from one
// generator whose sequence is fixed by its seed.
//
// A seed is a 16-bit integer: a real seed is truncated towards zero and
// wrapped modulo 65536 into -32768..32767 (`seed16`). A generator that no
// source has seeded yet is seeded from the clock at its first draw, so an
// unseeded set still gets values, different from run to run.
//
// The values are the 53-bit fractions of a 32-bit Mersenne twister, made
// from two of its outputs in a fixed way, so that one seed gives the same
// sequence on every platform and with every standard library.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace tyx {

class RunRandom {
 public:
  // The 16-bit seed of a real value: truncated towards zero, then wrapped
  // modulo 65536 into -32768..32767. Values that are not finite give 0.
  static int seed16(double value) {
    if (!std::isfinite(value)) return 0;
    double w = std::fmod(std::trunc(value), 65536.0);  // -65535..65535
    if (w < 0.0) w += 65536.0;                         // 0..65535
    int s = static_cast<int>(w);
    if (s > 32767) s -= 65536;
    return s;
  }

  // Seeds with a 16-bit integer (its low 16 bits are used).
  void seed(int value) {
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint16_t>(value));
    engine_.seed(bits + 0x9E3779B9u);
    seeded_ = true;
  }
  void seed_real(double value) { seed(seed16(value)); }

  // Seeds from the date and time.
  void seed_from_clock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const auto mixed = static_cast<std::uint64_t>(now);
    engine_.seed(static_cast<std::uint32_t>(mixed ^ (mixed >> 32)));
    seeded_ = true;
  }

  // The next value in [0, 1).
  double uniform() {
    if (!seeded_) seed_from_clock();
    const std::uint32_t a = engine_() >> 5;  // 27 bits
    const std::uint32_t b = engine_() >> 6;  // 26 bits
    return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) * (1.0 / 9007199254740992.0);
  }

  bool seeded() const { return seeded_; }

 private:
  std::mt19937 engine_;
  bool seeded_ = false;
};

}  // namespace tyx
