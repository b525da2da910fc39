// The axially symmetric magnetic field of a tyx2d run: `BFIELD` gives the
// flux density (Br, Bz) in tesla at a point (r, z) in mm as the sum of the
// run's magnetic items (a uniform axial field, current hoops and solenoids
// of equally spaced hoops, possibly tapered), each multiplied by its scale
// factor.
//
// The hoop is tyx3d's hoop (fields3d/magnetic_elements.hpp) with its axis
// along +z, evaluated at (|r|, 0, z); Br takes the sign of r, so a point at
// negative r (the lower half of the meridional plane) sees the mirror field.
// A point on a hoop's wire gets nothing from that hoop.
//
// The items are tyx3d's `MagneticItems` record: value j of item k (the
// item's P1 to P6) is item_values(j, k), P7 to P11 are item_coords(1..5, k).
// The scale factors are `MagneticScale`'s: the whole-field factor (slot 5)
// when `total_scaling` is on, else the factor of the item's group
// (`item_quarter`) when `quarter_scaling` is on.
//
// Grid items (kind 10 a complete grid, 11 and any other kind of 8 or more a
// point list) are evaluated by BGRID from the run's magnetic grid. A
// user-supplied item (kind 1, letter 'o') is read through BGRID too: the
// grid kind is INT(P1 + 0.1), and a copy of its P3 receives the file's
// scale factor.
//
// At the edges: a grid or user-supplied item without a grid given and a
// kind without a meaning in 2D stop the run with a message, never a field
// of zero; a
// solenoid with fewer than two hoops stops it too (its spacing is
// undefined). A component below 1e-10 of the larger one is returned as 0.
#pragma once

#include <array>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "fields3d/find_address.hpp"
#include "fields3d/magnetic_grid.hpp"
#include "records3d/magnetic_records.hpp"

namespace tyx::fields2d {

using FieldPair = std::array<double, 2>;  // (r, z) or (Br, Bz)

// B := (0, b): a uniform axial field of b tesla.
void UNIFB(FieldPair& B, double b);

// The field (T) at P = (r, z) (m) of a circular loop of radius a (m) at
// axial position z0 (m) carrying current I (A); positive I gives positive Bz
// inside the loop.
void HOOPB(const FieldPair& P, FieldPair& B, double I, double a, double z0);

// The field (T) of N >= 2 hoops, each carrying I (A): hoop n at
// z(1) + (z(2) - z(1))(n - 1)/(N - 1) with radius a1 + (a2 - a1)(n - 1)/(N - 1);
// lengths in m. The hoops are evaluated in their order.
void SOLENB(const FieldPair& P, FieldPair& B, double I, double a1, double a2, const FieldPair& z, int N);

// The total field (T) at P = (r, z) in mm. Sizes and positions of the
// items (P2, P3, P7, P8) below 1e-15 in magnitude are replaced by 1e-15 in
// `items`, as the evaluation uses them.
void BFIELD(Session& session, MagneticItems& items, const MagneticScale& scale, const FieldPair& P, FieldPair& B);

// The magnetic grid of a tyx2d run: tyx3d's grid store read with tyx2d's
// forms (150000 points, a spacing per axis, tyx2d's texts). The run driver
// fills `data` from the 'x' or 'y' line (file name, reading flag, ignore
// option, printing level) and opens the file on channel 11; `lines` are the
// grid message lines; `output_headers` the run's titles switch.
struct MagneticGrid2d {
  MagneticGridData data;
  MessageLines lines;
  FindAddressMemory search;
  int output_headers = 1;
};

// The grid field B = (Br, Bz) (T, scaled) at P = (r, z) in mm: kind 10 a
// complete grid, any other kind a point list; the file is read at the first
// call after the driver set the reading flag, and S receives its scale
// factor. Br is reversed for r < 0. Every failure stops the run with the
// error box.
void BGRID(Session& session, MagneticGrid2d& grid, const FieldPair& P, FieldPair& B, int K, double& S);

// BFIELD with the run's magnetic grid for the grid items (nullptr: none).
void BFIELD(Session& session, MagneticItems& items, const MagneticScale& scale, MagneticGrid2d* grid,
            const FieldPair& P, FieldPair& B);

}  // namespace tyx::fields2d
