// The ray-tracing method line, after the ray-information header: 'd' the
// direct method (potentials and fields summed over the segment charges at
// every point), or 'm' the mesh method (interpolation between cached
// values at the nodes of a lattice) with its three spacings in mm.
#include <array>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

// The spacings of the mesh method: three numbers after the letter, or one
// number for all three.
std::array<double, 3> read_mesh_spacings(Session& session, Run3DState& state, const std::string& rest) {
  std::array<double, 3> h{};
  if (fio::read_list(rest, h[0], h[1], h[2]) == fio::IoStat::ok) return h;
  double one = 0.0;
  read_line_values(session, state, rest, one);
  return {one, one, one};
}

}  // namespace

void read_ray_method_line(Session& session, Run3DState& state) {
  RayOptions& r = state.ray_options;
  std::string line = read_input_line(session, state, 120);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);

  const char letter = column(line, 1);
  const char time_dependence = state.voltages.time_dependence_letter;
  r.ray_method_letter = letter;
  r.mesh_oscillating = 0;
  state.field.sine_mesh_mode = 0;
  if (letter == 'd') r.direct_method = 1;
  if (letter == 'm') {
    r.direct_method = 0;
    if (time_dependence == 's') r.mesh_oscillating = 1;
    if (time_dependence == 't') {
      stop_with_message(session, state,
                        "Cannot use mesh method with User-supplied time-dependent potentials\n"
                        "Search for \"mesh...\" or \"note 21c...\" in the Help menu.");
    }
  }

  std::array<double, 3>& spacing = state.field.mesh.h;
  if (letter == 'm') {
    spacing = read_mesh_spacings(session, state, rest);
    // The mesh node of a point is its coordinate divided by the spacing, so
    // every spacing, not the x spacing alone, must be positive and above
    // 1e-8 of the general reference length.
    const double smallest = state.values.general_reference_length * 1e-8;
    for (const double h : spacing) {
      if (!(h >= smallest)) {
        stop_with_message(session, state, fio::write("('Mesh size (for ray tracing) is too small, ',1P,E10.2)", h));
      }
    }
  } else {
    spacing = {0.0, 0.0, 0.0};
  }

  if (letter != 'd' && letter != 'm') {
    stop_with_message(session, state,
                      "Invalid letter (" + std::string(1, letter) +
                          ") entered for ray tracing method.\n"
                          "Should be m or d or t.\n"
                          "Search for \"ray tracing...\" in the Help menu.");
  }
  if (r.mesh_oscillating == 1) mesh_method_with_oscillating_voltages(session, state);
}

}  // namespace tyx::mainpr
