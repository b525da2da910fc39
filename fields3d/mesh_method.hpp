// The mesh method of ray tracing: potentials and fields at the nodes of a
// regular lattice, computed from the segment charges the first time a ray
// of the present tracing pass needs them and taken from a cache afterwards;
// the potential and field routines (POTENTIALL, ELECFIELDD with the method
// letter m) interpolate them trilinearly over the corners of the lattice
// cell that holds the point.
//
// Symmetry. A node is first folded into the minimum sector of the
// reflection planes (x=0, y=0, z=0, then the exchange of x and y for the x=y
// plane); the cache holds the folded nodes only, and a value is returned
// with the fold's signs: the potential times s(a) for every folded axis and
// times s(4) for the exchange; the field component of a folded axis times
// -s(a), the other two times s(a), and after an exchange all three
// components times s(4) (Ex and Ey exchanged), so that the field stays minus
// the gradient of the potential on both sides of an anti-symmetric x=y plane.
//
// At its edges: a node beyond the coding limits (32767 positions per axis,
// codes below 2^30) or beyond a cache's 125000 values is refused with the
// run's error box; nothing is computed or inserted and the run unwinds.
//
// Threads: the caches are one pass's mutable state, written by whichever
// ray first needs a node; the rays of a pass that uses the mesh method are
// traced one after another on one thread.
#pragma once

#include <array>
#include <span>
#include <string>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"
#include "fields3d/find_address.hpp"

namespace tyx {

// Potential (V) at a lattice node: from the cache, or computed and inserted.
// charges, n: the segment charges of the pass (in sine mode the steady and
// amplitude sets of the records are used instead); s: the symmetry
// integers; iteration: the space-charge iteration counter (the ray space
// charge enters from 1 on).
double MESH_V(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
              int iteration);
// Field (V/mm) at a lattice node, the same way.
Vec3 MESH_E(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
            int iteration);

// Widens the coding of `table` so that it covers the node indices i and
// recodes its keys; a node beyond the limits is refused with the error box
// (the table is then left as it was).
void TESTBASE(Session& session, const std::array<int, 3>& i, MeshCodeTable& table);

// The texts of the two refusals of TESTBASE, for a program that shows its
// own: the too-many-positions text of an axis (1-based) and the code-range
// text. A lattice of fewer axes gives the unused ones the index 0, so they
// keep one position (M = 1).
struct MeshCodingTexts {
  std::string (*axis_too_large)(int axis) = nullptr;
  std::string code_too_large;
};
void TESTBASE(Session& session, const std::array<int, 3>& i, MeshCodeTable& table, const MeshCodingTexts& texts);

// Empties both caches for a new tracing pass, whose first ray starts at
// `start`: the lattice origin becomes the node at or below the start on
// every axis (in the minimum sector of the symmetry planes), and that node's
// potential and field are computed and stored as the caches' first entry.
// The ray tracer calls it at the first ray of every pass traced with the
// mesh method.
void reset_mesh_caches(FieldContext& ctx, const Vec3& start, std::span<double> charges, int n,
                       const SymmetryIntegers& s, int iteration);

// The lattice cell that holds a point: its lower corner (mm) and the
// point's fractions (0 to 1) of the cell along each axis.
struct MeshCell {
  Vec3 corner;
  std::array<double, 3> fraction{};
};
MeshCell mesh_cell(FieldContext& ctx, const Vec3& p);

}  // namespace tyx
