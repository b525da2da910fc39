// deflex3, plane-list build: scattering planes perpendicular to the x, y or
// z axis. A ray whose step crosses a plane is sent back from it to the side
// it came from: with probability 0.2 with its own kinetic energy, else with
// the energy S x table(j) + A of a random table entry, in a random
// direction. A ray of energy at most 10 S stops at the plane. The speed
// follows from the energy with the charge-to-mass ratio of the electron,
// whatever the particle.
//
// The state is kept in static variables for the life of the process; the
// data file is read again when the program's store is clear (store[0] 0).
// The step counter counts the calls since the file was read, across all
// rays; the call right after a scattering call never scatters.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "plugins/support/data_file.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"
#include "plugins/support/sample_rand.hpp"

namespace {

using namespace tyx::plugins;

constexpr int max_planes = 999;
constexpr int max_table = 1000;
// A copy of a physical constant: the plug-ins build alone, against the
// plug-in interface only (the plane-list model's own value).
constexpr double electron_charge_to_mass = 1.758804e11;  // C/kg

struct PlaneList {
  std::vector<char> letters;        // x, y or z per plane (other letters never act)
  std::vector<double> positions;    // mm
  double A = 0.0;                   // energy offset, eV
  double S = 0.0;                   // energy scale, eV
  std::vector<double> table;        // the energy table
  long step_counter = 0;
  long last_scattering_step = -3;
};

PlaneList planes;
SampleRand random_numbers;
ErrorText error_text;

void read_planes(const char* data_file, double* store) {
  const std::string name = data_file_name(data_file);
  DataFile file(name, "scattering data file", "Error, cannot locate scattering data file " + name);
  PlaneList list;
  const int seed = file.read_int("the random seed");
  while (true) {
    const char letter = file.read_letter("the letter n that ends the plane letters");
    if (letter == 'n') break;
    if (static_cast<int>(list.letters.size()) == max_planes) {
      file.fail("more than " + std::to_string(max_planes) + " planes (or the letter n is missing after the plane letters).");
    }
    list.letters.push_back(letter);
  }
  for (std::size_t i = 0; i < list.letters.size(); ++i) list.positions.push_back(file.read_real("a plane position"));
  list.A = file.read_real("the energy offset A");
  list.S = file.read_real("the energy scale S");
  const int n = file.read_int("the number of table values");
  if (n < 1 || n > max_table) file.fail("the number of table values must be 1 to " + std::to_string(max_table) + ".");
  for (int j = 0; j < n; ++j) list.table.push_back(file.read_real("a table value"));
  planes = std::move(list);
  store[0] = seed;
  random_numbers.seed(static_cast<unsigned int>(seed));
  planes.step_counter = 0;
  planes.last_scattering_step = -3;
}

void scatter(int* stop_ray, int* take_result, const double* ray_data, const double* step_end, double* result,
             double* store, const char* data_file) {
  if (std::fabs(store[0]) < 1.0e-10) read_planes(data_file, store);
  planes.step_counter += 1;

  // The last plane of the list that the step crosses (both ends included).
  int axis = -1;
  double p = 0.0;
  double d = 0.0;
  if (planes.step_counter > planes.last_scattering_step + 1) {
    for (std::size_t i = 0; i < planes.letters.size(); ++i) {
      const char letter = planes.letters[i];
      const int a = letter == 'x' ? 0 : letter == 'y' ? 1 : letter == 'z' ? 2 : -1;
      if (a < 0) continue;
      const double c0 = ray_data[a];
      const double c1 = step_end[a];
      const double position = planes.positions[i];
      if ((c0 < c1 && c0 <= position && position <= c1) || (c1 < c0 && c1 <= position && position <= c0)) {
        axis = a;
        p = position;
        d = c1 > c0 ? 1.0 : -1.0;
      }
    }
  }
  const double E = ray_data[6];
  if (axis < 0) {
    *stop_ray = 0;
    *take_result = 0;
    return;
  }
  if (E <= 10.0 * planes.S) {
    *stop_ray = 1;
    *take_result = 0;
    return;
  }

  // The ray on the plane.
  const double c0 = ray_data[axis];
  const double c1 = step_end[axis];
  const double w0 = (c1 - p) / (c1 - c0);
  const double w1 = (p - c0) / (c1 - c0);
  std::array<double, 3> point{};
  for (int i = 0; i < 3; ++i) point[i] = w0 * ray_data[i] + w1 * step_end[i];
  point[axis] = p;
  const double time = w0 * ray_data[8] + w1 * step_end[8];
  planes.last_scattering_step = planes.step_counter;

  // The new energy and a random direction back to the side the ray came from.
  double E1 = E;
  if (random_unit(random_numbers) < 0.8) {
    const int n = static_cast<int>(planes.table.size());
    int j = 1 + static_cast<int>(random_unit(random_numbers) * n);
    if (j > n) j = n;
    E1 = planes.S * planes.table[static_cast<std::size_t>(j - 1)] + planes.A;
    if (E1 < 0.0) {
      throw PluginError("Error in scattering data file " + data_file_name(data_file) + ":\ntable value " +
                        std::to_string(j) + " gives a negative energy S x table + A.");
    }
  }
  const double v = std::sqrt(2.0 * E1 * electron_charge_to_mass);
  const double vt = random_unit(random_numbers) * v;
  const double normal = -d * std::sqrt(v * v - vt * vt);
  const double a = random_unit(random_numbers) * vt * vt;
  double tangential1 = std::sqrt(a);
  double tangential2 = std::sqrt(std::fabs(vt * vt - a));
  if (random_unit(random_numbers) < 0.5) tangential1 = -tangential1;
  if (random_unit(random_numbers) < 0.5) tangential2 = -tangential2;
  // The tangential axes: y, z for an x plane; z, x for y; x, y for z.
  std::array<double, 3> velocity{};
  velocity[axis] = normal;
  velocity[(axis + 1) % 3] = tangential1;
  velocity[(axis + 2) % 3] = tangential2;

  const std::array<double, 10> out{point[0],    point[1],    point[2],     velocity[0],  velocity[1],
                                   velocity[2], time,        ray_data[9], ray_data[10], ray_data[11]};
  if (!all_finite(out.data(), 10)) throw PluginError("deflex3 (plane list): the scattered ray is not defined.");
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
