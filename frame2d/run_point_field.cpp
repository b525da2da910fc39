#include "frame2d/run_point_field.hpp"

#include <span>

namespace tyx::frame2d {

namespace {

fields2d::PointFieldRecords2d with_correction(const fields2d::PointFieldRecords2d& records, int on) {
  fields2d::PointFieldRecords2d copy = records;
  copy.near_electrode_correction = on;
  return copy;
}

}  // namespace

RunPointField2d::RunPointField2d(Session& session, Run2DState& run, const int& near_correction)
    : run_(run),
      near_correction_(near_correction),
      direct_records_(with_correction(run.field_records, 0)),
      corrected_records_(with_correction(run.field_records, 1)),
      direct_{session, run.kernels, direct_records_, &run.voltages, run.geometry.voltage_count, &run.plugins,
              &run.user_block},
      corrected_{session, run.kernels, corrected_records_, &run.voltages, run.geometry.voltage_count, &run.plugins,
                 &run.user_block} {}

// The run keeps q(k) at index k (index 0 unused); the point sums take
// segment k's charge at k - 1.
std::span<double> RunPointField2d::charges() const { return std::span<double>(run_.segment_charges).subspan(1); }

fields2d::FieldContext2d& RunPointField2d::context() const { return near_correction_ != 0 ? corrected_ : direct_; }

double RunPointField2d::potential(double r, double z) const {
  // The direct method never writes the charges (only the mesh method does).
  return fields2d::POTENTIAL(context(), 'd', {r, z}, run_.geometry.segment_count,
                             charges(), run_.geometry.symmetry, 0);
}

std::array<double, 2> RunPointField2d::electric_field(double r, double z) const {
  fields2d::Point2d e{0.0, 0.0};
  fields2d::ELECFIELD(context(), 'd', {r, z}, e, run_.geometry.segment_count,
                      charges(), run_.geometry.symmetry, 0);
  return e;
}

bool RunPointField2d::thread_safe() const { return run_.voltages.time_dependence_letter != 't'; }

}  // namespace tyx::frame2d
