// deflex3, collision build: random Coulomb collisions of a ray with its
// neighbouring rays (plugins/support/collision_model.hpp), for the
// stochastic option. The result carries changes of velocity in words 3-5,
// which the program adds to the ray's velocity.
//
// The data file names a log file on its first line; the library appends
// "Deflex3 output data" to it at every reading and writes nothing else.
// The state is kept in static variables for the life of the process; the
// data file is read again when the program's store is clear (store[0] 0,
// the seed is kept there), which re-seeds the random generator, so a run
// repeats exactly when the program passes the same data.
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "plugins/support/collision_model.hpp"
#include "plugins/support/data_file.hpp"
#include "plugins/support/lens_step.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"
#include "plugins/support/sample_rand.hpp"

namespace {

using namespace tyx::plugins;

constexpr bool with_lenses = false;

LensTable lenses;
CollisionModel model;
SampleRand random_numbers;
ErrorText error_text;

void read_data(const char* data_file, double* store) {
  const std::string name = data_file_name(data_file);
  DataFile file(name, "scattering data file", "Error, cannot locate scattering data file " + name);
  const std::string log_name = file.read_line("the name of the log file", 254);
  std::ofstream log(log_name, std::ios::app);
  if (log_name.empty() || !log) file.fail("the log file \"" + log_name + "\" cannot be opened for appending.");
  log << "Deflex3 output data\n";
  log.close();
  if (with_lenses) read_lens_table(file, store, lenses);
  read_collision_data(file, store, model, random_numbers);
}

void scatter(int* stop_ray, int* take_result, const double* ray_data, const double* step_end, double* result,
             double* store, const char* data_file) {
  if (std::fabs(store[0]) < 1.0e-10) read_data(data_file, store);
  model.neighbour_index = 0;
  *stop_ray = 0;
  *take_result = 0;
  // Without an encounter the ray ends the step as integrated.
  std::array<double, 10> out{step_end[0], step_end[1], step_end[2], 0.0,         0.0,
                             0.0,         step_end[8], ray_data[9], ray_data[10], ray_data[11]};
  if (with_lenses) {
    const LensPassage passage = lens_passage(lenses, ray_data, step_end);
    if (passage.acted) {
      out[0] = passage.x;
      out[1] = passage.y;
      out[2] = passage.z;
      for (int i = 0; i < 3; ++i) out[3 + i] = passage.v[i] - ray_data[3 + i];
      out[6] = passage.t;
      *take_result = 1;
    }
  }
  collide(model, random_numbers, ray_data, step_end, out.data(), take_result, with_lenses);
  if (!all_finite(out.data(), 10)) {
    throw PluginError("deflex3 (collisions): the change of velocity of ray " + std::to_string(ray_data[13 + 11 * 10]) +
                      "\nis not defined (check the neighbours' velocities).");
  }
  for (int i = 0; i < 10; ++i) result[i] = out[i];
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
