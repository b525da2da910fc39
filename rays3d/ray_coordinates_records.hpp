// The records of the Ray coordinates file (unit 5, one 8-byte real per
// record): for every ray of a set 1.0e8, the 10 values of each of its
// points (start point, then one point per accepted step), 1.0e9; at the end
// of the set 1.0e10 and the number of rays + 0.1. Every tracer call writes
// from record 1.
//
// A ray's records are collected while it is traced and written when it
// ends, so rays traced side by side are written in ray order. Every write
// is checked: the first failure of a pass is reported with the file's name
// (the rays of that set cannot be used again), and the rest of the pass
// writes nothing more, so a short file is never taken later for a whole one.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "records3d/ray_pass_records.hpp"
#include "rays3d/step_tests.hpp"

namespace tyx {

inline constexpr double ray_start_marker = 1.0e8;
inline constexpr double ray_end_marker = 1.0e9;
inline constexpr double set_end_marker = 1.0e10;

// One ray's records, in order.
struct RayCoordinateRecords {
  std::vector<double> values;
  void start() { values.push_back(ray_start_marker); }
  void point(const RayPoint& p) { values.insert(values.end(), p.begin(), p.end()); }
  void end() { values.push_back(ray_end_marker); }
};

class RayCoordinatesWriter {
 public:
  // At the first ray of a tracer call: from record 1 again.
  void begin_set(RayPassState& pass);
  void put_ray(Session& session, RayPassState& pass, const RayCoordinateRecords& ray);
  void end_set(Session& session, RayPassState& pass, int ray_count);

 private:
  void put(Session& session, RayPassState& pass, double value);
  void report_failure(Session& session);
  bool failed_ = false;
};

}  // namespace tyx
