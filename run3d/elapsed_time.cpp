/*
 * Picks the time format by the size of t; the two longer forms work on whole seconds and drop what
 * is below their smaller unit.
 */
#include "run3d/elapsed_time.hpp"

#include "common/fortran_format.hpp"

namespace tyx {

std::string elapsed_time_line(double t, bool numbers_only) {
  const long long s = static_cast<long long>(t);
  const char* head = "'Total time for ray tracing, including windows time, is ',";
  if (t < 600.0)
    return numbers_only ? fio::write("(F7.1)", t) : fio::write(std::string("(") + head + "F7.1,' secs'///)", t);
  const long long m = s / 60;
  if (t < 3600.0) {
    return numbers_only ? fio::write("(2I3)", m, s - 60 * m)
                        : fio::write(std::string("(") + head + "I2,' mins ',I2,' secs'///)", m, s - 60 * m);
  }
  // For t = 7325.8, s is 7325, m is 122 and h is 2, giving 2 hours 2 minutes.
  const long long h = m / 60;
  return numbers_only ? fio::write("(2I3)", h, m - 60 * h)
                      : fio::write(std::string("(") + head + "I2,' hours ',I2,' minutes'///)", h, m - 60 * h);
}

}  // namespace tyx
