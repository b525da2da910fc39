// The test-planes section: the planes a*x + b*y + c*z = d (mm) at which the
// ray tracer records the rays at a chosen crossing, the first of them (the
// second with a cathode) being the beam section of the screen plots. Its
// first line also carries, in fixed columns, run options that other editors
// own: the focus method and measure, the phase-space option, the scattering
// option with the stochastic option and its start iteration, the limit on
// the displayed beam-section points, quantised charges and the plane at
// which rays are stopped.
//
// First line, as the run reads it: columns 1-3 the number of planes, 4 m
// (the planes carry crossing numbers), 6 the focus letter (s stepping; i, m,
// r, M, R, z automatic), 8 p, 9 S, 10 l (limit in columns 14-19), 11 s or f
// (with S only; start iteration in columns 20-23), 12 q, 13 s.
#pragma once

#include <optional>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/database.hpp"
#include "builder3d/focus_section.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct BuilderEditors;

struct test {
  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
  int n = 1;  // the crossing at which the data are recorded

  // A new plane: a, b, c, d 0, n 1.
  void clear_entry();
};

// The options of the first line that are not the focus letters.
struct TestLineOptions {
  bool phase_space = false;        // p: the phase-space volume of the beam
  bool scattering = false;         // S: the user's scattering routine
  bool point_limit_given = false;  // l
  int point_limit = 0;             // beam-section points displayed
  bool stochastic = false;         // s or f (with S)
  bool stochastic_fully = false;   // f
  // The start iteration as the run reads it from columns 20-23; none when
  // those columns hold no number.
  std::optional<int> stochastic_start;
  bool combine_with_lens_action = false;  // choices derived from the start iteration
  bool after_global_iterations = false;
  bool quantised = false;      // q
  bool stop_at_plane = false;  // s in column 13
  int stop_plane = 0;
};

struct test_class {
  database<test> list{1000};
  test shown;
  bool no_planes = false;  // a file read with 0 planes and not edited since
  TestLineOptions options;

  // Reads the first line, its radii and stop-plane lines and the planes;
  // sets the focus method and measure in `focus`. Throws `UnreadableNumber`
  // for a line that cannot be read as the run reads it. `list_full` when the
  // list cannot take another plane.
  ReadResult read_test(LineCursor& cursor, focus_data& focus, BuilderUi& ui);
  int write_test(std::string& out, const focus_data& focus) const;
  // The "Test planes" window (builder3d/editors/). Returns 1.
  int edit_test(BuilderEditors& editors);
};

// Whether the stochastic option is in force as the run reads the line: S in
// column 9 with s or f in column 11.
bool stochastic_in_force(const TestLineOptions& options);

}  // namespace tyx::builder3d
