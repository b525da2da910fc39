/*
 * Sums the flux density of the magnetic items at one point. BFIELD turns the point from mm into m
 * for hoops and solenoids but hands it to the grid routine in mm, obtains each item's field
 * separately, multiplies it by the item's scale factor and adds it to the total. Hoops and
 * solenoids share one helper that adds to B, so their callers clear B first. The items are not
 * read-only: BFIELD writes floored sizes back, and a grid item's P1 is passed on as the place for
 * the file's scale factor.
 */
#include "fields2d/magnetic_field_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/vec3.hpp"
#include "fields3d/magnetic_elements.hpp"

namespace tyx::fields2d {

namespace {

// The item kinds of the 2D magnetic section.
constexpr int kind_user = 1;
constexpr int kind_uniform = 2;
constexpr int kind_hoop = 3;
constexpr int kind_solenoid = 4;
// Kinds from 8 upwards go to the grid; those between the solenoid and this one end in the error of
// BFIELD.
constexpr int kind_first_grid = 8;

// A hoop about the +z axis centred at the origin: its frame serves every
// hoop of the 2D system, which differ only in centre and radius.
HoopElement axial_hoop(double I, double a) {
  return hoop_element(I, a, Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 0.0, 1.0});
}

// The hoop's field at (r, z) evaluated at (|r|, 0, z) and Br signed by r.
void add_axial_hoop(const HoopElement& hoop, const FieldPair& P, FieldPair& B) {
  // Adds to B instead of setting it. At r = -2 the hoop is evaluated at +2, and a result b.x = 0.3
  // is added as -0.3.
  const Vec3 b = hoop_value(hoop, Vec3{std::fabs(P[0]), 0.0, P[1]}, MagneticQuantity::flux_density);
  B[0] += P[0] < 0.0 ? -b.x : b.x;
  B[1] += b.z;
}

// The item's parameter P_j (j = 1..11).
double& item_parameter(MagneticItems& items, int j, int k) {
  // P7 is slot 1 of item_coords. The result is a reference, so assigning to it changes the item
  // itself.
  return j <= 6 ? items.item_values(j, k) : items.item_coords(j - 6, k);
}

// The sign is lost for tiny values only: -1e-16 becomes +1e-15, while -3 stays -3.
double floored_size(double v) { return std::fabs(v) < 1e-15 ? 1e-15 : v; }

[[noreturn]] void magnetic_item_error(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, records);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void UNIFB(FieldPair& B, double b) { B = {0.0, b}; }

void HOOPB(const FieldPair& P, FieldPair& B, double I, double a, double z0) {
  HoopElement hoop = axial_hoop(I, a);
  hoop.centre.z = z0;
  B = {0.0, 0.0};
  add_axial_hoop(hoop, P, B);
}

void SOLENB(const FieldPair& P, FieldPair& B, double I, double a1, double a2, const FieldPair& z, int N) {
  HoopElement hoop = axial_hoop(I, a1);
  B = {0.0, 0.0};
  // N = 1 would make this 0 and the fraction below 0 / 0; BFIELD refuses such an item before
  // calling.
  const double spacing = static_cast<double>(N - 1);
  for (int n = 1; n <= N; ++n) {
    // Runs from 0 at the first hoop to 1 at the last. With N = 5, a1 = 0.01 and a2 = 0.02, hoop 3
    // has f = 0.5 and radius 0.015.
    const double f = static_cast<double>(n - 1) / spacing;
    hoop.radius = a1 + (a2 - a1) * f;
    hoop.centre.z = z[0] + (z[1] - z[0]) * f;
    add_axial_hoop(hoop, P, B);
  }
}

void BGRID(Session& session, MagneticGrid2d& grid, const FieldPair& P, FieldPair& B, int K, double& S) {
  // Set on each call, ahead of the shared routine, so that it works with the tyx2d forms whatever
  // the driver left in the record.
  grid.data.tyx2d_forms = 1;
  const int type = K == 10 ? 10 : 11;
  const Vec3 b =
      tyx::BGRID(session, grid.lines, grid.data, grid.output_headers, {std::fabs(P[0]), 0.0, P[1]}, type, S,
                 grid.search);
  B = {P[0] < 0.0 ? -b.x : b.x, b.z};
}

void BFIELD(Session& session, MagneticItems& items, const MagneticScale& scale, const FieldPair& P, FieldPair& B) {
  // Without a grid, a user-supplied or grid item stops the run.
  BFIELD(session, items, scale, nullptr, P, B);
}

void BFIELD(Session& session, MagneticItems& items, const MagneticScale& scale, MagneticGrid2d* grid,
            const FieldPair& P, FieldPair& B) {
  const double r = std::fabs(P[0]) < 1e-15 ? 0.0 : P[0];
  const double z = std::fabs(P[1]) < 1e-15 ? 0.0 : P[1];
  const FieldPair Pm{r * 0.001, z * 0.001};
  B = {0.0, 0.0};
  for (int k = 1; k <= items.item_count; ++k) {
    const int kind = items.item_kind(k);
    // Done for every kind and before the values are read, so the local copies below hold the
    // floored sizes.
    for (int j : {2, 3, 7, 8}) item_parameter(items, j, k) = floored_size(item_parameter(items, j, k));
    const double P1 = item_parameter(items, 1, k);
    const double a1 = 0.001 * item_parameter(items, 2, k);
    const double a2 = 0.001 * item_parameter(items, 3, k);
    const double z1 = 0.001 * item_parameter(items, 7, k);
    const double z2 = 0.001 * item_parameter(items, 8, k);
    FieldPair Bk{0.0, 0.0};
    if (kind == kind_uniform) {
      UNIFB(Bk, P1);
    } else if (kind == kind_hoop) {
      HOOPB(Pm, Bk, P1, a1, z1);
    } else if (kind == kind_solenoid) {
      const int N = items.item_turns(k);
      // item_turns is the number of hoops, and every hoop carries the full current P1.
      if (N < 2)
        magnetic_item_error(session, fio::write("(A,I4,A,/,A,I6,A)", "Magnetic item", k, " is a solenoid",
                                                "with", N, " hoops; at least 2 are needed."));
      SOLENB(Pm, Bk, P1, a1, a2, {z1, z2}, N);
    } else if (kind >= kind_first_grid && grid != nullptr) {
      // P1 is passed by reference as S, so it is the item's own value that the grid routine can
      // replace.
      BGRID(session, *grid, {r, z}, Bk, kind, item_parameter(items, 1, k));
    } else if (kind == kind_user && grid != nullptr && !grid->data.grid_file_name.empty()) {
      // The user-supplied item is read through the grid routine: its P1
      // gives the grid kind; the file's scale factor goes into a copy of
      // its P3 (slot 1 of the item's parameter block), not into the item.
      double block_scale = item_parameter(items, 3, k);
      // The 0.1 keeps a stored 9.99999 from being cut to 9; it gives 10.
      BGRID(session, *grid, {r, z}, Bk, static_cast<int>(P1 + 0.1), block_scale);
    } else if (kind == kind_user || kind >= kind_first_grid) {
      magnetic_item_error(session, fio::write("(A,I4,A,I3,A,/,A)", "Magnetic item", k, " (type", kind,
                                              ") is read from the magnetic field grid,",
                                              "but the run names no magnetic grid file ('x' or 'y' item)."));
    } else {
      magnetic_item_error(session, fio::write("(A,I4,A,I3,A)", "Magnetic item", k, " has type", kind,
                                              ", which has no meaning in tyx2d."));
    }
    double factor = 1.0;
    // The whole-field factor takes precedence over the groups. Group 3 uses scale_factor[2]; a
    // group outside 1 to 5 leaves the factor at 1.
    if (scale.total_scaling != 0) {
      factor = scale.scale_factor[4];
    } else if (scale.quarter_scaling != 0) {
      const int group = scale.item_quarter(k);
      if (group >= 1 && group <= 5) factor = scale.scale_factor[static_cast<std::size_t>(group - 1)];
    }
    B[0] += Bk[0] * factor;
    B[1] += Bk[1] * factor;
  }
  // Rounding residue is judged against the larger component: with Bz = 0.1 a Br of 5e-12 is below
  // 1e-11 and becomes 0. A field of exactly zero passes through unchanged.
  const double M = std::max(std::fabs(B[0]), std::fabs(B[1]));
  for (double& c : B)
    if (std::fabs(c) < 1e-10 * M) c = 0.0;
}

}  // namespace tyx::fields2d
