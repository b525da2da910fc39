// The cathode sources: one ray starts from each of the first N segments (or
// from the segments of the first N electrodes) of the electrode list. The
// kinds: thermionic (the), field emission (fie), extended Schottky emission
// (ext), zero initial kinetic energy (zer) and the user-defined types 1 and 2
// (us1, us2), whose emission law the user's cathode plug-in gives.
//
// Cathode lines after the keyword line (and the pulse-length, colour and,
// for us1 and us2, user-file lines), as the ray tracer reads them:
//   particle line (the, us1, zer with variable-mass particles): charge
//     number, atomic mass;
//   count line: N (negative: electrodes) and the main value; for the
//     thermionic kinds (the, us1, zer) optionally a work function (eV) and a
//     Richardson constant (A/sq-cm/K^2), both at least 0.001 for the
//     temperature form;
//   reference-point line: i (inside) or o (outside), then x, y, z (mm);
//   thermal line (not zer): T (K) or kT (eV) in columns 1-9, the
//     randomisation letter in column 10 (s, c with the seed from column 11, n);
//   distance line: the, us1: depth of the cathode region (mm) and the
//     interpolation points; zer: the starting distance (mm).
#pragma once

#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/ray_sources.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

// The thermionic kinds: the ray tracer reads their count line for a
// Richardson law and, with variable-mass particles, a particle line first.
bool is_thermionic_cathode(SourceKind kind);

// The thermal line of both programs' cathodes: T (K) or kT (eV) in columns
// 1-8, the randomisation letter in column 10 (s same, c controlled with the
// seed after it, n non-random, none: an arbitrary random start).
struct ThermalLine {
  double t_or_kt = 0;
  bool same = false;
  bool controlled = false;
  bool non_random = false;
  double seed = 0;  // read only with c
};
void write_cathode_thermal_line(std::string& out, const ThermalLine& thermal);
// Reads it as the ray tracer does: the value from columns 1-9, the letter
// from column 10, the seed from columns 11-70.
ThermalLine read_cathode_thermal_line(const FileLine& line);

// Reads the cathode lines after the keyword, pulse-length, colour and user
// file lines. With variable-mass particles the particle line of the
// thermionic kinds goes into `particle`.
ReadResult read_cathode(LineCursor& cursor, SourceKind kind, CathodeSettings& cathode, particle_info& particle,
                        BuilderUi& ui);

// Writes the keyword line and the cathode lines.
void write_cathode(std::string& out, const SourceSettings& sources, const CathodeSettings& cathode,
                   const particle_info& particle);

}  // namespace tyx::builder3d
