// Internal to the potentials-and-fields section (potentials_fields_output.cpp
// and grid_output.cpp): the request in hand and what one call of the
// section works with.
#pragma once

#include <array>
#include <string>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "run3d/field_point_values.hpp"
#include "run3d/run_state.hpp"
#include "run3d/values_along_line.hpp"

namespace tyx {

// The request in hand, from its request line and the lines after it.
struct FieldRequest {
  char potential_letter = 'n';
  char field_letter = 'n';
  char magnetic_letter = 'n';
  char kind_letter = ' ';     // g 3D grid, x 2D grid, u user points, blank a line or arc
  char spacing_letter = ' ';  // d: a grid gives one spacing per axis
  std::string time_field;     // 20 characters where a time (ms) may stand
  int count = 0;              // points of a line or arc
  Vec3 first_end;             // mm
  Vec3 second_end;            // mm
  Vec3 arc_centre;            // mm
  char arc_letter = ' ';      // c for a circular arc
  std::array<int, 3> grid_counts{0, 0, 0};
  Vec3 grid_origin;           // mm
  Vec3 grid_spacings;         // mm
  std::string user_points_file;
  std::array<int, 2> force_range{0, 0};
  std::string saved_line;     // the request line as read, 80 characters
  // The request as written asks for potentials or fields, so an inaccuracy
  // line follows its other lines, also when the letters have been cleared.
  bool inaccuracy_line_follows = false;
  // Why the potential and field letters were cleared, if they were.
  enum class Cleared { no, charges_not_solved, inaccuracy_too_coarse } electric_cleared = Cleared::no;
};

// Which request an inaccuracy line belongs to.
enum class RequestKind { line, user_points, grid };

struct FieldOutputCall {
  Session& session;
  Run3DState& state;
  int message_level;
  FieldPointValues& values;
  FieldRequest request;
  int user_points_request = 0;

  MessageLines& lines() { return state.values.message_lines; }
  // What POTFLD reads of the run, as it stands now.
  FieldOutputSettings settings() const;
  // The solid-electrode test of the field routines is on while points are
  // evaluated, except with dielectric or Neumann surfaces or imported
  // potentials.
  int solid_switch_for_output() const;
  int& solid_electrode_switch() { return state.electrode_records.solid_electrodes.in_use; }
};

// The inaccuracy line of a request (read only when the potential or field
// letter is y): the evaluation inaccuracy and the near-boundary option.
void read_inaccuracy_line(FieldOutputCall& call, RequestKind kind);

// The inaccuracy line of the request in hand, where the file holds one: read
// as above while the request still asks for potentials or fields, passed
// over (its number read and left unused) when those letters were cleared, so
// that the next line read is the next request.
void request_inaccuracy_line(FieldOutputCall& call, RequestKind kind);

// A grid request (kind g or x): its two lines, its headers, the inaccuracy
// line and the lines of points, in the progress window.
void grid_request(FieldOutputCall& call);

}  // namespace tyx
