// tyx2d's size of focus and focus trials. The size of focus takes the
// rays' records at the first test line (r or x and z, the two direction
// cosines) with their currents, and gives the shared back half
// (focus_size_core.hpp) the distances, angle penalties and weights; the
// trials are the shared downhill simplex (simplex_search.hpp) with a full
// run of tyx2d at each trial point and tyx2d's reports.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/segment_charges_2d.hpp"
#include "run3d/focus_size_core.hpp"
#include "run3d/focus_trial_report.hpp"
#include "run3d/input_lines.hpp"
#include "run3d/run_phase_modes.hpp"

namespace tyx::run2d {

namespace {

// A ray whose first coordinate is 1e8 or more counts as never having reached the line. Test this
// before using the rest of its record.
bool reached_focus_line(const OneBasedTable<double>& values, int i) { return values(1, i) < 1.0e8; }

// A focus centre of tyx2d is (r or x, 0, z) in `FocusSettings::focus_centres`.
double distance_from_centre(const OneBasedTable<double>& values, const FocusSettings& f, int i) {
  // Rays and centres are both indexed by ray number from 1, but their rows differ: z is row 2 of
  // the record and row 3 of the centre, whose row 2 is the zero y.
  const double d1 = values(1, i) - f.focus_centres(1, i);
  const double dz = values(2, i) - f.focus_centres(3, i);
  return std::sqrt(d1 * d1 + dz * dz);
}

// Connects the shared simplex search to this program's run and reports. It holds only references,
// so the session, state and loop must outlive it; whatever has to last from one trial to the next
// is kept in them and not here.
class Simplex2DCalls : public SimplexCalls {
 public:
  Simplex2DCalls(Session& session, Run2DState& state, RunLoop2D& loop)
      : session_(session), state_(state), loop_(loop) {}

  TrialRun run_trial(const OneBasedList<double>& z) override {
    // The segment charges depend on the voltages, so they are rebuilt before the run, and only
    // when set_focus_variables returns true.
    if (set_focus_variables(state_.focus, state_.magnetic.scale, state_.voltages, z)) rebuild_segment_charges(state_);
    state_.focus.focus_run = loop_.trial_counter;
    RUN_PROBLEM(session_, state_, loop_);
    // A stopped run gives no size: the first member tells the search to stop, and the 0.0 beside
    // it is not a measured focus.
    if (loop_.stop_flag == 1) return {true, 0.0};
    // The count starts from zero for each trial, so SIZE_FOCUS sees 1 every time and its check for
    // zero currents applies to every trial.
    int call_count = 0;
    return {false, SIZE_FOCUS(session_, state_, loop_, call_count)};
  }

  void report_trial(char mode, const OneBasedList<double>& z, double size, bool best) override {
    const FocusSettings& f = state_.focus;
    const MagneticScale& m = state_.magnetic.scale;
    FocusTrialReport r;
    r.output_headers = state_.general.output_headers;
    r.comma_output = state_.general.comma_output;
    r.rays_considered = f.rays_considered;
    r.variable_count = f.variable_count;
    // Voltages come first in the variable list and magnetic scale factors last. With 3 variables
    // of which 1 is magnetic, this gives 2, and the loop below picks up only variable 3.
    r.voltage_variables = f.variable_count - m.magnetic_variable_count;
    r.variable_numbers = &f.variable_numbers;
    for (int i = r.voltage_variables + 1; i <= f.variable_count; ++i)
      r.magnetic_components.push_back(m.scale_factor_slot(f.variable_numbers(i)));
    r.whole_field_scaling = m.total_scaling != 0;
    r.per_component_scaling = m.quarter_scaling != 0;
    r.voltage_offset = state_.electrodes.charge.zero_charge_offset;
    r.size_measure = f.size_measure;
    r.current_weights = loop_.flags.space_charge_on != 0 && f.current_weighting != 0;
    r.maximise_current = f.maximise_current != 0;
    r.constraints_exceeded = loop_.constraints_exceeded != 0;
    r.trial_counter = loop_.trial_counter;
    // Counted in the loop state because SIMPLEX and SIMPLEX_TRY each build their own calls object;
    // a counter held here would start again with each one.
    loop_.report_counter += 1;
    r.first_report = loop_.report_counter == 1;
    r.trial_limit = f.trial_limit;
    r.shown_number_offset = -1;
    write_focus_trial_report(session_, r, mode, z, size, best);
  }

  void endless_loop_stop() override {
    stop_with_message(session_, state_.message_lines,
                      "Simplex routine is caught in an endless loop, which\n"
                      "can happen when only one voltage is being adjusted.\n"
                      "Try changing the initial voltages.\n"
                      "Search for \"simplex...\" in the Help file.");
  }

  void all_sizes_zero_stop() override {
    stop_with_message(session_, state_.message_lines,
                      "The minimization routine is about to crash, probably because\n"
                      "all the recent values of \"size of focus\" are zero.\n"
                      "Perhaps there is something wrong in the specification\n"
                      "of the focus or the other parameters of the\n"
                      "automatic focussing option.");
  }

  void within_tolerance() override {
    if (state_.printing_level < -1) return;
    // The information box gets the message whether or not headings are on; the ray output file
    // needs headings on and must still be open.
    if (state_.general.output_headers != 0 && session_.units.is_open(channel::ray_output))
      session_.units.write(channel::ray_output, "Results are within the specified tolerance");
    session_.units.write(channel::info_box, "Results are within the specified tolerance");
  }

  void finish() override { session_.units.close(channel::ray_output); }
  bool aborted() override { return session_.flags.abort_run != 0; }

 private:
  Session& session_;
  Run2DState& state_;
  RunLoop2D& loop_;
};

SimplexLimits simplex_limits_2d(const FocusSettings& f) {
  return {f.variable_count, f.tolerance, f.trial_limit, f.excursions(1)};
}

}  // namespace

// Returns the number the simplex search minimises: a focus size plus penalties, or minus a current
// when the current is maximised. It also changes shared state: the ray weights, the constraint
// flag, the centres of a free focus and sometimes the weighting switch.
double SIZE_FOCUS(Session& session, Run2DState& state, RunLoop2D& loop, int& call_count) {
  FocusSettings& f = state.focus;
  const OneBasedTable<double>& values = loop.rays.focus_plane_record;
  const int n = loop.rays.ray_count;
  const int N = f.rays_considered;
  const double R = f.maximum_distance;
  const double P = f.penalty_factor;
  std::vector<double>& w = loop.focus_weights;

  call_count += 1;
  // With this test passed, the sums over the first N rays below stay within the rays that exist.
  if (n < N) {
    stop_with_message(session, state.message_lines,
                      "Requested number of rays to be included in optimisation of\n"
                      "the focus is larger than the total available number.\n"
                      "Search for \"focus...\" in the Help file.");
  }
  if (f.maximise_current != 0 && f.centre_kind != 's') {
    stop_with_message(session, state.message_lines,
                      "The option to maximise the current within a given radius\n"
                      "can only be used with a fixed focus.\n"
                      "Search for \"focus...\" in the Help file.");
  }

  // Ray weights: the currents at the first test line (the second record
  // for a cathode set).
  std::fill(w.begin(), w.end(), 1.0);
  if (f.current_weighting != 0 || f.maximise_current != 0) {
    const int which = loop.rays.cathode_present != 0 ? 2 : 1;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      // Weights are indexed from 1 like the ray tables, with slot 0 unused, whereas the `rays`
      // vector below starts at 0; hence the i - 1 there. The absolute value makes the sign of the
      // current irrelevant.
      w[static_cast<std::size_t>(i)] = std::abs(loop.rays.plane_currents(which, i));
      sum += w[static_cast<std::size_t>(i)];
    }
    if (call_count == 1 && std::abs(sum) < 1.0e-20) {
      stop_with_message(session, state.message_lines,
                        "It seems that the currents are zero, so therefore\n"
                        "the options to maximise the current within a given radius\n"
                        "or to use the currents as weighting factors cannot be used.\n"
                        "Search for \"focus...\" in the Help file.");
    }
  }
  // Cleared once here, since both the angle and the voltage constraints can set it and neither
  // clears it.
  loop.constraints_exceeded = 0;

  // Angle penalties, from the direction cosines at the line.
  std::vector<FocusRay> rays(static_cast<std::size_t>(std::max(n, 0)));
  const double A = std::abs(f.angle_limit);
  const double F = f.angle_factor;
  for (int i = 1; i <= n; ++i) {
    FocusRay& r = rays[static_cast<std::size_t>(i - 1)];
    r.reached = reached_focus_line(values, i);
    r.point = {values(1, i), 0.0, values(2, i)};
    if (f.angle_limit_count > 0) {
      if (!r.reached) {
        // A lost ray is charged as if it were 4A beyond the limit. With A = 0.1 rad and F = 10
        // that is 4, against 0.5 for a ray arriving at 0.15 rad.
        r.penalty = F * A * 4.0;
      } else {
        // The reference direction is (r or x, 0, z), as the focus section reads it.
        const double c = std::abs(values(3, i) * f.angle_direction[0] + values(4, i) * f.angle_direction[2]);
        const double angle = c <= 1.0 ? std::abs(std::acos(c)) : 1.57;
        r.penalty = angle <= A ? 0.0 : (angle - A) * F;
      }
      if (std::abs(r.penalty) > 1.0e-10) loop.constraints_exceeded = 1;
    }
  }

  // Minus the current within r1, graded out to r2.
  if (f.maximise_current != 0) {
    // Full weight up to r1, falling linearly to zero at r2: with r1 = 1 and r2 = 3, a ray at
    // distance 2 counts half its current. If r2 is not clearly larger than r1, the edge is sharp
    // and the division by r2 - r1 is never reached.
    const double r1 = f.acceptance_radius;
    const double r2 = f.grading_radius;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      if (!rays[static_cast<std::size_t>(i - 1)].reached) continue;
      const double d = distance_from_centre(values, f, i);
      const double wi = w[static_cast<std::size_t>(i)];
      if (d <= r1) {
        sum += wi;
      } else if (d < r2 && r1 < r2 && std::abs(r2 - r1) > 1.0e-4 * r1) {
        sum += wi * (r2 - d) / (r2 - r1);
      }
    }
    // Negative because the search minimises: more current within the radius gives a lower value.
    return -std::abs(sum);
  }

  if (f.current_weighting != 0 && loop.flags.space_charge_on != 0) {
    double sum = 0.0;
    for (int i = 1; i <= std::min(N, n); ++i) sum += w[static_cast<std::size_t>(i)];
    // Clears the switch in the settings themselves, so later trials and their reports also see
    // weighting off. It happens when the considered rays carry practically no current, or for size
    // measure 'i'.
    if (std::abs(sum) < 1.0e-10 || f.size_measure == 'i') f.current_weighting = 0;
  }
  if (f.current_weighting == 0) std::fill(w.begin(), w.end(), 1.0);
  for (int i = 1; i <= n; ++i) rays[static_cast<std::size_t>(i - 1)].weight = w[static_cast<std::size_t>(i)];

  const FocusSizeShape shape{R, P, N, f.size_measure, f.current_weighting == 0};
  double size = 0.0;
  if (f.centre_kind == 's' || f.centre_kind == 'S') {
    for (int i = 1; i <= n; ++i) rays[static_cast<std::size_t>(i - 1)].distance = distance_from_centre(values, f, i);
    size = given_centre_size(rays, shape);
  } else {
    // A wholly free focus is treated as one group holding all rays. The group is set again on each
    // call, so it follows the ray count of the present run.
    if (f.centre_kind == 'f') {
      f.group_count = 1;
      f.group_first(1) = 1;
      f.group_last(1) = n;
    }
    const double angle_penalty = f.angle_limit_count > 0 ? F * A * 4.0 : 0.0;
    // Called back with the centre found for a range of rays; storing it per ray leaves the
    // settings holding the centres of the latest trial.
    const auto set_centre = [&](int first, int last, const std::array<double, 3>& c) {
      for (int i = first; i <= last; ++i)
        for (int k = 1; k <= 3; ++k) f.focus_centres(k, i) = c[static_cast<std::size_t>(k - 1)];
    };
    // Group sizes are added, so each range is focused about its own centre while a single number
    // is minimised.
    for (int g = 1; g <= f.group_count; ++g)
      size += group_centre_size(rays, shape, f.group_first(g), f.group_last(g), angle_penalty, set_centre);
  }

  if (f.voltage_limit_count > 0) {
    // The limits are tested against the voltages now in the state, which run_trial has already set
    // to the trial point.
    const double penalty = voltage_limit_penalty(f.voltage_limits, f.voltage_limit_count, f.variable_count,
                                                 [&](int k) { return state.voltages.voltage(k); });
    size += penalty;
    if (std::abs(penalty) > 1.0e-10) loop.constraints_exceeded = 1;
  }
  return size;
}

// Makes one trial move of the search, with the same store and limits that SIMPLEX uses, so both
// work on the same simplex.
double SIMPLEX_TRY(Session& session, Run2DState& state, RunLoop2D& loop, char mode, OneBasedList<double>& point,
                   int worst, double factor) {
  SimplexStore store = loop.simplex_store(state);
  Simplex2DCalls calls(session, state, loop);
  return simplex_try(store, simplex_limits_2d(state.focus), calls, mode, point, worst, factor);
}

void SIMPLEX(Session& session, Run2DState& state, RunLoop2D& loop) {
  SimplexStore store = loop.simplex_store(state);
  Simplex2DCalls calls(session, state, loop);
  simplex_search(store, simplex_limits_2d(state.focus), calls);
}

void rebuild_segment_charges(Run2DState& state) {
  const int n = state.geometry.segment_count;
  // Element 0 of the charge array is unused; the span starts at element 1 and covers exactly the n
  // segments. The new charges are combined from stored unit charges and the present voltages, so
  // the voltages must be set before this is called.
  std::span<double> q(state.segment_charges.data() + 1, static_cast<std::size_t>(n));
  superpose_unit_charges(state.charge.unit_charges, state.voltages, state.voltages.voltage_count, q);
}

}  // namespace tyx::run2d
