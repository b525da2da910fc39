// Two coaxial cylinders of ring segments as tyx2d's subdivision cuts them
// (straight electrodes of radii r1 and r2 from z = 0 to `length`, N segments
// each), and the potential of given segment charges summed with the ring
// kernel `POT_CYL` (without the Coulomb factor). Used by the plots tests and
// the plots benchmark.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "fields2d/ring_segment_kernels.hpp"
#include "frame2d/plots/plot_state2d.hpp"
#include "geometry2d/segment_subdivision.hpp"

namespace tyx::plots2d::test {

struct RingCylinders final : PointField2d {
  RingCylinders(double r1, double r2, double length, int N, double inaccuracy) {
    thresholds = fields2d::accuracy_thresholds(inaccuracy, 1e-7);
    records.geometry_kind = 'c';
    records.prepare_run();
    tube(1, r1, length, N);
    tube(2, r2, length, N);
    geometry2d::SUBDIV_SEG(session, records, 2, n, 300.0);
    charges.assign(static_cast<std::size_t>(n), 0.0);
  }

  // Centre (r, z) of segment i.
  double centre_r(int i) const { return records.segments[i](geometry2d::el::mid_point); }
  double centre_z(int i) const { return records.segments[i](geometry2d::el::mid_point + 1); }
  fields2d::SegmentKernelInputs inputs() const { return {records.segments, thresholds, gauss, 0.0}; }

  double potential(double r, double z) const override {
    const fields2d::SegmentKernelInputs in = inputs();
    double v = 0.0;
    for (int i = 1; i <= n; ++i) v += charges[static_cast<std::size_t>(i - 1)] * fields2d::POT_CYL(in, r, z, r * r, i);
    return v;
  }
  std::array<double, 2> electric_field(double, double) const override { return {0.0, 0.0}; }

  Session session;
  geometry2d::ElectrodeInputRecords records;
  fields2d::AccuracyThresholds thresholds;
  fields2d::GaussThreePointTable gauss;
  int n = 0;
  std::vector<double> charges;

 private:
  void tube(int i, double r, double length, int N) {
    namespace el = geometry2d::el;
    geometry2d::SegmentRecord& e = records.segments[i];
    e(el::type_code) = geometry2d::electrode_type::straight;
    e(el::first_end) = r;
    e(el::first_end + 1) = 0.0;
    e(el::second_end) = r;
    e(el::second_end + 1) = length;
    e(el::first_voltage) = stored(i);
    e(el::second_voltage) = stored(i);
    e(el::position) = stored(i);
    e(el::subdivisions) = stored(N);
    e(el::subdivision_type) = 1.0;
    e(el::radius) = geometry2d::straight_radius;
  }
};

}  // namespace tyx::plots2d::test
