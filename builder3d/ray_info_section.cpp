#include "builder3d/ray_info_section.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "builder3d/number_text.hpp"

namespace tyx::builder3d {

namespace {

// The lines over which the start line of the ray information is looked for.
constexpr int start_search_lines = 500;
constexpr const char* ray_eof_text = "Premature end-of-file reading ray information.\nAre you using a 2D data file?";

// The run reads a velocity range narrower than this as no range at all.
constexpr double zero_width = 1e-10;

[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// The numbers of the direction line stand in columns 5 (6 for secondaries)
// to 80; the run reads no further.
constexpr int option_columns_end = 80;

// ---- writing ----------------------------------------------------------------

char printing_letter(const ray_info& r) {
  if (r.level_zero) return 'z';
  if (r.level_nearly_zero) return 'n';
  if (r.level_nearly_zero_numbers) return 'N';
  if (r.level_partial) return 'p';
  if (r.level_most) return 'm';
  if (r.level_all_fields) return 'f';
  return 'a';
}

char distance_letter(const RayInfoSettings& s) {
  if (!s.limit_distance) return ' ';
  if (s.from_origin) return 's';
  if (s.from_axis) return 'c';
  return ' ';
}

void write_distance(std::string& out, double minimum, double maximum, bool from_origin) {
  if (from_origin) {
    put_line(out, c_format("%.8lg %.8lg    minimum and maximum radius (=sqrt(x^2+y^2+z^2))", minimum, maximum));
  } else {
    put_line(out, c_format("%.8lg %.8lg    minimum and maximum rho (=sqrt(x^2+y^2))", minimum, maximum));
  }
}

void write_direction_line(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  const char sign = r.positive_time ? '+' : '-';
  const SecondarySettings& sec = s.secondaries;
  const bool restrict = s.restrict_active;
  if (sec.on) {
    const char letter = sec.change_mass_and_charge ? 'S' : 's';
    if (!restrict && !sec.more_than_one_hit) {
      put_line(out, c_format("%c %c direction of time, secondaries option", sign, letter));
    } else if (restrict && !sec.more_than_one_hit) {
      put_line(out, c_format("%c %c%c  %d %d  direction of time, secondaries option, active segments", sign, letter,
                             's', r.first_active_segment, r.last_active_segment));
    } else if (!restrict) {
      put_line(out, c_format("%c %c %c  %d  direction of time, secondaries option, more than 1 hit", sign, letter, 'h',
                             sec.productions));
    } else {
      put_line(out, c_format("%c %c%c%c  %d %d %d direction of time, secondaries option, active segments, more than 1 "
                             "hit",
                             sign, letter, 's', 'h', r.first_active_segment, r.last_active_segment, sec.productions));
    }
    return;
  }
  if (r.stop_if_crossed && r.crossings == 1) {
    if (!restrict) {
      put_line(out, c_format("%c %c   direction of time, stop when ray first hits an electrode", sign, 'y'));
    } else {
      put_line(out, c_format("%c %c%c %d %d dir of time, stop ray if electrode crossed, active segment range", sign, 'y',
                             's', r.first_active_segment, r.last_active_segment));
    }
    return;
  }
  // Y (stop at the nth crossing), or n (no electrode test: the number is
  // written but not read).
  const char letter = r.stop_if_crossed ? 'Y' : 'n';
  if (!restrict) {
    put_line(out, c_format("%c %c  %d direction of time, stop at nth crossing, n", sign, letter, r.crossings));
  } else {
    put_line(out, c_format("%c %c%c %d %d %d  dir of time, stop at nth crossing, n, active segment range", sign, letter,
                           's', r.crossings, r.first_active_segment, r.last_active_segment));
  }
}

void write_final_time(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  if (s.time_markers) {
    // The marker letter stands in column 12: the final time takes at most
    // 10 columns, with fewer digits if need be.
    const std::string time = left_justified(lg_within(r.final_time, 6, 10), 10);
    put_line(out, time + c_format(" m %.8lg final time (ms), add time marker, at (ms) ", s.marker_interval));
  } else {
    put_line(out, c_format("%.8lg   final time (ms) ", r.final_time));
  }
}

void write_step_lines(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  const double step = r.limit_step_times ? -std::fabs(r.max_step) : std::fabs(r.max_step);
  const long long points = s.force_constant_step ? -(static_cast<long long>(r.interpolation_points) + 1)
                                                 : static_cast<long long>(r.interpolation_points);
  const char* helical = s.helical ? "hh" : "  ";
  const std::string numbers = step_line_numbers(step, points);
  const int regions = step_regions_in_force(r);
  if (regions == 0) {
    put_line(out, numbers + c_format("%c  %s  =max step length,interp pts", ' ', helical));
  } else {
    const char* comment = r.limit_step_times ? "  =max step length,int pts; change max step"
                                             : "  =max step length,interp pts; change max step";
    put_line(out, numbers + c_format("%c%-1d %s%s", r.region_kind, regions, helical, comment));
    const char variable = r.region_kind == 'n' ? 'e' : r.region_kind;
    const char* kind = r.limit_step_times ? "time" : "length";
    for (int k = 0; k < regions; ++k) {
      const auto& region = r.step_regions[static_cast<std::size_t>(k)];
      std::string line = c_format("%.8lg %.8lg %.8lg ", region[0], region[1], region[2]);
      line += c_format(" initial and final %c, new max step %s", variable, kind);
      if (!(region[2] > 0)) line += " (negative values are ignored)";
      put_line(out, line);
    }
  }
  if (s.helical) {
    put_line(out, c_format("%.8lg %.8lg fractional inaccuracy and step length for helical option", s.helical_ratio,
                           s.helical_step));
  }
}

// ---- reading ----------------------------------------------------------------

// Reads the next line; false (after the premature end-of-file warning) at
// the end of the file.
bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui) {
  if (cursor.next(line)) return true;
  ui.warning(ray_eof_text);
  return false;
}

void read_method_line(const FileLine& line, ray_info& r) {
  // The run moves the first non-blank character to column 1; the letters
  // are case-sensitive.
  const std::string_view text = squeezed(line.text);
  const char letter = text.empty() ? ' ' : text.front();
  if (letter == 'd') {
    r.direct_method = true;
    r.mesh_method = false;
    return;
  }
  if (letter != 'm') refuse(line, "The ray-tracing method letter must be d (direct) or m (mesh).");
  r.direct_method = false;
  r.mesh_method = true;
  // Three spacings x, y, z, or one for all three.
  Numbers numbers(line, first_nonblank_column(line.text) + 1);
  const std::optional<double> x = numbers.try_real();
  if (!x) throw UnreadableNumber{line};
  const std::optional<double> y = numbers.try_real();
  const std::optional<double> z = y ? numbers.try_real() : std::nullopt;
  if (y && z) {
    r.mesh_spacing = {*x, *y, *z};
  } else {
    r.mesh_spacing = {*x, *x, *x};
  }
}

void read_printing_line(const FileLine& line, ray_info& r, RayInfoSettings& s) {
  r.level_zero = r.level_nearly_zero = r.level_nearly_zero_numbers = false;
  r.level_partial = r.level_most = r.level_all = r.level_all_fields = false;
  switch (column(line.text, 1)) {
    case 'z': r.level_zero = true; break;
    case 'n': r.level_nearly_zero = true; break;
    case 'N': r.level_nearly_zero_numbers = true; break;
    case 'p': r.level_partial = true; break;
    case 'm': r.level_most = true; break;
    case 'a': r.level_all = true; break;
    case 'f': r.level_all_fields = true; break;
    default: refuse(line, "The ray printing-level letter in column 1 must be z, n, N, p, m, a or f.");
  }
  // Only the small letters s and c in column 3 limit the distance.
  const char c3 = column(line.text, 3);
  s.limit_distance = c3 == 's' || c3 == 'c';
  s.from_origin = c3 == 's';
  s.from_axis = c3 == 'c';
  s.do_not_limit = !s.limit_distance;
  s.distance_enabled = s.limit_distance;
  s.output_minmax = column(line.text, 4) == 'x';
}

// The three field-of-view lines. The run looks on each of them (in the
// first 128 columns) for a view ("zy", "xy", "zx", the first of these found)
// and for "file=" with the picture file name; a later line overrides.
void read_view_line(const FileLine& line, int k, ray_info& r) {
  Numbers numbers(line);
  r.view_minimum[static_cast<std::size_t>(k)] = numbers.real();
  r.view_maximum[static_cast<std::size_t>(k)] = numbers.real();
  const std::string_view buffer = columns(line.text, 1, 128);
  if (buffer.find("zy") != std::string_view::npos) {
    r.view_zy = true;
    r.view_xy = r.view_zx = false;
  } else if (buffer.find("xy") != std::string_view::npos) {
    r.view_xy = true;
    r.view_zy = r.view_zx = false;
  } else if (buffer.find("zx") != std::string_view::npos) {
    r.view_zx = true;
    r.view_zy = r.view_xy = false;
  }
  const std::size_t at = buffer.find("file=");
  if (at != std::string_view::npos) {
    r.save_view = true;
    r.view_file = trim_right(buffer.substr(at + 5));
  }
}

void read_pair(const FileLine& line, double& minimum, double& maximum) {
  Numbers numbers(line);
  minimum = numbers.real();
  maximum = numbers.real();
}

bool begins_direction_line(const std::string& text) {
  const std::string_view two = columns(text, 1, 2);
  return two == "+ " || two == "- ";
}

}  // namespace

// The secondaries' parameter line: the two letters, the numbers (in columns
// 4 to 80, where the run reads them) and the comment of the line's kinds.
void write_secondary_parameters(std::string& out, const SecondarySettings& sec) {
  // A direction or energy never chosen is written as specular reflection and
  // the primary's energy, so that the parameter line is always there.
  char direction = 's';
  if (sec.backward) direction = 'b';
  else if (sec.normal) direction = 'n';
  else if (sec.lambert) direction = 'r';
  char energy = 's';
  if (sec.fraction) energy = 'f';
  else if (sec.constant) energy = 'c';
  else if (sec.top_hat) energy = 'r';
  else if (sec.maxwellian) energy = 'm';
  else if (sec.ura) energy = 'u';

  std::vector<double> values;
  std::string comment;
  if (energy == 'r' || energy == 'm' || energy == 'u') {
    values = {sec.seed, sec.min_primary_energy, sec.min_secondary_or_kt, sec.max_secondary_or_added};
    comment = energy == 'r' ? "  seed, min en, sec min, max, " : "  seed, min en, kT, add, ";
  } else if (direction == 'r') {
    values = {sec.seed, sec.min_primary_energy};
    if (energy == 'f') values.push_back(sec.fraction_of_primary);
    if (energy == 'c') values.push_back(sec.constant_energy);
    comment = energy == 'f' ? "  seed, min en, fraction, " : energy == 'c' ? "  seed, min en, const en, " : "  seed, min en, ";
  } else {
    values = {sec.min_primary_energy};
    if (energy == 'f') values.push_back(sec.fraction_of_primary);
    if (energy == 'c') values.push_back(sec.constant_energy);
    comment = energy == 'f' ? "  min en, fraction, " : energy == 'c' ? "  min en, constant, " : "  min en, ";
  }
  if (sec.empirical_multiplication) {
    values.push_back(-std::fabs(sec.multiplication));
    values.push_back(sec.energy_for_maximum);
    values.push_back(sec.maximum_factor);
    comment += "poisson params";
    // The Maxwellian form has one blank before its comment.
    if (energy == 'm') comment.erase(0, 1);
  } else {
    values.push_back(sec.multiplication);
    comment += "mult";
  }
  const std::string numbers = lg_list_within(values, 8, option_columns_end - 3);
  put_line(out, std::string{direction, energy, ' '} + numbers + comment);

  if (sec.by_hybrid) {
    put_line(out, c_format("h %d hybrid distribution of poisson multiplication factor", sec.poisson_calls));
  } else if (sec.by_poisson) {
    put_line(out, "poisson distribution of multiplication factor");
  } else {
    put_line(out, "constant multiplication factor");
  }
  if (sec.change_mass_and_charge) {
    put_line(out, c_format("%.8lg %.8lg   charge number and atomic mass of secondaries", sec.charge_number,
                           sec.atomic_mass));
  }
}

// The step line's numbers, laid out so that its letters stand in columns 18
// to 22: the maximum step left-justified in columns 1-11, the interpolation
// points in 13-16, or both closer together (with fewer digits of the step
// if need be) when they are wider.
std::string step_line_numbers(double step, long long points) {
  const std::string p = c_format("%lld", points);
  std::string s = lg(step, 6);
  if (s.size() <= 11 && p.size() <= 4) return left_justified(s, 11) + " " + left_justified(p, 4) + " ";
  const std::size_t room = p.size() + 1 < 16 ? 16 - p.size() - 1 : 1;
  s = lg_within(step, 6, room);
  return left_justified(s + " " + p, 17);
}

// The secondaries' parameter line: direction letter in column 1, energy
// letter in column 2, the numbers in columns 3 to 80.
void read_secondary_parameters(const FileLine& line, SecondarySettings& sec) {
  const char direction = column(line.text, 1);
  const char energy = column(line.text, 2);
  const std::string_view directions = "sbnr";
  const std::string_view energies = "fcsrmu";
  if (direction == '\0' || energy == '\0' || directions.find(direction) == std::string_view::npos ||
      energies.find(energy) == std::string_view::npos) {
    refuse(line,
           "The secondaries' direction letter (column 1) must be s, b, n or r, and their energy letter (column 2) f, c, "
           "s, r, m or u.");
  }
  sec.specular = direction == 's';
  sec.backward = direction == 'b';
  sec.normal = direction == 'n';
  sec.lambert = direction == 'r';
  sec.fraction = energy == 'f';
  sec.constant = energy == 'c';
  sec.same = energy == 's';
  sec.top_hat = energy == 'r';
  sec.maxwellian = energy == 'm';
  sec.ura = energy == 'u';

  Numbers numbers(line, 3, option_columns_end);
  if (energy == 'r' || energy == 'm' || energy == 'u') {
    sec.seed = numbers.real();
    sec.min_primary_energy = numbers.real();
    sec.min_secondary_or_kt = numbers.real();
    sec.max_secondary_or_added = numbers.real();
  } else {
    if (direction == 'r') sec.seed = numbers.real();
    sec.min_primary_energy = numbers.real();
    if (energy == 'f') sec.fraction_of_primary = numbers.real();
    if (energy == 'c') sec.constant_energy = numbers.real();
  }
  const double multiplication = numbers.real();
  if (multiplication < 0) {
    // Empirical multiplication: the material constant (written negative),
    // the energy for the maximum and the maximum factor.
    sec.empirical_multiplication = true;
    sec.constant_multiplication = false;
    sec.multiplication = std::fabs(multiplication);
    sec.energy_for_maximum = numbers.real();
    sec.maximum_factor = numbers.real();
  } else {
    sec.empirical_multiplication = false;
    sec.constant_multiplication = true;
    sec.multiplication = multiplication;
  }
}

void read_multiplication_line(const FileLine& line, SecondarySettings& sec) {
  const char c = column(line.text, 1);
  sec.by_mean = c != 'p' && c != 'h';
  sec.by_poisson = c == 'p';
  sec.by_hybrid = c == 'h';
  if (sec.by_hybrid) sec.poisson_calls = Numbers(line, 2).integer();
}

int step_regions_in_force(const ray_info& r) {
  const char kind = r.region_kind;
  if (kind != 'z' && kind != 't' && kind != 'n') return 0;
  return std::clamp(r.step_region_count, 0, max_step_regions);
}

int write_ray_info(std::string& out, const ray_info& r, const RayInfoSettings& s) {
  if (s.no_ray_information) {
    put_line(out, "no ray information");
    return 1;
  }
  if (s.previously_calculated) {
    put_line(out, "previously calculated rays ");
  } else if (s.output_fields_after) {
    put_line(out, "start of ray information, output fields after ");
  } else {
    put_line(out, "start of ray information ");
  }
  if (r.mesh_method) {
    put_line(out, c_format("m  %.8lg %.8lg %.8lg  direct (d), or mesh (m) method and spacing in x,y and z directions",
                           r.mesh_spacing[0], r.mesh_spacing[1], r.mesh_spacing[2]));
  } else {
    put_line(out, "d      direct (d), or mesh (m) method and mesh spacing");
  }
  const char level = printing_letter(r);
  const char distance = distance_letter(s);
  if (s.output_minmax) {
    put_line(out, c_format("%c %cx  'n/p/m/a' = 'nearlyzero/partial/most/all' print level, rho/rad, output minmax ray "
                           "coords",
                           level, distance));
  } else {
    put_line(out, c_format("%c %c  'n/p/m/a' for 'nearlyzero/partial/most/all' printing level, rho/radius", level,
                           distance));
  }

  put_line(out, c_format("%.8lg %.8lg    minimum and maximum x(mm) of screen 2D fields of view", r.view_minimum[0],
                         r.view_maximum[0]));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum y", r.view_minimum[1], r.view_maximum[1]));
  std::string z_line = c_format("%.8lg %.8lg    ", r.view_minimum[2], r.view_maximum[2]);
  if (r.view_zy) z_line += "min, max z  view=zy ";
  else if (r.view_xy) z_line += "min, max z  view=xy ";
  else if (r.view_zx) z_line += "min, max z  view=zx ";
  else z_line += "minimum and maximum z ";
  if (r.save_view) z_line += "file=" + r.view_file;
  put_line(out, z_line);

  put_line(out, c_format("%.8lg %.8lg     minimum and maximum x(mm) of rays", r.ray_minimum[0], r.ray_maximum[0]));
  put_line(out, c_format("%.8lg %.8lg     minimum and maximum y", r.ray_minimum[1], r.ray_maximum[1]));
  put_line(out, c_format("%.8lg %.8lg     minimum and maximum z", r.ray_minimum[2], r.ray_maximum[2]));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum vx(m/s) of rays", r.velocity_minimum[0],
                         r.velocity_maximum[0]));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum vy", r.velocity_minimum[1], r.velocity_maximum[1]));
  put_line(out, c_format("%.8lg %.8lg    minimum and maximum vz", r.velocity_minimum[2], r.velocity_maximum[2]));
  if (distance != ' ') write_distance(out, r.minimum_distance, r.maximum_distance, distance == 's');
  if (s.extra_distance_line) {
    write_distance(out, s.extra_minimum_distance, s.extra_maximum_distance, distance == 's');
  }

  write_direction_line(out, r, s);
  if (s.secondaries.on) write_secondary_parameters(out, s.secondaries);
  write_final_time(out, r, s);
  write_step_lines(out, r, s);

  // The ray inaccuracy is kept positive and written negative for faster
  // computation near electrodes; the field inaccuracy is written as read.
  const double ray = std::fabs(r.ray_inaccuracy);
  put_line(out, c_format("%.8lg %.8lg  fractional inaccuracies for (1) ray tracing and (2) potentials and fields",
                         r.faster_near_electrodes ? -ray : ray, r.field_inaccuracy));
  return 1;
}

RayInfoRead read_ray_info(LineCursor& cursor, ray_info& r, RayInfoSettings& s, SegmentSectionSettings& extras,
                          BuilderUi& ui) {
  FileLine line;
  // The start line is looked for over at most 500 lines: one beginning
  // "sta" or "pre" (rays are traced) or "no" (no rays). The net-force line
  // may come first, right after the potentials and fields section, where
  // the run reads it; any other line on the way is passed over (a later
  // line beginning with f, a footnote say, is no net-force line).
  const std::size_t search_start = cursor.place();
  const int search_line = cursor.line_number();
  s.start_lines_passed_over = false;
  bool found = false;
  for (int read = 0; read < start_search_lines && !found; ++read) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    const char c1 = column(line.text, 1);
    const std::string_view word = columns(line.text, 1, 3);
    if (word == "sta" || word == "pre" || word.substr(0, std::min<std::size_t>(2, word.size())) == "no") {
      found = true;
    } else if (read == 0 && (c1 == 'f' || c1 == 'F')) {
      read_net_force_line(line, extras);
    } else {
      s.start_lines_passed_over = true;
    }
  }
  if (!found) {
    // The ray information keeps its values; the particle reader passes
    // over the lines from where the search began to the particle line.
    ui.warning("Unable to find the line\n'sta' for start of ray information.\nSkipping this section and looking "
               "for\n'el','co' or 'va' (which denote different particle types)");
    cursor.return_to(search_start, search_line);
    s.no_ray_information = false;  // the particle and the ray sources are read
    return RayInfoRead::not_found;
  }

  // The start line: "sta" or "pre" trace rays (with "output" in columns
  // 27-32 the fields are written again after the rays); a line beginning
  // "no" has no rays.
  s.no_ray_information = false;
  s.previously_calculated = false;
  s.output_fields_after = false;
  const std::string_view start = columns(line.text, 1, 3);
  if (start.substr(0, std::min<std::size_t>(2, start.size())) == "no") {
    s.no_ray_information = true;
    return RayInfoRead::no_rays;
  }
  if (start == "pre") s.previously_calculated = true;
  const bool output_after = columns(line.text, 27, 32) == "output";
  if (s.previously_calculated && output_after) {
    refuse(line, "The builder cannot write \"previously calculated rays\" together with \"output\" in columns 27-32.");
  }
  s.output_fields_after = output_after;

  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_method_line(line, r);
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  read_printing_line(line, r, s);

  r.view_zy = r.view_xy = r.view_zx = false;
  r.save_view = false;
  r.view_file.clear();
  for (int k = 0; k < 3; ++k) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_view_line(line, k, r);
  }
  for (int k = 0; k < 3; ++k) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_pair(line, r.ray_minimum[static_cast<std::size_t>(k)], r.ray_maximum[static_cast<std::size_t>(k)]);
  }
  for (int k = 0; k < 3; ++k) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_pair(line, r.velocity_minimum[static_cast<std::size_t>(k)], r.velocity_maximum[static_cast<std::size_t>(k)]);
  }
  // An empty velocity range in any component: no velocity limits.
  bool empty = false;
  for (int k = 0; k < 3; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    if (!(r.velocity_maximum[i] - r.velocity_minimum[i] > zero_width)) empty = true;
  }
  if (empty) {
    r.velocity_minimum = {-1e10, -1e10, -1e10};
    r.velocity_maximum = {1e10, 1e10, 1e10};
  }
  if (s.limit_distance) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_pair(line, r.minimum_distance, r.maximum_distance);
  }

  // The direction line; a line before it that does not begin with "+ " or
  // "- " is one more distance line.
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  s.extra_distance_line = false;
  if (!begins_direction_line(line.text)) {
    s.extra_distance_line = true;
    read_pair(line, s.extra_minimum_distance, s.extra_maximum_distance);
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  }
  const char sign = column(line.text, 1);
  if (sign != '+' && sign != '-') refuse(line, "The direction of time in column 1 must be + or -.");
  r.positive_time = sign == '+';
  r.negative_time = !r.positive_time;

  SecondarySettings& sec = s.secondaries;
  sec.by_mean = true;
  sec.by_poisson = false;
  sec.by_hybrid = false;
  sec.poisson_calls = 1;
  sec.empirical_multiplication = false;
  sec.constant_multiplication = true;
  const char letter = column(line.text, 3);
  const bool c4s = column(line.text, 4) == 's';
  s.restrict_active = c4s;
  sec.on = false;
  sec.change_mass_and_charge = false;
  sec.change_fields_enabled = false;
  sec.more_than_one_hit = false;
  if (letter == 'y') {
    r.stop_if_crossed = true;
    r.crossings = 1;
    if (c4s) {
      Numbers numbers(line, 5, option_columns_end);
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
  } else if (letter == 'Y') {
    r.stop_if_crossed = true;
    Numbers numbers(line, 5, option_columns_end);
    const int n = numbers.integer();
    if (c4s) {
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
    r.crossings = std::max(n, 1);
  } else if (letter == 's' || letter == 'S') {
    sec.on = true;
    r.stop_if_crossed = false;
    r.crossings = 0;
    sec.change_mass_and_charge = letter == 'S';
    sec.change_fields_enabled = sec.change_mass_and_charge;
    sec.more_than_one_hit = column(line.text, 5) == 'h';
    Numbers numbers(line, 6, option_columns_end);
    if (c4s) {
      r.first_active_segment = numbers.integer();
      r.last_active_segment = numbers.integer();
    }
    if (sec.more_than_one_hit) sec.productions = numbers.integer();
  } else {
    // No electrode test (the builder writes n). The numbers after it are
    // not read by the run; those that stand there are kept.
    r.stop_if_crossed = false;
    Numbers numbers(line, 5, option_columns_end);
    r.crossings = numbers.try_integer().value_or(0);
    if (c4s) {
      r.first_active_segment = numbers.try_integer().value_or(0);
      r.last_active_segment = numbers.try_integer().value_or(0);
    }
  }
  s.restrict_enabled = s.restrict_active;

  if (sec.on) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_secondary_parameters(line, sec);
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    read_multiplication_line(line, sec);
    if (sec.change_mass_and_charge) {
      if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
      Numbers numbers(line);
      sec.charge_number = numbers.real();
      sec.atomic_mass = numbers.real();
    }
  }

  // The final time; with m in column 12 the marker interval is the number
  // in columns 13 to 32.
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  r.final_time = Numbers(line).real();
  s.time_markers = column(line.text, 12) == 'm';
  if (s.time_markers) s.marker_interval = Numbers(line, 13, 32).real();

  // The step line: numbers in free form, the region letter and count in
  // columns 18 and 19, "hh" in columns 21 and 22.
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  {
    Numbers numbers(line);
    const double step = numbers.real();
    const int points = numbers.integer();
    r.limit_step_lengths = step >= 0;
    r.limit_step_times = !r.limit_step_lengths;
    r.max_step = std::fabs(step);
    if (points < 0) {
      s.force_constant_step = true;
      r.interpolation_points = -(points + 1);
    } else {
      s.force_constant_step = false;
      r.interpolation_points = points;
    }
  }
  s.helical = column(line.text, 21) == 'h' && column(line.text, 22) == 'h';
  s.helical_enabled = s.helical;
  r.region_rows_enabled = {};
  r.region_kind = ' ';
  r.region_by_z = r.region_by_time = r.region_by_energy = false;
  r.step_region_count = 0;
  s.advanced_step = false;
  s.advanced_step_enabled = false;
  const char kind = column(line.text, 18);
  if (kind == 'z' || kind == 't' || kind == 'n') {
    r.region_kind = kind;
    r.region_by_z = kind == 'z';
    r.region_by_time = kind == 't';
    r.region_by_energy = kind == 'n';
    s.advanced_step = true;
    s.advanced_step_enabled = true;
    const char digit = column(line.text, 19);
    r.step_region_count = digit >= '1' && digit <= '9' ? digit - '0' : 1;
    for (int k = 0; k < r.step_region_count; ++k) {
      r.region_rows_enabled[static_cast<std::size_t>(k)] = true;
      if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
      Numbers numbers(line);
      auto& region = r.step_regions[static_cast<std::size_t>(k)];
      region[0] = numbers.real();
      region[1] = numbers.real();
      region[2] = numbers.real();
    }
  }
  if (s.helical) {
    if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
    Numbers numbers(line);
    s.helical_ratio = numbers.real();
    s.helical_step = numbers.real();
  }

  // The inaccuracies: ray tracing (negative: faster near electrodes), then
  // potentials and fields. A line with one number and a comment gives the
  // second as the magnitude of the first, as the run reads it; one number
  // with nothing after it would make the run read the second from the next
  // line.
  if (!next_line(cursor, line, ui)) return RayInfoRead::stopped;
  {
    Numbers numbers(line);
    const double ray = numbers.real();
    if (numbers.at_end()) {
      refuse(line, "The line holds one inaccuracy and nothing after it: the run would read the second from the next line.");
    }
    const std::optional<double> field = numbers.try_real();
    r.faster_near_electrodes = ray < 0;
    r.ray_inaccuracy = std::fabs(ray);
    r.field_inaccuracy = field ? *field : std::fabs(ray);
  }
  r.ray_inaccuracy_percent = r.ray_inaccuracy * 100;
  r.field_inaccuracy_percent = r.field_inaccuracy * 100;
  return RayInfoRead::rays;
}

}  // namespace tyx::builder3d
