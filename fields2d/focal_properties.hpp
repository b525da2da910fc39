// The asymptotic cardinal elements and aberration coefficients of a lens
// from its axial potential, sampled at n equally spaced points (set 3 of
// the axial tables): `FOCAL_CYL` for rotationally symmetric systems (with
// the relativistic correction of the potential), `FOCAL_PLA` for planar
// ones.
//
// Two fundamental paraxial rays are integrated through the whole range in
// the reduced form Y = r Phi^(1/4), whose equation Y'' = -T Y has no first
// derivative and so suits the fixed-step multistep formulas (Numerov; for
// the rotational case a seven-point Stormer-Cowell formula after the first
// points). The focal lengths and focal points are read off the straight
// asymptotes at the end of the range, so the range must reach into
// field-free space at both ends; they are expressed in Z, the coordinate
// along the direction of travel (Z = -z when dz < 0). F1 is the distance by
// which the object-side focal point lies before Z = 0, F2 the Z of the
// image-side one.
//
// At the edges: a lens whose parallel ray leaves parallel gets f2 = -1e10
// and 1e10 for every aberration value. The caller guarantees a potential
// above 1e-6 V at every point. With print level P <= 0 only f is computed;
// P > 2 prints the table of the axial derivatives (in metres).
#pragma once

#include <array>

#include "common/session.hpp"
#include "fields2d/lens_records_2d.hpp"

namespace tyx::fields2d {

void FOCAL_CYL(Session& session, const LensOutputForm& form, LensAxialTables& tables, int n, double z1, double dz,
               std::array<double, 4>& f, std::array<double, 5>& cs, std::array<double, 3>& g,
               std::array<double, 3>& cc, double& ptz, int P);

void FOCAL_PLA(LensAxialTables& tables, int n, double z1, double dz, std::array<double, 4>& f,
               std::array<double, 5>& cs, std::array<double, 3>& g, int P);

}  // namespace tyx::fields2d
