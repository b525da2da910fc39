/*
 * Writes map quantities, segment data and beam radii as text records to two optional sinks, `ray`
 * and `info`. The write_ functions loop over the points, get numbers from MapPointValues or a
 * supplied function, and pass them to the _record functions, which choose the format. Comma
 * separation applies to the ray records alone; info records are in columns. Headings for grids,
 * user points and segments are built separately and left to the caller, while write_beam_radius
 * sends its own.
 */
#include "maps3d/number_output.hpp"

#include <algorithm>
#include <cmath>

#include "common/count_limits.hpp"
#include "common/fortran_format.hpp"

namespace tyx::maps3d {

// The `headers` switch holds back headings from the ray sink only; info gets them regardless. An
// empty function means that sink is off.
void OutputSinks::header(const std::string& record) const {
  if (headers && ray) ray(record);
  if (info) info(record);
}

void OutputSinks::data(const std::string& ray_record, const std::string& info_record) const {
  if (ray) ray(ray_record);
  if (info) info(info_record);
}

// Vector quantities fill `vector` and put its length in `value`; P and S fill `value` alone. An
// unknown letter returns the default PointValue without calling `values`.
PointValue evaluate_map_point(char q, MapPointValues& values, const Vec3& p) {
  PointValue r;
  switch (q) {
    case 'P':
      r.value = values.potential(p);
      break;
    case 'E':
      r.vector = values.electric_field(p);
      r.value = norm(r.vector);
      break;
    case 'D':
      // The field and the permittivity are taken at the same point, so D follows a change of
      // material from point to point.
      r.vector = values.electric_field(p) * values.permittivity(p);
      r.value = norm(r.vector);
      break;
    case 'S':
      r.value = values.space_charge_density(p);
      break;
    case 'C':
      r.vector = values.current_density(p);
      r.value = norm(r.vector);
      break;
    case 'B':
    case 'V':
      // The letter is not passed on, so whether B or V components come back depends on the
      // `values` object supplied.
      r.vector = values.magnetic_field(p);
      r.value = norm(r.vector);
      break;
    default:
      break;
  }
  return r;
}

namespace {

// Nine columns for an eight-character number such as 1.00E-03 leave one blank, which separates it
// from the word before it.
std::string radius_text(double radius) { return fio::write("(1P,E9.2)", radius); }

// The quantities written as one number after the coordinates.
bool scalar_record(char q) { return q == 'P' || q == 'S'; }

// Passes four numbers for P and S and six for the others, so a format must have room for that
// many. A format for six also serves four, since output stops when the numbers run out.
std::string record(const std::string& format, const Vec3& p, const PointValue& v, char q) {
  if (scalar_record(q)) return fio::write(format, p.x, p.y, p.z, v.value);
  return fio::write(format, p.x, p.y, p.z, v.vector.x, v.vector.y, v.vector.z);
}

const char* const space_charge_cathode_line =
    "The calculation does not include the space charge in the cathode region.";

}  // namespace

// The first line is blank to set the block apart. The averaging radius is given for S and C only,
// and the pulsed time is appended last for any quantity.
std::vector<std::string> grid_header(char q, const HeaderFacts& f) {
  std::vector<std::string> lines{""};
  switch (q) {
    case 'P':
      lines.emplace_back("   x, y, z and potential:");
      break;
    case 'E':
      lines.emplace_back("   x, y, z, ex, ey, ez (V/mm):");
      break;
    case 'D':
      lines.emplace_back("   x, y, z, Dx, Dy, Dz (V/mm):");
      break;
    case 'S':
    case 'C':
      lines.emplace_back(q == 'S' ? "   x, y, z, space charge density (Coul/m^3)" : "   x, y, z, current density (Amp/m^2)");
      lines.push_back("   (averaged over radius" + radius_text(f.averaging_radius) + ")");
      if (f.cathode) lines.emplace_back(space_charge_cathode_line);
      break;
    case 'B':
      lines.emplace_back("   x, y, z, bx, by, bz:");
      break;
    case 'V':
      lines.emplace_back("   x, y, z, ax, ay, az:");
      break;
    default:
      break;
  }
  if (f.pulsed) lines.push_back("    at time" + fio::write("(1P,E11.3)", f.pulsed_time));
  return lines;
}

std::vector<std::string> user_point_header(char q, double radius) {
  switch (q) {
    case 'P':
      return {"Outputting potentials at user-supplied coordinates."};
    case 'E':
      return {"Outputting electric field components at user-supplied coordinates."};
    case 'D':
      return {"Outputting dielectric displacement components at user-supplied coordinates."};
    case 'B':
      return {"Outputting magnetic field components at user-supplied coordinates."};
    case 'V':
      return {"Outputting magnetic vector potentials at user-supplied coordinates."};
    case 'S':
      return {"Outputting space-charge density (Coul/m^3)", "averaged over radius" + radius_text(radius),
              "at user-supplied coordinates."};
    case 'C':
      return {"Outputting current density (Amp/m^2), averaged over radius" + radius_text(radius),
              "at user-supplied coordinates."};
    default:
      return {};
  }
}

// Five decimals are used only for P, E and D with r at or below 5e-6, otherwise four. The first
// number stands outside the repeated group, so P with commas and r = 1e-6 gets
// "(1P,E12.5,3(',',E12.5))", four numbers in all. Without commas the fields are one character
// wider, which leaves a blank even before a minus sign.
std::string grid_record(char q, const Vec3& p, const PointValue& v, double r, bool comma) {
  const bool electric = q == 'P' || q == 'E' || q == 'D';
  const bool five_digits = electric && r <= 5e-6;
  const std::string groups = scalar_record(q) ? "3" : "5";
  std::string format;
  if (comma) {
    format = five_digits ? "(1P,E12.5," + groups + "(',',E12.5))" : "(1P,E11.4," + groups + "(',',E11.4))";
  } else {
    format = five_digits ? "(1P,6E13.5)" : "(1P,6E12.4)";
  }
  return record(format, p, v, q);
}

// Unlike grid_record, this has five decimals for every quantity.
std::string user_point_record(char q, const Vec3& p, const PointValue& v, bool comma) {
  const std::string groups = scalar_record(q) ? "3" : "5";
  return record(comma ? "(1P,E12.5," + groups + "(',',E12.5))" : "(1P,6E13.5)", p, v, q);
}

// Finer percentages get more digits: 0.01 gives E10.3, 0.001 gives E11.4 and 0.0001 gives E12.5. A
// value exactly on a limit takes the finer format.
std::string segment_exponent(double percent) {
  if (percent > 0.005) return "E10.3";
  if (percent > 0.0005) return "E11.4";
  return "E12.5";
}

std::vector<std::string> segment_header(bool charges, bool corners) {
  std::vector<std::string> lines{"", "segment number, coordinates of centre, calculated potential at centre"};
  if (charges) lines.emplace_back("followed by the charges on the segments");
  if (corners) lines.emplace_back("followed by the number of corners and their coordinates");
  return lines;
}

// The order of lines must match segment_header: centre and potential, then the charge, then the
// corner count and one line per corner. A segment with four corners and both options on takes
// seven lines. corner_count must not exceed the size of `corners`.
std::vector<std::string> segment_records(int k, const SegmentOutputItem& item, double potential, double percent,
                                         bool charges, bool corners, bool comma) {
  const std::string e = segment_exponent(percent);
  const Vec3& c = item.centre;
  std::vector<std::string> lines;
  if (comma) {
    // The 1P inside the group stays in force for the rest of the format, so the potential is
    // scaled like the coordinates.
    lines.push_back(fio::write("(I5,3(',',1P,E12.5),','," + e + ")", k, c.x, c.y, c.z, potential));
  } else {
    lines.push_back(fio::write("(I5,1X,1P,3E12.5," + e + ")", k, c.x, c.y, c.z, potential));
  }
  if (charges) lines.push_back(fio::write("(1P," + e + ")", item.charge));
  if (corners) {
    lines.push_back(std::to_string(item.corner_count));
    for (int a = 0; a < item.corner_count; ++a) {
      const Vec3& p = item.corners[static_cast<std::size_t>(a)];
      lines.push_back(comma ? fio::write("(1P,E12.5,',',E12.5,',',E12.5)", p.x, p.y, p.z)
                            : fio::write("(1P,3E12.5)", p.x, p.y, p.z));
    }
  }
  return lines;
}

// Runs z fastest and x slowest. An axis with a single point has step 0 and stays at its minimum; a
// range 0 to 10 with 11 points has step 1. A count below 1 on any axis gives no points, only the
// closing blank lines.
OutputEnd write_grid(char q, const GridOutputParameters& grid, double r, MapPointValues& values,
                     const OutputSinks& sinks, const std::function<bool(double)>& progress) {
  std::array<double, 3> step{};
  for (std::size_t a = 0; a < 3; ++a)
    step[a] = grid.count[a] > 1 ? (grid.maximum[a] - grid.minimum[a]) / (grid.count[a] - 1) : 0.0;
  // The cast comes first so that the product is formed in 64 bits: 2000 points on each axis make
  // 8e9, too many for a 32-bit int.
  const long long total = static_cast<long long>(grid.count[0]) * grid.count[1] * grid.count[2];
  long long done = 0;
  for (int i = 1; i <= grid.count[0]; ++i) {
    for (int j = 1; j <= grid.count[1]; ++j) {
      for (int k = 1; k <= grid.count[2]; ++k) {
        const Vec3 p{grid.minimum[0] + (i - 1) * step[0], grid.minimum[1] + (j - 1) * step[1],
                     grid.minimum[2] + (k - 1) * step[2]};
        const PointValue v = evaluate_map_point(q, values, p);
        sinks.data(grid_record(q, p, v, r, sinks.comma), grid_record(q, p, v, r, false));
        ++done;
        // The window system is served every 100 points; closing the
        // progress window stops a grid that would run for hours.
        if (done % 100 == 0 && progress && progress(static_cast<double>(done) / static_cast<double>(total))) {
          // The records written so far stay, followed by this notice in place of the three closing
          // blank lines.
          const std::string text = "The grid was stopped before its end by closing its progress window.";
          sinks.data(text, text);
          return OutputEnd::stopped;
        }
      }
    }
  }
  for (int e = 0; e < 3; ++e) sinks.data("", "");
  return OutputEnd::complete;
}

// Returns 0 when reading ends, whether at the end of the data or on a read error, and otherwise
// the 1-based number of the first point out of range. Points before it have already been written.
// The info sink gets nothing here.
int write_user_points(char q, fio::Units& units, int channel, MapPointValues& values, const OutputSinks& sinks) {
  for (int point = 1;; ++point) {
    // Set afresh for each point, so a coordinate the read leaves untouched cannot carry over from
    // the point before.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (fio::read_list(units.source(channel), x, y, z) != fio::IoStat::ok) return 0;
    if (!data_reals_in_range(x, y, z)) return point;
    const Vec3 p{x, y, z};
    const PointValue v = evaluate_map_point(q, values, p);
    if (sinks.ray) sinks.ray(user_point_record(q, p, v, sinks.comma));
  }
}

// The potential is worked out once per segment and shared by both texts, so the sinks can differ
// in layout but not in value. Progress is reported after each segment and cannot stop the loop.
void write_segments(int count, const std::function<SegmentOutputItem(int k)>& segment, MapPointValues& values,
                    double percent, bool charges, bool corners, const OutputSinks& sinks,
                    const std::function<void(double)>& progress) {
  for (int k = 1; k <= count; ++k) {
    const SegmentOutputItem item = segment(k);
    const double potential = values.potential(item.centre);
    const std::vector<std::string> ray = segment_records(k, item, potential, percent, charges, corners, sinks.comma);
    const std::vector<std::string> info = segment_records(k, item, potential, percent, charges, corners, false);
    if (sinks.ray)
      for (const std::string& line : ray) sinks.ray(line);
    if (sinks.info)
      for (const std::string& line : info) sinks.info(line);
    if (progress) progress(static_cast<double>(k) / count);
  }
}

std::vector<std::string> beam_radius_header(bool mean_square) {
  std::vector<std::string> lines{"", "Option to output beam radius as a function of z.",
                                 "The beam is assumed to be centred on the z axis",
                                 "and to have axial (cylindrical) symmetry."};
  if (mean_square) {
    // In a uniformly filled circle of radius R the mean of r squared is R squared / 2. For R = 2
    // that is 2, and sqrt(2*2) gives back 2.
    lines.emplace_back("You have chosen to use the mean-square method and so the outer radius");
    lines.emplace_back("of the beam is defined as sqrt(2*mean_square_radius),");
    lines.emplace_back("which is exact for a uniformly populated circle.");
  } else {
    lines.emplace_back("You have chosen to use the maximum radius and so the outer radius");
    lines.emplace_back("of the beam is the radius of the outer ray.");
  }
  lines.emplace_back("");
  lines.emplace_back("Beware: the basic ray steps are used, without the");
  lines.emplace_back("interpolation points used for the display.");
  lines.emplace_back("");
  lines.emplace_back("  z and radius:");
  return lines;
}

std::string beam_radius_record(double z, double radius, bool comma) {
  return comma ? fio::write("(1P,E11.4,',',E11.4)", z, radius) : fio::write("(1P,2E12.4)", z, radius);
}

// Both ends of the z range are included. With fewer than one point, only the heading, if switched
// on, and the closing blank lines are written.
void write_beam_radius(const BeamRadiusSettings& s, const BeamRadiusAt& radius_at, const OutputSinks& sinks,
                       const std::function<void(double)>& progress) {
  const int n = s.points;
  const double dz = n > 1 ? (s.z_maximum - s.z_minimum) / (n - 1) : 0.0;
  // The tolerance is one z step, whatever its sign: 0 to 100 in 101 points gives 1. The floor of
  // 1e-8 keeps it above zero for a single point or an empty range.
  const double tolerance = std::max(1e-8, std::abs(dz));
  // Sent through data, so here `headers` decides for both sinks, unlike in OutputSinks::header.
  if (sinks.headers)
    for (const std::string& line : beam_radius_header(s.mean_square == 1)) sinks.data(line, line);
  for (int i = 1; i <= n; ++i) {
    const double z = s.z_minimum + (i - 1) * dz;
    const double radius = radius_at(z, tolerance);
    sinks.data(beam_radius_record(z, radius, sinks.comma), beam_radius_record(z, radius, false));
    if (i % 100 == 0 && progress) progress(static_cast<double>(i) / n);
  }
  for (int e = 0; e < 3; ++e) sinks.data("", "");
}

}  // namespace tyx::maps3d
