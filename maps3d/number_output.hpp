// The number outputs of the Contour menu: the quantity of a map written on a
// grid (a line, a plane or a box of up to 9999 points per axis), at the
// points of the user points file coords.dat, or at the centre of every
// segment; and the radius of the traced beam at a series of planes
// z = constant.
//
// Records go to the ray output file and then to the information box, each
// through its own sink: the information box always gets the
// blank-separated form, the ray output file the comma form when the comma
// option is on, and the headers only when the headers option is on. Values
// are written as they are computed; nothing is stored. An error of the
// field routines unwinds (`RunAborted`) after the last complete record.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/units.hpp"
#include "common/vec3.hpp"
#include "maps3d/contour_grid.hpp"

namespace tyx::maps3d {

// The grid of the grid output, kept for the life of the program and set
// back to one point at the origin by every run.
struct GridOutputParameters {
  std::array<int, 3> count{1, 1, 1};  // points along x, y, z, 1 to 9999
  std::array<double, 3> minimum{0.0, 0.0, 0.0};  // mm
  std::array<double, 3> maximum{0.0, 0.0, 0.0};  // mm
};

// The beam-radius settings, kept for the life of the program.
struct BeamRadiusSettings {
  int mean_square = 1;  // 1: sqrt(2 x mean square distance from the axis)
  int maximum = 0;      // 1: the distance of the outermost ray
  double z_minimum = 0.0;
  double z_maximum = 1.0;
  int points = 1;  // planes, 1 to 9999
};

// Where the records of an output go, and how the ray output side is shaped.
struct OutputSinks {
  std::function<void(const std::string&)> ray;   // the ray output file
  std::function<void(const std::string&)> info;  // the information box
  bool headers = true;  // the run's headers option
  bool comma = false;   // the run's comma option
  // A header record: to the ray output file with the headers option, then
  // to the information box.
  void header(const std::string& record) const;
  // A data record in the ray output file's form, then the information box's.
  void data(const std::string& ray_record, const std::string& info_record) const;
};

// The value of a quantity at a point: the scalar and the vector components.
struct PointValue {
  double value = 0.0;
  Vec3 vector{};
};
PointValue evaluate_map_point(char quantity, MapPointValues& values, const Vec3& point);

// What the grid headers quote of the run.
struct HeaderFacts {
  double averaging_radius = 0.0;  // mm, S and C
  bool cathode = false;
  bool pulsed = false;      // the pulsed-beam option
  double pulsed_time = 0.0; // ms
};
std::vector<std::string> grid_header(char quantity, const HeaderFacts& facts);
std::vector<std::string> user_point_header(char quantity, double averaging_radius);

// One grid record (x, y, z, then the potential, the density or the three
// components); `r` is the requested relative inaccuracy, which gives P, E
// and D five digits when it is at most 5e-6.
std::string grid_record(char quantity, const Vec3& point, const PointValue& v, double r, bool comma);
// One record of a user point, always with five digits.
std::string user_point_record(char quantity, const Vec3& point, const PointValue& v, bool comma);

// The exponent form of the segment potentials and charges for the entered
// percentage: E10.3, E11.4 or E12.5.
std::string segment_exponent(double percent);

// What the segment output needs of segment k.
struct SegmentOutputItem {
  Vec3 centre{};
  double charge = 0.0;
  int corner_count = 3;
  std::array<Vec3, 4> corners{};
};
std::vector<std::string> segment_header(bool charges, bool corners);
std::vector<std::string> segment_records(int k, const SegmentOutputItem& item, double potential, double percent,
                                         bool charges, bool corners, bool comma);

enum class OutputEnd { complete, stopped };

// The grid loop, x outermost, z innermost. `progress` is told the fraction
// done every 100 points and returns true when the user has asked the output
// to stop (its progress window closed); the output then ends with the line
// "The grid was stopped before its end by closing its progress window." in
// both outputs.
OutputEnd write_grid(char quantity, const GridOutputParameters& grid, double r, MapPointValues& values,
                     const OutputSinks& sinks, const std::function<bool(double)>& progress);

// The user-point loop over the open coords.dat on `channel`: one record per
// point to the ray output file, until the first item that cannot be read.
// Returns 0, or the number of the first point with a coordinate beyond 1e30
// in magnitude, which is not evaluated and ends the loop.
int write_user_points(char quantity, fio::Units& units, int channel, MapPointValues& values,
                      const OutputSinks& sinks);

// The segment loop over segments 1..count; `progress` is told k / count.
void write_segments(int count, const std::function<SegmentOutputItem(int k)>& segment, MapPointValues& values,
                    double percent, bool charges, bool corners, const OutputSinks& sinks,
                    const std::function<void(double)>& progress);

// The beam-radius header, worded by the definition chosen.
std::vector<std::string> beam_radius_header(bool mean_square);
std::string beam_radius_record(double z, double radius, bool comma);

// The radius of the beam at a plane: z (mm), the plane tolerance (mm).
using BeamRadiusAt = std::function<double(double z, double tolerance)>;
// The beam-radius loop over the planes of `settings`.
void write_beam_radius(const BeamRadiusSettings& settings, const BeamRadiusAt& radius_at, const OutputSinks& sinks,
                       const std::function<void(double)>& progress);

}  // namespace tyx::maps3d
