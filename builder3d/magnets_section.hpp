// The magnetic elements: the magnetic field of a run is the sum of elements
// of thirteen types (uniform field, current hoop, two kinds of solenoid, a
// solenoid coiled in an arc, straight and arc-shaped currents, a point
// dipole, user-supplied grids of field values in 2D and 3D, complete or
// incomplete, and a user-supplied field routine). Each element is a type line
// and its data lines; the section ends with an end line that may scale the
// total field, or four components of it. Lengths in mm, currents in A,
// field strengths in T.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct magnets {
  std::array<double, 3> first{};   // first point (end, centre or point of the element)
  std::array<double, 3> second{};  // second point (other end or a point on the axis)
  std::array<double, 3> centre{};  // centre of curvature of a coiled solenoid's arc
  double strength = 0;             // u: field (T); d: dipole strength (A m^2)
  double radius1 = 0;
  double radius2 = 0;
  double current = 0;
  double hoops = 0;  // s, c: number of hoops; a: number of subdivisions
  double coils = 0;
  double straight_sections = 0;
  double differentiation_length = 0;
  double tolerance = 1.0;         // 1 or more disables the test of div and curl
  std::array<double, 12> user{};  // o: user parameters; a: user[0..2] the centre of the arc
  int ignore_missing = 0;         // x, g: written xi, gi
  char type_letter = '\0';
  std::string data_file;

  // A new element: points, strength, radii, hoops, differentiation length,
  // user parameters and the ignore flag zero, tolerance 1; the current, the
  // counts of coils and straight sections, the type letter and the data file
  // name stay.
  void clear_entry();
};

struct magnet_class {
  database<magnets> list{1000};
  magnets shown;
  bool scaling = false;
  bool scale_total = true;  // one factor for the total field, else four for four components
  double scale_factor = 1.0;
  std::array<double, 4> scale_factors{1.0, 1.0, 1.0, 1.0};

  // Reads the section up to its end line. `stopped` after the warnings of a
  // premature end of file or an unknown type letter.
  ReadResult read_magnet(LineCursor& cursor, BuilderUi& ui);
  int write_magnet(std::string& out);
};

// The lines of one element by its type letter (no end line).
std::vector<std::string> find_magnet_type(const magnets& element);

}  // namespace tyx::builder3d
