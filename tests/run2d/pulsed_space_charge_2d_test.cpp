// The space charge of a pulsed beam (trajectory tubes, rotational symmetry)
// in batch runs of the program's tracer: each tube counts for the part of
// its times of flight inside the pulse window [T - w/2, T + w/2] (w the
// pulse length, the start clipped at 0), T the time of the ray being
// traced, or the time the fields are asked at when no ray is traced.
//
// The beam is that of space_charge_beam_tube.dat (20 rays of a uniform
// 1000 eV beam of radius 2 mm, traced twice, the second time in the tubes
// of the first), with both sets pulsed. Each ray starts at a random offset
// in [0, w), from a generator seeded before the run.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fields2d/point_field_2d.hpp"
#include "run2d/run_loop_2d.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

using namespace tyx::run2d;

constexpr int beam_rays = 20;

// The fixture with both ray sets pulsed (pulse length w, ms, none when
// empty), with a tenth of each ray's current when `scaled_down`.
std::string beam_text(const std::string& w, bool scaled_down) {
  std::string text = fixture_text("space_charge_beam_tube.dat");
  if (!w.empty()) {
    for (int k = 0; k < 2; ++k)
      text = replaced(text, "set of single rays\n", "Pet of single rays\n" + w + "   pulse length (ms)\n");
  }
  if (scaled_down) {
    std::istringstream in(text);
    text.clear();
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(" 1000 0.005");
      if (at != std::string::npos && at + 11 == line.size()) line = line.substr(0, at) + " 1000 0.0005";
      text += line + "\n";
    }
  }
  return text;
}

// The program's tracer, keeping the start time of each ray of every pass
// (the time of its first stored point).
class StartTimesTracer : public RaySetTracer2D {
 public:
  void trace(Session& session, Run2DState& state, RunLoop2D& loop) override {
    tracer_->trace(session, state, loop);
    std::vector<double> t;
    const rays2d::RaySetRecords& r = loop.rays;
    for (int i = 1; i <= r.ray_count; ++i) {
      const int first = i == 1 ? 0 : r.ray_plot_end[static_cast<std::size_t>(i - 2)];
      t.push_back(r.plot_points[static_cast<std::size_t>(first)][2]);
    }
    passes.push_back(t);
  }
  std::vector<std::vector<double>> passes;

 private:
  std::unique_ptr<RaySetTracer2D> tracer_ = program_ray_set_tracer();
};

struct BeamRun {
  std::unique_ptr<Run2D> run = std::make_unique<Run2D>();
  StartTimesTracer* tracer = nullptr;
  std::string out, coordinates;
};

BeamRun run_beam(const std::string& text, int threads) {
  omp_set_num_threads(threads);
  BeamRun b;
  b.run->session.flags.batch_mode = 1;
  b.run->state.run_loop->rays.pass.run_random.seed(4321);
  auto t = std::make_unique<StartTimesTracer>();
  b.tracer = t.get();
  b.run->state.run_loop->tracer = std::move(t);
  EXPECT_TRUE(b.run->run(text)) << b.run->error();
  omp_set_num_threads(omp_get_num_procs());
  b.out = without_time_lines(b.run->text_of("beam.out"));
  b.coordinates = b.run->text_of("beam.yzz");
  return b;
}

// The space-charge potential of the run's last deposit at a point, with the
// pulse window centred on T.
double potential_at(const BeamRun& b, const fields2d::Point2d& p, double T) {
  fields2d::FieldContext2d ctx = *b.run->state.field;
  ctx.space_charge_time = T;
  return fields2d::SPCH_V(ctx, p);
}

// A short pulse, w = 2e-6 ms against a flight time tau of about 1.02e-5 ms:
// the window around T = 5e-6 ms lies inside the flight of every ray (their
// offsets are below w), so it holds w / tau of each ray's charge. Far from
// the beam (5 m off the axis) the potential is that of the charge alone:
// the unpulsed run's times w / tau. A window after every flight holds
// nothing.
TEST(PulsedSpaceChargeRun, ShortPulseWindowHoldsItsShareOfEveryRay) {
  const double w = 2.0e-6;
  const BeamRun plain = run_beam(beam_text("", false), 1);
  const BeamRun pulsed = run_beam(beam_text("2e-6", false), 1);
  const RunLoop2D& loop = *pulsed.run->state.run_loop;
  ASSERT_EQ(loop.space_charge.tube_count, beam_rays * 40);
  // The flight time of each ray: from its first tube's start to its last
  // tube's end.
  double tau = 0.0, latest_start = 0.0, earliest_end = 1.0;
  const int per_ray = loop.space_charge.tube_count / beam_rays;
  for (int i = 0; i < beam_rays; ++i) {
    const double t1 = loop.tubes[i * per_ray + 1](tube2d::start_time);
    const double t2 = loop.tubes[(i + 1) * per_ray](tube2d::end_time);
    tau += (t2 - t1) / beam_rays;
    latest_start = std::max(latest_start, t1);
    earliest_end = std::min(earliest_end, t2);
  }
  const double T = 5.0e-6;
  ASSERT_LT(latest_start, T - 0.5 * w);
  ASSERT_GT(earliest_end, T + 0.5 * w);
  const fields2d::Point2d far{5000.0, -18.0};
  const double full = potential_at(plain, far, T);
  ASSERT_LT(full, 0.0);  // electrons
  EXPECT_NEAR(potential_at(pulsed, far, T), full * w / tau, 3e-3 * std::abs(full * w / tau));
  EXPECT_EQ(potential_at(pulsed, far, 1.0), 0.0);
  // The unpulsed beam counts whole at any time.
  EXPECT_EQ(potential_at(plain, far, 1.0), full);
}

// A long pulse, w = 1e-4 ms, ten flight times: a ray of the second pass
// starting at t0 takes a ray of the first pass (start s0) whole when
// |s0 - t0| <= w/2, and not at all otherwise, all along its flight. At a
// tenth of the current the rays spread little and none overtakes another,
// so the field a ray meets is the uniform beam's, E ~ (i - 1/2) for ray i
// counted from the axis (the rays inside it and half its own ring), times
// the share of those rings in its window: its displacement at the test
// line is the unpulsed run's times c / (i - 1/2), c = (the rays inside it
// that its window takes) + 1/2 (its own ring, when taken). The same bytes
// on 1 and 8 threads.
TEST(PulsedSpaceChargeRun, SecondPassRaysFeelTheRaysInTheirWindow) {
  const double w = 1.0e-4;
  const BeamRun plain = run_beam(beam_text("", true), 1);
  const BeamRun one = run_beam(beam_text("1e-4", true), 1);
  const BeamRun eight = run_beam(beam_text("1e-4", true), 8);
  EXPECT_EQ(one.out, eight.out);
  EXPECT_FALSE(one.coordinates.empty());
  EXPECT_EQ(one.coordinates, eight.coordinates);
  EXPECT_EQ(eight.run->state.run_loop->rays.rays_traced_again, 0);
  ASSERT_EQ(one.tracer->passes.size(), 2u);
  const std::vector<double>& first = one.tracer->passes[0];
  const std::vector<double>& second = one.tracer->passes[1];
  ASSERT_EQ(first.size(), static_cast<std::size_t>(beam_rays));
  ASSERT_EQ(second.size(), static_cast<std::size_t>(beam_rays));
  const rays2d::RaySetRecords& p = plain.run->state.run_loop->rays;
  const rays2d::RaySetRecords& q = one.run->state.run_loop->rays;
  int cut = 0, checked = 0;
  for (int i = 2; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const double t0 = second[static_cast<std::size_t>(i - 1)];
    // A ring whose offset lies within 2 % of w of the window's edge is cut
    // a few mm from the ray (2 % of w is 37 mm of flight): its share is
    // neither 0 nor 1, and the ray is left out.
    bool edge = false;
    double c = 0.0;
    for (int j = 1; j <= i; ++j) {
      const double d = std::abs(first[static_cast<std::size_t>(j - 1)] - t0);
      if (std::abs(d - 0.5 * w) < 0.02 * w) edge = true;
      if (d <= 0.5 * w) c += j < i ? 1.0 : 0.5;
    }
    if (edge) continue;
    ++checked;
    if (c < i - 0.5) ++cut;
    const double r0 = std::sqrt((i - 0.5) / beam_rays) * 2.0;
    const double full = p.focus_plane_record(1, i) - r0;
    ASSERT_GT(full, 0.0);
    EXPECT_NEAR(q.focus_plane_record(1, i) - r0, full * c / (i - 0.5), 0.03 * full);
  }
  // The seed gives windows that leave rays out and windows that take all.
  EXPECT_GE(checked, 8);
  EXPECT_GE(cut, 3);
  EXPECT_LT(cut, checked);
}

}  // namespace
}  // namespace tyx::run2d_testing
