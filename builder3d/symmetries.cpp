/*
 * Converts the symmetry settings to and from two lines of the data file, one for the voltage
 * reflections and one for the rays. The plane values are the shared state: read_symmetry_line
 * fills them and derives the voltage choices, while write_symmetry_line derives them from the
 * choices. The functions for the ray line rely on the plane values, so the voltage line has to be
 * read or written before the ray line. check_ray_symmetries compares a ray line already read with
 * what write_symmetries would write.
 */
#include "builder3d/symmetries.hpp"

#include <optional>

namespace tyx::builder3d {

void write_symmetry_line(std::string& out, symmetry_info& s) {
  for (int k = 0; k < plane_count; ++k) {
    // The first flag set decides, in the order none, symmetric, antisymmetric; a choice with no
    // flag set gives 0.
    const auto& choice = s.voltage[k];
    int value = 0;
    if (choice.none) value = 0;
    else if (choice.symmetric) value = 1;
    else if (choice.antisymmetric) value = -1;
    s.plane_value[k] = value;
  }
  const auto& v = s.plane_value;
  if (!s.forced_hexagonal) {
    // The text after the numbers must not begin with h or H, since read_symmetry_line takes the
    // first character there as the hexagonal letter.
    put_line(out, c_format("%1d %1d %1d %1d   voltage reflection symmetries in x,y,z,x=y planes", v[0], v[1],
                           v[2], v[3]));
  } else if (s.antisymmetric_sixfold) {
    put_line(out, c_format(" %2d %2d %2d %2d h   voltage refln syms in x,y,z,x=y planes, force hexagonal antisym",
                           v[0], v[1], v[2], v[3]));
  } else {
    put_line(out, c_format(" %2d %2d %2d %2d H   voltage refln syms in x,y,z,x=y planes, force hexagonal sym",
                           v[0], v[1], v[2], v[3]));
  }
}

void set_voltage_choices(symmetry_info& s) {
  for (int k = 0; k < plane_count; ++k) {
    auto& choice = s.voltage[k];
    // All flags are cleared first, so a value other than 0, 1 or -1 leaves none set, and
    // write_symmetry_line turns that into 0.
    choice = {};
    if (s.plane_value[k] == 0) choice.none = true;
    else if (s.plane_value[k] == 1) choice.symmetric = true;
    else if (s.plane_value[k] == -1) choice.antisymmetric = true;
  }
}

void read_symmetry_line(const FileLine& line, symmetry_info& s) {
  Numbers numbers(line);
  for (int k = 0; k < plane_count; ++k) s.plane_value[k] = numbers.integer();
  // The letter is the first character after the four numbers; in the plain
  // form it is the first letter of the comment, which stands for n.
  const std::string_view rest = numbers.remaining();
  const std::size_t at = rest.find_first_not_of(" \t");
  // For "1 0 0 0   voltage ..." the character found is v, which becomes n below; for " 1 -1  0  0
  // h" it is h, the antisymmetric six-fold form.
  char letter = at == std::string_view::npos ? 'n' : rest[at];
  if (letter != 'h' && letter != 'n' && letter != 'H') letter = 'n';
  if (letter == 'h') {
    s.forced_hexagonal = true;
    s.hexagonal_sign_enabled = true;
    s.antisymmetric_sixfold = true;
    s.symmetric_sixfold = false;
    s.antisymmetric_sign_box = true;
  } else if (letter == 'H') {
    s.forced_hexagonal = true;
    s.hexagonal_sign_enabled = true;
    s.symmetric_sixfold = true;
    s.antisymmetric_sixfold = false;
    s.antisymmetric_sign_box = false;
  } else {
    s.forced_hexagonal = false;
    s.hexagonal_sign_enabled = false;
    s.antisymmetric_sixfold = false;
    s.symmetric_sixfold = false;
  }
  set_voltage_choices(s);
}

int write_symmetries(std::string& out, symmetry_info& s, bool magnets_present, BuilderUi& ui) {
  bool cleared = false;
  for (int k = 0; k < plane_count; ++k) {
    // The clearing changes `s` itself, so a second write gives no warning. With plane values 1 0 0
    // 0 and rays chosen in the first two planes, the second is cleared and the line begins 1 0 0
    // 0.
    if (s.plane_value[k] == 0 && s.ray[k]) {
      s.ray[k] = false;
      cleared = true;
    }
  }
  if (cleared) {
    ui.warning(
        "Warning, ray symmetries were greater than\nvoltage reflection symmetries.\nThe ray symmetries have been "
        "altered.");
  }
  const int r0 = s.ray[0] ? 1 : 0;
  const int r1 = s.ray[1] ? 1 : 0;
  const int r2 = s.ray[2] ? 1 : 0;
  const int r3 = s.ray[3] ? 1 : 0;
  if (!magnets_present) {
    put_line(out, c_format("%1d %1d %1d %1d    symmetries of rays in yz,zx,xy and x=y planes", r0, r1, r2, r3));
  } else if (s.compounding_disabled) {
    // Four single digits with blanks between them end in column 7, which puts the letter in column
    // 9, where read_symmetries looks for it.
    put_line(out, c_format("%1d %1d %1d %1d n  symmetries of rays in yz,zx,xy and x=y planes, not compounded", r0,
                           r1, r2, r3));
  } else {
    put_line(out, c_format("%1d %1d %1d %1d c  symmetries of rays in yz,zx,xy and x=y planes, compounded "
                           "transformation",
                           r0, r1, r2, r3));
  }
  return 1;
}

int read_symmetries(const FileLine& line, symmetry_info& s, bool magnets_present) {
  set_voltage_choices(s);
  Numbers numbers(line);
  std::array<int, plane_count> value{};
  for (int k = 0; k < plane_count; ++k) value[k] = numbers.integer();
  // Only n disables compounding; another letter or a blank enables it. Without magnets the line
  // carries no letter and the setting keeps its value.
  if (magnets_present) s.compounding_disabled = column(line.text, 9) == 'n';
  for (int k = 0; k < plane_count; ++k) s.ray[k] = value[k] != 0;
  return 1;
}

// `s` must already hold this line through read_symmetries, because the numbers to be written are
// worked out from s.ray and not from the text.
void check_ray_symmetries(LineCursor& cursor, const FileLine& line, const symmetry_info& s) {
  Numbers numbers(line);
  bool whole = true;
  for (int k = 0; k < plane_count; ++k) {
    const std::optional<int> value = numbers.try_integer();
    whole = whole && value && (*value == 0 || *value == 1);
  }
  std::array<int, plane_count> written{};
  // This applies the same clearing as write_symmetries but leaves `s` unchanged.
  for (int k = 0; k < plane_count; ++k) written[k] = s.ray[k] && s.plane_value[k] != 0 ? 1 : 0;
  if (!whole) {
    cursor.note_misread(line, c_format("The ray symmetries are four whole numbers, each 0 or 1; the data builder\n"
                                       "would write %d %d %d %d.",
                                       written[0], written[1], written[2], written[3]));
    // Returning here and after the first plane found below keeps it to one note per line.
    return;
  }
  for (int k = 0; k < plane_count; ++k) {
    if (s.ray[k] && s.plane_value[k] == 0) {
      cursor.note_misread(line, "A ray symmetry needs the voltages to be reflected in its plane; the data\n"
                                "builder would write 0 for it.");
      return;
    }
  }
}

}  // namespace tyx::builder3d
