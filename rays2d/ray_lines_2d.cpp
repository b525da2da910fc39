/*
 * Turns ray numbers, start values and step values into text lines through Fortran-style layouts
 * and hands them to a RayLines, which sends them to the units or keeps them. The two first-line
 * writers build a worded header and a marked line, then pick a numeric or comma form for the ray
 * output file from HeaderStyle. Non-meridional rays first pass through `nonmeridional_values`,
 * which fixes the order and number of columns; the line builders then size their layouts from that
 * vector, so the columns must stay in step with the worded headers.
 */
#include "rays2d/ray_lines_2d.hpp"

#include <algorithm>
#include <cmath>

namespace tyx::rays2d {

// Both the information box and, in the form `file_text`, the ray output file.
void write_both(RayLines& out, const std::string& box_text, const std::string& file_text) {
  out.write(channel::info_box, box_text);
  out.write(channel::ray_output, file_text);
}

// With 1P in a layout an E field prints one digit before the point: 12.34 under 1P,E10.3 gives
// 1.234E+01.
std::string format_lines(const char* layout, const fio::OutList& values) {
  return fio::write(fio::Format(layout), values);
}

// The extremes (min, max of r, z, vr, vz) widened to hold point `p`.
void widen_extremes(std::array<double, 8>& extremes, const RayPoint7& p) {
  // Entry 2v is the minimum and 2v+1 the maximum, so vr (v = 2) sits at 4 and 5. Bounds are only
  // widened here; the caller must seed them.
  for (std::size_t v = 0; v < 4; ++v) {
    extremes[2 * v] = std::min(extremes[2 * v], p[v]);
    extremes[2 * v + 1] = std::max(extremes[2 * v + 1], p[v]);
  }
}

namespace {

std::string velocity_letters(char kind) { return kind == 'c' ? "vr" : "vx"; }

// The worded header of a meridional ray.
std::string worded_header(const HeaderStyle& s, int ray, double current, double area) {
  // Named strings, since the output list refers to their text until the line is formatted.
  const std::string c(1, coordinate_letter(s.geometry_kind));
  const std::string v = velocity_letters(s.geometry_kind);
  // `entry_setup` fills the source areas with -1, so a ray without a known area falls through to
  // the short header.
  if (area > 0.0) {
    if (s.geometry_kind == 'p') {
      return format_lines(
          "('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,' per unit length)'/"
          "4X,A1,'(mm)        z(mm)        ',A2,'(m/s)      vz(m/s)     energy(eV)   potential','    time(ms)')",
          fio::OutList(ray, current, area, c, v));
    }
    return format_lines(
        "('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,'mm_sq)'/"
        "4X,A1,'(mm)        z(mm)        ',A2,'(m/s)      vz(m/s)     energy(eV)   potential','     time(ms)')",
        fio::OutList(ray, current, area, c, v));
  }
  return format_lines(
      "('Ray number',I4/4X,A1,'(mm)        z(mm)',8X,A2,'(m/s)','      vz(m/s)     energy(eV)   potential',"
      "'    time(ms)')",
      fio::OutList(ray, c, v));
}

std::string numeric_header(const HeaderStyle& s, int ray, double current, double area) {
  if (area <= 0.0) return format_lines("(I4)", fio::OutList(ray));
  if (s.comma_output == 1) return format_lines("(I4,',',1P,E10.3,',',E10.3,',')", fio::OutList(ray, current, area));
  // The 1X keeps the ray number apart from a negative current, which fills its ten columns:
  // -1.500E-03.
  return format_lines("(I4,1X,1P,E10.3,E10.3)", fio::OutList(ray, current, area));
}

fio::OutList out_list(const std::vector<double>& v) {
  fio::OutList l;
  for (double x : v) l.add(x);
  return l;
}

// The worded header of a non-meridional ray.
std::string nonmeridional_header(const AzimuthalForm& f, int ray, double current, double area) {
  // A planar system takes the x, y, z columns whatever `cartesian` says.
  const bool xyz = f.geometry_kind == 'p' || f.cartesian;
  if (area > 0.0) {
    if (xyz) {
      return format_lines("('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,' per unit length)'/"
                          "'     x(mm)        y(mm)        z(mm)       vx(m/s)     ',"
                          "'vy(m/s)      vz(m/s)   energy(eV)   potential','     time(ms)')",
                          fio::OutList(ray, current, area));
    }
    // This form has ten columns, one more than x, y, z, because r*cos(phi) comes before r.
    return format_lines("('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,'mm_sq)'/"
                        "'   r*cos(phi)','     r(mm)        z(mm)      phi(rad)    vr(m/s)     ',"
                        "'vz(m/s)     vphi(m/s)  energy(eV)   potential','     time(ms)')",
                        fio::OutList(ray, current, area));
  }
  if (xyz) {
    return format_lines("('Ray number',I4/'     x(mm)        y(mm)        z(mm)       vx(m/s)     ',"
                        "' vy(m/s)       vz(m/s)    energy(eV)   potential','     time(ms)')",
                        fio::OutList(ray));
  }
  return format_lines("('Ray number',I4/'   r*cos(phi)','    r(mm)        z(mm)        phi(rad)     ',"
                      "'vr(m/s)     vz(m/s)      vphi(m/s)    ','energy(eV)   potential   time(ms)')",
                      fio::OutList(ray));
}

}  // namespace

// A point line: the marker and the values (E13.5), or the comma form (E12.5).
// `with_time`: 7 values, else the first 6 (a ray that is not started).
std::string point_line(char marker, const RayPoint7& p, bool with_time) {
  const std::string m(1, marker);
  // Under 1P a negative E13.5 value takes 12 characters, so a blank still separates neighbours;
  // the comma form can use E12.5 because the comma separates.
  if (with_time) return format_lines("(A1,1P,7E13.5)", fio::OutList(m, p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
  return format_lines("(A1,1P,6E13.5)", fio::OutList(m, p[0], p[1], p[2], p[3], p[4], p[5]));
}
std::string point_line_comma(const RayPoint7& p, bool with_time) {
  if (with_time) {
    return format_lines("(1P,6(E12.5,','),E12.5)", fio::OutList(p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
  }
  return format_lines("(1P,5(E12.5,','),E12.5)", fio::OutList(p[0], p[1], p[2], p[3], p[4], p[5]));
}

void write_header_and_first_line(RayLines& out, const HeaderStyle& s, char marker, int ray, double current,
                                 double area, const RayPoint7& p, bool with_time) {
  const std::string worded = worded_header(s, ray, current, area);
  // The box gets the worded header in either style. With `output_headers` 0 and `comma_output` 1
  // the file gets the numeric header and then the comma line.
  write_both(out, worded, s.output_headers == 1 ? worded : numeric_header(s, ray, current, area));
  const std::string marked = point_line(marker, p, with_time);
  write_both(out, marked, s.comma_output == 1 ? point_line_comma(p, with_time) : marked);
}

std::vector<double> nonmeridional_values(const AzimuthalForm& f, const RayPoint7& p, double phi, double phirate,
                                         bool with_time) {
  std::vector<double> v;
  if (f.geometry_kind == 'p') {
    // In a planar system `phi` carries y and `phirate` the velocity along y, so both are printed
    // unchanged.
    v = {p[0], p[1], phi, p[2], p[3], phirate, p[4], p[5], p[6]};
  } else {
    const double c = std::cos(phi), sn = std::sin(phi), vphi = p[0] * phirate;
    if (f.cartesian) {
      // Rotates (vr, vphi) by phi. With r = 2, phi = pi/2, vr = 10 and phirate = 50, vphi is 100
      // and the result is x = 0, y = 2, vx = -100, vy = 10.
      v = {p[0] * c, p[0] * sn, p[1], p[2] * c - vphi * sn, p[2] * sn + vphi * c, p[3], p[4], p[5], p[6]};
    } else {
      v = {p[0] * c, p[0], p[1], phi, p[2], p[3], vphi, p[4], p[5], p[6]};
    }
  }
  // Time is the last value of each form, so dropping one element suffices: 9 become 8, or 10
  // become 9.
  if (!with_time) v.pop_back();
  return v;
}

// The marked form (A1, then E13.5 each) and the comma form (E12.5 each).
std::string marked_values_line(char marker, const std::vector<double>& v) {
  // The list holds a view of the marker text, which must outlive it.
  const std::string m(1, marker);
  fio::OutList l(m);
  for (double x : v) l.add(x);
  // The repeat count follows the vector: ten values give (A1,1P,10E13.5).
  return fio::write(fio::Format("(A1,1P," + std::to_string(v.size()) + "E13.5)"), l);
}
std::string comma_values_line(const std::vector<double>& v) {
  // Needs at least one value, because size() - 1 is unsigned. Nine values give
  // (1P,E12.5,8(',',E12.5)).
  return fio::write(fio::Format("(1P,E12.5," + std::to_string(v.size() - 1) + "(',',E12.5))"), out_list(v));
}

void write_nonmeridional_header_and_first_line(RayLines& out, const HeaderStyle& s, const AzimuthalForm& f,
                                               char marker, int ray, double current, double area,
                                               const RayPoint7& p, double phi, double phirate, bool with_time) {
  const std::string worded = nonmeridional_header(f, ray, current, area);
  std::string numeric = format_lines("(I4)", fio::OutList(ray));
  if (area > 0.0) {
    numeric = s.comma_output == 1 ? format_lines("(I4,',',1P,E10.3,',',E10.3)", fio::OutList(ray, current, area))
                                  : format_lines("(I4,1X,1P,E10.3,E10.3)", fio::OutList(ray, current, area));
  }
  write_both(out, worded, s.output_headers == 1 ? worded : numeric);
  const std::vector<double> v = nonmeridional_values(f, p, phi, phirate, with_time);
  const std::string marked = marked_values_line(marker, v);
  const bool comma = s.comma_output == 1;
  // Unlike for meridional rays, the box follows the comma option here, but just for the r, phi, z
  // form; planar and x, y, z rays keep the marked line.
  out.write(channel::info_box, comma && f.geometry_kind == 'c' && !f.cartesian ? comma_values_line(v) : marked);
  out.write(channel::ray_output, comma ? comma_values_line(v) : marked);
}

}  // namespace tyx::rays2d
