// The particle section: which particles are traced (electrons "el", one
// kind of constant mass and charge "co", or electrons whose mass and charge
// each ray source gives "va"), whether mirror-image forces act on them (i in
// column 4), and how the initial energy is given: as a kinetic energy (k), or
// as a total energy (t) with an assumed initial potential (V). Charges are in
// units of the electron charge, masses in atomic mass units.
//
// The section is read as the run driver reads it: lines before the particle
// line (one that begins with el, co or va) are passed over. On the energy
// line t or T in column 1 gives total energies and x or X in column 3 the
// letter x; tyx3d's builder writes the letters back as the file had them.
#pragma once

#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

struct particle_info {
  bool constant_mass = false;  // co
  bool electron = false;       // el
  bool variable = false;       // va
  double mass = 0;             // atomic mass units
  double charge = 0;           // units of the electron charge
  double initial_potential = 0;  // V, with total energies
  bool no_small_energy_tests = false;  // letter x
};

// The settings kept beside the record.
struct ParticleOptions {
  bool kinetic_energy = true;
  bool total_energy = false;
  bool image_force = false;  // i in column 4
  // The letters of the energy line as the file gave them (t or T in column
  // 1, x or X in column 3), for the programs that write them back so.
  char total_energy_letter = 't';
  char small_energy_letter = 'x';
};

// Whether the rays carry their own masses and charges (va).
inline bool variable_particles(const particle_info& particle) { return particle.variable; }

// What differs between the programs' particle lines: the end-of-file
// texts, whether the particle line carries the image-force letter (column 4),
// the comments of the charge-and-mass and kinetic-energy lines, and whether
// the energy letters t and x are written back in the case they were read
// in (tyx3d's run takes X as x; tyx2d's builder writes small letters, the
// only ones its run takes).
struct ParticleLineTexts {
  bool image_force_letter;
  const char* particle_eof;
  const char* energy_eof;
  const char* charge_line_comment;   // after "%.8lg %.8lg"
  const char* kinetic_line_comment;  // after "k " and the x
  bool energy_letters_as_written;
};
inline constexpr ParticleLineTexts particle_texts_3d{
    true,
    "Premature end-of-file reading the particle type: no line begins with el, co or va.\nAre you using a 2D data "
    "file?",
    "Premature end-of-file reading the particle type.\nAre you using a 2D data file?",
    "      particle charge and atomic mass", "kinetic energy (k); or total energy (t) and potential", true};
void write_particle_type(std::string& out, const particle_info& particle, const ParticleOptions& settings,
                         const ParticleLineTexts& texts = particle_texts_3d);

// Reads the particle line (after passing over the lines before it), the
// charge and mass line of co and the energy line. Throws `UnreadableNumber`
// for a line that cannot be read as the run reads it.
ReadResult read_particle_type(LineCursor& cursor, particle_info& particle, ParticleOptions& settings,
                              BuilderUi& ui, const ParticleLineTexts& texts = particle_texts_3d);

}  // namespace tyx::builder3d
