/*
 * Reads and writes the lines that open a ray-source item, and the ray lines of single-ray sets.
 * read_keyword_lines has to run first, because the kind it leaves in the settings decides how many
 * numbers read_single_ray_sets takes from a line. On writing, own_keyword_line rebuilds the
 * keyword text from the settings, and write_keyword_lines compares it with the text kept at
 * reading to see whether the colour lines still apply. Options are found by column, so the wording
 * of the written lines is part of the format.
 */
#include "builder2d/ray_source_section.hpp"

#include <algorithm>

#include "builder2d/cathode_section.hpp"
#include "builder3d/number_text.hpp"

namespace tyx::builder2d {

using builder3d::c_format;
using builder3d::column;
using builder3d::FileLine;
using builder3d::LineCursor;
using builder3d::Numbers;
using builder3d::put_line;
using builder3d::ReadResult;

namespace {
namespace ray_set_lines {

// The plain keyword of a pulsed one ("pet" is "set").
std::string plain_keyword(std::string lower) {
  static constexpr std::array<std::pair<const char*, char>, 9> pulsed{
      {{"pet", 's'}, {"pea", 'b'}, {"phe", 't'}, {"pie", 'f'}, {"pxt", 'e'}, {"per", 'z'}, {"ps1", 'u'}, {"ps2", 'u'},
       {"pon", 'n'}}};
  // Only the first letter is replaced, so the text keeps its length and later column tests still
  // match the file line. A p word outside the table comes back unchanged and then fails the
  // keyword test.
  for (const auto& [word, letter] : pulsed) {
    if (lower.compare(0, 3, word) == 0) {
      lower[0] = letter;
      break;
    }
  }
  return lower;
}

// The largest case, non-meridional with variable particles, gives 7 + 2 = 9, which fits the ten
// values of a trajectory.
int values_per_ray(bool non, bool variable) { return (non ? 7 : 6) + (variable ? 2 : 0); }

constexpr const char* set_eof = "Premature end-of-file reached reading a set of rays.\nAre you using a 3D data file?";
constexpr const char* sources_eof = "Premature end-of-file reached reading ray sources.\nAre you using a 3D data file?";

[[noreturn]] void refuse_line(const FileLine& line, std::string reason) {
  throw builder3d::UnreadableNumber{line, std::move(reason)};
}

// Sets the result only when the file ends, so the caller must have initialised it.
bool next_line(LineCursor& cursor, FileLine& line, builder3d::BuilderUi& ui, const char* eof_text,
               ReadResult& result) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  result = ReadResult::stopped;
  return false;
}

}  // namespace ray_set_lines
}  // namespace

bool read_keyword_lines(LineCursor& cursor, RaySourceSettings& s, BeamSettings& beam, builder3d::BuilderUi& ui,
                        ReadResult& result) {
  using namespace ray_set_lines;
  // The user cathode file name survives the reset, so an item of another kind does not lose it.
  // The colour fields are cleared here, which keeps an earlier item's colours from being written
  // with this one.
  const std::string user_cathode_file = s.user_cathode_file;
  s = RaySourceSettings{};
  s.user_cathode_file = user_cathode_file;
  result = ReadResult::ok;
  FileLine line;
  // False is returned both here and for an unknown keyword; only the result tells them apart.
  // Likewise true can come with stopped when a later line is absent, so callers must test both
  // values.
  if (!cursor.next(line)) {
    ui.warning("Premature end-of-file reached reading ray sources.");
    result = ReadResult::stopped;
    return false;
  }
  std::string lower = line.text;
  builder3d::convert_to_lower(lower);
  const bool pulsed = column(lower, 1) == 'p';
  if (pulsed) lower = plain_keyword(lower);
  const std::string keyword = lower.substr(0, 3);
  static constexpr std::array<const char*, 11> keywords{"set", "non", "bea", "coe", "the", "fie",
                                                        "ext", "zer", "us1", "us2", "own"};
  const bool known = std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
  if (!known || (pulsed && (keyword == "coe" || keyword == "own"))) {
    // The line goes back to the cursor with the kind still empty and the result ok; read_ray_part
    // then leaves it for the footnote.
    cursor.unread();
    return false;
  }
  s.kind = keyword;
  s.pulsed_beam = pulsed;
  s.timing_enabled = pulsed;
  // The run takes the option letters and the colour word from fixed columns.
  s.no_iterations = column(line.text, 5) == 'n';
  s.plot_rcosphi = keyword == "non" && builder3d::columns(lower, 36, 39) == "plot";
  if (keyword == "fie" || keyword == "ext") {
    const char x = column(line.text, 25);
    const char letter = column(line.text, 26);
    // The letters are compared in the text as read, not in the lower-case copy. An x followed by
    // another letter leaves the option off without an error.
    if (x == 'x' && (letter == 'm' || letter == 'a' || letter == 's')) {
      if (keyword == "ext" && letter != 'm') {
        refuse_line(line, "An extended Schottky cathode takes only the distance-moved option xm in columns 25-26.");
      }
      s.nano_option = true;
      s.nano_move = letter == 'm';
      s.nano_add = letter == 'a';
      s.nano_start = letter == 's';
      s.nano_value = Numbers(line, 27, 80).real();
    }
    s.nano_enabled = s.nano_option;
  }
  if (keyword == "bea") {
    beam.beam_start_given = column(line.text, 5) == 'z';
    beam.starting_parameters_enabled = beam.beam_start_given;
    // In "bea z=12.5" the z is in column 5 and the equals sign in column 6, so the number starts
    // in column 7.
    if (beam.beam_start_given) beam.beam_start_z = Numbers(line, 7, 80).real();
  }
  // A copy is needed because reading the pulse-length line overwrites the line, and the colour
  // test below looks at the keyword line.
  const std::string keyword_line = line.text;
  const char* eof_text = keyword == "set" || keyword == "non" ? set_eof : sources_eof;
  if (pulsed) {
    if (!next_line(cursor, line, ui, eof_text, result)) return true;
    s.pulse_length = Numbers(line).real();
  }
  if (builder3d::columns(keyword_line, 21, 23) == "col") {
    s.colour_keyword_line = keyword_line;
    s.colour_kind = keyword;
    s.colour_pulsed = pulsed;
    if (!next_line(cursor, line, ui, eof_text, result)) return true;
    s.colour_line = line.text;
    // Taken last, when the settings it depends on have been filled in; write_keyword_lines later
    // compares against it.
    s.colour_own_line = own_keyword_line(s, beam);
  }
  return true;
}

ReadResult read_single_ray_sets(LineCursor& cursor, trajectory_class& rays, const RaySourceSettings& s,
                                const RaySourceFormat& format, builder3d::BuilderUi& ui) {
  using namespace ray_set_lines;
  rays.list.clear();
  // The count stays 0 unless the closing line is reached, even if some rays were already added.
  rays.number = 0;
  FileLine line;
  ReadResult result = ReadResult::ok;
  const int count = values_per_ray(s.kind == "non", format.variable_particles);
  for (;;) {
    if (!next_line(cursor, line, ui, set_eof, result)) return result;
    if (line.text.compare(0, 3, "las") == 0) break;
    Numbers numbers(line);
    trajectory ray;
    // Values past the count keep their initial zero.
    for (int k = 0; k < count; ++k) ray.values[static_cast<std::size_t>(k)] = numbers.real();
    if (rays.list.add(ray) == 0) return ReadResult::list_full;
  }
  rays.number = rays.list.number();
  return ReadResult::ok;
}

std::string own_keyword_line(const RaySourceSettings& s, const BeamSettings& beam) {
  const std::string& kind = s.kind;
  const char* pulsed_head = kind == "set" ? "Pet" : kind == "non" ? "Pon" : "Pea";
  const std::string head = s.pulsed_beam ? pulsed_head : kind;
  // The run takes n in column 5 of any keyword line for no space-charge
  // iterations: a line that had it keeps it (the beam's starting z, with z
  // in column 5, leaves no room for it).
  const bool no_iterations = s.no_iterations && !(kind == "bea" && beam.beam_start_given);
  // After a three-letter head, " no iterations" puts its n in column 5. The other wordings must
  // keep n out of that column: "set of" has o there, "beam source" a blank.
  if (kind == "set") {
    if (no_iterations) {
      return head + (s.pulsed_beam ? " no iterations -ie pulsed set of single rays: "
                                   : " no iterations -ie set of single rays: ");
    }
    return s.pulsed_beam ? "Pet pulsed set of single rays: " : "set of single rays: ";
  }
  if (kind == "non") {
    // "plot" stands in columns 36 to 39.
    if (no_iterations) {
      // The shorter "meridional set" makes up for the added words, so plot starts in column 36
      // here as it does in the form without "no iterations". Rewording either text must keep 35
      // characters before it.
      return head + (s.plot_rcosphi ? " no iterations, meridional set, plot r*cos(phi) and z instead of usual r and z"
                                    : " no iterations, meridional set of single rays");
    }
    const char* plot = s.plot_rcosphi ? ", plot r*cos(phi) and z instead of usual r and z" : "";
    return head + " meridional set of single rays" + plot;
  }
  if (kind == "bea") {
    if (beam.beam_start_given) {
      return c_format("%s z=%.8lg beam source of rays, starting z", s.pulsed_beam ? "Pea" : "bea", beam.beam_start_z);
    }
    if (no_iterations) {
      return head + (s.pulsed_beam ? " no iterations -ie pulsed beam source of rays"
                                   : " no iterations -ie beam source of rays");
    }
    return s.pulsed_beam ? "Peam source of rays" : "beam source of rays";
  }
  if (kind == "coe") {
    return no_iterations ? "coe no iterations -ie coefficients, aberration - definition of rays"
                         : "coefficients, aberration - definition of rays";
  }
  if (is_cathode_kind(kind)) return cathode_keyword_line(s);
  return "";
}

void write_keyword_lines(std::string& out, const RaySourceSettings& s, const std::string& own_line,
                         const char* pulse_pattern) {
  // For example, a beam read with z=5 and changed to z=6 gives another own line, so its colours
  // are dropped. The pulse length is not part of a single-ray set's own line, so changing it keeps
  // the colours.
  const bool colours = !s.colour_line.empty() && s.colour_kind == s.kind && s.colour_pulsed == s.pulsed_beam &&
                       own_line == s.colour_own_line;
  put_line(out, colours ? s.colour_keyword_line : own_line);
  // The pattern must hold exactly one conversion for a double, as the pulse length is its only
  // argument.
  if (s.pulsed_beam) put_line(out, c_format(pulse_pattern, s.pulse_length));
  if (colours) put_line(out, s.colour_line);
}

void write_single_ray_sets(std::string& out, trajectory_class& rays, const RaySourceSettings& s,
                           const RaySourceFormat& format) {
  using namespace ray_set_lines;
  if (s.kind != "set" && s.kind != "non") return;
  const bool non = s.kind == "non";
  // Default beam settings suffice, since own_keyword_line consults the beam only for "bea"; the
  // result therefore matches the line stored at reading.
  write_keyword_lines(out, s, own_keyword_line(s, BeamSettings{}));
  // The label follows the numbers on each ray line. The last one names the same value as a current
  // or a starting time, depending on the voltages.
  const char* comment = nullptr;
  if (!non) {
    comment = format.cylindrical ? (format.constant_voltages ? "        r,z,vr,vz,eV,I" : "        r,z,vr,vz,eV,initial time")
                                 : (format.constant_voltages ? "        x,z,vx,vz,eV,I" : "        x,z,vx,vz,eV,initial time");
  } else {
    comment = format.cylindrical
                  ? (format.constant_voltages ? "        r,z,vr,vz,vphi,energy,current"
                                              : "        r,z,vr,vz,vphi,energy,initial time")
                  : (format.constant_voltages ? "        x,z,vx,vz,vy,energy,current"
                                              : "        x,z,vx,vz,vy,energy,initial time");
  }
  const char* tail = format.variable_particles ? ",q,m" : "    ";
  // The same count as in reading, so a written line gives back exactly the values it was made
  // from, to eight digits.
  const int count = values_per_ray(non, format.variable_particles);
  rays.number = rays.list.number();
  std::string line;
  for (int k = 0; k < rays.number; ++k) {
    line.clear();
    const trajectory& ray = rays.list[k];
    for (int i = 0; i < count; ++i) {
      builder3d::append_lg(line, ray.values[static_cast<std::size_t>(i)], 8);
      line += ' ';
    }
    line += comment;
    line += tail;
    put_line(out, line);
  }
  // The reader ends the set on the lower-case letters "las" at the start of a line, so this text
  // must keep them.
  put_line(out, "last of this set of rays");
}

}  // namespace tyx::builder2d
