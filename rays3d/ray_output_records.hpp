// The per-ray lines of the ray output file (unit 7) and their copies in the
// information box (unit 2): the ray header, the point lines of the start,
// of every step and of the end, the field lines, the stop reason, the step
// count, the coordinate ranges, the test-plane crossings and the compact
// re-use records of the nearly-zero printing level.
//
// Every line is written through the session's units, so a ray traced
// beside others buffers them with the rest of its output and they are
// merged in ray order.
//
// The layouts (1P throughout):
//   point line        A1, 6E14.6, 2X, 4E14.6 (143 characters)
//   comma form        E13.6, 9(",", E13.6) (no marker)
//   box form          A1, 6E14.6 / 25X, 4E14.6
//   field line        4E14.6 (comma form E13.6, 3(",", E13.6))
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "common/session.hpp"
#include "rays3d/step_tests.hpp"

namespace tyx {

// What chooses the layouts of one ray's lines.
struct RayOutputStyle {
  int print_level = 0;     // -2 z, -1 n and N, 0 p, 1 m, 2 a, 3 f
  int ray_numbers = 0;     // N: re-use records carry the ray and plane numbers
  int output_headers = 1;  // words and titles go to the ray output file
  int comma_output = 0;    // numbers of the ray output file separated by commas
  char radius_letter = ' ';
  int variable_particles = 0;
};

namespace ray_lines {

std::string point_line(char marker, const RayPoint& p);
std::string point_line_comma(const RayPoint& p);
std::string point_line_box(char marker, const RayPoint& p);
// The header of a started ray: the information box's form (two title lines).
std::string ray_header_box(int ray, double current, double area, char radius_letter);
// The ray output file's form: one title line with headers, else the short
// header (comma form with `comma_output`).
std::string ray_header_file(const RayOutputStyle& style, int ray, double current, double area);

}  // namespace ray_lines

// The writers of one ray's lines. Each returns the number of lines that
// count towards the line-count warning.
void write_ray_header(Session& session, const RayOutputStyle& style, int ray, double current, double area);
// The header and the start point line of a ray that is not started, with
// the title spacing of such rays (one form for cathode rays with rho, one
// for every other ray); the start point line of an individual ray carries
// its first 9 values (no time).
void write_unstarted_ray_header(Session& session, const RayOutputStyle& style, int ray, double current, double area,
                                bool cathode_ray, bool individual_ray, const RayPoint& start);
// A point line to the ray output file (comma form with `comma_output`,
// none there when `file_in_comma` is false and commas are on) and the box
// form to the information box.
void write_point(Session& session, const RayOutputStyle& style, char marker, const RayPoint& point,
                 bool file_in_comma = true);
// The electric field line, and the magnetic one when `magnetic`.
void write_field_lines(Session& session, const RayOutputStyle& style, const Vec3& e, const Vec3* b);
// The combined field line of the end point (no magnitudes).
void write_end_field_line(Session& session, const RayOutputStyle& style, const Vec3& e, const Vec3* b);
void write_stop_reason(Session& session, const RayOutputStyle& style, int reason, const std::string& limit_label,
                       const RayPoint& end);
void write_step_count(Session& session, const RayOutputStyle& style, int stored_point_count);

// The least and greatest x, y, z (mm) and vx, vy, vz (m/s) of a ray's
// points (the range option).
struct CoordinateRanges {
  std::array<double, 6> least{};
  std::array<double, 6> greatest{};
  // Starts the ranges at the ray's first point.
  void start(const RayPoint& p) {
    for (std::size_t k = 0; k < 6; ++k) least[k] = greatest[k] = p[k];
  }
  void add(const RayPoint& p) {
    for (std::size_t k = 0; k < 6; ++k) {
      least[k] = std::min(least[k], p[k]);
      greatest[k] = std::max(greatest[k], p[k]);
    }
  }
};
// The six range lines: "Minimum and maximum x " ... "vz" with the two
// values to the information box, and to the ray output file with headers;
// without them only the numbers (comma separated with `comma_output`).
void write_coordinate_ranges(Session& session, const RayOutputStyle& style, const CoordinateRanges& ranges);
// The crossing of one test plane: the plane line and the crossing's values.
void write_crossing(Session& session, const RayOutputStyle& style, const PlaneRecord& plane, int crossing_number);

// One re-use record of the nearly-zero printing level: `values` are x, y,
// z, vx, vy, vz, kinetic energy and time of the plane's crossing (or the
// hit point, or 1.0e10); `plane` is nt (k, 0 or -k).
struct ReuseRecord {
  int ray = 0;
  int plane = 0;
  std::array<double, 8> values{};
  double charge_number = 0.0;
  double mass = 0.0;
  double current = 0.0;
};
void write_reuse_record(Session& session, const RayOutputStyle& style, const ReuseRecord& record);

}  // namespace tyx
