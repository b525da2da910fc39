// How an example library reports a problem: its entry catches a
// `PluginError`, keeps the text and returns; the program reads the text
// through the library's entry plugin_error_text() after the call and stops
// the run with it. A library never ends the process and never goes on
// silently with values it could not compute.
#pragma once

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tyx::plugins {

struct PluginError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text a library keeps for plugin_error_text(): empty while all is well.
class ErrorText {
 public:
  void clear() { text_.clear(); }
  void set(const std::string& text) { text_ = text.empty() ? std::string("unknown error") : text; }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

// True when the first `count` values hold no infinity and no NaN.
inline bool all_finite(const double* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace tyx::plugins
