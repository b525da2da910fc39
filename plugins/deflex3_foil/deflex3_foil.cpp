// deflex3, foil build: a thin foil fills the plane z = 0. A ray whose step
// crosses it is absorbed, or passes with its direction turned by an angle
// whose tangent t is drawn from the triangular distribution on [0, s2] with
// its peak at s1, in a random azimuth, keeping its speed.
//
// Like every example library this one keeps its state in static variables
// for the life of the process (the data read, its random generator); the
// program's store decides when the data file is read again: at the first
// call of every run, when store[0] is still 0.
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
const double pi = 4.0 * std::atan(1.0);

// One call: the crossing test, the absorption, the deflection.
void scatter(int* stop_ray, int* take_result, const double* ray_data, const double* step_end, double* result,
             double* store, const char* data_file) {
  if (std::fabs(store[0]) < 1.0e-10) {
    foil = read_foil_data(data_file);
    store[0] = 1.0;
  }
  const double z0 = ray_data[2];
  const double z1 = step_end[2];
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

  // The ray on the foil.
  const double w0 = (z1 - 0.0) / (z1 - z0);
  const double w1 = (0.0 - z0) / (z1 - z0);
  const double x = w0 * ray_data[0] + w1 * step_end[0];
  const double y = w0 * ray_data[1] + w1 * step_end[1];
  const std::array<double, 3> vel{w0 * ray_data[3] + w1 * step_end[3], w0 * ray_data[4] + w1 * step_end[4],
                                  w0 * ray_data[5] + w1 * step_end[5]};
  const double time = w0 * ray_data[8] + w1 * step_end[8];
  const double v2 = vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2];
  const double v = std::sqrt(v2);
  const std::array<double, 3> u{vel[0] / v, vel[1] / v, vel[2] / v};

  // Two unit vectors perpendicular to u, built on the component k with the
  // greatest signed value (the last of equal ones) and the components m and
  // n that follow it in the order x -> y -> z -> x.
  int k = 0;
  for (int i = 0; i < 3; ++i)
    if (u[i] >= u[(i + 1) % 3] && u[i] >= u[(i + 2) % 3]) k = i;
  const int m = (k + 1) % 3;
  const int n = (m + 1) % 3;
  std::array<double, 3> e1{};
  if (std::fabs(u[k]) <= 0.9999999999) {
    const double s = std::sqrt(u[m] * u[m] + u[k] * u[k]);
    e1[k] = u[m] / s;
    e1[m] = -u[k] / s;
    e1[n] = 0.0;
  } else {
    e1[m] = 1.0;
  }
  const std::array<double, 3> e2{u[1] * e1[2] - u[2] * e1[1], u[2] * e1[0] - u[0] * e1[2],
                                 u[0] * e1[1] - u[1] * e1[0]};

  // The tangent of the deflection, triangular on [0, s2] with its peak at s1,
  // and the azimuth.
  const double s1 = foil.s1;
  const double s2 = foil.s2;
  const double r = random_unit(random_numbers);
  const double t = r <= s1 / s2 ? std::sqrt(r * s1 * s2) : s2 - std::sqrt((s2 - s1) * (1.0 - r) * s2);
  const double phi = 2.0 * random_unit(random_numbers) * pi;

  std::array<double, 3> w{};
  for (int i = 0; i < 3; ++i) w[i] = u[i] + t * (std::sin(phi) * e1[i] + std::cos(phi) * e2[i]);
  const double scale = std::sqrt(v2 / (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));

  const std::array<double, 10> out{x,         y,           0.0,         w[0] * scale, w[1] * scale,
                                   w[2] * scale, time, ray_data[9], ray_data[10], ray_data[11]};
  if (!all_finite(out.data(), 10)) {
    throw PluginError("deflex3 (foil): the ray crossing the foil at x = " + std::to_string(x) +
                      ", y = " + std::to_string(y) + "\ncannot be scattered: its direction is not defined.");
  }
  for (int i = 0; i < 10; ++i) result[i] = out[i];
  *take_result = 1;
  *stop_ray = 0;
}

}  // namespace

TYX_PLUGIN_EXPORT int deflex3(int* stop_ray, int* take_result, double* ray_data, double* step_end, double* result,
                              double* store, char* data_file) {
  error_text.clear();
  try {
    scatter(stop_ray, take_result, ray_data, step_end, result, store, data_file);
  } catch (const std::exception& e) {
    error_text.set(e.what());
  }
  return 1;
}

TYX_PLUGIN_EXPORT const char* plugin_error_text() { return error_text.c_str(); }
