#include "run2d/space_charge_pass_2d.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx::run2d {

namespace {

// The iterations end after this one when the next line begins with 'f'
// (that line is used up) or there is no line.
void look_for_finish_2d(Session& session, SpaceChargePass2d& a) {
  int& last = *a.last_iteration;
  if (last == 10000) {
    std::string line;
    if (session.units.read_record(a.input_unit, line) != fio::IoStat::ok) {
      *a.iterations_finished = 1;
    } else if (!line.empty() && line[0] == 'f') {
      *a.iterations_finished = 1;
    } else {
      session.units.backspace(a.input_unit);
    }
  } else if (last == a.iteration_counter) {
    last = 0;
  }
}

// Calls f with the charge of every outer virtual cathode segment.
template <class F>
void for_each_outer_virtual_charge(SpaceChargePass2d& a, F&& f) {
  if (a.outer_points == 0) return;
  for (int k = 1; k <= a.cathode_segments; ++k) {
    for (int b = 1; b <= a.outer_points; ++b) {
      const int s = a.segment_count + a.inner_points + (k - 1) * a.interpolation_points + b;
      if (s >= 1 && s <= static_cast<int>(a.segment_charges.size())) f(a.segment_charges[static_cast<std::size_t>(s - 1)]);
    }
  }
}

void report_minimum_beyond(Session& session, const SpaceChargePass2d& a, int count) {
  if (count == 0 || a.charge_number > -1.0) return;
  const std::string text = fio::write("(I3)", count) +
                           " rays experienced a cathode space-charge potential minimum\n"
                           "that is situated outside the user-defined depth of the cathode region\n"
                           "(search for \"cathode\" in the Help menu).\n"
                           "Therefore some of the trajectory space-charges might have\n"
                           "been omitted and some of the trajectories might have\n"
                           " been reflected back to the cathode\n\n";
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (a.output_headers == 1 && session.units.is_open(channel::ray_output)) {
    session.units.write(channel::ray_output, text);
  }
  MessageLines lines;
  CLEAR_S(lines);
  lines.set_records(1, text);
  if (a.printing_level >= 0) PAUSE_MESSAGE(session, lines);
}

}  // namespace

void ADD_SPACECHARGE(Session& session, SpaceChargeState2d& sc, SpaceChargePass2d& a, DepositPieces2d& pieces) {
  if (a.space_charge_on == 0) return;
  RayDeposit2d& d = a.deposit;
  if (a.iteration_counter == 0) {
    SpaceChargeOptionCall2d c = a.options;
    c.input_unit = a.input_unit;
    c.tubes = d.use_tubes;
    c.has_first_point = !d.points.empty();
    if (c.has_first_point) c.first_point = {d.points[0][0], d.points[0][1]};
    SpaceChargeOptionsOut2d out;
    read_space_charge_options_2d(session, sc, c, out);
    if (a.options_out != nullptr) *a.options_out = out;
    if (c.trial == 0) d.symmetry = out.ray_symmetries;
  }
  if (a.reflect) a.reflect();
  look_for_finish_2d(session, a);
  d.keep_tubes = a.stochastic_last_only && a.iteration_counter == *a.last_iteration - 1;
  for_each_outer_virtual_charge(a, [](double& q) { q = 0.0; });
  int beyond = 0;
  if (a.space_charge_limited && a.emission_law) {
    d.before_ray = [&](int i) { beyond += a.emission_law(i); };
  }
  // Tubes kept from the previous iteration are not this pass's charge.
  const int kept_tubes = d.use_tubes && d.keep_tubes ? sc.run.tube_count : 0;
  const double Q = deposit_rays_2d(session, sc, d, pieces);
  report_minimum_beyond(session, a, beyond);
  if (!a.space_charge_limited || a.cathode_total == nullptr || a.previous_cathode_total == nullptr) return;
  double& total = *a.cathode_total;
  double& previous = *a.previous_cathode_total;
  if (a.iteration_counter == 0) {
    total = Q;
    return;
  }
  const double D = a.cathode_damping;
  const double R = a.iteration_counter == 1 ? total : 0.5 * (total + previous);
  // At most (2 - D) R, taken as a ratio to R so that it holds for charges
  // of either sign.
  const double moved = (1.0 - D) * Q + D * R;
  const double damped = R != 0.0 ? R * std::min(moved / R, 2.0 - D) : moved;
  previous = total;
  total = damped;
  // The damped total is what the next tracing feels: the charges just
  // deposited (cells from entry 0, tubes from entry 1, and the outer
  // virtual cathode segments, which this pass filled) are scaled to it.
  // Left undamped, the charge of a pass that emitted too much reverses the
  // field at the start points, and the emission swings or collapses.
  if (Q != 0.0 && damped != Q) {
    const double f = damped / Q;
    std::vector<double>& q = sc.run.charge;
    const bool tubes = d.use_tubes;
    const std::size_t first = tubes ? static_cast<std::size_t>(kept_tubes) + 1 : 0;
    const std::size_t last = std::min(q.size() - 1, static_cast<std::size_t>(tubes ? sc.run.tube_count : sc.mesh.cell_count));
    for (std::size_t k = first; k <= last; ++k) q[k] *= f;
    if (d.virtual_charge) for_each_outer_virtual_charge(a, [f](double& v) { v *= f; });
  }
}

}  // namespace tyx::run2d
