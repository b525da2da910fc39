// Test harness of the segment geometry of tyx2d: electrode records written
// straight into the segment table as the electrode reader writes them, and
// the routines of the charge-solution driver called in its order
// (subdivision, mirrored-segment check, overlap test).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::geometry2d::test {

using tyx::testing::RecordingUserInterface;

struct Electrode {
  double type_code = electrode_type::straight;
  double r1 = 0.0, z1 = 0.0, r2 = 0.0, z2 = 0.0;
  int N = 1;
  double t = 1.0;
  double rc = 0.0, zc = 0.0;  // centre of an arc
};

// A table of electrode records as the electrode reader writes them.
struct SegmentTableRun {
  SegmentTableRun() : session(ui) { records.prepare_run(); }

  void add(const Electrode& e) {
    const int i = ++count;
    SegmentRecord& r = records.segments[i];
    r(el::type_code) = e.type_code;
    r(el::first_end) = e.r1;
    r(el::first_end + 1) = e.z1;
    r(el::second_end) = e.r2;
    r(el::second_end + 1) = e.z2;
    r(el::centre) = e.rc;
    r(el::centre + 1) = e.zc;
    r(el::first_voltage) = stored(1);
    r(el::second_voltage) = stored(2);
    r(el::first_application) = 3.5;
    r(el::second_application) = 4.5;
    r(el::position) = stored(i);
    r(el::subdivisions) = stored(e.N);
    r(el::subdivision_type) = e.t;
    r(el::radius) = e.type_code < 1.5 ? straight_radius : std::hypot(e.r1 - e.rc, e.z1 - e.zc);
    r(el::application_direction) = stored(2);
  }

  // Runs SUBDIV_SEG; false when the run was stopped.
  bool run(double far_distance = 100.0) {
    try {
      SUBDIV_SEG(session, records, count, segments, far_distance);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }

  const SegmentRecord& operator[](int i) const { return records.segments[i]; }

  // The z of the ends 0 to N of segments first .. first + N - 1.
  std::vector<double> z_ends(int first, int N) const {
    std::vector<double> z{(*this)[first](el::first_end + 1)};
    for (int s = 0; s < N; ++s) z.push_back((*this)[first + s](el::second_end + 1));
    return z;
  }

  RecordingUserInterface ui;
  Session session;
  ElectrodeInputRecords records;
  int count = 0;
  int segments = 0;
};

// The segment steps of the charge-solution driver on the records of an
// electrode input: SUBDIV_SEG, CHECK_MIRRORED_SEGS and, when the overlap
// test is on, TEST_OVERLAP; n gets the number of segments. Throws
// RunAborted as they do.
inline void run_segment_steps(Session& session, ElectrodeInputRecords& records, int electrode_count,
                              const ReflectionSigns& signs, int printing_level, const std::string& data_file_name,
                              int& n, double far_distance = 100.0, int builder_holds_data = 0) {
  SUBDIV_SEG(session, records, electrode_count, n, far_distance);
  CHECK_MIRRORED_SEGS(session, records, n, signs);
  if (records.overlap.overlap_test != 0) {
    TEST_OVERLAP(session, records, n, data_file_name, signs, printing_level, builder_holds_data);
  }
}

}  // namespace tyx::geometry2d::test
