// Subdivision numbers between charge solutions: the fixed rescaling to a
// requested number of segments, the weights and the sharing of the next
// stage's segments in an adaptive run.
#include "fields3d/subdivision_rescaling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"

namespace tyx {
namespace {

class RecordingInterface : public ConsoleUserInterface {
 public:
  void error_box(const MessageLines& lines) override { errors.push_back(lines.text()); }
  std::vector<std::string> errors;
};

struct Primaries {
  RecordingInterface ui;
  Session session{ui};
  std::string info_box;
  std::string ray_output;
  PrimarySegmentTable table;
  CurvatureTable curvature;
  SegmentTable segments;
  int nprim = 0;

  Primaries() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { (info_box += r) += '\n'; });
    session.units.attach_sink(channel::ray_output, [this](std::string_view r) { (ray_output += r) += '\n'; });
  }

  void add(int code, std::initializer_list<Vec3> corners, double subdivision_code, double thinness_sign = 1.0) {
    PrimarySegmentRecord p;
    p(prim::type_code) = stored(code);
    int k = 0;
    for (const Vec3& c : corners) p.set_vec(prim::corner1 + 3 * k++, c);
    p(prim::voltage1) = 1.1;
    p(prim::voltage2) = 1.1;
    p(prim::subdivision_code) = subdivision_code;
    p(prim::curvature_row) = 0.1;
    p(prim::colour) = stored_count(1);
    p(prim::curvature_radius) = 1.0e10;
    p(prim::electrode_number) = stored(1);
    p(prim::thinness_sign) = thinness_sign;
    p(prim::gradient_direction) = 1.0;
    table[++nprim] = p;
  }
  // A flat triangle with n final segments.
  void triangle(int n, double thinness_sign = 1.0) {
    add(segment_type::flat_triangle, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, n + 0.01, thinness_sign);
  }
  // A flat rectangle at height z with sides a (corner 1 to 2) and b (corner
  // 1 to 4), cut n_a x n_b.
  void rectangle(double a, double b, int n_a = 1, int n_b = 1, double z = 0.0) {
    add(segment_type::flat_rectangle, {{0, 0, z}, {a, 0, z}, {a, b, z}, {0, b, z}}, 1000.0 * n_a + n_b + 0.01);
  }
  double code(int i) const { return table[i](prim::subdivision_code); }
  int subdivide() { return ELEC_DIV(session, table, curvature, segments, nprim, 0); }
};

// ---- fixed rescaling ------------------------------------------------------------

TEST(FixedRescaling, PowerOfTwoFactors) {
  {
    Primaries p;  // rho = 4
    p.triangle(2);
    const RescalingResult r = rescale_subdivision_codes(p.table, 1, 2, 8);
    EXPECT_EQ(whole(p.code(1)), 8);
    EXPECT_EQ(r.total, 8);
    EXPECT_TRUE(r.changed);
  }
  {
    Primaries p;  // a thin triangle, rho = 4: a power of 4
    p.triangle(4, -1.0);
    const RescalingResult r = rescale_subdivision_codes(p.table, 1, 4, 16);
    EXPECT_EQ(whole(p.code(1)), 16);
    EXPECT_EQ(r.total, 16);
  }
  {
    Primaries p;  // a 1 x 1 rectangle, longer along side 1-2, rho = 2
    p.rectangle(2.0, 1.0);
    const RescalingResult r = rescale_subdivision_codes(p.table, 1, 1, 2);
    EXPECT_DOUBLE_EQ(p.code(1), 2001.01);
    EXPECT_EQ(r.total, 2);
  }
  {
    Primaries p;  // the same rectangle by rho = 8: 2, then 2 x 2, then 4 x 2
    p.rectangle(2.0, 1.0);
    rescale_subdivision_codes(p.table, 1, 1, 8);
    EXPECT_DOUBLE_EQ(p.code(1), 4002.01);
  }
}

TEST(FixedRescaling, OtherFactorsRoundDownAndTopUp) {
  {
    // rho = 1.5: int(4 x 1.5) = 6, rounded down to 4; the top-up doubles the
    // first triangle, the second would overshoot 18.
    Primaries p;
    for (int k = 0; k < 3; ++k) p.triangle(4);
    const RescalingResult r = rescale_subdivision_codes(p.table, 3, 12, 18);
    EXPECT_EQ(p.code(1), 8.0);  // a code of the top-up is the exact count
    EXPECT_DOUBLE_EQ(p.code(2), 4.01);
    EXPECT_DOUBLE_EQ(p.code(3), 4.01);
    EXPECT_EQ(r.total, 16);
    EXPECT_TRUE(r.changed);
  }
  {
    // The top-up ends at the first segment that would overshoot: 8 -> 16
    // does not fit into 12, and the second triangle is not tried.
    Primaries p;
    p.triangle(8);
    p.triangle(1);
    const RescalingResult r = rescale_subdivision_codes(p.table, 2, 9, 12);
    EXPECT_EQ(whole(p.code(1)), 8);
    EXPECT_EQ(whole(p.code(2)), 1);
    EXPECT_EQ(r.total, 9);
    EXPECT_FALSE(r.changed);
  }
  {
    // A thin triangle rounded to a power of 4 stops the top-up.
    Primaries p;
    p.triangle(4, -1.0);
    p.triangle(4);
    const RescalingResult r = rescale_subdivision_codes(p.table, 2, 8, 12);
    EXPECT_EQ(r.total, 8);
  }
  {
    // A square by rho = 3: the longer side (here side 1-4 on a tie) is
    // halved, then the top-up adds a third piece along it.
    Primaries p;
    p.rectangle(1.0, 1.0);
    const RescalingResult r = rescale_subdivision_codes(p.table, 1, 1, 3);
    EXPECT_DOUBLE_EQ(p.code(1), 1003.01);
    EXPECT_EQ(r.total, 3);
  }
  {
    // A 10 x 1 strip by rho = 3: square pieces would be 5 along it, more
    // than 1.01 rho, so the strip is cut into exactly 3.
    Primaries p;
    p.rectangle(10.0, 1.0);
    const RescalingResult r = rescale_subdivision_codes(p.table, 1, 1, 3);
    EXPECT_DOUBLE_EQ(p.code(1), 3001.01);
    EXPECT_EQ(r.total, 3);
  }
}

// ---- final segments back to primary segments -------------------------------------

TEST(AdaptiveRefinement, ConverMakesEachFinalSegmentAPrimarySegment) {
  SegmentTable segments;
  for (int i = 1; i <= 2; ++i) {
    for (int k = 1; k <= SegmentRecord::size; ++k) segments[i](k) = 100.0 * i + k;
  }
  segments[1](seg::type_code) = 2.1;
  segments[2](seg::type_code) = 5.1;
  PrimarySegmentTable primaries;
  primaries[1](prim::field_number1) = -7.0;  // left as it was
  int nfinal = 2;
  int nprim = 9;
  CONVER(segments, primaries, nfinal, nprim);
  EXPECT_EQ(nprim, 2);
  const PrimarySegmentRecord& p = primaries[1];
  for (int k = 2; k <= 13; ++k) EXPECT_EQ(p(k), 100.0 + k);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p(prim::voltage1 + k), 100.0 + 19 + k);
  EXPECT_EQ(p(prim::type_code), 2.1);
  EXPECT_DOUBLE_EQ(p(prim::subdivision_code), 1.01);
  EXPECT_DOUBLE_EQ(primaries[2](prim::subdivision_code), 1001.01);
  EXPECT_EQ(p(prim::curvature_row), 117.0);
  EXPECT_EQ(p(prim::colour), 166.0);
  EXPECT_EQ(p(prim::curvature_radius), 175.0);
  EXPECT_EQ(p(prim::electrode_number), 176.0);
  EXPECT_EQ(p(prim::thinness_sign), 177.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p(prim::reference_point + k), 178.0 + k);
  EXPECT_EQ(p(prim::field_number1), -7.0);
  EXPECT_EQ(p(prim::sphere_offset), 183.0);
  EXPECT_EQ(p(prim::gradient_direction), 184.0);
}

// ---- weights -------------------------------------------------------------------------

TEST(AdaptiveRefinement, WeightsFromChargesAspectAndConcentration) {
  Primaries p;
  p.add(segment_type::flat_triangle, {{0, 0, 0}, {0, 1, 0}, {10, 0, 0}}, 1.01);  // base/height 10.1
  p.rectangle(2.0, 1.0);                                                         // sides 2 : 1
  p.rectangle(1.0, 3.0);                                                         // sides 1 : 3
  const int n = p.subdivide();
  ASSERT_EQ(n, 3);
  // Unit-voltage charges of 2 voltages; the largest magnitude counts.
  const std::vector<std::array<double, 2>> q{{{1.0, -4.0}}, {{2.0, 1.0}}, {{0.5, 0.25}}};
  auto charge = [&q](int j, int v) { return q[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(v - 1)]; };
  WeightSettings settings;
  settings.wtchrg = 0.5;
  std::vector<double> w = segment_weights(p.session, p.segments, n, 2, charge, settings);
  EXPECT_NEAR(w[0], 2.0, 1e-12);
  EXPECT_NEAR(w[1], std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(w[2], std::sqrt(0.5), 1e-12);

  settings.aspect_weighting = 1;
  settings.wt_aspect = 1.0;
  settings.concentration_count = 1;
  settings.concentration_factor = 10.0;
  w = segment_weights(p.session, p.segments, n, 2, charge, settings);
  EXPECT_NEAR(w[0], 2.0 * 10.1 * 10.0, 1e-9);
  EXPECT_NEAR(w[1], std::sqrt(2.0) * 2.0, 1e-12);
  EXPECT_NEAR(w[2], std::sqrt(0.5) * 3.0, 1e-12);
}

TEST(AdaptiveRefinement, FlatTriangleStopsTheWeights) {
  Primaries p;
  SegmentTable& s = p.segments;
  s[1](seg::type_code) = 1.1;
  s[1].set_vec(seg::corner1, {0, 0, 0});
  s[1].set_vec(seg::corner2, {2, 0, 0});
  s[1].set_vec(seg::corner3, {1, 0.001, 0});
  WeightSettings settings;
  settings.aspect_weighting = 1;
  EXPECT_THROW(segment_weights(
                   p.session, s, 1, 1, [](int, int) { return 1.0; }, settings),
               RunAborted);
  ASSERT_EQ(p.ui.errors.size(), 1u);
  EXPECT_EQ(p.ui.errors[0].rfind("A triangle has been found that is flat or nearly flat.", 0), 0u);
}

// ---- sharing the segments of the next stage ----------------------------------------------

std::vector<double> type_codes_of(const Primaries& p) {
  std::vector<double> codes;
  for (int i = 1; i <= p.nprim; ++i) codes.push_back(p.table[i](prim::type_code));
  return codes;
}

TEST(AdaptiveRefinement, DecideSubTopsUpUnlessTold) {
  for (int no_top_up : {1, 0}) {
    Primaries p;
    for (int k = 0; k < 3; ++k) p.triangle(1);
    const std::vector<double> weights{1.0, 1.0, 1.0};
    int target = 20;  // shares of 6.67: 4 each
    int concentration = -1;
    const std::vector<int> counts = DECIDE_SUB(p.table, type_codes_of(p), 3, target, weights, no_top_up, concentration);
    if (no_top_up == 1) {
      EXPECT_EQ(counts, (std::vector<int>{4, 4, 4}));
      EXPECT_EQ(target, 12);
    } else {
      EXPECT_EQ(counts, (std::vector<int>{8, 8, 4}));
      EXPECT_EQ(target, 20);
      EXPECT_EQ(p.code(1), 8.0);
    }
  }
}

TEST(AdaptiveRefinement, ConcentratedSegmentsKeepTheirCount) {
  // Ten unit squares; the first five weigh ten times more (concentration
  // count 5, factor 10). Of 110 segments they get 20 each; the count then
  // covers the 100 final segments cut from them.
  Primaries p;
  for (int k = 0; k < 10; ++k) p.rectangle(1.0, 1.0, 1, 1, 2.0 * k);
  const int n = p.subdivide();
  WeightSettings settings;
  settings.wtchrg = 1.0;
  settings.concentration_count = 5;
  settings.concentration_factor = 10.0;
  const std::vector<double> w = segment_weights(
      p.session, p.segments, n, 1, [](int, int) { return 1.0; }, settings);
  int target = 110;
  int concentration = settings.concentration_count;
  const std::vector<int> counts = DECIDE_SUB(p.table, type_codes_of(p), n, target, w, 0, concentration);
  EXPECT_EQ(counts, (std::vector<int>{20, 20, 20, 20, 20, 2, 2, 2, 2, 2}));
  EXPECT_EQ(target, 110);
  EXPECT_EQ(concentration, 100);
  EXPECT_DOUBLE_EQ(p.code(1), 5004.01);  // 5 along side 1-2, 4 along side 1-4
  EXPECT_DOUBLE_EQ(p.code(6), 1002.01);
}

TEST(AdaptiveRefinement, ZeroWeightsShareEqually) {
  Primaries p;
  for (int k = 0; k < 4; ++k) p.triangle(1);
  int target = 16;
  int concentration = -1;
  const std::vector<int> counts =
      DECIDE_SUB(p.table, type_codes_of(p), 4, target, std::vector<double>(4, 0.0), 0, concentration);
  EXPECT_EQ(counts, (std::vector<int>{4, 4, 4, 4}));
  EXPECT_EQ(target, 16);
}

TEST(AdaptiveRefinement, ChangeSubListsTheSegments) {
  Primaries p;
  p.rectangle(1.0, 1.0, 1, 1, 0.0);
  p.rectangle(1.0, 1.0, 1, 1, 5.0);
  const int n = p.subdivide();
  int nfinal = n;
  int nprim = 0;
  CONVER(p.segments, p.table, nfinal, nprim);
  const std::vector<double> weights{3.0, 1.0};
  int target = 8;  // shares 6 and 2
  int concentration = -1;
  CHANGE_SUB(p.session, p.segments, p.table, 1, nprim, target, weights, 0, concentration, 0);
  EXPECT_EQ(target, 8);
  const std::string segment_lines =
      " 5.0000E-01 5.0000E-01 0.0000E+00 3.0000E+00      6\n"
      " 5.0000E-01 5.0000E-01 5.0000E+00 1.0000E+00      2\n";
  EXPECT_EQ(p.info_box,
            "\n"
            "Information on segments:                                     \n"
            "coordinates of centres, charges and intended subdivisions    \n"
            "(the charge used here for a segment is the maximum that it can have when any one\n"
            "of the applied voltages is unity and all the others are zero)\n"
            "     xm         ym         zm         q          n         \n" +
                std::string(segment_lines) + "Total number of segments is now    8\n");
  EXPECT_EQ(p.ray_output, segment_lines);  // no headings without output_headers
  EXPECT_TRUE(p.ui.errors.empty());
}

TEST(AdaptiveRefinement, ChangeSubRefusesMoreThanTheTableHolds) {
  Primaries p;
  p.rectangle(1.0, 1.0, 1, 1, 0.0);
  p.rectangle(1.0, 1.0, 1, 1, 5.0);
  p.subdivide();
  const std::vector<double> weights{1.0, 1.0};
  int target = 4000;  // 44 x 44 each, topped up to 45 x 44
  int concentration = -1;
  EXPECT_THROW(CHANGE_SUB(p.session, p.segments, p.table, -1, 2, target, weights, 0, concentration, 0), RunAborted);
  ASSERT_EQ(p.ui.errors.size(), 1u);
  EXPECT_EQ(p.ui.errors[0],
            "New total number of segments (3960) is greater than\n"
            "maximum allowed,  3000\n"
            "Search for \"maximum...\" in the Help menu.");
  EXPECT_EQ(p.info_box, p.ui.errors[0] + "\n");
}

// ---- a three-stage adaptive run ----------------------------------------------------------

TEST(AdaptiveRefinement, ThreeStagesReachTheirTargets) {
  // Ten 2.5 x 1 plates, N_0 = 10, N_f = 1000, equal charges. Stage 2 aims at
  // int(10^2) = 100: shares of 10, pieces 0.5 x 0.5 (5 x 2 per plate), exactly
  // 100. Stage 3 aims at 1000: shares of 10 on squares give 3 x 3 = 9, 900 in
  // all, topped up one square at a time by 3 while the total stays within
  // 1000: 33 squares cut 4 x 3, 999 segments.
  Primaries p;
  for (int k = 0; k < 10; ++k) p.rectangle(2.5, 1.0, 1, 1, 3.0 * k);
  const int N0 = 10;
  const int Nf = 1000;
  const int k_stages = 3;
  int nfinal = p.subdivide();
  int nprim = p.nprim;
  std::vector<int> totals{nfinal};
  std::vector<int> targets;
  for (int s = 1; s < k_stages; ++s) {
    // (the charge solution of stage s would run here)
    CONVER(p.segments, p.table, nfinal, nprim);
    const std::vector<double> w = segment_weights(
        p.session, p.segments, nfinal, 1, [](int, int) { return 1.0; }, WeightSettings{});
    int target = stage_target(N0, Nf, s, k_stages);
    targets.push_back(target);
    ASSERT_LT(nprim, target);
    int concentration = -1;
    CHANGE_SUB(p.session, p.segments, p.table, 0, nprim, target, w, 0, concentration, 0);
    nfinal = ELEC_DIV(p.session, p.table, p.curvature, p.segments, nprim, 0);
    EXPECT_EQ(nfinal, target);
    totals.push_back(nfinal);
  }
  EXPECT_EQ(targets, (std::vector<int>{100, 1000}));
  EXPECT_EQ(totals, (std::vector<int>{10, 100, 999}));
  // The plates keep their area: 10 x 2.5 mm^2.
  double area = 0.0;
  for (int i = 1; i <= nfinal; ++i) area += p.segments[i](seg::area);
  EXPECT_NEAR(area, 25.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.code(33), 4003.01);
  EXPECT_DOUBLE_EQ(p.code(34), 3003.01);
}

}  // namespace
}  // namespace tyx
