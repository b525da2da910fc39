/*
 * Tests the map grid from evaluation to drawing data, using fields whose values follow from short
 * formulas. A key gives the point count, view and limits; EVALUATE_MAP then fills the values, the
 * vector block and the extremes, and set_levels divides the range between those extremes.
 * Contours, arrows, colour cells and labels are read from that shared grid, so levels have to be
 * set after the extremes and before the contours or cells. The caching tests go through
 * evaluate_if_needed, which compares keys and also obeys the force and cancel state left in the
 * grid.
 */
#include "maps3d/contour_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "common/session.hpp"

namespace tyx::maps3d {
namespace {

// Concentric spheres at 100 V (r = 10 mm) and 0 V (r = 20 mm): the
// potential between them is 100 (20/r - 1), the conductor inside holds
// 100 V and the space outside 0 V.
class SphereValues : public MapPointValues {
 public:
  // Points at a counter owned by the test; null means no counting. Objects made by worker() do not
  // inherit it, so their calls are not counted.
  int* calls = nullptr;
  double potential(const Vec3& p) override {
    count();
    const double r = norm(p);
    if (r <= 10.0) return 100.0;
    if (r >= 20.0) return 0.0;
    return 100.0 * (20.0 / r - 1.0);
  }
  Vec3 electric_field(const Vec3& p) override {
    count();
    const double r = norm(p);
    if (r <= 10.0 || r >= 20.0) return {};
    // The gradient of 2000/r has length 2000/r^2; dividing by r once more turns p into a unit
    // vector. At r = 10 the field is 20 V/mm.
    return p * (2000.0 / (r * r * r));
  }
  double permittivity(const Vec3& p) override { return p.x > 0.0 ? 4.0 : 1.0; }
  Vec3 magnetic_field(const Vec3& p) override { return {0.0, 0.0, 0.01 * p.x}; }
  std::unique_ptr<MapPointValues> worker() const override { return std::make_unique<SphereValues>(); }

 private:
  void count() {
    if (calls != nullptr) ++*calls;
  }
};

// A uniform field (1, 2, 0) V/mm: potential -(x + 2 y).
class UniformValues : public MapPointValues {
 public:
  double potential(const Vec3& p) override { return -(p.x + 2.0 * p.y); }
  Vec3 electric_field(const Vec3&) override { return {1.0, 2.0, 0.0}; }
  Vec3 magnetic_field(const Vec3&) override { return {}; }
};

MapCacheKey key_for(char q, int n, std::array<double, 4> limits, int view = 2, double constant = 0.0) {
  MapCacheKey k;
  k.quantity = q;
  k.n = n;
  k.limits = limits;
  k.view_code = view;
  k.constant = constant;
  return k;
}

// The count is stored first because set_up_grid receives only the view, limits and constant beside
// the grid itself.
void set_up(ContourGrid& g, const MapCacheKey& k) {
  g.n = k.n;
  set_up_grid(g, k.view_code, k.limits, k.constant);
}

TEST(ContourGrid, SphereContoursLieOnTheCirclesOfTheirLevels) {
  ContourGrid g;
  const MapCacheKey k = key_for('P', 100, {-20.0, 20.0, -20.0, 20.0});
  set_up(g, k);
  SphereValues values;
  ASSERT_EQ(EVALUATE_MAP(g, 'P', values, {}, 1), MapEvaluation::complete);
  EXPECT_DOUBLE_EQ(g.minimum, 0.0);
  EXPECT_DOUBLE_EQ(g.maximum, 100.0);
  ASSERT_TRUE(set_levels(g, 'P', 16));
  int size = 0;
  const std::vector<double> grid = contour_values(g, 'P', size);
  ASSERT_EQ(size, 100);
  int ends = 0;
  CONTOUR(grid, size, size, g.levels, std::vector<int>(16, 1), {-20.0, 20.0, -20.0, 20.0},
          [&](double x1, double y1, double x2, double y2, int) {
            // Which level: the one whose circle is nearest the segment's middle.
            const double rm = std::hypot((x1 + x2) / 2, (y1 + y2) / 2);
            double best = 1e30;
            double expected = 0.0;
            for (double L : g.levels) {
              // Inverts the potential formula L = 100 (20/r - 1): L = 0 gives r = 20, L = 60 gives
              // 12.5 and L = 100 gives 10.
              const double r = 2000.0 / (L + 100.0);
              if (std::abs(r - rm) < best) {
                best = std::abs(r - rm);
                expected = r;
              }
            }
            EXPECT_NEAR(std::hypot(x1, y1), expected, 0.005 * expected);
            EXPECT_NEAR(std::hypot(x2, y2), expected, 0.005 * expected);
            ends += 2;
          });
  // The first and last of the 16 levels equal the minimum and maximum, which leaves 14 levels
  // inside the range. The bound asks for more than 50 segments, or 100 ends, per inner level on
  // average, so an almost empty drawing cannot pass.
  EXPECT_GT(ends, 14 * 100);
}

TEST(ContourGrid, ParallelRowsGiveTheSerialGridBitForBit) {
  for (char q : {'P', 'E', 'D'}) {
    ContourGrid serial;
    ContourGrid parallel;
    const MapCacheKey k = key_for(q, 41, {-19.0, 23.0, -21.5, 17.0}, 3, 1.25);
    set_up(serial, k);
    set_up(parallel, k);
    SphereValues values;
    int yields = 0;
    // The comma expression counts the call and returns false, which lets the evaluation go on. A
    // serial run asks once per point, here 1681 times.
    EVALUATE_MAP(serial, q, values, {[&] { return ++yields, false; }, {}}, 1);
    EXPECT_EQ(yields, 41 * 41);
    yields = 0;
    EVALUATE_MAP(parallel, q, values, {[&] { return ++yields, false; }, {}}, 8);
    EXPECT_EQ(yields, 41);  // once per row
    // The comparison covers the whole store, beyond the 41 x 41 slots in use, so the unused slots
    // must match too. Comparing bytes also tells -0.0 from 0.0.
    EXPECT_EQ(std::memcmp(serial.values.data(), parallel.values.data(), map_points * sizeof(double)), 0) << q;
    EXPECT_EQ(std::memcmp(serial.electric.data(), parallel.electric.data(), 3 * map_points * sizeof(double)), 0);
    EXPECT_EQ(serial.minimum, parallel.minimum);
    EXPECT_EQ(serial.maximum, parallel.maximum);
  }
}

TEST(ContourGrid, DisplacementIsPermittivityTimesField) {
  ContourGrid g;
  set_up(g, key_for('D', 5, {11.0, 15.0, -2.0, 2.0}));
  SphereValues values;
  EVALUATE_MAP(g, 'D', values, {}, 1);
  // The first slot is the lower left corner of the map. It has r = 11.18, between the spheres, and
  // x > 0, so the permittivity is 4. The y components start map_points slots after the x
  // components, whatever n is.
  const Vec3 p{11.0, -2.0, 0.0};
  const Vec3 e = p * (2000.0 / std::pow(norm(p), 3));
  EXPECT_NEAR(g.electric[0], 4.0 * e.x, 1e-12);
  EXPECT_NEAR(g.electric[map_points], 4.0 * e.y, 1e-12);
  EXPECT_NEAR(g.values[0], 4.0 * norm(e), 1e-12);
}

TEST(ContourGrid, RepeatMakesNoFieldCallARunOrCancelForcesOne) {
  ContourGrid g;
  const MapCacheKey k = key_for('P', 10, {-20.0, 20.0, -20.0, 20.0});
  set_up(g, k);
  int calls = 0;
  SphereValues values;
  values.calls = &calls;
  bool evaluated = false;
  evaluate_if_needed(g, k, 4e-4, values, {}, 1, evaluated);
  EXPECT_TRUE(evaluated);
  EXPECT_EQ(calls, 100);
  // A repeat with an equal key must leave this edit alone; a fresh evaluation would put the
  // minimum back to 0.
  g.minimum = 5.0;  // as edited in the range dialog
  evaluate_if_needed(g, k, 4e-4, values, {}, 1, evaluated);
  EXPECT_FALSE(evaluated);
  EXPECT_EQ(calls, 100);
  EXPECT_EQ(g.minimum, 5.0);
  // Limits within the tolerance are the same map; a new n or letter is not.
  MapCacheKey near = k;
  near.limits[0] += 1e-4;
  evaluate_if_needed(g, near, 4e-4, values, {}, 1, evaluated);
  EXPECT_FALSE(evaluated);
  MapCacheKey other = k;
  other.quantity = 'E';
  evaluate_if_needed(g, other, 4e-4, values, {}, 1, evaluated);
  EXPECT_TRUE(evaluated);
  // A run in between sets the force flag.
  calls = 0;
  g.force = 1;
  evaluate_if_needed(g, other, 4e-4, values, {}, 1, evaluated);
  EXPECT_TRUE(evaluated);
  EXPECT_EQ(calls, 100);
  // A Cancel posted during the evaluation: the next request evaluates afresh.
  int yields = 0;
  // The callback asks for a stop on its 31st call, partway through the 100 points. The key of the
  // next request still matches, so only the state left by the cancel can make it evaluate again.
  EXPECT_EQ(EVALUATE_MAP(g, 'E', values, {[&] { return ++yields > 30; }, {}}, 1), MapEvaluation::cancelled);
  EXPECT_EQ(g.cancel, 1);
  evaluate_if_needed(g, other, 4e-4, values, {}, 1, evaluated);
  EXPECT_TRUE(evaluated);
}

TEST(ContourGrid, AnErrorOfTheFieldRoutinesUnwindsAndForcesAFreshMap) {
  struct Failing : SphereValues {
    int left = 7;
    double potential(const Vec3& p) override {
      // Seven calls succeed and the eighth throws. A worker copies the remaining count, so with
      // four threads the 36 points still give at least one copy more than seven calls.
      if (--left < 0) throw RunAborted(1);
      return SphereValues::potential(p);
    }
    std::unique_ptr<MapPointValues> worker() const override { return std::make_unique<Failing>(*this); }
  };
  for (int threads : {1, 4}) {
    ContourGrid g;
    // Cleared beforehand so that the 1 expected after the throw is not merely a starting value.
    g.force = 0;
    set_up(g, key_for('P', 6, {-20.0, 20.0, -20.0, 20.0}));
    Failing values;
    EXPECT_THROW(EVALUATE_MAP(g, 'P', values, {}, threads), RunAborted);
    EXPECT_EQ(g.force, 1);
  }
}

TEST(ContourGrid, UniformFieldArrowsShareDirectionAndATenthOfTheView) {
  ContourGrid g;
  set_up(g, key_for('E', 7, {0.0, 30.0, 0.0, 60.0}));
  UniformValues values;
  EVALUATE_MAP(g, 'E', values, {}, 1);
  const auto arrows = field_arrows(g, 'E', 30.0, 60.0);
  ASSERT_EQ(arrows.size(), 49u);
  const double len = std::hypot(1.0, 2.0);
  for (const MapArrow& a : arrows) {
    // The unit direction is scaled on each axis by a tenth of that axis's extent: 30/10 = 3 across
    // and 60/10 = 6 up. The tips therefore lie 1.342 and 5.367 away from the arrow's start.
    EXPECT_NEAR(a.tip_h - a.h, 1.0 / len * 3.0, 1e-12);
    EXPECT_NEAR(a.tip_v - a.v, 2.0 / len * 6.0, 1e-12);
  }
  // The linear potential's contours are straight and evenly spaced.
  EVALUATE_MAP(g, 'P', values, {}, 1);
  ASSERT_TRUE(set_levels(g, 'P', 5));
  EXPECT_NEAR(g.levels[1] - g.levels[0], g.levels[4] - g.levels[3], 1e-12);
}

TEST(ContourGrid, SymmetryAlignmentPutsAGridLineOnZero) {
  double lo = -10.0;
  double hi = 10.0;
  align_to_symmetry(lo, hi, 11, true);
  EXPECT_DOUBLE_EQ(lo, -10.0);
  EXPECT_DOUBLE_EQ(hi, 10.0);
  // Ten points give a step of 20/9, and zero falls 4.5 steps from the lower limit. Both limits
  // move down by half a step, which keeps the width and puts the sixth point on zero.
  align_to_symmetry(lo, hi, 10, true);
  const double step = 20.0 / 9.0;
  EXPECT_NEAR(lo, -10.0 - step / 2, 1e-12);
  EXPECT_NEAR(hi, 10.0 - step / 2, 1e-12);
  EXPECT_NEAR(lo + 5 * step, 0.0, 1e-12);
  lo = 1.0;
  hi = 5.0;
  align_to_symmetry(lo, hi, 10, true);  // zero outside the range: unchanged
  EXPECT_DOUBLE_EQ(lo, 1.0);
}

TEST(ContourGrid, RangeBoundsLevelsColourCellsAndScaleLabels) {
  ContourGrid g;
  g.minimum = 1.0;
  g.maximum = 1.0 + 1e-13;
  // The two extremes are still different doubles, so the refusal rests on a smallest usable range
  // and not on equality.
  EXPECT_FALSE(set_levels(g, 'P', 16));
  g.maximum = 1e-21;
  g.minimum = 0.0;
  EXPECT_FALSE(set_levels(g, 'S', 16));
  g.minimum = 0.0;
  g.maximum = 1e-18;
  EXPECT_TRUE(set_levels(g, 'C', 16));
  g.minimum = 0.0;
  g.maximum = 15.0;
  ASSERT_TRUE(set_levels(g, 'P', 16));
  EXPECT_DOUBLE_EQ(g.levels[15], 15.0);
  EXPECT_EQ(level_lines(g)[2], "Contour 3 at 2");
  // A flat map labels every band with the minimum.
  g.contour_count = 16;
  g.minimum = g.maximum = 3.0;
  const auto labels = scale_labels(g);
  ASSERT_EQ(labels.size(), 17u);
  for (const std::string& l : labels) EXPECT_EQ(l, "    3.00000E+00     ");
  // Colour cells: a value equal to a level takes the next colour.
  g.n = g.m = 2;
  set_up_grid(g, 2, {0.0, 1.0, 0.0, 1.0}, 0.0);
  g.values[0] = g.values[1] = g.values[2] = g.values[3] = 2.0;
  g.minimum = 0.0;
  g.maximum = 15.0;
  set_levels(g, 'P', 16);
  const auto cells = colour_cells(g);
  ASSERT_EQ(cells.size(), 1u);
  // The levels are 0, 1, ... 15 and the value 2 equals the third. Counting from 1, the cell takes
  // index 4, where a value of 1.5 would take 3.
  EXPECT_EQ(cells[0].level_index, 4);
  EXPECT_DOUBLE_EQ(cells[0].h2, 1.0);
}

}  // namespace
}  // namespace tyx::maps3d
