// The line of a run's time (s) at the end of the run loop, as both programs
// write it.
#pragma once

#include <string>

namespace tyx {

// Seconds below 600 s (F7.1), minutes and seconds below 3600 s, else hours
// and minutes (whole seconds, integer divisions), each followed by three
// empty lines; with `numbers_only` the bare numbers of the ray output file
// without headers (F7.1, or the two integers as 2I3), no empty lines.
std::string elapsed_time_line(double seconds, bool numbers_only);

}  // namespace tyx
