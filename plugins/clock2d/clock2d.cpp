// clock2d: the applied voltages of tyx2d as functions of time. Each voltage
// is a sum of up to three terms, each a sine a + b sin(2 pi t / T + p), a
// rectangular pulse train (level b for d1, then c for d2, from t0 on and
// periodic before it too) or a triangle wave (b at the start of each period
// T, c at mid-period, linear in between), with parameters per voltage from
// the data file. Times are in the unit of block word 0.
//
// Block words: 0 the time, 1 the number of voltages + 0.1, 2 .. 1 + n the
// voltages written here, 751 the re-read word. The data file is read at the
// first call after loading and whenever the integer part of word 751 is not
// 0; the library leaves -2.0 there, so a caller that hands the block back as
// it came reads the file at every call (edits take effect at once), and one
// that wants the parameters kept puts 0 into word 751. A term with a zero
// period sets its voltage to 0 from that term on and word 0 to 2.0e9, the
// failure mark of the user routine. The parameters are kept in static
// variables for the life of the process.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "plugins/support/data_file.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"

namespace {

using namespace tyx::plugins;

constexpr int block_length = 752;
constexpr int max_terms = 3;
constexpr int max_voltages = 749;  // words 2 .. 750
constexpr double pi = 3.1415926535;

enum Kind { sine = 1, pulse = 2, triangle = 3 };

// The parameters of term j (0-based) of voltage i (1-based; index 0 unused).
struct VoltageTerms {
  int K = 0;
  std::array<int, max_terms> kind{};
  using Table = std::array<std::array<double, max_voltages + 1>, max_terms>;
  Table offset{}, amplitude{}, period{}, phase{}, start{}, second_level{}, first_duration{}, second_duration{};
};

bool first_call = true;
VoltageTerms terms;
ErrorText error_text;

void read_terms(const char* data_file, int n) {
  const std::string name = data_file_name(data_file);
  DataFile file(name, "data file for User-defined voltages",
                "Cannot find file " + name + "\ncontaining data for User-defined voltages");
  VoltageTerms read;
  read.K = file.read_int("the number of terms per voltage");
  if (read.K < 0 || read.K > max_terms) file.fail("the number of terms per voltage must be 0 to 3.");
  for (int j = 0; j < max_terms; ++j) read.kind[j] = file.read_int("the kind of a term");
  if (n > max_voltages) file.fail("more than " + std::to_string(max_voltages) + " voltages.");
  for (int i = 1; i <= n; ++i) {
    for (int j = 0; j < read.K; ++j) {
      switch (read.kind[j]) {
        case sine:
          read.offset[j][i] = file.read_real("the offset of a sine term");
          read.amplitude[j][i] = file.read_real("the amplitude of a sine term");
          read.period[j][i] = file.read_real("the period of a sine term");
          read.phase[j][i] = file.read_real("the phase of a sine term");
          break;
        case pulse:
          read.start[j][i] = file.read_real("the start of a pulse term");
          read.amplitude[j][i] = file.read_real("the first level of a pulse term");
          read.second_level[j][i] = file.read_real("the second level of a pulse term");
          read.first_duration[j][i] = file.read_real("the first duration of a pulse term");
          read.second_duration[j][i] = file.read_real("the second duration of a pulse term");
          break;
        case triangle:
          read.start[j][i] = file.read_real("the start of a triangle term");
          read.amplitude[j][i] = file.read_real("the first level of a triangle term");
          read.second_level[j][i] = file.read_real("the second level of a triangle term");
          read.period[j][i] = file.read_real("the period of a triangle term");
          break;
        default:  // reads nothing and adds nothing
          break;
      }
    }
  }
  terms = read;
}

void voltages(double* voltage_block, const char* data_file) {
  std::array<double, block_length> block{};
  for (int w = 0; w < block_length; ++w) block[w] = voltage_block[w];
  const double t = block[0];
  const int n = static_cast<int>(std::trunc(std::clamp(block[1], 0.0, 1.0e6)));
  if (first_call || std::trunc(block[751]) != 0.0) {
    read_terms(data_file, n);
    first_call = false;
    block[751] = -2.0;
  }
  if (n > max_voltages) throw PluginError("clock2d: more than 749 voltages.");

  bool failed = false;
  for (int i = 1; i <= n; ++i) {
    double V = 0.0;
    for (int j = 0; j < terms.K; ++j) {
      switch (terms.kind[j]) {
        case sine: {
          const double T = terms.period[j][i];
          if (T * T > 1.0e-40) {
            V += terms.offset[j][i] + terms.amplitude[j][i] * std::sin(2.0 * pi * t / T + terms.phase[j][i]);
          } else {
            failed = true;
            V = 0.0;
          }
          break;
        }
        case pulse: {
          const double T = terms.first_duration[j][i] + terms.second_duration[j][i];
          terms.period[j][i] = T;
          if (T * T > 1.0e-40) {
            const double elapsed = t - terms.start[j][i];
            const double r = elapsed - std::floor(elapsed / T) * T;
            V += r < terms.first_duration[j][i] ? terms.amplitude[j][i] : terms.second_level[j][i];
          } else {
            failed = true;
            V = 0.0;
          }
          break;
        }
        case triangle: {
          const double T = terms.period[j][i];
          if (T * T > 1.0e-40) {
            const double elapsed = t - terms.start[j][i];
            const double r = elapsed - std::floor(elapsed / T) * T;
            const double w = 2.0 * r / T;
            const double b = terms.amplitude[j][i];
            const double c = terms.second_level[j][i];
            V += w < 1.0 ? (1.0 - w) * b + w * c : (w - 1.0) * b + (2.0 - w) * c;
          } else {
            failed = true;
            V = 0.0;
          }
          break;
        }
        default:
          break;
      }
    }
    block[1 + i] = V;
  }
  if (failed) block[0] = 2.0e9;
  for (int w = 0; w < block_length; ++w) voltage_block[w] = block[w];
}

}  // namespace

TYX_PLUGIN_EXPORT int clock2d(double* voltage_block, char* data_file) {
  error_text.clear();
  try {
    voltages(voltage_block, data_file);
  } catch (const std::exception& e) {
    error_text.set(e.what());
  }
  return 1;
}

TYX_PLUGIN_EXPORT const char* plugin_error_text() { return error_text.c_str(); }
