// The records of the charge solution: the unit-voltage charge sets and what
// the solution keeps for the rest of the run (pivot indices, segment counts,
// zero-voltage flags), the options of the first segment-information line,
// and the context the charge routines work in. The options of the
// inaccuracy line and of imported charges are the run's charge and import
// options (FieldRecords).
//
// Charges are in the units of the potential routines: the potential (V) of
// a charge q at a distance r (mm) is 8.987552e9 q / r, so q is 1000 times
// the charge in coulombs.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "common/session.hpp"
#include "fields3d/field_context.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "geometry3d/subdivision_changes.hpp"

namespace tyx {

// Column v (1-based) holds the charges of the segments with voltage number v
// at 1 V and every other voltage at 0; any set of voltages V(v) gives the
// charges q(i) = sum over v of V(v) x element (i, v). With imported charges
// of selected segments, column nv + 1 holds the import charge set: there is
// one column more than voltages, so that 500 voltages can import charges.
// Stored by columns, 3000 rows each.
struct UnitChargeSets {
  static constexpr int max_segments = SegmentTable::max_segments;
  static constexpr int max_voltages = 500;
  static constexpr int columns = max_voltages + 1;

  std::vector<double> q = std::vector<double>(static_cast<std::size_t>(max_segments) * columns, 0.0);

  double& operator()(int i, int v) { return q[index(i, v)]; }
  double operator()(int i, int v) const { return q[index(i, v)]; }
  std::span<double> column(int v) { return {q.data() + index(1, v), static_cast<std::size_t>(max_segments)}; }

 private:
  static std::size_t index(int i, int v) {
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(v - 1) * max_segments;
  }
};

// Options of the first segment-information line, read by the segment
// checks, the charge matrix and the subdivision numbers.
struct SegmentOptions {
  int overlap_checks = 1;
  int nearness_checks = 1;
  double nearness_factor = 1.0;
  int aspect_weighting = 0;
  double wt_aspect = 0.0;
  int concentration_count = -1;
  double concentration_factor = 1.0;
  int no_top_up = 0;
  double wtchrg = 1.0;  // exponent of the charges in the weights of the adaptive stages
};

// What the charge solution leaves for the rest of the run.
struct ChargeSolution {
  UnitChargeSets unit_charges;
  // Pivot indices of the last factorisation: entry i (1-based rows) is the
  // row exchanged with row i. The space-charge recalculation reads them back
  // from the Inverse matrix file into the same vector.
  std::vector<int> pivot = std::vector<int>(SegmentTable::max_segments, 0);
  // What the Inverse matrix file holds: 1 the improved inverse, 0 the LU
  // factors.
  int inverse_in_file = 0;
  // Segments that the linear charge model may use: all but the virtual
  // cathode segments and the selected segments.
  int linear_charge_segments = 0;
  // 1 for a voltage number that must be entered as zero because a segment
  // touches a plane of voltage anti-symmetry.
  std::vector<int> zero_voltage_flags = std::vector<int>(UnitChargeSets::max_voltages, 0);
  SegmentOptions segment_options;

  int& zero_voltage_flag(int v) { return zero_voltage_flags[static_cast<std::size_t>(v - 1)]; }
};

// Settings of the run that the charge solution reads and the run driver
// sets. (Space charge is asked for by the letter that keeps the matrix,
// `ChargeOptions::space_charge_matrix`.)
struct ChargeRunSettings {
  int builder_holds_data = 0;  // the data builder holds the data (the run reads scratch.tmp)
};

// Elapsed seconds of the run-time clock.
inline double run_time_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Everything the charge solution works on.
struct ChargeSolutionContext {
  Session& session;
  PrimarySegmentTable& primaries;
  CurvatureTable& curvature;
  SegmentTable& segments;
  // The reflection symmetry, the interface flags (dielectric_present,
  // neumann_data, the data builder's copy), the near-surface switch and the
  // stretch and inscribing flags of the electrode reader.
  GeometryRunState& geometry;
  SolidElectrodes& solids;
  // The subdivision numbers that the overlap test may change for a restart.
  SubdivisionMemory& subdivision_memory;
  FieldRecords& records;
  SegmentCache& cache;
  const NeighbourServices& services;
  ChargeSolution& charge;
  ChargeRunSettings& run;
  std::function<double()> clock = run_time_seconds;

  FieldContext field() { return FieldContext{session, segments, geometry, solids, records, cache, services}; }
};

}  // namespace tyx
