// The mesh method of ray tracing: potentials and fields at the nodes of a
// regular lattice, interpolated trilinearly by the potential and field
// routines.
#pragma once

#include <span>

#include "common/vec3.hpp"
#include "fields3d/field_context.hpp"

namespace tyx {

// Potential (V) and field (V/mm) at a lattice node.
double MESH_V(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
              int iteration);
Vec3 MESH_E(FieldContext& ctx, const Vec3& point, std::span<double> charges, int n, const SymmetryIntegers& s,
            int iteration);

// Floor of x as a 4-byte integer: the integer part toward zero for x >= 0,
// one less than it for x < 0.
int NEWINT(double x);

}  // namespace tyx
