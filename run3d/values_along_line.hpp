// `POTFLD`: potentials, electric fields and magnetic fields at N points
// spaced equally along a straight line or a circular arc, written with their
// headings to the information box (channel 2) and the ray output file
// (channel 7).
//
// The caller is the potentials-and-fields section; it calls POTFLD for a
// line request (mode letter blank: full headings), for one line of a 3D or
// 2D grid (mode g or x: values only, to the ray output file) and for one
// user-supplied point (N = 1, both ends at the point; user-point mode comes
// from `user_points_request`). Each chosen quantity has its own pass over
// the points, potentials first, then electric fields, then magnetic fields;
// the number of digits follows the requested inaccuracy.
#pragma once

#include <vector>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "run3d/field_point_values.hpp"

namespace tyx {

// What POTFLD reads of the run besides its arguments.
struct FieldOutputSettings {
  // Form of the ray output file: worded lines (1) or bare numbers (0), and
  // the comma-separated number forms of channel 7 (1).
  int output_headers = 1;
  int comma_output = 0;
  // Inaccuracy of the evaluation: the requested fraction times the
  // inaccuracy factor (3.0).
  double evaluation_inaccuracy = 3.0e-3;
  double inaccuracy_factor = 3.0;
  // 's' or 't' when the voltages depend on time; the values are then those
  // at `field_time` (ms), which the headings give.
  char time_dependence_letter = ' ';
  double field_time = 0.0;
  int vector_potential_mode = 0;  // 1: the magnetic values are the vector potential
  int user_points_request = 0;    // 1: the point is a user-supplied point
};

// The potentials and electric fields of the points of one straight line of a
// grid, computed ahead of POTFLD (the grid computes its lines in parallel and
// writes them in order). Entry i belongs to point i of the line.
struct PrecomputedLine {
  std::vector<double> potential;  // V; empty when not computed
  std::vector<Vec3> field;        // V/mm; empty when not computed
};

// The points 0..N-1 of a straight line from P1 to P2, exactly as POTFLD
// generates them in every pass (each point the previous one plus the step).
std::vector<Vec3> straight_line_points(int N, const Vec3& P1, const Vec3& P2);

// N, P1, P2 (mm; P2 is moved onto the circle for an arc), C the arc centre
// (mm), the path letter ('c' arc, else a straight line; set to blank when
// N < 2), the three letters ('y' to evaluate), the mode letter. `lines` is
// the caller's message buffer for the two arc errors (zero radius, end points
// on a diameter), which show the error box and end the run. `precomputed`,
// when given, holds the potentials and fields of a grid line's points.
void POTFLD(Session& session, const FieldOutputSettings& settings, FieldPointValues& values, MessageLines& lines,
            int N, const Vec3& P1, Vec3& P2, const Vec3& C, char& path_letter, char potential_letter,
            char field_letter, char magnetic_letter, char mode_letter,
            const PrecomputedLine* precomputed = nullptr);

}  // namespace tyx
