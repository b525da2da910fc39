// A magnetic field given as values on a regular grid in a user's file, the
// magnetic grid file (channel 11), and its trilinear interpolation.
//
// Four forms, chosen by the grid item's type code: a 3D complete grid (8),
// a 3D incomplete grid (9), a 2D complete grid (10) and a 2D incomplete grid
// (11). The 2D forms give Br and Bz of a field with rotational symmetry
// about the z axis on a grid in r and z. The file is plain text, read
// list-directed, one record per line:
//   3D complete:   nx ny nz / x0 y0 z0 h / nx*ny*nz records Bx By Bz (x
//                  outermost, z innermost) / the scale factor
//   2D complete:   nr nz / z0 h (r from 0) / nr*nz records Br Bz (r
//                  outermost) / the scale factor
//   3D incomplete: xmin xmax / ymin ymax / zmin zmax / count h / count
//                  records x y z Bx By Bz in any order / the scale factor
//   2D incomplete: rmin rmax / zmin zmax / count h / count records r z Br Bz
//                  / the scale factor
// with lengths in mm and fields in tesla; the scale factor may be left out.
// At most 75000 points (150000 with tyx2d's forms, whose 2D spacing line
// may give two spacings: z0 dr dz, count dr dz).
//
// Lattice lines: a coordinate within 0.001 spacing of a line is on the
// nearest line, and the numbers of positions are rounded the same way.
//
// `BGRID` reads and checks the whole file at its first call after the run
// driver opened it (`grid_reread` 1), and afterwards only interpolates.
//
// At its edges: a point within 0.001 of a cell below the first grid plane,
// or exactly on the last plane, is inside. A point outside the grid stops
// the run, unless the "ignore missing data" option is on: its field is then
// 0, with a warning once per run at printing level a. A point whose cell
// touches a hole of an incomplete grid gets the field 0 the same way. On
// the z axis a 2D grid gives Bx = By = 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "common/vec3.hpp"
#include "fields3d/find_address.hpp"

namespace tyx {

struct MagneticGridData {
  static constexpr int max_points = 75000;

  // ---- set by the run driver from the grid item ----
  std::string grid_file_name;   // as given (messages print its first 80 characters)
  int grid_reread = 0;          // 1: read the file at the next call
  int grid_ignore_missing = 0;  // 1: no value here gives the field 0
  int grid_repeat_warned = 0;   // the repeated-point warning has been shown
  int print_level = 0;          // -1 n, 0 p, 1 m, 2 a
  // The outside and missing-point warnings have been shown (one flag for
  // both, once per run).
  int outside_warned = 0;

  // ---- the grid as read ----
  // The program's forms (set by the caller before the first reading):
  // tyx2d's capacity of 150000 points, 2D spacings per axis (the spacing
  // line of a 2D grid may hold Δr and Δz), and tyx2d's texts.
  int tyx2d_forms = 0;
  int capacity() const { return tyx2d_forms != 0 ? 150000 : max_points; }

  int type = 0;  // the type code the file was read for; 0 before a reading
  // Spacing (mm) per axis (x, y, z or r, z); tyx3d's grids have one spacing.
  std::array<double, 3> h{1.0, 1.0, 1.0};
  // The first grid point (complete grids: the origin, r = 0 for 2D; incomplete
  // grids: the minima) and the maxima of incomplete grids, mm, per axis
  // (x, y, z, or r, z).
  std::array<double, 3> low{0.0, 0.0, 0.0};
  std::array<double, 3> high{0.0, 0.0, 0.0};
  std::array<int, 3> counts{0, 0, 0};  // grid points per axis
  // Field triples (T; Br, Bz, 0 for 2D grids): complete grids at the
  // position of their code, incomplete grids aligned with `keys`.
  std::vector<Vec3> values;
  // Incomplete grids: the codes of the stored points, ascending.
  std::vector<std::int64_t> keys;
};

// The field (T) at `point` (mm) of the grid of type `type` (8 to 11), read
// from channel 11 first when `grid_reread` is set. `scale` is the item's
// first value, which receives the file's scale factor (the stored values are
// multiplied by it as they are read). Errors and warnings are written to the
// information box and the ray output file (`output_headers` 1: the scale
// report too) and shown with `lines`. `search` is the caller's own start of
// the searches of an incomplete grid's table.
Vec3 BGRID(Session& session, MessageLines& lines, MagneticGridData& grid, int output_headers, const Vec3& point,
           int type, double& scale, FindAddressMemory& search);

}  // namespace tyx
