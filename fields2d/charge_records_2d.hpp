// The records of the 2D charge solution and of the point potentials and
// fields that rest on it: the unit-voltage charge sets, the pivot record and
// the inverse-ready flag that the solution leaves for the space-charge
// iterations, the cathode counts that add virtual segments to the sums, and
// the run values the point sums read (symmetry kind, reflection images,
// potential offset, near-electrode correction, time dependence).
//
// Charges are in the units of the potential routines: the potential (V) of a
// ring charge q at a distance D (mm) far away is 8.987552e9 q / D, so q is
// 1000 times the charge in coulombs; in planar systems q is per mm in y.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/count_limits.hpp"
#include "fields2d/imported_grid_2d.hpp"
#include "fields2d/mesh_records_2d.hpp"
#include "fields2d/reflection_images_2d.hpp"
#include "fields3d/wave_form.hpp"

namespace tyx::fields2d {

// The Coulomb factor 1 / (4 pi eps0) in V mm per (1000 C), applied once to
// every segment sum.
inline constexpr double coulomb_factor_2d = 8.987552e9;

// Column v (1-based) holds the charges of the segments with voltage number v
// at 1 V and every other voltage at 0; any set of voltages f(v) gives the
// charges q(i) = sum over v of f(v) x element (i, v). Stored by columns,
// 1500 rows each.
struct UnitChargeSets2d {
  static constexpr int max_segments = most_segments_2d;
  static constexpr int max_voltages = most_voltages_2d;

  std::vector<double> q = std::vector<double>(static_cast<std::size_t>(max_segments) * max_voltages, 0.0);

  double& operator()(int i, int v) { return q[index(i, v)]; }
  double operator()(int i, int v) const { return q[index(i, v)]; }
  std::span<double> column(int v) { return {q.data() + index(1, v), static_cast<std::size_t>(max_segments)}; }
  std::span<const double> column(int v) const {
    return {q.data() + index(1, v), static_cast<std::size_t>(max_segments)};
  }

 private:
  static std::size_t index(int i, int v) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(v - 1) * max_segments;
  }
};

// What the charge solution leaves for the rest of the run.
struct ChargeSolution2d {
  UnitChargeSets2d unit_charges;
  // Pivot record of the last factorisation: entry i (1-based rows) is the
  // row exchanged with row i; read back by the space-charge iterations.
  std::vector<int> pivot = std::vector<int>(static_cast<std::size_t>(most_segments_2d), 0);
  // Set when the last stage formed the improved inverse (it then stands in
  // the Inverse matrix file); cleared by the run driver at the start of a run.
  int inverse_ready = 0;
};

// The cathode counts of the ray tracer: the virtual cathode segments follow
// the ordinary segments in the segment table and the charge array.
struct CathodeCounts2d {
  int cathode_flag = 0;          // a cathode is set up
  int virtual_flag = 0;          // its virtual segments are in use
  int cathode_segments = 0;      // Nc, the first Nc segments
  int virtual_per_segment = 0;   // virtual segments per cathode segment
  int virtual_count() const { return cathode_segments * virtual_per_segment; }
  bool virtual_in_use() const { return cathode_flag != 0 && virtual_flag != 0; }
};

// The run values that the point potentials and fields read.
struct PointFieldRecords2d {
  char geometry_kind = 'c';  // 'c' rotational (r, z; ring kernels), 'p' planar (x, z; strip kernels)
  ReflectionImages2d images;
  // V, added to every potential that comes from segment charges (the shift
  // of the zero-total-charge option).
  double potential_offset = 0.0;
  // On: a point near a segment takes the electrode's own potential into
  // account (the near-electrode correction of POTENTIAL).
  int near_electrode_correction = 0;
  int import_potentials = 0;  // the imported grid answers first
  ImportGrid2d import_grid;   // its file, store and reading flag
  CathodeCounts2d cathode;
  // Time dependence: the letter ('s' oscillating, 't' user-defined), the
  // present time (ms), and with the mesh method and 's' the single wave form,
  // its value at the time (the mesh time factor) and the two charge arrays
  // a, b of q = a w + b.
  char time_letter = ' ';
  double time = 0.0;
  int mesh_oscillating = 0;
  WaveformTable mesh_waveform{};
  double mesh_time_factor = 0.0;
  std::vector<double> mesh_a;
  std::vector<double> mesh_b;
  // The mesh method's spacings, origin, caches and near-axis field cache.
  MeshStore2d mesh;
};

}  // namespace tyx::fields2d
