// The lines of one ray of tyx2d in the information box (unit 2) and the ray
// output file (unit 7): the worded and numeric headers, the point lines of
// the start and of every step (marked E13.5 or comma E12.5), the
// non-meridional forms, and the buffer that writes them straight to the
// units or keeps them for ray order when the ray is traced beside others.
//
// The layouts (1P throughout):
//   point line        A1, 7E13.5 (6E13.5 for a ray that is not started)
//   comma form        6(E12.5, ","), E12.5
//   non-meridional    A1, nE13.5 / E12.5, (n-1)(",", E12.5), n the values of
//                     the azimuthal form (see `nonmeridional_values`)
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/session.hpp"
#include "rays2d/trajint2d.hpp"

namespace tyx::rays2d {

// ---- output of a ray: straight to the units, or kept for ray order -------

struct RayLines {
  Session* direct = nullptr;  // null: kept in `events`
  std::vector<std::pair<int, std::string>> events;
  void write(int unit, std::string text) {
    if (direct != nullptr) {
      if (direct->units.is_open(unit)) direct->units.write(unit, text);
    } else {
      events.emplace_back(unit, std::move(text));
    }
  }
  void flush_to(Session& session) {
    for (auto& [unit, text] : events)
      if (session.units.is_open(unit)) session.units.write(unit, text);
    events.clear();
  }
};

// Both the information box and, in the form `file_text`, the ray output file.
void write_both(RayLines& out, const std::string& box_text, const std::string& file_text);

std::string format_lines(const char* layout, const fio::OutList& values);

// The extremes (min, max of r, z, vr, vz) widened to hold point `p`.
void widen_extremes(std::array<double, 8>& extremes, const RayPoint7& p);

// ---- headers and first lines of a ray -------------------------------------

struct HeaderStyle {
  char geometry_kind = 'c';
  int output_headers = 1;
  int comma_output = 0;
};

inline char coordinate_letter(char kind) { return kind == 'c' ? 'r' : 'x'; }

// The first-line summary row of the ray that Stop ended: its start values
// (4, or 7 for non-meridional rays), then this marker where the final
// values would stand.
inline constexpr const char* unfinished_row_4 = "(1P,E10.3,3E11.3,'  not finished: stopped by the user')";
inline constexpr const char* unfinished_row_4_comma = "(1P,E10.3,3(',',E10.3),',not finished: stopped by the user')";
inline constexpr const char* unfinished_row_7 = "(1P,E10.3,6E11.3,'  not finished: stopped by the user')";
inline constexpr const char* unfinished_row_7_comma = "(1P,E10.3,6(',',E10.3),',not finished: stopped by the user')";

// A point line: the marker and the values (E13.5), or the comma form (E12.5).
// `with_time`: 7 values, else the first 6 (a ray that is not started).
std::string point_line(char marker, const RayPoint7& p, bool with_time);
std::string point_line_comma(const RayPoint7& p, bool with_time);

void write_header_and_first_line(RayLines& out, const HeaderStyle& s, char marker, int ray, double current,
                                 double area, const RayPoint7& p, bool with_time);

// ---- non-meridional rays -------------------------------------------------

// How a non-meridional ray is printed: in a planar system x, z, y, vx, vz,
// vy; in a rotationally symmetric one r cos(phi), r, z, phi, vr, vz, vphi,
// or x, y, z, vx, vy, vz with the x, y, z option; then energy, potential
// and time.
struct AzimuthalForm {
  char geometry_kind = 'c';
  bool cartesian = false;
};

std::vector<double> nonmeridional_values(const AzimuthalForm& f, const RayPoint7& p, double phi, double phirate,
                                         bool with_time);

// The marked form (A1, then E13.5 each) and the comma form (E12.5 each).
std::string marked_values_line(char marker, const std::vector<double>& v);
std::string comma_values_line(const std::vector<double>& v);

void write_nonmeridional_header_and_first_line(RayLines& out, const HeaderStyle& s, const AzimuthalForm& f,
                                               char marker, int ray, double current, double area,
                                               const RayPoint7& p, double phi, double phirate, bool with_time);

}  // namespace tyx::rays2d
