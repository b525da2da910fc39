// Checks of electrodes against the planes of reflection symmetry, and the
// cut of an electrode with an axis down to its smallest sector.
//
// An electrode system may be declared mirror-symmetric in the planes x=0,
// y=0, z=0 and x=y; the user then describes only what lies on one side of
// each plane and the charge solution adds the images. A polygon electrode
// may neither lie in an active plane nor cross it (`TESTSYM`). An electrode
// defined by an axis (sphere, cone, cylinder, disc, evenly divided disc) may
// only meet an active plane in ways its images can rebuild (`VIOLAT`): its
// axis may lie in the plane, touch it normally, or (a cylinder) cross it
// normally at its mid point, in which case it is cut to the half on the
// positive side. `REMOVE` turns the planes that contain the axis into the
// number of equal sectors the electrode is made of (1, 2, 4 or 8) and the
// frame of the kept sector. Lengths in mm.
//
// Errors are written to the information box and the ray output file and
// shown in the error box, which ends the run; the one warning goes to the
// warning box and the run goes on.
#pragma once

#include <array>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

// The plane codes (x=0, y=0, z=0, x=y: 0 not a plane of symmetry, +1
// symmetric, -1 anti-symmetric voltages) of a symmetry array.
inline std::array<int, 4> plane_codes_of(const SymmetryArray& symmetry) {
  return {symmetry[0], symmetry[1], symmetry[2], symmetry[3]};
}

// Checks the n (3 or 4) corners of a polygon electrode against every active
// plane: lying in the plane or crossing it, beyond consistency_error times
// the extent of the corner coordinates, is an error.
void TESTSYM(Session& session, const std::array<Vec3, 4>& corners, int n, const SymmetryArray& symmetry,
             double consistency_error, int electrode_number);

// What `VIOLAT` needs besides its arguments: whether any of x=0, y=0, z=0 is
// a plane of symmetry, and whether the data hold dielectric or Neumann
// surfaces (no antisymmetry warning then).
struct ViolationContext {
  int reflection_present = 1;
  int dielectric_present = 0;
};

// Checks the axis record P1, P2 of an axial electrode of `type_word` ("sph",
// "con", "cyl", "dis", "edi") against the active planes; tolerances are
// consistency_error x size (the electrode's first radius, mm). Sets
// in_plane[p] to 1 when the axis lies in plane p (x=0, y=0, z=0, x=y; the
// caller sets them to 0). A cylinder that crosses a plane normally at its
// mid point is cut to the half on the positive side (x > y for x=y).
void VIOLAT(Session& session, const std::string& type_word, std::array<Vec3, 2>& axis,
            const SymmetryArray& symmetry, std::array<int, 4>& in_plane, double consistency_error,
            int electrode_number, double size, int printing_level, const ViolationContext& context);

// The frame of the kept sector: u, where the sector begins, and v = u x d
// (negated for spheres and cylinders where that puts the kept half on the
// positive side of the plane).
struct SectorFrame {
  Vec3 u;
  Vec3 v;
};

// From the in-plane flags of `VIOLAT`: the sector count (1 whole, 2 half,
// 4 quarter, 8 eighth; left as the caller set it, 0, for a combination of
// planes that has no sector), the unit axis d after snapping small
// components to 0, the axis length (before snapping) and the frame. Moves
// the axis points exactly into the planes that contain them.
void REMOVE(const std::array<int, 4>& in_plane, std::array<Vec3, 2>& axis, double consistency_error,
            int& sector_count, Vec3& d, double& axis_length, SectorFrame& frame, const std::string& type_word);

// v of the frame from u, the unit axis d, the in-plane flags and the type
// word, as `REMOVE` gives it.
Vec3 second_sector_direction(const Vec3& u, const Vec3& d, const std::array<int, 4>& in_plane,
                             const std::string& type_word);

}  // namespace tyx
