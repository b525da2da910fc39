// The 2D mesh method: potentials and fields at the nodes of a rectangular
// r-z (or x-z) lattice, computed from the segment charges the first time a
// ray of the present set needs them and taken from the caches afterwards;
// POTENTIAL and ELECFIELD with the letter 'm' interpolate them bilinearly.
//
// Symmetry. A node at a negative coordinate of an axis with a symmetry flag
// F (+1 even, -1 odd potential) is folded onto the positive side: the
// potential is the stored one times F; the field component of that axis is
// the stored one times -F and the other component times F.
//
// At its edges: more than 32767 nodes along an axis, a code range beyond
// 2^30, or more than 250000 nodes in a cache (125000 with oscillating
// voltages) stop the run with the error box; nothing is inserted.
//
// Threads: the caches are one ray set's mutable state; the rays of a mesh
// pass are traced one after another on one thread.
#pragma once

#include <array>
#include <span>

#include "fields2d/point_field_2d.hpp"
#include "fields3d/mesh_method.hpp"

namespace tyx::fields2d {

// The potential (V) at a lattice node: cached, or computed and inserted.
double MESH_V(FieldContext2d& ctx, const Point2d& node, std::span<const double> q, int nseg,
              const std::array<int, 2>& symflags, int sc_switch);

// The field (V/mm) at a lattice node, the same way.
void MESH_E(FieldContext2d& ctx, const Point2d& node, Point2d& E, std::span<const double> q, int nseg,
            const std::array<int, 2>& symflags, int sc_switch);

// The field at a point for a new field node: the direct sum (with the space
// charge for sc_switch >= 1), or with the near-axis improvement the fields
// recorded by its first pass, replayed in the same order.
void FIND_REQU_EFLD(FieldContext2d& ctx, const Point2d& point, Point2d& E, int nseg, std::span<const double> q,
                    int sc_switch);

// Empties both caches for a new ray set whose first ray starts at `start`:
// the origin becomes the node at or below it (its absolute value on an axis
// with a symmetry flag), and the origin node's potential and field are
// computed as the caches' first entry.
void reset_mesh_2d(FieldContext2d& ctx, const Point2d& start, std::span<const double> q, int nseg,
                   const std::array<int, 2>& symflags, int sc_switch);

// The lattice index of the node at or below coordinate x on axis k (0 or 1).
int mesh_node_index_2d(const FieldContext2d& ctx, double x, int k);

// The cache slot of the field node with indices (i1, i2), or -1 when the
// node is not stored.
int field_node_slot_2d(FieldContext2d& ctx, int i1, int i2);

// The 2D coding texts of TESTBASE.
const MeshCodingTexts& mesh_coding_texts_2d();

}  // namespace tyx::fields2d
