// The redraw of the stored rays of a set (PLOTTRAJECT) and the beam section
// at test line 1 (BEAM_SECTION_LINE) with its records in the Ray
// coordinates file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rays2d/ray_redraw_2d.hpp"
#include "tests/rays2d/tracer_files_2d.hpp"

namespace tyx::rays2d_testing {
namespace {

using namespace tyx::rays2d;

struct RedrawHarness : TracerFiles2D {
  RedrawCounts2D counts;
  RecordingDrawing drawing;
  // Rays with the given numbers of stored points; point c of the store is
  // (r = c, z = 10 c).
  void store(const std::vector<int>& points) {
    records.plot_points.clear();
    int c = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
      for (int i = 0; i < points[j]; ++i) {
        ++c;
        records.plot_points.push_back({1.0 * c, 10.0 * c, 0.0, -1.0 * c});
      }
      records.ray_plot_end[j] = c;
      records.focus_plane_record(1, static_cast<int>(j) + 1) = 100.0 + static_cast<double>(j);
      records.focus_plane_record(2, static_cast<int>(j) + 1) = 200.0 + static_cast<double>(j);
    }
    records.ray_count = static_cast<int>(points.size());
  }
  std::string redraw(int colour = 3) {
    return stops([&] { PLOTTRAJECT(session, &drawing, records, counts, colour, 0, 1); });
  }
};

// A ray with one stored point is passed over; a ray with none adds a table
// row; the drawn rays' rows close up in order.
TEST(PlotTraject, RaysDrawnAndTheirTablesClosedUp) {
  RedrawHarness h;
  h.store({3, 1, 0, 2});
  ASSERT_EQ(h.redraw(), "");
  ASSERT_EQ(h.drawing.lines.size(), 3u);
  EXPECT_EQ(h.drawing.lines[0].x1, 10.0);
  EXPECT_EQ(h.drawing.lines[0].y1, 1.0);
  EXPECT_EQ(h.drawing.lines[1].x2, 30.0);
  // Ray 4: points 5 and 6 (ray 2's point 4 is not joined to them).
  EXPECT_EQ(h.drawing.lines[2].x1, 50.0);
  EXPECT_EQ(h.drawing.lines[2].colour, 3);
  // The Graphics window is shown after each ray that drew lines.
  EXPECT_EQ(h.drawing.refreshed_after, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(h.counts.last_set_ray_count, 3);
  EXPECT_EQ(h.counts.last_set_plot_points[0], 3);
  EXPECT_EQ(h.counts.last_set_plot_points[1], 3);
  EXPECT_EQ(h.counts.last_set_plot_points[2], 5);
  EXPECT_EQ(h.records.focus_plane_record(1, 2), 102.0);
  EXPECT_EQ(h.records.focus_plane_record(2, 3), 203.0);
  // Non-meridional rays drawn in x-y: the up value is r cos(phi).
  RedrawHarness xy;
  xy.store({2});
  xy.records.nonmeridional_plot_xy = 1;
  ASSERT_EQ(xy.redraw(), "");
  EXPECT_EQ(xy.drawing.lines[0].y1, -1.0);
}

// The plot limit is reported once and the rest is still drawn; the 3001st
// drawn ray of the run loop's tables stops the run.
TEST(PlotTraject, PlotLimitAndTheRayTableBound) {
  RedrawHarness h;
  h.counts.plot_step_limit = 4;
  h.store({3, 3});
  ASSERT_EQ(h.redraw(), "");
  EXPECT_EQ(h.drawing.lines.size(), 4u);
  EXPECT_EQ(h.records.plot_on, 0);
  EXPECT_EQ(h.counts.plot_step_count, 4);
  EXPECT_EQ(h.counts.last_set_ray_count, 1);
  int reported = 0;
  for (const std::string& line : h.box) reported += line.find("the maximum allowed value,      4") != std::string::npos;
  EXPECT_EQ(reported, 1);

  RedrawHarness full;
  full.store(std::vector<int>(max_rays, 0));
  ASSERT_EQ(full.redraw(), "");
  EXPECT_EQ(full.counts.last_set_ray_count, max_rays);
  full.store({0});
  EXPECT_NE(full.redraw().find("larger than maximum allowed,    3000"), std::string::npos);
}

// One point: a line of half-length typical_length along the test line
// through it; none: the record 0.1 and four zeros; rays that did not reach
// the line (1e10) are left out.
TEST(BeamSectionLine, SectionPointsLineAndRecords) {
  {
    RedrawHarness h;
    h.records.focus_plane_record.fill(1.0e10);
    h.records.focus_plane_record(1, 2) = 3.0;
    h.records.focus_plane_record(2, 2) = 40.0;
    const BeamSection2D s = BEAM_SECTION_LINE(h.session, h.records, 3, {0.0, 2.0}, 5.0, 0);
    ASSERT_EQ(s.point_count, 1);
    EXPECT_EQ(h.records.focus_plane_record(1, 1), 3.0);
    const std::array<double, 4> line{8.0, 40.0, -2.0, 40.0};
    EXPECT_EQ(s.line, line);
    EXPECT_EQ(h.yzz(), (std::vector<double>{1.1, 3.0, 40.0, 8.0, 40.0, -2.0, 40.0}));
  }
  {
    RedrawHarness h;
    h.records.focus_plane_record.fill(1.0e10);
    const BeamSection2D s = BEAM_SECTION_LINE(h.session, h.records, 2, {0.0, 1.0}, 5.0, 0);
    EXPECT_EQ(s.point_count, 0);
    EXPECT_EQ(h.yzz(), (std::vector<double>{0.1, 0.0, 0.0, 0.0, 0.0}));
  }
  {
    // Two points 20 apart on the line r = z: centre between them, R = 1.1 x 10.
    RedrawHarness h;
    h.records.pass.ray_record_count = 0;
    h.records.focus_plane_record(1, 1) = 0.0;
    h.records.focus_plane_record(2, 1) = 0.0;
    h.records.focus_plane_record(1, 2) = 20.0 / std::sqrt(2.0);
    h.records.focus_plane_record(2, 2) = 20.0 / std::sqrt(2.0);
    const BeamSection2D s = BEAM_SECTION_LINE(h.session, h.records, 2, {1.0, -1.0}, 1.0, 1);
    const double c = 10.0 / std::sqrt(2.0), e = 11.0 / std::sqrt(2.0);
    EXPECT_NEAR(s.line[0], c - e, 1e-12);
    EXPECT_NEAR(s.line[1], c - e, 1e-12);
    EXPECT_NEAR(s.line[2], c + e, 1e-12);
    // Rays read back from the file: nothing is appended.
    EXPECT_TRUE(h.yzz().empty());
  }
}

}  // namespace
}  // namespace tyx::rays2d_testing
