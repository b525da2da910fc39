// The cathode region: the split of the interpolation points, the capacity
// of the segment table, the layout of the virtual segments and the
// curvature factors of the Child law.
#include <gtest/gtest.h>

#include <cmath>

#include "spacecharge3d/cathode_region.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

struct CathodeRegionFixture : ::testing::Test {
  testing::RecordingUserInterface ui;
  Session session{ui};
  CathodeData cathode;
  SegmentTable segments;
  static constexpr int nseg = 4;

  // Segment 1: a flat square of side 1 in z = 0, centre (0, 0, 0), normal +z.
  CathodeRegionFixture() {
    SegmentRecord& s = segments[1];
    s(seg::type_code) = 4;
    s.set_vec(seg::corner1, Vec3{0.5, -0.5, 0.0});
    s.set_vec(seg::corner2, Vec3{-0.5, -0.5, 0.0});
    s.set_vec(seg::corner3, Vec3{-0.5, 0.5, 0.0});
    s.set_vec(seg::corner4, Vec3{0.5, 0.5, 0.0});
    s.set_vec(seg::centre, Vec3{0.0, 0.0, 0.0});
    s.set_vec(seg::normal, Vec3{0.0, 0.0, 1.0});
    s(seg::radius) = std::sqrt(0.5);
    s(seg::area) = 1.0;
    s(seg::quadrature_rule) = 1;
    s.set_vec(seg::quadrature_points, Vec3{0.1, 0.1, 0.0});
    s(seg::curvature_radius) = 1e9;
    s(seg::electrode_number) = 1.1;
    cathode.reference_point = {0.0, 0.0, 10.0};
    cathode.reference_distance = 10.0;
  }
};

TEST_F(CathodeRegionFixture, InterpolationPointsSplitAsRequested) {
  struct Case {
    char letter;
    bool flat;
    int requested;
    int inner, outer;
    bool message;
  };
  const Case cases[] = {
      {'i', false, 10, 3, 6, false},  // a third inside, two thirds in the shells
      {'i', false, 30, 6, 14, true},  // both shares at their limits: 20
      {'i', false, 2, 1, 2, true},
      {'i', true, 10, 10, 0, false},  // a flat cathode behaves like letter o
      {'o', false, 10, 10, 0, false},
      {'o', false, 0, 1, 0, true},
      {'o', false, 25, 20, 0, true},
  };
  std::string text;
  session.units.attach_sink(channel::info_box, [&text](std::string_view record) {
    text += record;
    text += '\n';
  });
  for (const Case& c : cases) {
    text.clear();
    split_interpolation_points(session, cathode, c.letter, c.flat, c.requested, 0.8, 0, 1);
    EXPECT_EQ(cathode.inner_point_count, c.inner) << c.letter << c.requested;
    EXPECT_EQ(cathode.outer_point_count, c.outer) << c.letter << c.requested;
    EXPECT_EQ(cathode.interpolation_points, c.inner + c.outer);
    const bool inner_share = c.outer > 0;
    EXPECT_EQ(cathode.inner_distance, inner_share ? 0.1 : 0.8);
    EXPECT_EQ(cathode.outer_distance, 0.8);
    EXPECT_EQ(text.find("region has been reset to ") != std::string::npos, c.message) << c.letter << c.requested;
  }
}

TEST_F(CathodeRegionFixture, VirtualSegmentsBeyondTheTableAreRefused) {
  cathode.interpolation_points = 3;
  EXPECT_EQ(check_virtual_capacity(session, cathode, 1000, 0), 3000);
  EXPECT_THROW(check_virtual_capacity(session, cathode, 1000, 1), RunAborted);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.error_text(0).find("You have  1000 cathode segments and  3 interpolation points"), std::string::npos)
      << ui.error_text(0);
  EXPECT_NE(ui.error_text(0).find("and so have an additional  3000 virtual cathode segments."), std::string::npos);
  // The layout itself never writes past the table.
  cathode.inner_point_count = 3;
  EXPECT_THROW(lay_out_virtual_segments(session, cathode, segments, 2998, 1, Vec3{0.0, 0.0, 1.0}), RunAborted);
  EXPECT_EQ(segments[2999](seg::type_code), 0.0);
}

TEST_F(CathodeRegionFixture, InnerSegmentsMoveIntoTheInnerRegionAndShellsScaleAboutTheReferencePoint) {
  cathode.inner_distance = 0.1;
  cathode.outer_distance = 0.8;
  cathode.inner_point_count = 3;
  cathode.outer_point_count = 6;
  cathode.interpolation_points = 9;
  lay_out_virtual_segments(session, cathode, segments, nseg, 1, Vec3{0.0, 0.0, 1.0});
  for (int p = 1; p <= 3; ++p) {
    const SegmentRecord& s = segments[nseg + p];
    const double f = (4.0 * p * p * p + 4.0 * p - 6.0 * p * p - 1.0) / (4.0 * 27.0);
    EXPECT_NEAR(s(seg::centre + 2), f * 0.1, 1e-15) << p;
    EXPECT_NEAR(s(seg::corner4 + 2), f * 0.1, 1e-15);
    EXPECT_NEAR(s(seg::quadrature_points + 2), f * 0.1, 1e-15);
    EXPECT_EQ(s(seg::area), 1.0);
    EXPECT_EQ(s(seg::electrode_number), 0.0);  // elements 76-84 are not copied
    EXPECT_EQ(cathode.virtual_child_factors[static_cast<std::size_t>(nseg + p - 1)], 1.0);  // flat
  }
  EXPECT_NEAR((4.0 * 27 + 12 - 54 - 1) / 108.0, 65.0 / 108.0, 1e-15);  // the last inner one at 0.60 of the depth
  for (int p = 1; p <= 6; ++p) {
    const SegmentRecord& s = segments[nseg + 3 + p];
    const double f = ((p - 0.5) / 6.0) * ((p - 0.5) / 6.0);
    const double g = ((0.8 - 0.1) * f + 0.1 + 10.0) / 10.0;
    // Scaled about (0, 0, 10): the centre lies at distance g x 10 from it.
    EXPECT_NEAR(s(seg::centre + 2), 10.0 - 10.0 * g, 1e-12) << p;
    EXPECT_NEAR(s(seg::corner1), 0.5 * g * 1.1, 1e-12);
    EXPECT_NEAR(s(seg::area), g * g * 1.21, 1e-12);
    EXPECT_NEAR(s(seg::radius), std::sqrt(0.5) * g * 1.1, 1e-12);
    EXPECT_NEAR(s(seg::plane_constant), s(seg::corner1 + 2), 1e-12);
  }
  EXPECT_EQ(cathode.segment_child_factors[0], 1.0);
}

TEST_F(CathodeRegionFixture, CurvatureFactorsOfConvexAndConcaveSegments) {
  // A doubly curved segment (type 2) of radius 5 mm, the inner region 0.5 mm deep.
  const double x = 0.5 * 0.5 / 5.0;
  EXPECT_NEAR(child_curvature_factor(session, 2, 0.5, 5.0, 0.5, false),
              (1.0 - 0.777 * x * x + 0.512 * x * x * x) * std::exp(8.0 * x / 15.0), 1e-15);
  EXPECT_NEAR(child_curvature_factor(session, 2, 0.25, 5.0, 0.5, true),
              (1.0 - 0.259 * 0.025 * 0.025 + 0.171 * 0.025 * 0.025 * 0.025) * std::exp(8.0 * 0.025 / 15.0), 1e-15);
  // Singly curved (type 5): x = sd / R.
  EXPECT_NEAR(child_curvature_factor(session, 5, 0.5, 5.0, 0.5, false),
              (1.0 - 0.34 * 0.01 + 0.204 * 0.001) * std::exp(4.0 * 0.1 / 15.0), 1e-15);
  // Flatter than 1000 x the depth: no factor.
  EXPECT_EQ(child_curvature_factor(session, 2, 0.5, 501.0, 0.5, false), 1.0);
  // The inner region reaching past 90 % of the way to a centre of curvature.
  EXPECT_THROW(child_curvature_factor(session, 3, -0.5, 0.52, 0.5, false), RunAborted);
  EXPECT_EQ(ui.error_text(0).rfind("Inner cathode region of a concave cathode extendstoo far", 0), 0u);
}

}  // namespace
}  // namespace tyx
