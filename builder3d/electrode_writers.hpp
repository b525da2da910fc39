// Writing the electrode section: the lines of each entry by type, exactly
// as the solver's electrode reader reads them, and the section with its
// terminator. The list editor shows the same lines as the text form of the
// current electrode.
//
// Every entry is: the type line (a fixed text that begins with the type
// word, the comment from column 30), the geometry lines, the voltage lines,
// the subdivision line, the four stretch lines when stretching is on, the
// clipping lines when clipping is on, and the colour line. On the
// subdivision line of cyl, dis, con, sph and usr a '-' before the first
// number announces clipping lines and an 'x' in column 12 stretch lines.
#pragma once

#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/electrode.hpp"

namespace tyx::builder3d {

using EntryLines = std::vector<std::string>;

// Type writers: each adds the whole entry of `e` to `lines`.
void write_cylinder(Electrode& e, EntryLines& lines, BuilderUi& ui);
void write_disc(Electrode& e, EntryLines& lines, BuilderUi& ui);
void write_cone(Electrode& e, EntryLines& lines, BuilderUi& ui);
void write_sphere(Electrode& e, EntryLines& lines, BuilderUi& ui);
void write_users_electrode(Electrode& e, EntryLines& lines, BuilderUi& ui);
void write_even_disc(Electrode& e, EntryLines& lines);
void write_rectangle(Electrode& e, EntryLines& lines);
// kind 1, 2, 3: rex, rey, rez.
void write_xyzrectangle(Electrode& e, int kind, EntryLines& lines);
void write_flat_triangle(Electrode& e, EntryLines& lines);
void write_spherical_triangle(Electrode& e, EntryLines& lines);
void write_conical_triangle(Electrode& e, EntryLines& lines);
void write_cylindrical_rectangle(Electrode& e, EntryLines& lines);
void write_ecr_rectangle(Electrode& e, EntryLines& lines);
void write_end_spherical_triangle(Electrode& e, EntryLines& lines);
void write_end_conical_triangle(Electrode& e, EntryLines& lines);
void write_end_disc_triangle(Electrode& e, EntryLines& lines);

// Shared steps of the type writers.
void write_corners(const Electrode& e, int count, EntryLines& lines);
void write_two_voltages(const Electrode& e, EntryLines& lines);
void write_stretch_parameters(const Electrode& e, EntryLines& lines);
void write_clip_parameters(const Electrode& e, EntryLines& lines);
// The colour number becomes its magnitude, 1 when it is 0; then the line.
void write_colour_by(Electrode& e, EntryLines& lines);

// The lines of one entry by its type word (none for a word that is no type
// word). Marks a users-equation record in `is_users`.
EntryLines electrode_entry_lines(Electrode& e, BuilderUi& ui);

// Writes every electrode of the list in order, each line without trailing
// blanks and control characters, then "end of electrode information". The
// list and its work record are not changed.
void write_electrodes(std::string& out, const ElectrodeList& list, BuilderUi& ui);

}  // namespace tyx::builder3d
