/*
 * Writes and reads the lines that give the particle kind, its charge and mass, and the form of its
 * initial energy. Both directions share one layout: the kind line, a charge and mass line for co
 * alone, then the energy line. The reader finds the letters by column, so the blanks in the
 * writer's formats matter, and the texts argument sets what differs between programs.
 */
#include "builder3d/particle_section.hpp"

namespace tyx::builder3d {

namespace {

bool is_particle_line(const std::string& text) {
  const std::string_view kind = columns(text, 1, 2);
  return kind == "el" || kind == "co" || kind == "va";
}

}  // namespace

void write_particle_type(std::string& out, const particle_info& p, const ParticleOptions& s,
                         const ParticleLineTexts& texts) {
  // If several flags are set, va prevails over co; with neither, el is written.
  const char* kind = p.variable ? "va" : p.constant_mass ? "co" : "el";
  if (texts.image_force_letter) {
    // The two-letter kind and one blank put the image-force letter in column 4, where the reader
    // tests for it.
    put_line(out, c_format("%s %c     'el' for electron; or 'co' or 'va' for other particles", kind,
                           s.image_force ? 'i' : ' '));
  } else {
    put_line(out, c_format("%s      'el' for electron; or 'co' or 'va' for other particles", kind));
  }
  // The same precedence as for the kind: an extra line after va or el would be read as the energy
  // line.
  if (!p.variable && p.constant_mass) {
    put_line(out, c_format("%.8lg %.8lg", p.charge, p.mass) + texts.charge_line_comment);
  }
  const char t = texts.energy_letters_as_written ? s.total_energy_letter : 't';
  const char x = texts.energy_letters_as_written ? s.small_energy_letter : 'x';
  if (s.total_energy) {
    // The x stands in column 3, and with or without it the potential begins in column 8.
    put_line(out, c_format("%c %s%.8lg      kinetic energy (k); or total energy (t) and potential", t,
                           p.no_small_energy_tests ? (std::string(1, x) + "    ").c_str() : "     ",
                           p.initial_potential));
  } else {
    put_line(out, std::string("k ") + (p.no_small_energy_tests ? std::string(1, x) + "       " : "") +
                      texts.kinetic_line_comment);
  }
}

ReadResult read_particle_type(LineCursor& cursor, particle_info& p, ParticleOptions& s, BuilderUi& ui,
                              const ParticleLineTexts& texts) {
  FileLine line;
  // Lines before the particle line are passed over, as the run does, after
  // a warning that the line where it was expected is not one.
  bool warned = false;
  do {
    if (!cursor.next(line)) {
      ui.warning(texts.particle_eof);
      return ReadResult::stopped;
    }
    if (!is_particle_line(line.text)) {
      // The warning is given once, but each non-blank line passed over is noted as misread.
      if (!warned) ui.warning("Error, unknown particle type.\nShould be 'co', 'va' or 'el'.\n");
      warned = true;
      // A blank line holds nothing the run would read.
      if (line.text.find_first_not_of(" \t") != std::string::npos) {
        cursor.note_misread(line, "The line stands where the particle line (el, co or va in columns 1-2) is\n"
                                  "expected, so the data builder passes over it.");
      }
    }
  } while (!is_particle_line(line.text));

  s.image_force = texts.image_force_letter && column(line.text, 4) == 'i';
  const std::string_view kind = columns(line.text, 1, 2);
  p.electron = kind == "el";
  p.constant_mass = kind == "co";
  p.variable = kind == "va";
  // For el and va, charge and mass keep their earlier values.
  if (p.constant_mass) {
    if (!cursor.next(line)) {
      ui.warning(texts.energy_eof);
      return ReadResult::stopped;
    }
    Numbers numbers(line);
    p.charge = numbers.real();
    p.mass = numbers.real();
  }

  if (!cursor.next(line)) {
    // The kind, and for co the charge and mass, are already stored when this returns stopped.
    ui.warning(texts.energy_eof);
    return ReadResult::stopped;
  }
  // Each letter in either case: the letter as read, or none.
  const auto letter = [&](int k, char small) {
    const char c = column(line.text, k);
    return c == small || c == small - 'a' + 'A' ? c : '\0';
  };
  const char x = letter(3, 'x');
  const char t = letter(1, 't');
  // Any first letter but t or T means kinetic energy; k itself is not tested. Absent letters fall
  // back to small ones, so a later write has a letter to use: "T X    5" keeps T and X, while "k"
  // resets them to t and x.
  p.no_small_energy_tests = x != '\0';
  s.total_energy = t != '\0';
  s.kinetic_energy = !s.total_energy;
  s.small_energy_letter = p.no_small_energy_tests ? x : 'x';
  s.total_energy_letter = s.total_energy ? t : 't';
  // The potential of a total energy: the first number from column 2, or
  // from column 4 after the x of column 3.
  if (s.total_energy) p.initial_potential = Numbers(line, p.no_small_energy_tests ? 4 : 2).real();
  // With a kinetic energy the initial potential is left unchanged.
  return ReadResult::ok;
}

}  // namespace tyx::builder3d
