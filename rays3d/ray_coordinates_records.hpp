// The records of the Ray coordinates file (unit 5, one 8-byte real per
// record): for every ray of a set 1.0e8, the values of each of its points
// (start point, then one point per accepted step), 1.0e9; at the end of the
// set 1.0e10 and the number of rays + 0.1. Every tracer call writes from
// record 1. The values per point are those of the program's ray point:
// 10 in tyx3d (x, y, z, vx, vy, vz, energy, potential, radius, time), 7 in
// tyx2d (r or x, z, vr or vx, vz, energy, potential, time); writer and
// reader serve both.
//
// A ray's records are collected while it is traced and written when it
// ends, so rays traced side by side are written in ray order. Every write
// is checked: the first failure of a pass is reported with the file's name
// (the rays of that set cannot be used again), and the rest of the pass
// writes nothing more, so a short file is never taken later for a whole one.
//
// The reader takes the records back ray by ray for a run of previously
// calculated rays, then the set end and the beam-section block that the run
// appended after it. A ray recorded without points (1.0e8 directly followed
// by 1.0e9: a ray that was not started) reads as a ray with no points. A
// record that cannot be read, or a sequence that does not fit the layout,
// stops the run with a message naming the file; the file is kept as it is,
// so a user can still inspect it or trace the rays again. A saved space
// charge after the set end (the run's save block) is read back with the
// rays: the segment charges and the cells or tubes of the pass that traced
// them. It is taken only when the whole set end, the beam-section block
// included, has been read; a save block that is short or does not fit its
// layout stops the run like any other read fault.
#pragma once

#include <span>
#include <vector>

#include "common/session.hpp"
#include "common/untrusted_reals.hpp"
#include "records3d/ray_pass_records.hpp"
#include "records3d/ray_plot_records.hpp"
#include "rays3d/step_tests.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx {

inline constexpr double ray_start_marker = 1.0e8;
inline constexpr double ray_end_marker = 1.0e9;
inline constexpr double set_end_marker = 1.0e10;
inline constexpr double space_charge_marker = -1.0;

// One ray's records, in order.
struct RayCoordinateRecords {
  std::vector<double> values;
  void start() { values.push_back(ray_start_marker); }
  void point(std::span<const double> p) { values.insert(values.end(), p.begin(), p.end()); }
  void point(const RayPoint& p) { point(std::span<const double>(p)); }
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

// One ray read back: its points in record order, none for a ray that was
// not started.
struct PreviousRay {
  std::vector<RayPoint> points;
};

// Where the blocks after the set end go.
struct SetEndBlocks {
  // The rays' end points and the corners of the section square (null: read
  // and dropped).
  TestPlaneCrossings* beam_section = nullptr;
  // A saved space charge: into `space_charge` and the first `segment_count`
  // entries of `segment_charges` (null: read and dropped). The layout of the
  // block depends on the segment count of the run.
  int segment_count = 0;
  SpaceChargeState* space_charge = nullptr;
  std::vector<double>* segment_charges = nullptr;
  // Set when the file held a saved space charge and it was taken.
  bool space_charge_read = false;
};

class RayCoordinatesReader {
 public:
  // `values_per_point`: 10 for the points of tyx3d, 7 for those of tyx2d;
  // `max_rays`: the most rays a set may hold (8000, 3000); a file with more
  // is corrupt.
  explicit RayCoordinatesReader(int values_per_point = static_cast<int>(std::tuple_size_v<RayPoint>),
                                int max_rays = ray_pass::max_set_rays)
      : values_per_point_(values_per_point), max_rays_(max_rays) {}

  // At the first ray of a tracer call: from record 1 again.
  void begin_set(RayPassState& pass);
  // The next ray of the set into `ray` (points of tyx3d); false at the set
  // end, when the set's ray count from the file is in `set_ray_count` and
  // the blocks after it are in `blocks`.
  bool next_ray(Session& session, RayPassState& pass, PreviousRay& ray, SetEndBlocks& blocks);

  // The next ray's points, `values_per_point` values each one after the
  // other, into `values` (empty for a ray that was not started); false at
  // the set end marker, after which `set_ray_count` reads the count.
  bool next_ray_values(Session& session, RayPassState& pass, std::vector<double>& values);
  // The ray count after the set end marker; it must be the number of rays
  // read in the set.
  int set_ray_count(Session& session, RayPassState& pass);

 private:
  // The values from the next record on, read as untrusted
  // (common/untrusted_reals.hpp); a fault stops the run with the file kept,
  // as it is the user's only copy of the rays.
  UntrustedReals values(Session& session, RayPassState& pass);
  double get(Session& session, RayPassState& pass);
  int get_whole(Session& session, RayPassState& pass, int low, int high);
  int values_per_point_;
  int max_rays_;
  int rays_read_ = 0;
};

// The stop of a run whose previously calculated rays cannot be read back:
// the message names the Ray coordinates file and says that it was kept.
[[noreturn]] void lost_saved_rays_stop(Session& session);

}  // namespace tyx
