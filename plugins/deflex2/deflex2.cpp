// deflex2: the 2D foil example. A thin foil fills the plane z = 0; a ray
// whose step crosses it is absorbed, or passes with its direction turned
// within the r-z plane (x-z in planar systems) by an angle whose tangent is
// uniform in [-s1, s1], keeping its speed.
//
// The state is kept in static variables for the life of the process; the
// data file is read again when the program's store is clear (store[0] 0, at
// the first call of every run).
#include <array>
#include <cmath>

#include "plugins/support/foil_data.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"
#include "plugins/support/sample_rand.hpp"

namespace {

using namespace tyx::plugins;

FoilData foil;
SampleRand random_numbers;
ErrorText error_text;

// before: r, z, vr, vz, E, V, t, current, charge, mass, 0 at the start of
// the step; after: r, z, vr, vz, E, V, t at its end; result: r, z, vr, vz,
// t, current, charge, mass.
void scatter(int* stop_ray, int* take_result, const double* before, const double* after, double* result,
             double* store, const char* data_file) {
  if (std::fabs(store[0]) < 1.0e-10) {
    foil = read_foil_data(data_file);
    store[0] = 1.0;
  }
  const double z0 = before[1];
  const double z1 = after[1];
  const bool crosses = (z0 < 0.0 && z1 >= 0.0) || (z0 > 0.0 && z1 <= 0.0);
  if (!crosses) {
    *stop_ray = 0;
    *take_result = 0;
    return;
  }
  if (random_unit(random_numbers) > foil.transmission) {
    *stop_ray = 1;
    *take_result = 1;
    return;
  }

  const double w0 = (z1 - 0.0) / (z1 - z0);
  const double w1 = (0.0 - z0) / (z1 - z0);
  const double r = w0 * before[0] + w1 * after[0];
  const std::array<double, 2> vel{w0 * before[2] + w1 * after[2], w0 * before[3] + w1 * after[3]};
  const double time = w0 * before[6] + w1 * after[6];
  const double v2 = vel[0] * vel[0] + vel[1] * vel[1];
  const double v = std::sqrt(v2);
  const std::array<double, 2> u{vel[0] / v, vel[1] / v};

  // A unit vector perpendicular to u, built on the component with the
  // greater signed value (vz when they are equal).
  const int k = u[1] >= u[0] ? 1 : 0;
  const int m = 1 - k;
  std::array<double, 2> e1{};
  if (std::fabs(u[k]) <= 0.9999999999) {
    const double s = std::sqrt(u[m] * u[m] + u[k] * u[k]);
    e1[k] = u[m] / s;
    e1[m] = -u[k] / s;
  } else {
    e1[m] = 1.0;
  }
  const double t = (2.0 * random_unit(random_numbers) - 1.0) * foil.s1;
  const std::array<double, 2> w{u[0] + t * e1[0], u[1] + t * e1[1]};
  const double scale = std::sqrt(v2 / (w[0] * w[0] + w[1] * w[1]));

  const std::array<double, 8> out{r, 0.0, w[0] * scale, w[1] * scale, time, before[7], before[8], before[9]};
  if (!all_finite(out.data(), 8)) {
    throw PluginError("deflex2: the ray crossing the foil at r = " + std::to_string(r) +
                      "\ncannot be scattered: its direction is not defined.");
  }
  for (int i = 0; i < 8; ++i) result[i] = out[i];
  *take_result = 1;
  *stop_ray = 0;
}

}  // namespace

// The program's scattering switch comes first, by value; the example does
// not read it.
TYX_PLUGIN_EXPORT int deflex2(int scatter_flag, int* stop_ray, int* take_result, double* before, double* after,
                              double* result, double* store, char* data_file) {
  error_text.clear();
  try {
    scatter(stop_ray, take_result, before, after, result, store, data_file);
  } catch (const std::exception& e) {
    error_text.set(e.what());
  }
  return 1;
}

TYX_PLUGIN_EXPORT const char* plugin_error_text() { return error_text.c_str(); }
