// The size of focus of a traced set against sizes worked out by hand: the
// penalty beyond the maximum distance R (a ray at 3R with P = 2 counts 5R,
// a lost ray (1 + 4P) R), the nearest N rays, current weights, free
// centres, angle and voltage limits and the current within a radius; and
// the endless loop of a one-variable search.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "run3d/run_loop.hpp"
#include "run3d/run_state.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx {
namespace {

using tyx::testing::RecordingUserInterface;

// A ray's final point and the current it carries. The current defaults to 1, so the cases that
// don't mention weights can leave the fourth value out of the braces.
struct Ray {
  double x, y, z;
  double current = 1.0;
};

// Put into x, this marks a ray as lost. Such a ray must stay out of a centroid: one value of 1e10
// averaged in would move the centre by thousands of millions of mm.
constexpr double lost = 1.0e10;

// A state with the rays of a pass (final points), one centre (0, 0, 0),
// R = 1 mm and P = 2.
std::unique_ptr<Run3DState> state_with(const std::vector<Ray>& rays, char measure, int considered) {
  auto state = std::make_unique<Run3DState>();
  FocusSettings& f = state->focus;
  f.size_measure = measure;
  f.centre_kind = 's';
  f.rays_considered = considered;
  f.maximum_distance = 1.0;
  f.penalty_factor = 2.0;
  f.variable_count = 1;
  RayPassState& p = state->pass;
  p.deposit_ray_count = static_cast<int>(rays.size());
  for (std::size_t k = 0; k < rays.size(); ++k) {
    // Rays are numbered from 1 in the state's tables, while the vector counts from 0.
    const int i = static_cast<int>(k + 1);
    p.final_ray_values(1, i) = rays[k].x;
    p.final_ray_values(2, i) = rays[k].y;
    p.final_ray_values(3, i) = rays[k].z;
    p.final_ray_values(6, i) = 1.0;  // moving along z
    state->test_planes.focus_plane_currents(1, i) = rays[k].current;
  }
  return state;
}

TEST(SizeFocus, SizesWorkedOutByHand) {
  // One row of the table. `setup` runs after state_with and so overrides its defaults;
  // `constraints` is the number of limits expected to be counted as exceeded.
  struct Case {
    std::string name;
    std::vector<Ray> rays;
    char measure;
    int considered;
    std::function<void(Run3DState&)> setup;
    double size;
    int constraints;
  };
  const auto none = [](Run3DState&) {};
  // With R = 1 and P = 2 a distance d beyond R counts 1 + 2 (d - 1): 3 gives 5. The growth stops
  // at 5R, where it reaches the 9 of a lost ray, so the ray at 7 gives 9 and not 13. In the
  // weighted case ray 3 lies on the centre but is not used, and the result is 2.6 / 4 = 0.65. With
  // zero weights the nearest two, at 0 and 0.2, give 0.1. The free centre is at x = 0.8, so the
  // distances are 0.2, 0.2 and 9, and measure 'i' gives 9.2, not their sum 9.4.
  const std::vector<Case> cases{
      {"all lost, mean", {{lost, 0, 0}, {lost, 0, 0}}, 'm', 2, none, 9.0, 0},
      {"all lost with an angle limit",
       {{lost, 0, 0}, {lost, 0, 0}},
       'm',
       2,
       [](Run3DState& s) {
         s.focus.angle_limit_count = 1;
         s.focus.angle_direction = {0, 0, 1};
         s.focus.angle_factor = 1.0;
         s.focus.angle_limit = -0.5;  // its magnitude is used
       },
       9.0 + 2.0,
       1},
      {"a ray at 3R counts 5R", {{3, 0, 0}}, 'i', 1, none, 5.0, 0},
      {"beyond 5R as lost", {{0, 7, 0}}, 'i', 1, none, 9.0, 0},
      {"inside R as it is", {{0, 0, 0.5}}, 'r', 1, none, 0.5, 0},
      {"the nearest two of four", {{0.8, 0, 0}, {0.1, 0, 0}, {lost, 0, 0}, {0.3, 0, 0}}, 'm', 2, none, 0.2, 0},
      {"weighted: rays 1 and 2 by number",
       {{0.8, 0, 0, 3.0}, {0.2, 0, 0, 1.0}, {0.0, 0, 0, 1.0}},
       'm',
       2,
       [](Run3DState& s) { s.focus.current_weighting = 1; },
       (3.0 * 0.8 + 1.0 * 0.2) / 4.0,
       0},
      // Weighting is switched off, and then the nearest two rays count.
      {"zero weights of the considered rays: unit weights",
       {{0.8, 0, 0, 0.0}, {0.2, 0, 0, 0.0}, {0.0, 0, 0, 1.0}},
       'm',
       2,
       [](Run3DState& s) { s.focus.current_weighting = 1; },
       0.1,
       0},
      {"rms", {{0.3, 0, 0}, {0, 0.4, 0}}, 'r', 2, none, std::sqrt((0.09 + 0.16) / 2.0), 0},
      {"free centre: centroid",
       {{1.0, 0, 0}, {0.6, 0, 0}, {lost, 0, 0}},
       'i',
       3,
       [](Run3DState& s) { s.focus.centre_kind = 'f'; },
       0.2 + 9.0,
       0},
      {"free group of lost rays",
       {{lost, 0, 0}, {lost, 0, 0}, {0.5, 0, 0}},
       'm',
       2,
       [](Run3DState& s) {
         // The group holds just the two lost rays, so no ray is left to form its centroid. The
         // expected size is 18, twice what the same two rays give about a fixed centre, and the
         // good third ray outside the group does not lower it.
         s.focus.centre_kind = 'T';
         s.focus.group_count = 1;
         s.focus.group_first(1) = 1;
         s.focus.group_last(1) = 2;
       },
       9.0 * 2,
       0},
      {"lower voltage limit below it",
       {{0, 0, 0}, {0, 0, 0.1}},
       'i',
       2,
       [](Run3DState& s) {
         // The voltage of 90 is 10 below the limit of 100. That adds 0.05 to the plain size of 0.1
         // and counts as one exceeded constraint.
         s.focus.variable_count = 2;
         s.focus.voltage_limit_count = 1;
         s.focus.voltage_limits(1) = VoltageLimit{"lower", 1.01, 100.0, 0.01};
         s.voltages.voltage(1) = 90.0;
       },
       0.1 + 0.1 / 2.0,
       1},
      {"lower voltage limit above it",
       {{0, 0, 0}, {0, 0, 0.1}},
       'i',
       2,
       [](Run3DState& s) {
         // At 110 the lower limit of 100 is kept, so the size stays at the plain 0.1 and no
         // constraint is counted.
         s.focus.voltage_limit_count = 1;
         s.focus.voltage_limits(1) = VoltageLimit{"lower", 1.01, 100.0, 0.01};
         s.voltages.voltage(1) = 110.0;
       },
       0.1,
       0},
      {"current within r1, graded to r2",
       {{0.5, 0, 0, 2.0}, {1.5, 0, 0, 4.0}, {3.0, 0, 0, 8.0}, {lost, 0, 0, 16.0}},
       'z',
       2,
       [](Run3DState& s) {
         // The result is the collected current with its sign reversed, so that a search for the
         // smallest size finds the largest current. The ray at 0.5 counts in full (2), the one at
         // 1.5 by (2 - 1.5) / (2 - 1) = 0.5 of its 4, and those at 3 and beyond add nothing: -4 in
         // all.
         s.focus.maximise_current = 1;
         s.focus.acceptance_radius = 1.0;
         s.focus.grading_radius = 2.0;
       },
       -(2.0 + 4.0 * 0.5),
       0},
      {"current with r2 at most r1",
       {{0.5, 0, 0, -2.0}, {1.5, 0, 0, 4.0}},
       'z',
       2,
       [](Run3DState& s) {
         // With r2 equal to r1 there is no band to grade over, and r2 - r1 would be a zero
         // divisor. The edge is sharp: the ray at 1.5 adds nothing, and the current of -2 counts
         // by its magnitude.
         s.focus.maximise_current = 1;
         s.focus.acceptance_radius = 1.0;
         s.focus.grading_radius = 1.0;
       },
       -2.0,
       0},
  };
  for (const Case& c : cases) {
    // Each case gets its own session and state, because SIZE_FOCUS writes to the state and a
    // changed setting would otherwise carry over to the next case.
    RecordingUserInterface ui;
    Session session(ui);
    const auto state = state_with(c.rays, c.measure, c.considered);
    c.setup(*state);
    // The counter belongs to the caller; SIZE_FOCUS raises it by one per call.
    int calls = 0;
    EXPECT_NEAR(SIZE_FOCUS(session, *state, calls), c.size, 1e-12) << c.name;
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_EQ(state->values.constraints_exceeded, c.constraints) << c.name;
  }
}

TEST(SizeFocus, FreeCentresAreWrittenForTheWholeGroup) {
  RecordingUserInterface ui;
  Session session(ui);
  // The centroid of the two good rays is ((1 + 3) / 2, (2 + 4) / 2) = (2, 3). Ray 3 is lost and
  // beyond the two rays considered, yet its centre must be filled in as well.
  const auto state = state_with({{1, 2, 0}, {3, 4, 0}, {lost, 0, 0}}, 'm', 2);
  state->focus.centre_kind = 'f';
  int calls = 0;
  SIZE_FOCUS(session, *state, calls);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(state->focus.focus_centres(1, i), 2.0);
    EXPECT_EQ(state->focus.focus_centres(2, i), 3.0);
  }
}

TEST(SizeFocus, RefusedSettingsStopTheRun) {
  struct Case {
    std::function<void(Run3DState&)> setup;
    std::string message;
  };
  // Each setup spoils one setting of a state that is otherwise accepted: 5 rays wanted of 2, a
  // current search with a centre that is not fixed, and weighting when the currents of all rays
  // are zero. The last differs from the zero-weight case above, where a ray outside the considered
  // ones still carries current.
  const std::vector<Case> cases{
      {[](Run3DState& s) { s.focus.rays_considered = 5; },
       "Requested number of rays to be included in\nthe optimisation of the focus is     5\n"
       "which is larger than the total available number     2"},
      {[](Run3DState& s) {
         s.focus.maximise_current = 1;
         s.focus.centre_kind = 'T';
       },
       "The option to maximise the current within a given radius\ncan only be used with a fixed focus.\n"
       "Search for \"focus...\" in the Help file."},
      {[](Run3DState& s) {
         s.focus.current_weighting = 1;
         s.test_planes.focus_plane_currents.fill(0.0);
       },
       "It seems that the currents are zero, so therefore\n"
       "the options to maximise the current within a given radius\n"
       "or to use the currents as weighting factors cannot be used.\n"
       "Search for \"focus...\" in the Help file."},
  };
  for (const Case& c : cases) {
    RecordingUserInterface ui;
    Session session(ui);
    const auto state = state_with({{0, 0, 0}, {1, 0, 0}}, 'm', 2);
    c.setup(*state);
    int calls = 0;
    EXPECT_THROW(SIZE_FOCUS(session, *state, calls), RunAborted);
    // The whole text is compared, so line breaks and the padding of the numbers count too.
    EXPECT_EQ(ui.error_text(), c.message);
  }
}

// With one variable a trial at a value already measured (within 0.001 of
// the excursion) is answered from the history without a run; after more
// than twice the trial limit such answers the search is an endless loop.
TEST(SimplexTry, OneVariableRepeatsEndInTheEndlessLoopStop) {
  RecordingUserInterface ui;
  Session session(ui);
  Run3DState state;
  FocusSettings& f = state.focus;
  f.variable_count = 1;
  // The excursion sets the width of a match: 0.001 x 10 = 0.01. The trial at 60.005 is 0.005 from
  // the stored 60, so it is answered with that entry's size, 0.5.
  f.excursions(1) = 10.0;
  f.trial_limit = 3;
  f.history_count = 2;
  state.values.history_values = {{50.0, 60.0}};
  state.values.history_sizes = {{0.25, 0.5}};
  OneBasedList<double> point(FocusSettings::max_variables, 0.0);
  point(1) = 60.005;
  // Six answers are exactly twice the limit of 3 and still allowed; the seventh call below is the
  // first one over it.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(SIMPLEX_TRY(session, state, 's', point, 0, 0.0), 0.5) << k;
  // Answers from the history are not counted as trials, so the trial limit alone would not end
  // such a search.
  EXPECT_EQ(state.values.trial_counter, 0);
  EXPECT_THROW(SIMPLEX_TRY(session, state, 's', point, 0, 0.0), RunAborted);
  EXPECT_EQ(ui.error_text(),
            "Simplex routine is caught in an endless loop\n"
            "-which can happen when only one voltage is being adjusted,\n"
            "Try changing the initial voltages.");
}

}  // namespace
}  // namespace tyx
