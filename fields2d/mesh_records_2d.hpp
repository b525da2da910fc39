// The records of the 2D mesh method: the mesh spacings and origin, the two
// lattice caches (potentials and fields at the nodes of the r-z or x-z
// lattice) and the counters of the field cache of the near-axis improvement.
//
// A node is origin + (i1 h1, i2 h2); the caches use the code tables of the
// 3D mesh with the third index 0 (M3 = 1): key = (A1 + i1) M2 + (A2 + i2),
// ascending. Per node the potential cache keeps one value and the field
// cache two (r or x, z); with oscillating voltages of one common wave
// (`mesh_oscillating`) every node keeps its b-part followed by its a-part,
// the node value being a-part x mesh time factor + b-part.
#pragma once

#include <array>

#include "fields3d/mesh_records.hpp"

namespace tyx::fields2d {

struct MeshStore2d {
  // At most this many nodes per cache; half of it with oscillating voltages
  // (each node then takes two places).
  static constexpr int capacity = 250000;
  static constexpr int capacity_oscillating = 125000;

  std::array<double, 2> h{0.0, 0.0};       // spacings (mm), from the ray-information section
  std::array<double, 2> origin{0.0, 0.0};  // set at the first ray of a set (reset_mesh_2d)
  MeshCodeTable potentials;                // width 1 (2 oscillating)
  MeshCodeTable fields;                    // width 2 (4 oscillating)

  // The field cache of the near-axis improvement (method 'M'): node fields
  // of the first pass are written to the Ray coordinates file, two records
  // per node, and read back in the same order by later passes.
  int near_axis_improvement = 0;  // on for method 'M'
  int record_counter = 1;         // next record of the Ray coordinates file
  int record_limit = 1000000000;  // the last record of the first pass
  int pass_counter = 0;           // passes of the improvement so far
  int space_charge_matrix = 0;    // on: node fields are always summed directly

  // The improvement's range: z1, z2 (mm, either order) and the radius rho_max
  // (mm) of the 'M' line.
  double improve_z1 = 0.0;
  double improve_z2 = 0.0;
  double improve_radius = 0.0;
};

}  // namespace tyx::fields2d
