// deflex3, gas-cell build: a gas fills the slab z_lo < z <= z_hi. A step
// that ends in the slab collides with a gas particle with the probability
// dz x 0.001 x n x sigma (dz its length along z, mm); a collision absorbs
// the ray one time in four, or turns it through an angle drawn from the
// data file's table, in a random azimuth, keeping its speed. Every step
// that ends in the slab appends "z_lo z_hi z_a" to "output.dat" in the
// working directory: the one example library that writes to that file.
//
// The data file's values are kept in the store (seed, n, sigma, z_lo,
// z_hi, the angle count m, the angles from store[6]) and the first five
// also in static variables, for the life of the process; the file is read
// again when store[0] is 0 (the first call of every run, and every call
// when the seed is 0).
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "plugins/support/data_file.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"
#include "plugins/support/sample_rand.hpp"

namespace {

using namespace tyx::plugins;

constexpr int max_angles = 10000 - 6;
constexpr double pi = 3.1415926535;

struct GasCell {
  double density = 0.0;        // n, m^-3
  double cross_section = 0.0;  // sigma, m^2
  double z_lo = 0.0, z_hi = 0.0;  // mm
  int angle_count = 0;         // m
};

GasCell cell;
SampleRand random_numbers;
ErrorText error_text;

// The log of the steps in the slab, closed on every way out of a call.
class OutputFile {
 public:
  OutputFile() : file_(std::fopen("output.dat", "a")) {
    if (file_ == nullptr) throw PluginError("deflex3 (gas cell): the file output.dat cannot be opened for appending.");
  }
  ~OutputFile() { std::fclose(file_); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  void line(double a, double b, double c) { std::fprintf(file_, "%g %g %g\n", a, b, c); }

 private:
  std::FILE* file_;
};

void read_cell(const char* data_file, double* store) {
  const std::string name = data_file_name(data_file);
  DataFile file(name, "scattering data file", "Error, cannot locate scattering data file " + name);
  const double seed = file.read_real("the random seed");
  const double density = file.read_real("the gas particle density");
  const double cross_section = file.read_real("the collision cross-section");
  const double z_lo = file.read_real("z_lo");
  const double z_hi = file.read_real("z_hi");
  const double m = file.read_real("the number of angles");
  if (std::fabs(seed) >= 2147483648.0) file.fail("the random seed is beyond the range of a whole number.");
  if (std::trunc(m) < 1.0 || std::trunc(m) > max_angles) {
    file.fail("the number of angles must be 1 to " + std::to_string(max_angles) + ".");
  }
  const int count = static_cast<int>(std::trunc(m));
  for (int j = 1; j <= count; ++j) store[5 + j] = file.read_real("a scattering angle");
  store[0] = seed;
  store[1] = density;
  store[2] = cross_section;
  store[3] = z_lo;
  store[4] = z_hi;
  store[5] = m;
  cell = {density, cross_section, z_lo, z_hi, count};
  random_numbers.seed(static_cast<unsigned int>(static_cast<int>(std::trunc(seed))));
}

void scatter(int* stop_ray, int* take_result, const double* ray_data, const double* step_end, double* result,
             double* store, const char* data_file) {
  OutputFile output;
  if (std::fabs(store[0]) < 1.0e-10) read_cell(data_file, store);
  *stop_ray = 0;
  *take_result = 0;
  const double z_a = step_end[2];
  const double z_b = ray_data[2];
  if (!(cell.z_lo < z_a && z_a <= cell.z_hi)) return;
  output.line(cell.z_lo, cell.z_hi, z_a);

  // The ray as it ends the step.
  std::array<double, 10> out{step_end[0], step_end[1], step_end[2], step_end[3],  step_end[4],
                             step_end[5], step_end[8], ray_data[9], ray_data[10], ray_data[11]};
  const double p = (z_a - z_b) * 0.001 * cell.density * cell.cross_section;
  if (!(random_unit(random_numbers) < p)) {
    for (int i = 0; i < 10; ++i) result[i] = out[i];
    return;
  }
  if (random_unit(random_numbers) < 0.25) {
    for (int i = 0; i < 10; ++i) result[i] = out[i];
    *take_result = 1;
    *stop_ray = 1;
    return;
  }

  // The direction of the ray: polar angle and azimuth.
  const double vx = step_end[3], vy = step_end[4], vz = step_end[5];
  const double v = std::sqrt(vx * vx + vy * vy + vz * vz);
  const double ux = vx / v, uy = vy / v, uz = vz / v;
  double theta0 = 0.0;
  if (std::fabs(uz) <= 0.99) {
    theta0 = std::acos(uz);
  } else {
    const double s = std::sqrt(ux * ux + uy * uy) / std::sqrt(uz * uz + ux * ux + uy * uy);
    theta0 = s <= 1.0 ? std::asin(s) : pi / 2.0;
    if (uz < 0.0) theta0 = pi - theta0;
  }
  const double phi0 = (std::fabs(ux) < 1.0e-6 && std::fabs(uy) < 1.0e-6) ? 0.0 : std::atan2(uy, ux);

  // The scattering angle from the table and a random azimuth, in the frame
  // of the ray, turned into the laboratory's.
  int j = 1 + static_cast<int>(random_unit(random_numbers) * cell.angle_count);
  if (j > cell.angle_count) j = cell.angle_count;
  const double theta = store[5 + j];
  const double phi = 2.0 * pi * random_unit(random_numbers);
  const double ax = std::sin(theta) * std::cos(phi);
  const double ay = std::sin(theta) * std::sin(phi);
  const double az = std::cos(theta);
  double st = std::sin(theta0);
  const double ct = std::cos(theta0);
  double sp = std::sin(phi0);
  const double cp = std::cos(phi0);
  if (std::fabs(st) < 1.0e-6) st = 0.0;
  if (std::fabs(sp) < 1.0e-6) sp = 0.0;
  const double wx = ct * cp * ax - sp * ay + st * cp * az;
  const double wy = ct * sp * ax + cp * ay + st * sp * az;
  const double wz = -st * ax + ct * az;
  out[3] = v * wx;
  out[4] = v * wy;
  out[5] = v * wz;
  if (!all_finite(out.data(), 10)) throw PluginError("deflex3 (gas cell): a ray without speed cannot be scattered.");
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
