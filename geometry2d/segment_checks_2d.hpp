// The checks of the final ring or strip segments of tyx2d before the charge
// solution: segments that cross, lie on top of each other or coincide with a
// mirror image of another segment stop the run; a small segment near a much
// larger one of another electrode offers the Restart message, whose
// automatic change of subdivision numbers is carried into the data file.
//
// Reflection images: in planar symmetry with the plane x = 0 both ends have
// x negated; with the plane z = 0 both ends have z negated (r is never
// reflected in rotational symmetry). The searches visit only the pairs whose
// mid-points are close enough to give a finding (a ball tree over the
// segments), in the order of the pairwise scan, so that they find exactly
// what the pairwise scan finds, the first finding included.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "common/session.hpp"
#include "geometry2d/electrode_input_records.hpp"
#include "geometry2d/electrode_section_reader.hpp"

namespace tyx::geometry2d {

// Whether segment a, from (xa1, za1) to (xa2, za2) of length la (mm), and
// segment b likewise cross (crossing = 1) or one nearly covers the other
// (near = 1: nearly parallel, the other's centre within the longer one's
// half length plus 0.4 of its own, its first end within a quarter of the
// longer one's length of the longer one's line). At most one flag is 1.
void HIT_SEGMENT2(double xa1, double za1, double xa2, double za2, double xb1, double zb1, double xb2, double zb2,
                  double la, double lb, int& crossing, int& near);

// The image counts in r (x) and z: {2 in planar symmetry with the plane
// x = 0, else 1; 2 with the plane z = 0, else 1}.
std::array<int, 2> image_counts_2d(char geometry_kind, const ReflectionSigns& signs);

// The settings of one overlap scan.
struct OverlapScan2d {
  std::array<int, 2> image_count{1, 1};
  int nearness_test = 1;  // the switch of the segment information and printing level 0 or more
  double nearness_factor = 1.0;
};

// What the overlap scan of segments 1 to n found.
struct OverlapFindings2d {
  // The first crossing or too-close pair: the image of segment i (ends kept
  // as reflected) against segment j. i = 0 when there is none.
  int i = 0;
  int j = 0;
  bool near = false;  // too close rather than crossing
  std::array<double, 4> image_ends{};  // r1, z1, r2, z2 of the tested image of segment i
  // Nearness findings before the scan ended: their count, the worst pair
  // (larger segment first) and the change factor.
  int near_count = 0;
  int large = 0;
  int small = 0;
  int large_electrode = 0;
  int small_electrode = 0;
  double large_length = 0.0;
  double small_length = 0.0;
  double distance = 0.0;
  double change_factor = 0.0;
};

// The scan through the ball tree, and the pairwise scan it must agree with.
// segment_done(i) is called after segment i.
OverlapFindings2d find_overlaps_2d(const SegmentTable& segments, int n, const OverlapScan2d& scan,
                                   const std::function<void(int)>& segment_done = {});
OverlapFindings2d find_overlaps_2d_pairwise(const SegmentTable& segments, int n, const OverlapScan2d& scan);

// The first pair (i, j >= i) of segments of one type of which the image of j
// has both ends on those of i (first on first) within 1e-6 of the length of
// i; the unreflected image of i itself is not compared. {0, 0} when there is
// none.
std::array<int, 2> find_mirrored_2d(const SegmentTable& segments, int n, const std::array<int, 2>& image_count,
                                    const std::function<void(int)>& segment_done = {});
std::array<int, 2> find_mirrored_2d_pairwise(const SegmentTable& segments, int n,
                                             const std::array<int, 2>& image_count);

// Stops the run with the error box when a segment of 1 to n coincides with
// another or with a mirror image of one (or of itself).
void CHECK_MIRRORED_SEGS(Session& session, const ElectrodeInputRecords& records, int n, const ReflectionSigns& signs);

// The overlap test of segments 1 to n (made when the overlap-test switch is
// on). Crossing or too-close segments stop the run with the error box; a
// nearness finding writes its warning and shows the Restart message, and
// leaves the selected electrode and change factor in
// records.auto_subdivision for the electrode reader of the next run; a
// repeated run of an automatic change that passes enters the new
// subdivision numbers into the data file `data_file_name` (the file of the
// data builder when builder_holds_data is 1, else the run's input data
// file) and stops the run with the box that says what was changed.
// printing_level: -1 n, 0 p, 1 m, 2 a.
void TEST_OVERLAP(Session& session, ElectrodeInputRecords& records, int n, const std::string& data_file_name,
                  const ReflectionSigns& signs, int printing_level, int builder_holds_data);

}  // namespace tyx::geometry2d
