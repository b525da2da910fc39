// The random numbers of a cathode set's thermal and field-emission starts,
// as both programs' cathode set-ups seed and draw them: a letter of the
// thermal line chooses a fixed seed ('s', 'n'), a given one ('c') or the
// clock; each set-up seeds again, so a fixed seed gives the same starts on
// every call.
#pragma once

namespace tyx {

class CathodeRandom {
 public:
  virtual ~CathodeRandom() = default;
  virtual void seed(int value) = 0;  // a 16-bit seed: the same sequence for the same value
  virtual void seed_from_clock() = 0;
  virtual double uniform() = 0;  // in [0, 1)
};

// The seed letters' whole number: `value` truncated towards zero and kept to
// its low 16 bits as a signed 16-bit integer (1.987654 gives 1, 65537 gives 1,
// 40000 gives -25536).
int sixteen_bit_seed(double value);

}  // namespace tyx
