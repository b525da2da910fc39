// Requests for potentials and fields written before rays are traced: along a
// straight line or an arc of a circle, on a 2D grid in the x-z plane, on a 3D
// grid, or at points listed in a user file. Each request names the
// quantities (electrostatic potential, electrostatic field, magnetic field
// or magnetic vector potential), the accuracy and, for time-dependent
// voltages, the time (ms). Lengths in mm.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_settings.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct alongline {
  std::array<double, 3> start{};   // initial end of a line or arc; grid origin (a 2D grid uses z)
  std::array<double, 3> end{};     // final end of a line or arc
  std::array<double, 3> centre{};  // centre of an arc
  double inaccuracy = 1e-4;        // requested fractional inaccuracy
  int potentials = 0;
  int fields = 0;
  int magnetic_field = 0;
  int vector_potential = 0;
  int line = 0;  // a circle also has the line flag set
  int circle = 0;
  int grid2d = 0;
  int grid3d = 0;
  int user_points = 0;
  int points = 10;
  std::string points_file;
  int inaccuracy_enabled = 0;
  int nx = 0;
  int ny = 0;
  int nz = 0;
  double spacing = 0;
  std::array<double, 3> spacing_xyz{};
  double time = 0;  // ms
  int faster = 0;
  double inaccuracy_percent = 0.001;

  // A new request: points 0, inaccuracy 1e-4, no quantity and no kind, 10
  // points, 0.001 percent; the other fields stay.
  void clear_entry();
};

struct alongline_class {
  database<alongline> list{1000};
  alongline shown;

  // Reads requests up to the end line "n n n". `time_dependent`: the
  // voltages are not constant. Clears `net_force`, which a net-force line
  // after the section sets again.
  ReadResult read_alongline(LineCursor& cursor, bool time_dependent, const BuilderSettings& settings,
                            bool& net_force, BuilderUi& ui);
  int write_alongline(std::string& out, bool time_dependent, const BuilderSettings& settings);
};

}  // namespace tyx::builder3d
