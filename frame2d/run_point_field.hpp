// The field the 2D plots evaluate after a run: the potential and electric
// field of the run's segment charges (and their reflection images) by the
// direct sums of fields2d's `POTENTIAL` and `ELECFIELD`.
//
// The near-electrode correction follows the plot dialogs' switch ("Faster
// computation but less accurate near electrodes" turns it off). Two copies
// of the run's point-field records, one with the correction and one
// without, are taken when the field is made, so that no evaluation writes
// to shared records and rows may be evaluated on several threads.
#pragma once

#include <array>
#include <span>

#include "frame2d/plots/plot_state2d.hpp"
#include "run2d/run_state_2d.hpp"

namespace tyx::frame2d {

class RunPointField2d final : public plots2d::PointField2d {
 public:
  // `near_correction` is read at every evaluation (1: corrected).
  RunPointField2d(Session& session, Run2DState& run, const int& near_correction);

  double potential(double r, double z) const override;
  std::array<double, 2> electric_field(double r, double z) const override;
  // The user routine of time letter 't' is called from the correction, on
  // the calling thread only.
  bool thread_safe() const override;

 private:
  fields2d::FieldContext2d& context() const;
  std::span<double> charges() const;

  Run2DState& run_;
  const int& near_correction_;
  fields2d::PointFieldRecords2d direct_records_;
  fields2d::PointFieldRecords2d corrected_records_;
  mutable fields2d::FieldContext2d direct_;
  mutable fields2d::FieldContext2d corrected_;
};

}  // namespace tyx::frame2d
