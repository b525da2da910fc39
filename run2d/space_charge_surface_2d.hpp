// The segment charges of tyx2d corrected for the ray space charge between
// the iterations of a run, from the matrix that the charge solution kept in
// the Inverse matrix file (its LU factors or its inverse), read once per run.
#pragma once

#include <functional>
#include <span>

#include "geometry2d/segment_table.hpp"
#include "records3d/voltage_records.hpp"
#include "run2d/space_charge_2d.hpp"
#include "spacecharge3d/stored_charge_matrix.hpp"

namespace tyx::run2d {

struct SurfaceChargeRecords2d {
  const geometry2d::SegmentTable& segments;
  // The run's matrix, read from unit 6 at the first call of the run (the
  // run driver empties it at the start of every run).
  StoredChargeMatrix& matrix;
  int inverse_stored = 0;  // 1 the file holds the inverse, 0 the LU factors
  // The requested inaccuracy, set to the inaccuracy in use; null: not kept.
  double* requested_inaccuracy = nullptr;
  double inaccuracy_in_use = 0.0;
  // The potential (V) of the ray space charge at a point (SPCH_V), and with
  // a space-charge-limited cathode that of the virtual cathode segments'
  // charges alone (CALC_V with selector -1). Both are called from several
  // threads at once; empty: nothing.
  std::function<double(const Point2&)> space_charge_potential{};
  std::function<double(const Point2&)> virtual_cathode_potential{};
};

// New charges of segments 1..n (charges[i - 1]) that keep every segment at
// its applied potential with the space charge present. The right-hand sides
// are formed in parallel, each segment its own; the result does not depend
// on the number of threads.
void CALC_CHARGESC(Session& session, SurfaceChargeRecords2d& r, int n, std::span<double> charges,
                   const AppliedVoltages& V);

}  // namespace tyx::run2d
