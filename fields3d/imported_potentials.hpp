// The imported potentials grid: potentials (and fields) calculated before on
// a regular grid, read from the imported potentials file (channel 21) and
// interpolated trilinearly wherever the grid covers the point.
//
// The file: any header lines up to one whose characters 2 to 7 are "pacing"
// (as in "Spacings:"; no such line in the first 10000 lines: no header),
// the three spacings (mm), then one record per grid point in any order:
// x y z V (potentials only) or x y z V Ex Ey Ez (mm, V, V/mm). The form is
// that of the first data record, four or seven numbers; a first record of
// another length is judged by its first seven numbers (potentials only when
// they are the first point's x, y, z, V and a second point's x, y, z that
// differs on one axis by a whole number of spacings).
//
// At its edges: a point within 0.001 of a cell below the first grid plane,
// or exactly on the last plane, is inside; a point beyond, or in a cell with
// a missing corner, is outside and the caller sums the segment charges. A
// file of potentials only gives the field as minus the gradient of the
// trilinear interpolant (constant along each axis within a cell). A point
// given twice keeps its first record. At most 75000 records.
#pragma once

#include <string_view>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

struct GridValue {
  double potential = 0.0;  // V
  Vec3 field{};            // V/mm
  int outside = 1;         // 0 when the grid supplied the value
};

// mode 1: the potential, mode 2: the field. Reads the file first when it
// was opened since the last reading (`import_file_open`); a faulty file
// stops the run with the error box.
GridValue EGRID(FieldContext& ctx, const Vec3& point, int mode);

// The count of numbers at the start of a record (blanks, tabs or commas
// between them; D exponents allowed), which tells the record form of a grid
// file.
int leading_numbers(std::string_view record);

}  // namespace tyx
