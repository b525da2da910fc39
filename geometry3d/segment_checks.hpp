// Checks of the final segments before the charge solution.
//
// Three kinds of fault make the segment charges meaningless: a segment that
// coincides with the mirror image of another in a plane of reflection
// symmetry, two segments that touch or cross (directly or through a
// reflection), and a small segment lying too near a much larger one of
// another electrode. The first two stop the run with an error box; the last
// offers the Restart message with an automatic change of the subdivision
// numbers (restart_message.hpp, subdivision_rewrite.hpp). The thinness test
// of single triangles is in triangle_thinness.hpp.
//
// Reflection images of a point are formed for every combination of an x
// index, a y index, a z index and an x=y index (1, or 2 when that plane is a
// plane of reflection); index 2 negates x (y, z) or, for x=y, exchanges x and
// y after the other three. The combinations are taken in that order, the
// x=y index innermost; the first combination is the point itself.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/segment_tables.hpp"
#include "geometry3d/subdivision_changes.hpp"

namespace tyx {

// Image counts of the planes x=0, y=0, z=0 and x=y: 1 when the plane is not a
// plane of reflection, 2 when it is one (with symmetric or anti-symmetric
// voltages alike).
using ImageCounts = std::array<int, 4>;

// Image counts from the four plane codes (+1, -1 or 0 each).
ImageCounts image_counts_of_planes(const std::array<int, 4>& plane_codes);

// The options of the overlap test for one run.
struct OverlapTestSettings {
  ImageCounts image_count{1, 1, 1, 1};
  int nearness_checks = 1;       // 1: the nearness test is on
  double nearness_factor = 1.0;  // nf, at least 0.1
  int dielectric_present = 0;    // 1: dielectric interfaces or neumann surfaces in the data
  double dielectric_inaccuracy = 0.001;
  int builder_holds_data = 0;  // 1: the data builder holds the data (the run reads scratch.tmp)
};

// Whether the straight line from P to Q meets a segment given by its corners
// (3 or 4 points, mm), unit normal, plane constant (normal . x = constant in
// the segment's plane) and projection axes (coordinate numbers 1 x, 2 y, 3 z:
// the segment is tested in its projection on these two coordinates). eps is
// a length (mm): a line whose ends lie less than eps apart across the plane
// counts as parallel to it. mode 1 uses tolerant bounds (a hit up to 1e-4 of
// the sides outside the segment), mode 0 strict ones (at least 0.01 of the
// sides inside). A rectangle is the parallelogram spanned at corner 2 by its
// sides to corners 1 and 3. hit is set to 1 or 0.
void HIT_SEGMENT2(int corner_count, std::span<const Vec3> corners, const Vec3& normal, double eps,
                  double plane_constant, int axis1, int axis2, const Vec3& P, const Vec3& Q, int& hit, int mode);

// Stops the run when a final segment of 1..n coincides (every coordinate of
// every corner within 1e-6 of its segment radius) with a reflection image of
// another segment of the same type, or with an image of itself other than
// the pure x=y exchange. Runs under the "Checking mirrored segments" window.
void CHECK_MIRRORED_SEGS(Session& session, const SegmentTable& segments, int n, const ImageCounts& image_count);

// The overlap and nearness test of final segments 1..n, with the automatic
// change of the subdivision numbers that follows a nearness warning.
// Always ends the run when it finds anything: through the error box for a
// touching or crossing pair, through the Restart message for a small segment
// too near a large one (the chosen electrode and factor go into `memory`),
// and, in a repeated run after an automatic choice that no longer finds a
// pair too near, through the stop message of the data-file rewrite.
// `data_file_name` is the name of the data file as the user knows it.
void TEST_OVERLAP(Session& session, const SegmentTable& segments, int n, const std::string& data_file_name,
                  const OverlapTestSettings& settings, SubdivisionMemory& memory);

// ---- the search itself, without messages --------------------------------------

// A small segment too near a larger one of another electrode.
struct NearSegmentPair {
  int large = 0;  // segment numbers
  int small = 0;
  int large_electrode = 0;
  int small_electrode = 0;
  double large_radius = 0.0;  // segment radii, mm
  double small_radius = 0.0;
  double distance = 0.0;  // between the centres, after reflection, mm
};

struct OverlapFindings {
  // The first touching or crossing pair in the order of the test (i, then
  // j >= i, then test line, then reflection image): segment i is met by test
  // line `line` of segment j (line 1 along the normal: too close; 2 and up:
  // the segments cross). 0 when there is none.
  int i = 0;
  int j = 0;
  int line = 0;
  double line_length = 0.0;  // half length of line 1 of segment j, mm
  // Pairs too near, among those examined before the search stopped: how many
  // times a pair with a smaller criterion was found, the pair with the
  // smallest criterion and its factor (before squaring).
  int near_count = 0;
  NearSegmentPair near;
  double factor = 0.0;
};

// Examines every pair (i, j >= i) of final segments 1..n with every
// reflection image of segment j and stops at the first touching or crossing
// pair. Only pairs close enough to matter are visited (found by a bounding
// volume tree), with exactly the results of the pairwise examination.
// `segment_done(i)` is called after segment i.
OverlapFindings find_overlaps(const SegmentTable& segments, int n, const OverlapTestSettings& settings,
                              const std::function<void(int)>& segment_done = {});

// The same examination visiting all n (n + 1) / 2 pairs: the reference form.
OverlapFindings find_overlaps_pairwise(const SegmentTable& segments, int n, const OverlapTestSettings& settings,
                                       const std::function<void(int)>& segment_done = {});

// The first pair (i, j >= i) of segments of one type whose corners coincide
// after reflection, as CHECK_MIRRORED_SEGS finds it; {0, 0} when there is
// none. The pairwise form is the reference.
std::array<int, 2> find_mirrored(const SegmentTable& segments, int n, const ImageCounts& image_count,
                                 const std::function<void(int)>& segment_done = {});
std::array<int, 2> find_mirrored_pairwise(const SegmentTable& segments, int n, const ImageCounts& image_count);

}  // namespace tyx
