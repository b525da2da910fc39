/*
 * Reads and writes the magnetic elements of the data file, each a type line chosen by its first
 * letter followed by lines of values in a fixed order. The reader fills one working element, adds
 * it to the list when all its lines are in, and goes on until a line beginning with n, which may
 * also announce scale factors. The writer walks the list through the same working element, turns
 * each entry into lines by its letter and ends with the matching n line. A change to the values of
 * a type has to be made in its line builder and in the reader's switch alike.
 */
#include "builder3d/magnets_section.hpp"

#include <string_view>

namespace tyx::builder3d {

namespace {

std::string numbers_text(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += c_format("%.8lg", v);
  }
  return text;
}

std::string two_points(const magnets& m) {
  return numbers_text({m.first[0], m.first[1], m.first[2], m.second[0], m.second[1], m.second[2]});
}

std::vector<std::string> write_uniform(const magnets& m) {
  return {"u    uniform magnetic field", numbers_text({m.strength}) + "    uniform field strength (Teslas)",
          two_points(m) + "   coords of ends of direction vector"};
}

std::vector<std::string> write_hoop(const magnets& m) {
  return {"h    circular current hoop", numbers_text({m.current, m.radius1}) + "  current, radius(mm) of hoop",
          two_points(m) + " centre and another point on axis"};
}

std::vector<std::string> write_solenoid_1(const magnets& m) {
  return {"s    solenoid, type 1",
          numbers_text({m.current, m.radius1, m.radius2, m.hoops}) + "    current, radii, nr of turns",
          two_points(m) + "    coordinates of 2 ends of solenoid"};
}

// This type has no line of points. Its two z positions share the line of the current and are held
// in the third coordinate of first and second; the x and y there are neither written nor read for
// it.
std::vector<std::string> write_solenoid_2(const magnets& m) {
  return {"e    solenoid type 2",
          numbers_text({m.current, m.radius1, m.coils, m.straight_sections, m.first[2], m.second[2]}) +
              "   current, rad, nrs of coils, segments, z1, z2"};
}

std::vector<std::string> write_coiled_solenoid(const magnets& m) {
  return {"c  coiled solenoid, in arc",
          numbers_text({m.current, m.radius1, m.radius2, m.hoops}) + "    current, radii, nr of turns",
          two_points(m) + "    coordinates of 2 ends of solenoid",
          numbers_text({m.centre[0], m.centre[1], m.centre[2]}) + "    coordinates of centre of curvature of arc"};
}

std::vector<std::string> write_length(const magnets& m) {
  return {"l     straight length of current", numbers_text({m.current}) + "  current (amps)",
          two_points(m) + "    coordinates of 2 ends, in direction of current"};
}

// The centre of the arc is held in the first three user parameters, not in the centre field, which
// serves the coiled solenoid.
std::vector<std::string> write_arc(const magnets& m) {
  return {"a     circular arc of current",
          numbers_text({m.current, m.radius1, m.hoops, m.user[0], m.user[1], m.user[2]}) +
              "  current, radius, subdivisions, centre",
          two_points(m) + "    coordinates of 2 ends, in direction of current"};
}

std::vector<std::string> write_dipole(const magnets& m) {
  return {"d     point magnetic dipole", numbers_text({m.strength}) + "  strength of point dipole",
          two_points(m) + "    xyz coords of point and any other point on axis"};
}

// The four grid types differ only in their type line. The reader takes the first word of the
// second line as the file name, so the name has to be a single word, and the blank before "=name"
// is what ends it.
std::vector<std::string> grid_lines(const magnets& m, std::string type_line) {
  return {std::move(type_line), m.data_file + " =name of data file",
          numbers_text({m.differentiation_length, m.tolerance}) + "    differentiation length, tolerance"};
}

std::vector<std::string> write_grid2(const magnets& m) {
  // The i must directly follow the type letter, since the reader tests column 2 for it. In the
  // other form that column is blank.
  return grid_lines(m, m.ignore_missing ? "xi   user-supplied 2D complete grid, ignore out-of-range points"
                                        : "x   user-supplied 2D complete grid of values");
}

std::vector<std::string> write_grid2i(const magnets& m) {
  return grid_lines(m, "y    user-supplied 2D incomplete grid of values");
}

std::vector<std::string> write_grid3(const magnets& m) {
  return grid_lines(m, m.ignore_missing ? "gi  user-supplied 3D complete grid, ignore out-of-range points"
                                        : "g   user-supplied 3D complete grid of values");
}

std::vector<std::string> write_grid3i(const magnets& m) {
  return grid_lines(m, "i    user-supplied 3D incomplete grid of values");
}

std::vector<std::string> write_user(const magnets& m) {
  const auto& u = m.user;
  return {"o     user-supplied field",
          numbers_text({u[0], u[1], u[2], u[3], u[4], u[5]}) + "  first 6 user-defined parameters",
          numbers_text({u[6], u[7], u[8], u[9], u[10], u[11]}) + "   last 6 user-defined parameters",
          numbers_text({m.differentiation_length, m.tolerance}) + "    differentiation length, tolerance"};
}

// Values are stored in the order of the targets, so each call must list its fields in the order in
// which the line builder of that type prints them.
void read_values(const FileLine& line, std::initializer_list<double*> targets) {
  Numbers numbers(line);
  for (double* target : targets) *target = numbers.real();
}

void read_two_points(const FileLine& line, magnets& m) {
  read_values(line, {&m.first[0], &m.first[1], &m.first[2], &m.second[0], &m.second[1], &m.second[2]});
}

}  // namespace

// Not everything is reset: the type letter, current, coils, straight sections and data file name
// keep their values. The tolerance goes to 1.0, not to zero.
void magnets::clear_entry() {
  first = {};
  second = {};
  centre = {};
  strength = 0;
  radius1 = 0;
  radius2 = 0;
  hoops = 0;
  differentiation_length = 0;
  tolerance = 1.0;
  user = {};
  ignore_missing = 0;
}

// An unknown letter gives an empty list, so write_magnet puts no lines in the file for such an
// entry.
std::vector<std::string> find_magnet_type(const magnets& m) {
  switch (m.type_letter) {
    case 'u': return write_uniform(m);
    case 'h': return write_hoop(m);
    case 's': return write_solenoid_1(m);
    case 'e': return write_solenoid_2(m);
    case 'c': return write_coiled_solenoid(m);
    case 'l': return write_length(m);
    case 'a': return write_arc(m);
    case 'd': return write_dipole(m);
    case 'x': return write_grid2(m);
    case 'y': return write_grid2i(m);
    case 'g': return write_grid3(m);
    case 'i': return write_grid3i(m);
    case 'o': return write_user(m);
    default: return {};
  }
}

// Returns ok at the closing n line, list_full when the list refuses an element, and stopped at the
// end of the file or at an unknown letter. Elements completed before a failure stay in the list,
// while a half-read one is never added.
ReadResult magnet_class::read_magnet(LineCursor& cursor, BuilderUi& ui) {
  constexpr const char* eof_text = "Warning, premature end-of-file reached while\nreading magnetic elements.";
  FileLine line;
  auto next = [&]() {
    if (cursor.next(line)) return true;
    ui.warning(eof_text);
    return false;
  };

  // Scaling is reset first, so a file whose closing line announces none ends with factors of 1.
  scaling = false;
  scale_factor = 1.0;
  scale_factors = {1.0, 1.0, 1.0, 1.0};
  int read = 0;
  for (;;) {
    if (!next()) return ReadResult::stopped;
    // A copy is needed because next() overwrites line, and the grid types look at the type line
    // again.
    const FileLine type_line = line;
    const char letter = column(type_line.text, 1);
    char second = '\0';
    if (type_line.text.size() > 1) {
      // Blanks are skipped, so "n s" gives s. The plain closing line "n      no more magnetic
      // fields" gives n, which means no scaling.
      const std::size_t at = type_line.text.find_first_not_of(' ', 1);
      if (at != std::string::npos) second = type_line.text[at];
    }

    if (letter == 'n') {
      // Scaling counts only after at least one element. The writer likewise puts a plain n line
      // and no factor line when the list is empty, so the two agree.
      if (second == 's' && read > 0) {
        if (!next()) return ReadResult::stopped;
        scaling = true;
        scale_total = true;
        scale_factor = Numbers(line).real();
      } else if (second == 'c' && read > 0) {
        if (!next()) return ReadResult::stopped;
        scaling = true;
        scale_total = false;
        Numbers numbers(line);
        // The factors are taken in the order in which write_magnet prints them.
        for (double& factor : scale_factors) factor = numbers.real();
      }
      return ReadResult::ok;
    }

    if (std::string_view("uhseclad" "xygio").find(letter) == std::string_view::npos || letter == '\0') {
      ui.warning(
          "Warning, an incorrect letter appears in the data file\nfor the type of magnetic field.\nHas the wrong "
          "number of applied voltages been entered by manual editing?");
      return ReadResult::stopped;
    }

    // The same working element serves every entry and is not cleared in between, so fields that a
    // type does not read still hold earlier values. They do not reach the file, because each line
    // builder prints only what the reader sets for that type.
    magnets& m = shown;
    m.type_letter = letter;
    switch (letter) {
      case 'u':
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.strength});
        if (!next()) return ReadResult::stopped;
        read_two_points(line, m);
        break;
      case 'h':
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.current, &m.radius1});
        if (!next()) return ReadResult::stopped;
        read_two_points(line, m);
        break;
      case 's':
      case 'c':
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.current, &m.radius1, &m.radius2, &m.hoops});
        if (!next()) return ReadResult::stopped;
        read_two_points(line, m);
        // Types s and c share their first two value lines; only the coiled one has a further line,
        // for the centre of curvature.
        if (letter == 'c') {
          if (!next()) return ReadResult::stopped;
          read_values(line, {&m.centre[0], &m.centre[1], &m.centre[2]});
        }
        break;
      case 'e':
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.current, &m.radius1, &m.coils, &m.straight_sections, &m.first[2], &m.second[2]});
        break;
      case 'l':
      case 'd':
        if (!next()) return ReadResult::stopped;
        // Types l and d have the same layout, but the single number is a current for l and a
        // strength for d.
        read_values(line, {letter == 'l' ? &m.current : &m.strength});
        if (!next()) return ReadResult::stopped;
        read_two_points(line, m);
        break;
      case 'a':
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.current, &m.radius1, &m.hoops, &m.user[0], &m.user[1], &m.user[2]});
        if (!next()) return ReadResult::stopped;
        read_two_points(line, m);
        break;
      case 'x':
      case 'y':
      case 'g':
      case 'i':
        // Only the complete grids, x and g, have this option. For y and i the flag keeps its
        // earlier value, which their line builders do not use.
        if (letter == 'x' || letter == 'g') m.ignore_missing = column(type_line.text, 2) == 'i' ? 1 : 0;
        if (!next()) return ReadResult::stopped;
        m.data_file = first_word(line.text);
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.differentiation_length, &m.tolerance});
        break;
      case 'o': {
        if (!next()) return ReadResult::stopped;
        Numbers first_six(line);
        for (int k = 0; k < 6; ++k) m.user[k] = first_six.real();
        if (!next()) return ReadResult::stopped;
        Numbers last_six(line);
        for (int k = 6; k < 12; ++k) m.user[k] = last_six.real();
        if (!next()) return ReadResult::stopped;
        read_values(line, {&m.differentiation_length, &m.tolerance});
        break;
      }
    }
    // The element is added only after its last line has been read. A result of 0 means that there
    // was no room for it.
    if (list.add(m) == 0) return ReadResult::list_full;
    ++read;
  }
}

// The walk moves the list's own position and overwrites shown, which afterwards holds the last
// entry written. The result is 1 in every case.
int magnet_class::write_magnet(std::string& out) {
  const int count = list.number();
  list.beginning();
  for (int k = 0; k < count; ++k) {
    list.current(shown);
    list.next();
    for (const std::string& line : find_magnet_type(shown)) put_line(out, trim_right(line));
  }
  // With an empty list the scale factors are left out even if scaling is set, because the reader
  // would not look for them.
  if (!scaling || count == 0) {
    put_line(out, "n      no more magnetic fields from menu");
  } else if (scale_total) {
    put_line(out, "n s    no more magnetic fields, scale total field");
    put_line(out, c_format("%.8lg    scale factor for total field", scale_factor));
  } else {
    put_line(out, "n c    no more magnetic fields, scale 4 components of the field");
    const auto& f = scale_factors;
    put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg  scale factors", f[0], f[1], f[2], f[3]));
  }
  return 1;
}

}  // namespace tyx::builder3d
