// The field the 2D plots evaluate after a run: the potential and electric
// field of the plots' copy of the run's segment charges (and their
// reflection images) by the direct sums of fields2d's `POTENTIAL` and
// `ELECFIELD`, with the run's ray space charge; the magnetic field of the
// run's items by `BFIELD`; the ray space-charge density of the run by
// run2d's `SPACE_CHARGE_DENSITY`.
//
// The space charge enters the potentials and fields as it entered the last
// tracing: through the run's iteration counter (1 or more after a deposit,
// 2 or more with the virtual cathode segments), the switch that the field
// output after the run takes too; a pulsed beam's tubes count within the
// pulse length around the time the plots show its tubes at (`tube_time`).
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
  // `near_correction` is read at every evaluation (1: corrected);
  // `charges` are the plots' charges, segment k at k - 1 (the virtual
  // cathode segments after the ordinary ones), kept by the caller; the
  // averaging radius of tubes (mm) is read at every density, the time (ms)
  // at which a pulsed beam's tubes are shown at every evaluation.
  RunPointField2d(Session& session, Run2DState& run, const int& near_correction, std::span<double> charges,
                  const double& averaging_radius, const double& tube_time);
  // The run's own charges (a field of the run as solved).
  RunPointField2d(Session& session, Run2DState& run, const int& near_correction);
  // The switch is held by reference: a temporary would end with the call.
  RunPointField2d(Session& session, Run2DState& run, int&& near_correction) = delete;

  double potential(double r, double z) const override;
  std::array<double, 2> electric_field(double r, double z) const override;
  std::array<double, 2> magnetic_field(double r, double z) const override;
  // An averaging radius below the tubes' thickness shows its error box and
  // stops the evaluation (abort_run set).
  double space_charge_density(double r, double z) const override;
  // False with time letter 't' (the user routine is called from the
  // correction) and with imported potentials (their file is read at the
  // first use).
  bool thread_safe() const override;
  // The time (ms) at which the correction takes time-dependent voltages.
  void set_time(double time);

 private:
  fields2d::FieldContext2d& context() const;
  fields2d::FieldContext2d context_at_plot_time() const;
  int space_charge_switch() const;

  Session& session_;
  Run2DState& run_;
  const int& near_correction_;
  std::span<double> charges_;
  double own_radius_ = 0.0;
  double own_time_ = 0.0;
  const double& averaging_radius_;
  const double& tube_time_;
  fields2d::PointFieldRecords2d direct_records_;
  fields2d::PointFieldRecords2d corrected_records_;
  mutable fields2d::FieldContext2d direct_;
  mutable fields2d::FieldContext2d corrected_;
};

}  // namespace tyx::frame2d
