// The numbers of a stop by the guard of a batch run on rays that never end
// (rays3d/endless_ray_guard.hpp), read back from its text.
#pragma once

#include <sstream>
#include <string>

namespace tyx::testing {

// "has travelled X mm in N steps" (or "travelled only"), and the size of
// the system "( S mm)".
struct GuardStop {
  double path = 0.0, size = 0.0;
  long long steps = 0;
};

inline GuardStop guard_stop_numbers(const std::string& text) {
  GuardStop g;
  std::size_t at = text.find("travelled");
  if (at == std::string::npos) return g;
  std::istringstream in(text.substr(at + 9));
  std::string word;
  in >> word;
  if (word == "only") {
    in >> g.path;
  } else {
    g.path = std::stod(word);
  }
  in >> word >> word >> g.steps;
  at = text.find("system (");
  if (at != std::string::npos) g.size = std::stod(text.substr(at + 8));
  return g;
}

}  // namespace tyx::testing
