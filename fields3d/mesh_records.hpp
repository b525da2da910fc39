// The records of the mesh method of ray tracing: the mesh sizes and the
// lattice origin, the two lattice caches (potentials and fields at lattice
// nodes) and the charge sets of the mesh method with oscillating voltages.
//
// A lattice node is the point origin + (i1 h1, i2 h2, i3 h3) with integer
// indices. A cache keeps the nodes that some ray of the present tracing pass
// has needed, as integer codes in strictly ascending order with the values
// of each node beside its code. The code of indices (i1, i2, i3) is
//     ((i1 + B1) M2 + i2 + B2) M3 + i3 + B3
// with multipliers M (at least 1) and offsets B (at least 0) that cover
// -B(a) <= i(a) <= M(a) - B(a) - 1 on every axis; the order of the codes is
// the lexicographic order of the indices, so widening the coding (new M and
// B, every key recoded) never reorders the table.
//
// At its edges: at most 32767 positions per axis, codes below 2^30 and
// 125000 values per table (62500 nodes in sine mode, where each node keeps
// a steady and an amplitude part); a node beyond any of these is refused
// with a message and neither computed nor inserted. The caches are valid for
// one tracing pass only: `reset_mesh_caches` (mesh_method.hpp) empties them
// at the first ray of every pass.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fields3d/find_address.hpp"

namespace tyx {

// The mesh sizes h (mm, per axis x, y, z, from the ray-tracing method line)
// and the lattice origin (mm, whole multiples of h, set at each reset).
struct MeshParams {
  std::array<double, 3> h{0.0, 0.0, 0.0};
  std::array<double, 3> origin{0.0, 0.0, 0.0};
};

// One lattice cache: codes, their coding and the values of every node.
//
// Values are kept per node, `width` reals each, in the order of the keys:
// outside sine mode the potential (V) or Ex, Ey, Ez (V/mm); in sine mode the
// steady part followed by the amplitude part. The capacity counts values
// as the tables of fixed size would: nodes, times two in sine mode.
struct MeshCodeTable {
  static constexpr int max_values = 125000;
  // At most this many positions on an axis.
  static constexpr int max_axis_positions = 32767;

  std::array<int, 3> multipliers{1, 1, 1};
  std::array<int, 3> offsets{0, 0, 0};
  std::vector<std::int32_t> keys;  // ascending; empty until the first reset
  std::vector<double> values;      // `width` per key
  int width = 0;                   // reals per node; 0 until the first reset
  int sine = 0;                    // 1: steady and amplitude parts per node
  // Where the last search of this table ended (only steers the next one).
  FindAddressMemory search;

  int last_index() const { return static_cast<int>(keys.size()) - 1; }
};

// The potentials cache: one value per node (two in sine mode).
struct PotentialMesh : MeshCodeTable {};
// The fields cache: one triple per node (two in sine mode).
struct FieldMesh : MeshCodeTable {};

// The charge sets of the mesh method with oscillating voltages, all of one
// common wave form: for every segment its steady charge (the voltages V0(k)
// times the unit-voltage charges of k) and its amplitude charge (the first
// oscillation value of k, the amplitude or level 1, times the same), and the
// wave factor, the common wave form at the present ray time. A charge at
// time t is steady + wave factor x amplitude.
struct SineChargeSets {
  std::vector<double> steady;
  std::vector<double> amplitude;
  double wave_factor = 0.0;
};

}  // namespace tyx
