// The random numbers of the example libraries.
//
// Each library draws from its own generator, the sample generator of the C
// standard (15-bit values 0 to 32767, seed 1 until a library seeds it), so a
// library gives the same sequence on every platform and is not disturbed by
// the program's or another library's use of the C library's rand.
#pragma once

#include <cstdint>

namespace tyx::plugins {

class SampleRand {
 public:
  void seed(unsigned int s) { next_ = s; }
  // The next value, 0 to 32767.
  int next() {
    next_ = next_ * 1103515245u + 12345u;
    return static_cast<int>((next_ / 65536u) % 32768u);
  }

 private:
  // Only the low 32 bits of the standard's unsigned long take part in the
  // values returned, so 32-bit arithmetic gives the same sequence.
  std::uint32_t next_ = 1;
};

// A value in [0, 1], both ends included: rand / 32767.
inline double random_unit(SampleRand& g) { return g.next() / 32767.0; }

// The same, kept within [1e-8, 0.99999999], so that the logarithm of it or of
// one minus it is finite.
inline double random_unit_clamped(SampleRand& g) {
  double r = random_unit(g);
  if (r < 1.0e-8) r = 1.0e-8;
  if (r > 0.99999999) r = 0.99999999;
  return r;
}

}  // namespace tyx::plugins
