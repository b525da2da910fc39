// Subdivision numbers between charge solutions: the fixed rescaling of all
// subdivision codes to a requested number of final segments, and the
// adaptive refinement between the stages of a multi-stage solution, which
// shares the next stage's number of segments among the segments of the
// stage just solved in proportion to weights from their charges.
//
// A subdivision code (element 18 of a primary segment) is n + 0.01 for a
// triangle, cut into n final segments (a power of 2, or of 4 when its
// thinness sign is negative), and 1000 n_a + n_b + 0.01 for a rectangle,
// cut n_a times along the side from corner 1 to corner 2 and n_b times along
// the side from corner 1 to corner 4. Both ways leave the cutting itself to
// ELEC_DIV.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

struct RescalingResult {
  int total = 0;         // the number of final segments the new codes give
  bool changed = false;  // some code now gives another number of segments
};

// Scales the codes of primary segments 1..nprim once by rho = N_f / N_0,
// N_0 the number of final segments of the present codes and N_f the
// requested number; segments are then topped up in table order while the
// total stays within N_f (unless a thin triangle had to be rounded to a
// power of 4).
RescalingResult rescale_subdivision_codes(PrimarySegmentTable& primaries, int nprim, int initial_count,
                                          int final_count);

// Makes final segments 1..nfinal the new primary segments, one final segment
// each (code 1.01, 1001.01 for rectangles); nprim becomes nfinal.
void CONVER(const SegmentTable& segments, PrimarySegmentTable& primaries, int& nfinal, int& nprim);

// What the weights of the adaptive refinement take from the segment options.
struct WeightSettings {
  double wtchrg = 1.0;           // exponent of the largest unit-voltage charge
  int aspect_weighting = 0;      // 1: weights also grow with the aspect ratio
  double wt_aspect = 0.0;        // its exponent
  int concentration_count = -1;  // segments 1..count weigh `concentration_factor` times more
  double concentration_factor = 1.0;
};

// The weight of each final segment j = 1..n of the stage just solved:
// qmax^wtchrg, qmax the largest |unit_charge(j, v)| over the voltage numbers
// v = 1..voltage_count, times a_r^wt_aspect with aspect weighting (a_r the
// longest side over the height on it for triangles, the longer side over
// the shorter for rectangles), times the concentration factor for j up to
// the concentration count. Index j - 1 of the result. A flat triangle stops
// the run through the thinness test.
std::vector<double> segment_weights(Session& session, const SegmentTable& segments, int n, int voltage_count,
                                    const std::function<double(int segment, int voltage)>& unit_charge,
                                    const WeightSettings& settings);

// The number of segments of stage s + 1 of k stages: the numbers grow
// geometrically from N_0 (stage 1) to N_f (stage k).
int stage_target(int initial_count, int final_count, int s, int k);

// Shares `target` final segments among primary segments 1..nprim in
// proportion to `weights` (index i - 1), writes their codes and returns the
// count of each (index i - 1). `type_codes` are the type codes of the
// segments (element 1). On return `target` is the total chosen; the
// concentration count becomes the number of final segments that the
// primary segments 1..(count on entry) give. A total weight that is not
// positive shares the segments equally.
std::vector<int> DECIDE_SUB(PrimarySegmentTable& primaries, std::span<const double> type_codes, int nprim, int& target,
                            std::span<const double> weights, int no_top_up, int& concentration_count);

// DECIDE_SUB for the primary segments that CONVER made of final segments
// 1..nprim, with the listing of the segments at printing level 1 or above;
// stops the run when the total chosen exceeds the 3000 segments of the table.
void CHANGE_SUB(Session& session, const SegmentTable& segments, PrimarySegmentTable& primaries, int printing_level,
                int nprim, int& target, std::span<const double> weights, int no_top_up, int& concentration_count,
                int output_headers);

}  // namespace tyx
