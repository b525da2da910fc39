#include "frame2d/run_point_field.hpp"

#include <span>

#include "fields2d/magnetic_field_2d.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/space_charge_density_2d.hpp"

namespace tyx::frame2d {

namespace {

fields2d::PointFieldRecords2d with_correction(const fields2d::PointFieldRecords2d& records, int on) {
  fields2d::PointFieldRecords2d copy = records;
  copy.near_electrode_correction = on;
  return copy;
}

// The run keeps q(k) at index k (index 0 unused); the point sums take
// segment k's charge at k - 1.
std::span<double> run_charges(Run2DState& run) { return std::span<double>(run.segment_charges).subspan(1); }

// The ray space charge that the run's last tracing saw.
const fields2d::SpaceChargeField2d* run_space_charge(const Run2DState& run) {
  return run.field ? run.field->space_charge : nullptr;
}

}  // namespace

RunPointField2d::RunPointField2d(Session& session, Run2DState& run, const int& near_correction,
                                 std::span<double> charges, const double& averaging_radius,
                                 const double& tube_time)
    : session_(session),
      run_(run),
      near_correction_(near_correction),
      charges_(charges),
      averaging_radius_(averaging_radius),
      tube_time_(tube_time),
      direct_records_(with_correction(run.field_records, 0)),
      corrected_records_(with_correction(run.field_records, 1)),
      direct_{session,         run.kernels, direct_records_, &run.voltages, run.geometry.voltage_count, &run.plugins,
              &run.user_block, run_space_charge(run)},
      corrected_{session,         run.kernels, corrected_records_, &run.voltages, run.geometry.voltage_count,
                 &run.plugins,    &run.user_block, run_space_charge(run)} {}

RunPointField2d::RunPointField2d(Session& session, Run2DState& run, const int& near_correction)
    : RunPointField2d(session, run, near_correction, run_charges(run), own_radius_, own_time_) {
  if (run.run_loop) own_radius_ = run.run_loop->tubes.density_averaging_radius;
}

fields2d::FieldContext2d& RunPointField2d::context() const { return near_correction_ != 0 ? corrected_ : direct_; }

int RunPointField2d::space_charge_switch() const {
  return run_space_charge(run_) != nullptr ? run_.iteration_counter : 0;
}

// A pulsed beam's tubes are taken in the window around the plots' time: a
// copy of the context with that time for each evaluation, so that rows
// evaluated on several threads share no written value.
fields2d::FieldContext2d RunPointField2d::context_at_plot_time() const {
  fields2d::FieldContext2d c = context();
  c.space_charge_time = tube_time_;
  return c;
}

double RunPointField2d::potential(double r, double z) const {
  // The direct method never writes the charges (only the mesh method does).
  fields2d::FieldContext2d c = context_at_plot_time();
  return fields2d::POTENTIAL(c, 'd', {r, z}, run_.geometry.segment_count, charges_, run_.geometry.symmetry,
                             space_charge_switch());
}

std::array<double, 2> RunPointField2d::electric_field(double r, double z) const {
  fields2d::Point2d e{0.0, 0.0};
  fields2d::FieldContext2d c = context_at_plot_time();
  fields2d::ELECFIELD(c, 'd', {r, z}, e, run_.geometry.segment_count, charges_, run_.geometry.symmetry,
                      space_charge_switch());
  return e;
}

std::array<double, 2> RunPointField2d::magnetic_field(double r, double z) const {
  fields2d::FieldPair B{0.0, 0.0};
  MagneticSection2d& m = run_.magnetic;
  fields2d::BFIELD(session_, m.items, m.scale, &m.grid_2d, {r, z}, B);
  return {B[0], B[1]};
}

double RunPointField2d::space_charge_density(double r, double z) const {
  if (!run_.run_loop) return 0.0;
  const run2d::RunLoop2D& loop = *run_.run_loop;
  if (loop.flags.space_charge_on == 0) return 0.0;
  run2d::DensitySettings2d s;
  s.geometry_kind = run_.geometry_kind;
  s.use_tubes = loop.flags.space_charge_tubes == 1;
  s.pulsed_beam = loop.rays.pass.pulsed_beam != 0;
  s.pulse_length = loop.rays.pass.pulse_length;
  s.plot_time = tube_time_;
  s.size_option = loop.flags.tube_size_option[0];
  bool failed = false;
  const double density = run2d::SPACE_CHARGE_DENSITY(session_, loop.space_charge_records, s, {r, z},
                                                     loop.ray_symmetries, averaging_radius_, failed);
  if (failed) abort_run_now(session_);
  return density;
}

// The user routine of letter 't' is called from the correction, and the
// imported potentials are read from their file at the first use: both on
// the calling thread only.
bool RunPointField2d::thread_safe() const {
  return run_.voltages.time_dependence_letter != 't' && run_.field_records.import_potentials == 0;
}

void RunPointField2d::set_time(double time) {
  direct_records_.time = time;
  corrected_records_.time = time;
}

}  // namespace tyx::frame2d
