/*
 * Turns the numbers of one ray into text and hands the lines to the ray output file and the
 * information box. The Fortran layouts sit behind small accessor functions, the `ray_lines`
 * functions apply them to build strings, and the writers pass the strings to `session.units`.
 * `output_headers` and `comma_output` change only the file's text; the box gets words and
 * blank-separated numbers whatever their setting. Nothing about a ray is kept between calls, so
 * lines come out in call order and the caller must write a ray's header before its points.
 */
#include "rays3d/ray_output_records.hpp"

#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

// Makes an accessor that builds its format at the first call and returns the same object
// afterwards. The language initialises a local static once even when several threads arrive
// together, which matters because rays may be traced side by side.
#define TYX_FORMAT(name, text)              \
  const fio::Format& name() {               \
    static const fio::Format format{text};  \
    return format;                          \
  }

// By Fortran's rules output ends at the first number descriptor that has no value left, so a
// blank-separated layout also serves a shorter list. A literal comma ahead of that descriptor
// would still be printed, so a comma layout must match its list exactly: 1 + 9 descriptors for the
// ten values of a point. E14.6 leaves at least one blank before a number such as -1.234567E+05,
// which takes 13 columns.
TYX_FORMAT(point_plain, "(A1,1P,6E14.6,2X,4E14.6)")
TYX_FORMAT(point_comma, "(1P,E13.6,9(',',E13.6))")
TYX_FORMAT(point_box, "(A1,1P,6E14.6/25X,4E14.6)")
TYX_FORMAT(field_plain, "(1P,4E14.6)")
TYX_FORMAT(field_comma, "(1P,E13.6,3(',',E13.6))")
TYX_FORMAT(end_field_comma_b, "(1P,E13.6,5(',',E13.6))")
TYX_FORMAT(end_field_comma, "(1P,E13.6,2(',',E13.6))")
TYX_FORMAT(header_words, "('Ray number',I4,'  (current=',1P,E10.3,'mA, source area= ',E10.3,'mm_sq)')")
TYX_FORMAT(header_short, "(I4,1X,1P,2E10.3)")
TYX_FORMAT(header_short_comma, "(I4,',',1P,E10.3,',',E10.3)")
TYX_FORMAT(reuse_n, "(1P,6E14.6,E15.7,4E13.5)")
TYX_FORMAT(reuse_n_comma2, "(1P,E13.6,5(',',E13.6),',',E14.7,2(',',E12.5))")
TYX_FORMAT(reuse_n_comma4, "(1P,E13.6,5(',',E13.6),',',E14.7,4(',',E12.5))")
TYX_FORMAT(reuse_N, "(I5,I3,1P,6E14.6,E15.7,4E13.5)")
TYX_FORMAT(reuse_N_comma2, "(I5,I3,1P,E13.6,5(',',E13.6),',',E14.7,2(',',E12.5))")
TYX_FORMAT(reuse_N_comma4, "(I5,I3,1P,E13.6,5(',',E13.6),',',E14.7,4(',',E12.5))")

#undef TYX_FORMAT

fio::OutList point_values(const RayPoint& p) {
  fio::OutList list;
  for (double v : p) list.add(v);
  return list;
}

fio::OutList marked_values(char marker, const RayPoint& p) {
  fio::OutList list;
  // The list keeps views: the marker's text must outlive it.
  static constexpr std::string_view markers = " *";
  // A marker other than '*' is printed as a blank, so the numbers keep their columns on marked and
  // unmarked lines alike.
  list.add(marker == '*' ? markers.substr(1, 1) : markers.substr(0, 1));
  for (double v : p) list.add(v);
  return list;
}

// Words: to the ray output file with headers, always to the information box.
void write_words(Session& session, const RayOutputStyle& style, const std::string& text) {
  if (style.output_headers == 1) session.units.write(channel::ray_output, text);
  session.units.write(channel::info_box, text);
}

const char* radius_title(char radius_letter) { return radius_letter == 's' ? "rad(mm)" : "rho(mm)"; }

std::string first_titles() {
  return "   x(mm)         y(mm)         z(mm)         vx(m/s)       vy(m/s)       vz(m/s)";
}

}  // namespace

namespace ray_lines {

std::string point_line(char marker, const RayPoint& p) { return fio::write(point_plain(), marked_values(marker, p)); }
std::string point_line_comma(const RayPoint& p) { return fio::write(point_comma(), point_values(p)); }
std::string point_line_box(char marker, const RayPoint& p) { return fio::write(point_box(), marked_values(marker, p)); }

// The second title line opens with 27 blanks to stand over the last four values, which the box
// layout indents by 25.
std::string ray_header_box(int ray, double current, double area, char radius_letter) {
  return fio::write(header_words(), ray, current, area) + "\n" + first_titles() + "\n" +
         std::string(27, ' ') + "energy(eV)    potential(V)  " + radius_title(radius_letter) + "       time(ms)";
}

std::string ray_header_file(const RayOutputStyle& style, int ray, double current, double area) {
  if (style.output_headers == 1) {
    return fio::write(header_words(), ray, current, area) + "\n" + first_titles() + "         energy(eV)    potential(V)  " +
           radius_title(style.radius_letter) + "       time(ms)";
  }
  // Reached only without headers: when both switches are on, the header is in words although the
  // point lines below it carry commas.
  if (style.comma_output == 1) return fio::write(header_short_comma(), ray, current, area);
  return fio::write(header_short(), ray, current, area);
}

}  // namespace ray_lines

void write_ray_header(Session& session, const RayOutputStyle& style, int ray, double current, double area) {
  session.units.write(channel::ray_output, ray_lines::ray_header_file(style, ray, current, area));
  session.units.write(channel::info_box, ray_lines::ray_header_box(ray, current, area, style.radius_letter));
}

// The titles are built here and not taken from `ray_header_file`, because their spacing differs
// from that of a started ray. Without headers the file's line has no titles, so the common short
// form serves.
void write_unstarted_ray_header(Session& session, const RayOutputStyle& style, int ray, double current, double area,
                                bool cathode_ray, bool individual_ray, const RayPoint& start) {
  const std::string radius = radius_title(style.radius_letter);
  const std::string first_line = "   x(mm)         y(mm)         z(mm)       vx(m/s)       vy(m/s)       vz(m/s)";
  const std::string second_line = std::string(27, ' ') + "energy(eV)    potential(V)    " + radius + "      time(ms)";
  const std::string one_line =
      cathode_ray && style.radius_letter != 's'
          ? "   x(mm)        y(mm)         z(mm)      vx(m/s)      vy(m/s)     vz(m/s)         energy(eV)    "
            "potential(V)  rho(mm)      time(ms)"
          : first_line + "          energy(eV)    potential(V)    " + radius + "      time(ms)";
  const std::string words = fio::write(header_words(), ray, current, area);
  if (style.output_headers == 1) {
    session.units.write(channel::ray_output, words + "\n" + one_line);
  } else {
    session.units.write(channel::ray_output, ray_lines::ray_header_file(style, ray, current, area));
  }
  session.units.write(channel::info_box, words + "\n" + first_line + "\n" + second_line);

  const char marker = style.print_level >= 2 ? '*' : ' ';
  // Other rays have all ten start values, so the usual point writer does the rest, commas
  // included.
  if (!individual_ray) {
    write_point(session, style, marker, start);
    return;
  }
  fio::OutList values;
  fio::OutList marked;
  static constexpr std::string_view markers = " *";
  marked.add(marker == '*' ? markers.substr(1, 1) : markers.substr(0, 1));
  // Index 9, the time, is left out. The same nine values go into two lists because the comma form
  // has no marker column; the blank-separated layouts simply stop one number early.
  for (std::size_t k = 0; k < 9; ++k) {
    values.add(start[k]);
    marked.add(start[k]);
  }
  session.units.write(channel::ray_output, style.comma_output == 1 ? fio::write("(1P,E13.6,8(',',E13.6))", values)
                                                                   : fio::write(point_plain(), marked));
  session.units.write(channel::info_box, fio::write(point_box(), marked));
}

void write_point(Session& session, const RayOutputStyle& style, char marker, const RayPoint& point,
                 bool file_in_comma) {
  // The box form is the plain line broken after its six positions and
  // velocities (85 characters), the last four values indented by 25 blanks:
  // formatted once for both channels.
  const std::string plain = ray_lines::point_line(marker, point);
  if (style.comma_output == 1) {
    if (file_in_comma) session.units.write(channel::ray_output, ray_lines::point_line_comma(point));
  } else {
    session.units.write(channel::ray_output, plain);
  }
  // 85 is the marker plus 6 x 14 columns, and 87 skips the two blanks of the 2X. The box text is
  // thus 85 + 1 + 25 + 56 = 167 characters against 143, hence the 24 extra reserved. These offsets
  // must change together with any width in `point_plain`.
  std::string box;
  box.reserve(plain.size() + 24);
  box.append(plain, 0, 85).append("\n").append(25, ' ').append(plain, 87, std::string::npos);
  session.units.write(channel::info_box, box);
}

namespace {

std::string field_line(const RayOutputStyle& style, const Vec3& f, bool file) {
  const double sum = f.x * f.x + f.y * f.y + f.z * f.z;
  // Up to a squared sum of 1.0e-20 the sum itself is printed in place of its root: components 3,
  // 4, 0 give 5, but a single component of 1.0e-11 gives 1.0e-22.
  const double magnitude = sum <= 1.0e-20 ? sum : std::sqrt(sum);
  if (file && style.comma_output == 1) return fio::write(field_comma(), f.x, f.y, f.z, magnitude);
  return fio::write(field_plain(), f.x, f.y, f.z, magnitude);
}

}  // namespace

// A null `b` means that no magnetic lines are written. Each vector is formatted twice because the
// file's copy may need commas while the box's never does.
void write_field_lines(Session& session, const RayOutputStyle& style, const Vec3& e, const Vec3* b) {
  session.units.write(channel::ray_output, field_line(style, e, true));
  session.units.write(channel::info_box, field_line(style, e, false));
  if (b != nullptr) {
    session.units.write(channel::ray_output, field_line(style, *b, true));
    session.units.write(channel::info_box, field_line(style, *b, false));
  }
}

void write_end_field_line(Session& session, const RayOutputStyle& style, const Vec3& e, const Vec3* b) {
  std::string file;
  std::string box;
  if (b != nullptr) {
    // The layout holds four numbers, so under Fortran's rules six values use it twice: the three
    // electric components and the first magnetic one, then the other two on a new line. The comma
    // layout keeps all six on one line.
    box = fio::write(field_plain(), e.x, e.y, e.z, b->x, b->y, b->z);
    file = style.comma_output == 1 ? fio::write(end_field_comma_b(), e.x, e.y, e.z, b->x, b->y, b->z) : box;
  } else {
    box = fio::write(field_plain(), e.x, e.y, e.z);
    file = style.comma_output == 1 ? fio::write(end_field_comma(), e.x, e.y, e.z) : box;
  }
  session.units.write(channel::ray_output, file);
  session.units.write(channel::info_box, box);
}

// A reason outside 1 to 7, such as 0, writes nothing. `limit_label` is used by reasons 2 and 3
// only, and `end` by reason 1 only.
void write_stop_reason(Session& session, const RayOutputStyle& style, int reason, const std::string& limit_label,
                       const RayPoint& end) {
  switch (reason) {
    case 1:
      write_words(session, style,
                  fio::write("('Ray is stopped because it has hit an electrode at x,y,z ='/1P,3E13.4)", end[0], end[1],
                             end[2]));
      break;
    case 2:
      // A6 sets a shorter label to the right of its six columns, which supplies the gap after
      // "because": a label of one letter is preceded by five blanks. Of a longer label only the
      // first six characters are printed.
      write_words(session, style, fio::write("('Ray is stopped because',A6,' is less than lower limit')", limit_label));
      break;
    case 3:
      write_words(session, style,
                  fio::write("('Ray is stopped because',A6,' is higher than upper limit')", limit_label));
      break;
    case 4:
      write_words(session, style, "Ray is stopped because maximum flight time exceeded");
      break;
    case 5:
      // The two channels have their own wordings.
      if (style.output_headers == 1) {
        session.units.write(channel::ray_output, "Ray stopped because primary energy too small to produce secondaries");
      }
      session.units.write(channel::info_box, "Ray is stopped because primary energy too small to produce secondaries");
      break;
    case 6:
      write_words(session, style,
                  "Ray is stopped because kinetic energy became negative.\n"
                  "Is the calculated potential not accurate enough,\n"
                  "in which case try higher accuracy and/or smaller step lengths.\n"
                  "Or is a cathode defined incorrectly, perhaps with \n"
                  "an incorrect reference point?");
      break;
    case 7:
      write_words(session, style, "Ray is stopped because it has hit a stopping test plane.");
      break;
    default:
      break;
  }
}

// I6 has room for counts up to 999999; by Fortran's rules a larger one prints as asterisks.
void write_step_count(Session& session, const RayOutputStyle& style, int stored_point_count) {
  write_words(session, style, fio::write("('Cumulative number of ray steps is ',I6)", stored_point_count));
}

// The ranges must have been begun with `start`. Both arrays are initially 0, so points with x from
// 5 to 9 given to `add` alone would be reported as 0 to 9.
void write_coordinate_ranges(Session& session, const RayOutputStyle& style, const CoordinateRanges& ranges) {
  static constexpr std::array<const char*, 6> names{"x ", "y ", "z ", "vx", "vy", "vz"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    const double a = ranges.least[k];
    const double b = ranges.greatest[k];
    const std::string line = fio::write("('Minimum and maximum ',A2,1P,2E12.4)", std::string(names[k]), a, b);
    session.units.write(channel::info_box, line);
    if (style.output_headers == 1) {
      session.units.write(channel::ray_output, line);
    } else if (style.comma_output == 1) {
      session.units.write(channel::ray_output, fio::write("(1P,E11.4,',',E11.4)", a, b));
    } else {
      session.units.write(channel::ray_output, fio::write("(1P,2E12.4)", a, b));
    }
  }
}

void write_crossing(Session& session, const RayOutputStyle& style, const PlaneRecord& plane, int crossing_number) {
  write_words(session, style,
              fio::write("('At test plane ',1P,E11.4,'*x+',E11.4,'*y+',E11.4,'*z=',E11.4,', crossing number',I3,':')",
                         plane[0], plane[1], plane[2], plane[3], crossing_number));
  // Elements 0 to 3 of the record are the plane's coefficients and constant, as printed above; the
  // ten values of the crossing point follow from element 4. With commas on, these values go to the
  // box only.
  RayPoint values{};
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = plane[4 + k];
  write_point(session, style, ' ', values, false);
}

void write_reuse_record(Session& session, const RayOutputStyle& style, const ReuseRecord& rec) {
  fio::OutList plain;
  fio::OutList file;
  const bool numbered = style.ray_numbers != 0;
  // The order of the additions must follow the layouts: optional ray and plane numbers, eight
  // values, optional charge and mass, and the current last. That makes 9 numbers after the
  // optional pair, or 11 with variable particles.
  auto fill = [&](fio::OutList& list) {
    if (numbered) {
      list.add(rec.ray);
      list.add(rec.plane);
    }
    for (double v : rec.values) list.add(v);
    if (style.variable_particles != 0) {
      list.add(rec.charge_number);
      list.add(rec.mass);
    }
    list.add(rec.current);
  };
  fill(plain);
  fill(file);
  const std::string box = fio::write(numbered ? reuse_N() : reuse_n(), plain);
  if (style.comma_output == 1) {
    // The blank-separated layout covers both lengths, but the comma form needs one layout for
    // each: 1 + 5 + 1 + 2 = 9 numbers, or 1 + 5 + 1 + 4 = 11.
    const bool four = style.variable_particles != 0;
    const fio::Format& f = numbered ? (four ? reuse_N_comma4() : reuse_N_comma2())
                                    : (four ? reuse_n_comma4() : reuse_n_comma2());
    session.units.write(channel::ray_output, fio::write(f, file));
  } else {
    session.units.write(channel::ray_output, box);
  }
  session.units.write(channel::info_box, box);
}

}  // namespace tyx
