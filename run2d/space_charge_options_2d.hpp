// The space-charge option lines of tyx2d, read on the first deposit of a
// ray set (after the space-charge line of the set): the cell size or tube
// thickness, the averaging radius of the stochastic option, the thickness
// changes of the tubes, the density region, and the origin of the cells.
#pragma once

#include <array>

#include "common/session.hpp"
#include "run2d/space_charge_2d.hpp"

namespace tyx::run2d {

struct SpaceChargeOptionCall2d {
  int input_unit = 4;
  char geometry_kind = 'c';
  int trial = 0;                       // optimisation trial number (0: a plain run or the first trial)
  std::array<int, 2> reflection{0, 0};  // ReflectionSymmetry of the planes coordinate 1 = 0, z = 0
  bool tubes = false;
  char field_method = 'd';             // 'd' direct, otherwise the mesh method
  std::array<double, 2> mesh_spacing{0.0, 0.0};
  int printing_level = 0;
  int stochastic = 0;                  // the stochastic option switch
  // The diameter-change option: set, kind 0 ('w', per step range) or 1
  // (proportional to the beam radius).
  int size_option = 0;
  int size_kind = 0;
  int range_count = 0;
  int old_step_range_format = 0;
  double general_reference_length = 1.0;
  // The first stored point of the rays (the cells' origin), when there is one.
  bool has_first_point = false;
  Point2 first_point{};
};

// What the tracer and the run loop take from the options.
struct SpaceChargeOptionsOut2d {
  std::array<int, 2> ray_symmetries{0, 0};
  double ray_spacing = 0.0;            // RayOptions' copy of `spacing`
  double ray_averaging_radius = 0.0;   // RayOptions' copy of `averaging_radius`
};

// Reads the option lines from `input_unit` into the records; with a later
// optimisation trial only the first line. Errors stop the run
// (STOP_MESSAGE2), warnings show the pause box.
void read_space_charge_options_2d(Session& session, SpaceChargeState2d& sc, const SpaceChargeOptionCall2d& c,
                                  SpaceChargeOptionsOut2d& out);

}  // namespace tyx::run2d
