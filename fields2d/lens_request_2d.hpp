// The lens-property request of tyx2d: `EVAL_FOCPROP` reads the rest of the
// focal section of the input data file (the axial range and its number of
// points, the inaccuracy and print level, and the lens-voltage letter p, i
// or v with its lines), has the axial potential and field computed for the
// voltage sets it needs, and hands every set to the lens report.
//
// `lens_axial_values` is the lens mode of the field output: the potential
// and the axial field Ez at n equally spaced points of the axis by the
// direct sums, computed in parallel and stored in point order (the same
// values on any number of threads), with a progress window that may cancel.
//
// State: EVAL_FOCPROP leaves the applied voltages and segment charges of the
// last evaluated set, the working inaccuracy and thresholds of the lens
// phase and the near-electrode switch as the section set them; the run
// driver restores the voltages, charges and inaccuracy afterwards. Every
// error (an unreadable or missing line, a range that is too short, a voltage
// number out of range, an unknown letter, the antisymmetric forms) shows its
// box and ends the run (STOP_MESSAGE2 unwinds), as does a cancelled axial
// evaluation (abort_run).
#pragma once

#include <array>
#include <functional>
#include <span>

#include "common/session.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/charge_records_2d.hpp"
#include "fields2d/lens_records_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "records3d/general_options.hpp"

namespace tyx::fields2d {

// Fills set s of the tables at z1 + (i - 1)(z2 - z1)/(n - 1), i = 1..n, on
// the axis: the potential by POTENTIAL and Ez by ELECFIELD (method 'd').
void lens_axial_values(FieldContext2d& ctx, LensAxialTables& tables, int s, int n, double z1, double z2, int nseg,
                       std::span<double> q, const std::array<int, 2>& symflags, int sc_switch);

struct LensRequestContext {
  Session& session;
  GeneralOptions& options;
  AccuracyThresholds& thresholds;
  PointFieldRecords2d& field_records;
  const UnitChargeSets2d& unit_charges;
  LensAxialTables& tables;
  // The lens mode of the field output for set s (1 or 2), n points from z1
  // to z2, with the segment charges q.
  std::function<void(int s, int n, double z1, double z2, std::span<double> q)> fill_axial_set;
  // The potential (V) on the axis at z (mm) from the segment charges q.
  std::function<double(double z, std::span<double> q)> axial_potential;
};

// The ten arguments of the run driver; V holds the applied voltages 1 to
// nvolt (V[k - 1]), q the charges of segments 1 to nseg.
void EVAL_FOCPROP(LensRequestContext& ctx, int nseg, std::span<double> q, const std::array<int, 2>& symmetry,
                  int sc_switch, char geometry_kind, std::span<double> V, int nvolt, double offset, int object_flag,
                  double zo);

}  // namespace tyx::fields2d
