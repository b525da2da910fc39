// deflex3, lens build: ideal thin lenses at planes z = constant with
// spherical and chromatic aberration (plugins/support/lens_step.hpp). A ray
// whose step crosses a lens plane is moved to the plane and its direction
// changed as the lens prescribes; its speed is kept.
//
// The state is kept in static variables for the life of the process (and
// the lens data also in the store: store[1] = L + 0.1, then five values per
// lens); the data file is read again when store[0] is 0 (the first call of
// every run).
#include <array>
#include <cmath>

#include "plugins/support/data_file.hpp"
#include "plugins/support/lens_step.hpp"
#include "plugins/support/plugin_error.hpp"
#include "plugins/support/plugin_export.hpp"

namespace {

using namespace tyx::plugins;

LensTable lenses;
ErrorText error_text;

void scatter(int* stop_ray, int* take_result, const double* ray_data, const double* step_end, double* result,
             double* store, const char* data_file) {
  if (std::fabs(store[0]) < 1.0e-10) {
    store[0] = 1.0;
    const std::string name = data_file_name(data_file);
    DataFile file(name, "scattering data file", "Error, cannot locate scattering data file " + name);
    read_lens_table(file, store, lenses);
  }
  *stop_ray = 0;
  *take_result = 0;
  const LensPassage passage = lens_passage(lenses, ray_data, step_end);
  if (!passage.acted) return;
  const std::array<double, 10> out{passage.x,    passage.y,    passage.z,   passage.v[0], passage.v[1],
                                   passage.v[2], passage.t,    ray_data[9], ray_data[10], ray_data[11]};
  if (!all_finite(out.data(), 10)) throw PluginError("deflex3 (lens): the ray leaving the lens is not defined.");
  for (int i = 0; i < 10; ++i) result[i] = out[i];
  *take_result = 1;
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
