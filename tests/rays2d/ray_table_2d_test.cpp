// The lines the tracer gives the ray table of the ray-tracing window: the
// point of every step, the stop line of a ray at its last step, the raise
// of the counter by 3 at every ray end, and the two spacing lines that
// clear a stop line four stored points after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rays2d/trajint2d.hpp"
#include "tests/rays2d/tracer_files_2d.hpp"

namespace tyx::rays2d_testing {
namespace {

using namespace tyx::rays2d;

// No field: a ray keeps its speed.
class NoField : public RayFieldSource2D {
 public:
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
};

// The calls the tracer makes on the ray table, in order: "P" a point,
// "S:" a status line, "+n" a raise of the counter.
class RecordingTable : public WindowlessTracerFrame {
 public:
  std::vector<std::string> calls;
  void PRNT_TRJ(const RayPoint2D&, int) override { calls.push_back("P"); }
  void write_ray_status(std::string_view text) override { calls.push_back("S:" + std::string(text)); }
  void advance_ray_table(int lines) override { calls.push_back("+" + std::to_string(lines)); }
};

TEST(RayTable2D, StopLinesRaiseAndSpacingInRayOrder) {
  TracerFiles2D h;
  RecordingTable table;
  NoField field;
  RaySetCall call;
  call.step_as_length = 1;
  call.step_length = 0.1;
  call.default_max_step = 0.1;
  call.final_time = 1.0;
  call.ray_limits[5] = 1.0;  // upper z
  // Two rays of 100 eV along z: the first from z = 0.65 passes z = 1 in its
  // fourth step, the second from 0 in its tenth.
  h.input("set\n0.5, 0.65, 0.0, 1.0, 100.0, 0.0\n0.5, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  ASSERT_EQ(h.stops([&] { TRAJINT(h.session, table, h.records, call, field); }), "");
  std::vector<std::string> expected;
  // Ray 1: its start and three steps, then the stop line instead of a point.
  for (int i = 0; i < 4; ++i) expected.push_back("P");
  expected.push_back("S:     z > upper limit");
  expected.push_back("+3");
  // Ray 2 (ray 1 stored 5 points): its start and three steps, then at its
  // fourth step (5 + 4 points stored before it) the two spacing lines.
  for (int i = 0; i < 4; ++i) expected.push_back("P");
  expected.push_back("S:");
  expected.push_back("S:");
  for (int i = 0; i < 6; ++i) expected.push_back("P");
  expected.push_back("S:     z > upper limit");
  expected.push_back("+3");
  EXPECT_EQ(table.calls, expected);
}

}  // namespace
}  // namespace tyx::rays2d_testing
