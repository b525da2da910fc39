// emitter2, entry cmuser_cathode: the emission of a cathode segment of tyx2d
// under a user-supplied law. Law 1 (input word 0 below 1.5): space-charge-
// limited emission by Child's law, J = (4 eps0 / 9) sqrt(2 |q/m|) |V|^1.5 / d^2,
// capped, with optional thermal starting energies drawn at random; law 2:
// field emission in a Fowler-Nordheim form with image-charge corrections.
//
// Units: points in mm, potentials in V, fields in V/mm, current densities in
// mA/mm^2 (1000 x the A/m^2 of the formula with d in m is the same number
// as the formula with d in mm), velocities in m/s.
//
// The values read from the data file (Child: J0, T, seed; field emission:
// the work function) are kept in static variables for the life of the
// process; the program sets input word 1 to 0 at the start of a run, so the
// file is read at the first call of every run. The generator is re-seeded at
// the first call of every iteration, so each iteration draws the same
// sequence.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "plugins/support/data_file.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"
#include "plugins/support/sample_rand.hpp"

namespace {

using namespace tyx::plugins;

struct EmitterData {
  double J0 = 0.0;   // cap on the current density at iteration 0, mA/mm^2
  double T = 0.0;    // cathode temperature: eV when at most 200, else K
  int seed = 0;
  double phi = 0.0;  // work function, eV
  int last_iteration = -1;
};

EmitterData data;
SampleRand random_numbers;
ErrorText error_text;

// x^a as exp(a ln x).
double power(double x, double a) { return std::exp(a * std::log(x)); }

void read_data(const char* data_file, bool child_law) {
  const std::string name = data_file_name(data_file);
  DataFile file(name, "cathode data file", "Error, cannot locate cathode data file " + name);
  if (child_law) {
    data.J0 = file.read_real("J0");
    data.T = file.read_real("the cathode temperature");
    data.seed = file.read_int("the random seed");
  } else {
    const double phi = file.read_real("the work function");
    if (!(phi > 0.0)) file.fail("the work function must be above 0.");
    data.phi = phi;
  }
  data.last_iteration = -1;
}

void emit(const double* in, double* out, const char* data_file) {
  const bool child_law = in[0] < 1.5;
  if (in[1] < 0.5) read_data(data_file, child_law);
  const double P1r = in[2], P1z = in[3];
  const double Dr = in[4] - P1r, Dz = in[5] - P1z;
  const int iteration = static_cast<int>(std::trunc(std::clamp(in[12], -2.0e9, 2.0e9)));
  if (iteration != data.last_iteration) {
    data.last_iteration = iteration;
    random_numbers.seed(static_cast<unsigned int>(data.seed));
  }

  if (child_law) {
    const double V = in[9];
    const double q = in[10];
    const double m = in[11];
    const double C = iteration == 0 ? data.J0 : in[13];
    const double sg = q < 0.0 ? -1.0 : 1.0;
    if (sg * V >= 0.0) {  // the field holds the particles back
      out[0] = 0.0;
      return;
    }
    const double d = std::sqrt(Dr * Dr + Dz * Dz);
    if (d == 0.0) throw PluginError("emitter2: the two points of a cathode segment coincide (d = 0).");
    if (m == 0.0) throw PluginError("emitter2: the particle mass is 0.");
    // The elementary charge (C) written out: the plug-ins build alone,
    // against the plug-in interface only.
    const double k = 1.602189e-19 * q / m;
    double J = 1000.0 * 3.935194e-12 * std::sqrt(2.0 * std::fabs(k)) * power(std::fabs(V) / power(d, 4.0 / 3.0), 1.5);
    if (std::fabs(C) < J) J = std::fabs(C);
    std::array<double, 4> result{sg * J * in[6], V, 0.0, 0.0};
    const double s = std::sqrt(std::fabs(2.0 * V * k));
    result[2] = s * Dr / d;
    result[3] = s * Dz / d;
    const double kT = data.T <= 200.0 ? data.T : data.T / 11604.4;
    if (kT > 1.0e-10) {
      const double r1 = random_unit_clamped(random_numbers);
      const double r2 = random_unit_clamped(random_numbers);
      const double r3 = random_unit_clamped(random_numbers);
      const double Et = -kT * std::log(1.0 - r1);
      const double st = std::sqrt(std::fabs(2.0 * Et * k));
      result[2] = std::cos(6.2832 * r2) * st;
      const double En = -kT * std::log(1.0 - r3) + std::fabs(V);
      result[3] = std::sqrt(std::fabs(2.0 * En * k));
    }
    if (!all_finite(result.data(), 4)) throw PluginError("emitter2: the emission of a segment is not defined.");
    for (int i = 0; i < 4; ++i) out[i] = result[i];
    return;
  }

  // Field emission.
  const double E = in[9];
  if (E == 0.0) throw PluginError("emitter2: field emission from a cathode segment without a field (E = 0).");
  const double phi = data.phi;
  if (!(phi > 0.0)) throw PluginError("emitter2: no work function has been read for field emission.");
  const double y = std::sqrt(std::fabs(E)) * 0.0012 / phi;
  const double t = 1.0 + 0.1107 * power(y, 1.33);
  const double v = 1.0 - power(y, 1.69) + 0.0028 * std::sin(6.2832 * y);
  const std::array<double, 4> result{
      -in[6] * 0.0015414 * (E / t) * (E / t) / phi * std::exp(6830900.0 * v * power(phi, 1.5) / E),
      -phi - 2.0 * 9.7596e-08 * E / (std::sqrt(phi) * t), 0.0, 0.0};
  if (!all_finite(result.data(), 4)) throw PluginError("emitter2: the field emission of a segment is not defined.");
  for (int i = 0; i < 4; ++i) out[i] = result[i];
}

}  // namespace

TYX_PLUGIN_EXPORT int cmuser_cathode(double* emission_in, double* emission_out, char* data_file) {
  error_text.clear();
  try {
    emit(emission_in, emission_out, data_file);
  } catch (const std::exception& e) {
    error_text.set(e.what());
  }
  return 1;
}

TYX_PLUGIN_EXPORT const char* plugin_error_text() { return error_text.c_str(); }
