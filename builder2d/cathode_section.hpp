// The cathode items of the ray sources: one ray starts from each of the
// first N segments (or the segments of the first N electrodes). The kinds:
// thermionic ("the"), field emission ("fie"), extended Schottky emission
// ("ext"), zero initial kinetic energy ("zer") and the user-defined types 1
// and 2 ("us1", "us2"), whose emission law the user's cathode plug-in gives.
//
// Lines after the keyword line (and the pulse-length, colour and, for us1
// and us2, the user file line), as the run's cathode set-up reads them:
//   charge and mass line (the, us1, zer with variable particles);
//   count line: N (negative: electrodes) and the first value; for the, us1
//     and zer a work function (eV) and a Richardson constant (A/sq-cm/K^2),
//     both at least 0.001 for the temperature form;
//   reference-point line: i (inside) or o (outside), then r (x) and z (mm);
//   T line (not zer): T (K) or kT (eV) in columns 1-9, the randomisation
//     letter in column 10 (s, c with the seed from column 11, n); a line of
//     two numbers there is the depth line of a cathode without a T line;
//   depth line: the, us1: depth of the cathode region (mm) and the
//     interpolation points; zer: the starting distance (mm).
#pragma once

#include <string>

#include "builder2d/ray_source_section.hpp"
#include "builder3d/builder_ui.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/read_result.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder2d {

// The keyword line of the chosen cathode kind, with its pulsed,
// no-iterations and nano-cathode forms.
std::string cathode_keyword_line(const RaySourceSettings& settings);

// Reads the cathode lines after the keyword, pulse-length, colour and user
// file lines. With variable particles the charge and mass line goes into
// `particle`.
builder3d::ReadResult read_cathode(builder3d::LineCursor& cursor, const std::string& kind, cathode_source& cathode,
                                   builder3d::particle_info& particle, builder3d::BuilderUi& ui);

// Writes the whole item from its keyword line; leaves N non-negative.
void write_cathode(std::string& out, const RaySourceSettings& settings, cathode_source& cathode,
                   const builder3d::particle_info& particle);

}  // namespace tyx::builder2d
