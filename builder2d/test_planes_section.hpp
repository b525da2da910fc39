// The test-plane section of the 2D input data file: the lines a*r + b*z = c
// of the r-z plane (a*x + b*z = c in planar symmetry) at which the ray data
// are recorded, at the nth crossing with a crossing number. The first plane
// is the beam section of the screen plots (the second with a cathode).
//
// The option line: the count in columns 1-3; column 5 S (the user's
// scattering routine) or T (the stochastic option, which includes
// scattering); column 6 m (the planes carry crossing numbers); column 7 l
// (the number of beam-section points displayed, from column 9); column 8 s
// (rays stop at a plane, whose number the next line gives); with T the
// iteration at which the stochastic option starts, in columns 16-19.
//
// With S or T the scattering file-name line follows the planes (the run
// reads it after either letter).
#pragma once

#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

inline constexpr int default_beam_section_points = 4000;

struct test {
  double a = 0;  // coefficient of r (x)
  double b = 0;  // coefficient of z
  double c = 0;  // right-hand side
  int n = 1;     // the crossing at which the data are recorded
  void clear_entry() { *this = test{}; }
};

// The options of the option line and the scattering file that they bring.
struct TestLineOptions {
  bool scattering_on = false;  // S, and with T
  bool stochastic_on = false;  // T
  bool stop_at_plane = false;
  int stop_plane_number = 0;
  int beam_section_points = default_beam_section_points;  // 1 to 4000
  int stochastic_start = 0;
  std::string scattering_file;  // the scattering file-name line
};

struct test_class {
  builder3d::database<test> list{1000};
  test shown;
  int number = 0;
  TestLineOptions options;
  // Reads the option line, the stop-plane line, the planes and, with S or T,
  // the scattering file-name line. A count of 0 leaves the list empty.
  // Throws `UnreadableNumber` for a line that cannot be read as the run
  // reads it; `list_full` when the list cannot take another plane.
  builder3d::ReadResult read_test(builder3d::LineCursor& cursor, builder3d::BuilderUi& ui);
  // Writes the section and, with S or T, the scattering file-name line.
  void write_test(std::string& out);
};

}  // namespace tyx::builder2d
