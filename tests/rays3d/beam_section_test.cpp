// The beam section after a run (the square about the rays at the first
// test plane, the phase-space guide of a drift from a known waist, the
// records appended to the Ray coordinates file) and the redraw of the rays
// of a pass into the view windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rays3d/beam_section.hpp"
#include "rays3d/ray_redraw.hpp"
#include "tests/rays3d/pass_harness.hpp"

namespace tyx::rays3d_testing {
namespace {

struct Section {
  PassHarness h;
  OneBasedTable<double> states{7, 8000, 1.0e10};
  std::array<std::array<double, 3>, 4> square{};
  int points = -1;
  int records = 0;
  BeamSectionOptions options;

  Section() {
    h.session.units.open(channel::ray_coordinates, "rays.yyy",
                         {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct});
  }
  void set(int i, std::array<double, 6> v) {
    for (int k = 1; k <= 6; ++k) states(k, i) = v[static_cast<std::size_t>(k - 1)];
  }
  bool run(int count, std::array<double, 3> normal = {0, 0, 1}) {
    try {
      BEAM_SECTION_SQUARE(h.session, states, count, normal, square, points, options, records);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
  double record(int k) {
    double v = -1.0;
    h.session.units.read_real(channel::ray_coordinates, k, v);
    return v;
  }
};

TEST(BeamSection, SquareAboutThreePointsAndItsRecords) {
  Section s;
  s.set(1, {1, 0, 5, 0, 0, 1});
  s.set(2, {5e8, 0, 5, 0, 0, 1});  // did not reach the plane
  s.set(3, {-1, 0, 5, 0, 0, 1});
  s.set(4, {1.0e8, 0, 5, 0, 0, 1});  // |x| = 1e8 is left out too
  s.set(5, {0, 1, 5, 0, 0, 1});
  ASSERT_TRUE(s.run(5));
  EXPECT_EQ(s.points, 3);
  EXPECT_EQ(s.states(1, 2), -1.0);  // compacted in ray order
  const std::array<std::array<double, 3>, 4> expected{{{1.1595, 1.4928, 5}, {-1.1595, 1.4928, 5},
                                                      {-1.1595, -0.8262, 5}, {1.1595, -0.8262, 5}}};
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.square[c][k], expected[c][k], 1e-4) << c << k;
  }
  ASSERT_EQ(s.records, 1 + 9 + 12);
  EXPECT_EQ(s.record(1), 3.1);
  EXPECT_EQ(s.record(2), 1.0);
  EXPECT_EQ(s.record(5), -1.0);
  EXPECT_NEAR(s.record(11), 1.1595, 1e-4);
}

TEST(BeamSection, NoValidStateStillWritesTheCountAndTwelveZeros) {
  Section s;
  ASSERT_TRUE(s.run(3));
  EXPECT_EQ(s.points, 0);
  ASSERT_EQ(s.records, 13);
  EXPECT_EQ(s.record(1), 0.1);
  for (int k = 2; k <= 13; ++k) EXPECT_EQ(s.record(k), 0.0);
}

TEST(BeamSection, WaistOfADriftingBeamIsFound) {
  // At the waist z_w = 32 the positions have rms sigma (x: 0.5, y: 0.2)
  // about zero and the slopes are uncorrelated with them; the states are
  // these rays drifted to the test plane z0 = 10.
  const double zw = 32.0, z0 = 10.0, vz = 1.0e6;
  const std::vector<double> a{-1, -1, -1, 0, 0, 0, 1, 1, 1};
  const std::vector<double> b{-1, 0, 1, -1, 0, 1, -1, 0, 1};
  Section s;
  s.options.phase_space_on = 1;
  for (int i = 1; i <= 9; ++i) {
    const double xw = 0.5 * std::sqrt(1.5) * a[i - 1], yw = 0.2 * std::sqrt(1.5) * b[i - 1];
    const double sx = 0.01 * b[i - 1], sy = 0.02 * a[i - 1];  // slopes dx/dz, dy/dz
    s.set(i, {xw + sx * (z0 - zw), yw + sy * (z0 - zw), z0, sx * vz, sy * vz, vz});
  }
  ASSERT_TRUE(s.run(9));
  const std::string out = s.h.info_box;
  EXPECT_NE(out.find("A guide to the rms ranges of coordinate and velocity phase space"), std::string::npos) << out;
  // rms position 0.5 and 0.2 at z = 32.
  EXPECT_NE(out.find("   5.00E-01   8.16E+03   3.2000E+01"), std::string::npos) << out;
  EXPECT_NE(out.find("   2.00E-01   1.63E+04   3.2000E+01"), std::string::npos) << out;
  // The first step reaches the waist within the first stage.
  const double dz = phase_space_first_step(s.states, 9, 1, 1e-3);
  EXPECT_GE(5 * dz, zw - z0);
}

TEST(BeamSection, EightStatesGiveNoPhaseSpaceLinesAndParallelRaysTheFirstZ) {
  Section eight;
  eight.options.phase_space_on = 1;
  for (int i = 1; i <= 8; ++i) eight.set(i, {0.1 * i, 0, 10, 0, 0, 1e6});
  ASSERT_TRUE(eight.run(8));
  EXPECT_EQ(eight.h.info_box.find("A guide"), std::string::npos);

  Section parallel;
  parallel.options.phase_space_on = 1;
  parallel.options.output_headers = 0;
  for (int i = 1; i <= 9; ++i) parallel.set(i, {0.1 * i, 0.1 * i, 10, 0, 0, 1e6});
  ASSERT_TRUE(parallel.run(9));
  const double dz = phase_space_first_step(parallel.states, 9, 1, std::max(1.0e-3, 0.1 * 1.1 * std::sqrt(2 * 0.16)));
  EXPECT_NE(parallel.h.info_box.find(fio::write("(1P,2E11.2,E13.4)", std::sqrt(0.0666666666666667), 0.0, 10 - 5 * dz)),
            std::string::npos)
      << parallel.h.info_box;
}

// ---- ray redraw ------------------------------------------------------------------

struct Line {
  int window;
  double x1, y1, x2, y2;
  int colour;
};

class RecordingDrawing : public DrawingWindows {
 public:
  bool SELECT_WINDOW(int w) override {
    window = w;
    return w <= defined;
  }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    lines.push_back({window, x1, y1, x2, y2, colour});
  }
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}
  int window = 0;
  int defined = 3;
  std::vector<Line> lines;
};

RayStartData three_rays() {
  RayStartData store;
  // Ray 1: three points; ray 2: one point (not started); ray 3: two points.
  for (int p = 0; p < 3; ++p) store.add_point({1.0 * p, 10.0 + p, 20.0 + p, 0, 0, 0, 0});
  store.end_ray();
  store.add_point({7, 7, 7, 0, 0, 0, 0});
  store.end_ray();
  store.add_point({-1, -2, -3, 0, 0, 0, 0});
  store.add_point({-4, -5, -6, 0, 0, 0, 0});
  store.end_ray();
  return store;
}

TEST(RayRedraw, SegmentsOfEachRayNeverJoinedInEachWindow) {
  const RayStartData store = three_rays();
  PassHarness h;
  RecordingDrawing one;
  PLOTTRAJECT(h.session, one, {0, 1, 0, 0}, 5, 3, store);
  // n - 1 segments per ray: 2 + 0 + 1, in the XY window with (x, y).
  ASSERT_EQ(one.lines.size(), 3u);
  EXPECT_EQ(one.lines[0].window, 2);
  EXPECT_EQ(one.lines[0].x1, 0.0);
  EXPECT_EQ(one.lines[0].y2, 11.0);
  EXPECT_EQ(one.lines[2].x1, -1.0);  // ray 3 starts afresh, not from ray 2's point
  EXPECT_EQ(one.lines[2].y2, -5.0);
  EXPECT_EQ(one.lines[2].colour, 5);

  RecordingDrawing all;
  PLOTTRAJECT(h.session, all, {0, 0, 0, 1}, 5, 3, store);
  ASSERT_EQ(all.lines.size(), 9u);
  // ZY: (z, y); XY: (x, y); ZX: (z, x).
  const Line& zy = all.lines[0];
  const Line& xy = all.lines[1];
  const Line& zx = all.lines[2];
  EXPECT_EQ(zy.window, 1);
  EXPECT_EQ(zy.x1, 20.0);
  EXPECT_EQ(zy.y1, 10.0);
  EXPECT_EQ(xy.window, 2);
  EXPECT_EQ(xy.x2, 1.0);
  EXPECT_EQ(zx.window, 3);
  EXPECT_EQ(zx.x2, 21.0);
  EXPECT_EQ(zx.y2, 1.0);
}

TEST(RayRedraw, UndefinedWindowEndsTheProgram) {
  const RayStartData store = three_rays();
  PassHarness h;
  RecordingDrawing drawing;
  drawing.defined = 0;
  EXPECT_THROW(PLOTTRAJECT(h.session, drawing, {1, 0, 0, 0}, 5, 3, store), RunAborted);
  EXPECT_EQ(h.error_text(), "error, window not defined");
}

TEST(VectorLength, LengthOrSquaredLengthBelowTheFloor) {
  EXPECT_EQ(VECTOR_LENGTH({3, 4, 0}), 5.0);
  EXPECT_DOUBLE_EQ(VECTOR_LENGTH({1.0e-11, 0, 0}), 1.0e-22);
}

}  // namespace
}  // namespace tyx::rays3d_testing
