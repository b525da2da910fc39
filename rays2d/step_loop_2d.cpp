// The step loop of tyx2d's tracer: one ray traced by `SetTracer::RayStages`
// in the stages of tyx3d's step loop (rays3d/step_loop.cpp), with the
// helpers of its steps: the step lines and their interpolated points, the
// user scattering, the turn of a ray out of the meridional plane, the step
// regions and the steps near a curved cathode.
//
// A ray's state (`RayState2D`, its lines, records, drawn points and test
// records) lives in its `StartedRay`, so that rays can be integrated side
// by side; the stages object holds what its stages share for one pass
// through them: the integration contexts of the meridional and the
// non-meridional equations of motion, the step control's tables, the
// speed rules and the start values of the ray.
#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "rays2d/set_tracer_2d.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "rays3d/tracing_status.hpp"

namespace tyx::rays2d {

// One ray through the stages of the step loop. The start stages run when
// the ray is started (in ray order); the others when it is integrated, in
// order or beside other rays (with the fields and session of a worker).
class SetTracer::RayStages {
 public:
  RayStages(SetTracer& tracer, StartedRay& started, RayFieldSource2D& ray_fields, Session& ray_session,
            RunControlPoll* run_poll);

  // The status line, the voltages at the start time, the start potential
  // and kinetic energy (a cathode ray's from its emission); false (after
  // the lines of a ray not started) when the ray is not started.
  bool start_ray(RayPoint7 start);
  // The checks and lines at the start: the total-energy note, the start
  // speed and direction, the pulse offset, the oscillating voltages, the
  // start point written and drawn, the point and azimuth histories.
  void start_checks();
  // The voltages at the start time, the per-ray resets of the step tests,
  // the longest and the first step (a field-emission cathode's over its
  // field point's distance, from rest by the field), the direction of time
  // and the cathode's forward check.
  void first_step();
  // The Ray coordinates records, the step base, the speed rules and the
  // start of the step loop.
  void prepare_step_loop();
  // One integration step: the guard of a batch run on rays that never end,
  // the step regions and clip, the mass and fields
  // at the step start, the error scales, the meridional or non-meridional
  // Bulirsch-Stoer step and the speed-change control; false when the step
  // is to be redone from its start.
  bool integrate_step();
  // The end of an accepted step: the new point, the energy balance, the
  // next-step limits, the step tests with a secondary's restart, and the
  // azimuth at a test-line crossing of a non-meridional ray.
  void end_of_step();
  // The Ray coordinates records, the step lines, the extremes and drawing
  // of the step, the ray table, the drawn point and the run control.
  void record_step();
  // The user scattering of the step; then the step's end starts the next.
  void scatter_call();
  // The end of the ray's Ray coordinates records (its lines and records
  // follow in ray order, `finish_ray`).
  void end_ray() { ray.coordinates.end(); }

  bool ray_going() const { return s.ray_going == 1; }

 private:
  // Every ray starts as the primary particle: a secondary of its own kind
  // changes the particle until the ray ends.
  struct PrimaryParticle {
    SetTracer& t;
    double q = t.charge_number_, sign = t.charge_sign_, mass = t.mass_kg_, q_over_m = t.q_over_m_,
           tests_q = t.tests_setup_.charge_number;
    ~PrimaryParticle() {
      t.charge_number_ = q;
      t.charge_sign_ = sign;
      t.mass_kg_ = mass;
      t.q_over_m_ = q_over_m;
      t.tests_setup_.charge_number = tests_q;
    }
  };

  // A zero period with an amplitude stops the run; a quarter of the
  // shortest period below the step duration is warned about.
  void check_oscillation_periods();
  // The speed-change control after the step (at most one retry each way,
  // a decelerating ray never overshooting its turning point by more than a
  // step): true when the step is to be redone with the new trial step.
  bool control_speed_change();
  // The guard's stop of the ray after `steps` steps: in the run's own
  // session the stop; beside other rays the ray keeps what it exceeded and
  // ends its worker's part, the stop coming in ray order.
  [[noreturn]] void endless_ray_stop(EndlessRay kind, long long steps);
  // The kinetic energy and potential of the step end: from the speed while
  // the voltages vary (or the particle changed), else conserved from the
  // start with the speed rescaled to it (a negative energy ends the ray).
  void balance_energy(bool varied);
  // The limits of the next trial step: the longest step, the growth of the
  // first steps, a cathode ray's first steps, the curved cathode region and
  // at most twice the step done.
  void limit_next_step();
  // The end-of-step tests and their outcomes: the lines, messages and ray
  // table, a turn out of the meridional plane, a particle of its own kind,
  // the history of a step moved onto an electrode and a secondary.
  void step_tests();
  void change_particle(StepTestRay2D& tr);
  void shift_history(StepTestRay2D& tr);
  void crossing_azimuths();

  // The state (r, z, phi, vr, vz, phirate) in x, y, z and back; in planar
  // systems the phi slots hold y and vy.
  RayState to_cartesian(const RayState& b) const {
    if (planar) return {b[0], b[2], b[1], b[3], b[5], b[4]};
    return cartesian_state(b);
  }
  RayState from_cartesian(const RayState& y3, double phi_before) const {
    if (planar) return {y3[0], y3[2], y3[1], y3[3], y3[5], y3[4]};
    return cylindrical_state(y3, phi_before);
  }
  // The squared azimuthal speed of a state (0 for meridional rays).
  double w2(const RayState& b) const {
    if (!non) return 0.0;
    const double w = t.azimuthal_speed(b[0], b[5]);
    return w * w;
  }
  static double with_sign(double magnitude, double like) {
    return like < 0.0 ? -std::fabs(magnitude) : std::fabs(magnitude);
  }
  double cut_to_max(double h) const { return std::fabs(h) > s.max_step ? with_sign(s.max_step, h) : h; }

  // The tracer, the ray and what it is traced with.
  SetTracer& t;
  StartedRay& ray;
  RayFieldSource2D& fields;
  Session& session;
  RunControlPoll* const poll;
  RaySetRecords& r;
  const RaySetCall& c;
  const int k;
  RayState2D& s;
  // A ray of a cathode set, and one of a field-emission or Schottky
  // cathode (emitted from its field point).
  const bool cathode_ray;
  const bool emitted;
  const bool as_length;
  // The start: the point, the start time (ms), the kinetic energy (eV),
  // the total energy of total-energy sets, the emission of a cathode ray,
  // the current and the source area.
  RayPoint7 point{};
  double t0 = 0.0;
  double E = 0.0;
  double total = 0.0;
  CathodeRayStart2D cathode_start;
  double current = 0.0;
  double area = 0.0;
  // The integration: the particle restored at the end, the meridional
  // kinematics and context, the non-meridional ones (integrated in x, y, z
  // with the 3D equations of motion over the fields of the meridional
  // plane; a secondary by the Lambert law turns a meridional ray
  // non-meridional in its loop), the step control's tables.
  PrimaryParticle primary;
  RayKinematics2D kin;
  MeridionalContext ctx;
  bool non;
  const bool planar;
  RayKinematics kin3;
  NonMeridionalContext nctx;
  BulirschStoerTables tables;
  // The speed rules: the step inaccuracy and the allowed change of the
  // squared speed in one step, up = 1 + 10 eps^0.25 and low = 1 / up.
  double eps = 0.0;
  double up = 1.0;
  double low = 1.0;
  double sign_time = 1.0;
  int generation_limit_hits = 0;
  bool first_written = false;
};

SetTracer::RayStages::RayStages(SetTracer& tracer, StartedRay& started, RayFieldSource2D& ray_fields,
                                Session& ray_session, RunControlPoll* run_poll)
    : t(tracer),
      ray(started),
      fields(ray_fields),
      session(ray_session),
      poll(run_poll),
      r(tracer.rec_),
      c(tracer.call_),
      k(started.ray),
      s(started.state),
      cathode_ray(!tracer.individual_ && tracer.rec_.cathode_present == 1),
      emitted(cathode_ray && tracer.rec_.cathode.thermionic_cathode == 0),
      as_length(tracer.call_.step_as_length == 1),
      primary{tracer},
      ctx{ray_session, ray_fields, kin, tracer.rec_.time_letter_effective},
      non(tracer.non_),
      planar(tracer.call_.geometry_kind == 'p'),
      nctx(ray_session, ray_fields, tracer.call_.magnetic, kin3, tracer.rec_.time_letter_effective, planar) {
  kin.q_over_m = t.q_over_m_;
  kin3.rest_charge_to_mass = t.q_over_m_;
  kin3.charge_to_mass = t.q_over_m_;
  kin3.speed_of_light = tracer_speed_of_light;
  kin3.charge_number = t.charge_number_;
  kin3.particle_mass = t.mass_kg_;
}

bool SetTracer::RayStages::start_ray(RayPoint7 start) {
  point = start;
  ray.lines.direct = t.parallel_ ? nullptr : &session;
  // Status box: the focus trial and the space-charge pass while they run.
  t.frame_.show_status(tracing_status_line({.focus_run = c.focus_run,
                                          .focus_runs = c.focus_runs,
                                          .iteration = c.space_charge_iteration,
                                          .iterations = c.space_charge_iterations,
                                          .ray = k,
                                          .ray_count = r.ray_count,
                                          .individual = t.individual_},
                                         "Ray "));
  t0 = r.start_times[static_cast<std::size_t>(k - 1)];
  fields.ray_time(t0);
  if (c.time_letter == 's' || c.time_letter == 't') {
    if (!fields.voltages_at(t0)) {
      stop_ray_pass(session, "Stopped because of an error in User-supplied\nroutine for time-dependent voltages.");
    }
  }
  if (t.non_) {
    s.phi_start = r.start_phi(1, k);
    s.phirate_start = r.start_phi(2, k);
  }
  // Cathode rays start at the potential of the cathode start, with the
  // energy gained from the surface and the share of their emission.
  s.V0 = cathode_ray ? r.cathode.start_potential[static_cast<std::size_t>(k)] : fields.potential(point[0], point[1], t0);
  point[5] = s.V0;
  const double qV0 = t.charge_number_ * s.V0;
  E = 0.0;
  total = 0.0;
  if (cathode_ray) {
    cathode_start = cathode_ray_start(r, k, s.V0, t.mass_kg_, t.charge_number_);
    E = cathode_start.energy;
  } else if (c.assumed_potential > kinetic_energy_potential) {
    E = point[4];
    if (E < 0.0) stop_ray_pass(session, "Read-in kinetic energy is negative");
  } else {
    total = t.charge_number_ * c.assumed_potential + point[4];
    E = total - qV0;
  }
  r.ray_start(5, k) = E;
  current = r.ray_current(1, k);
  area = r.source_area[static_cast<std::size_t>(k - 1)];
  const CathodeNotStarted2D not_started =
      cathode_ray ? cathode_not_started(r, c, k, E)
                  : (E < 0.0 ? CathodeNotStarted2D::energy : CathodeNotStarted2D::started);
  if (not_started != CathodeNotStarted2D::started) {
    if (c.print_level >= 0 && !cathode_ray) {
      const std::string text = fio::write(
          fio::Format("('Initial total energy=',1P,E11.4/'calculated potential=',E11.4,', charge number=',E8.1/"
                      "'therefore calculated kinetic energy=',E11.4,'eV'/"
                      "'which is negative, so this ray is not started')"),
          total, s.V0, t.charge_number_, E);
      if (c.output_headers == 1) ray.lines.write(channel::ray_output, text);
      ray.lines.write(channel::info_box, text);
    }
    if (c.print_level >= 0) {
      point[4] = E;
      if (t.non_) {
        write_nonmeridional_header_and_first_line(ray.lines, t.style_, t.azimuthal_, t.accurate_mark_, k, current, area,
                                                  point, s.phi_start, s.phirate_start, false);
      } else {
        write_header_and_first_line(ray.lines, t.style_, t.accurate_mark_, k, current, area, point, false);
      }
      const std::string reason = cathode_not_started_reason(not_started);
      if (c.output_headers == 1) ray.lines.write(channel::ray_output, reason);
      ray.lines.write(channel::info_box, reason);
    }
    // The start point is drawn with time 0 (stored in ray order at the ray's end).
    if (r.plot_on == 1) ray.plot.push_back({point[0], point[1], 0.0, t.drawn_height(point[0], s.phi_start)});
    if (r.set_keyword == "coe") {
      ray.lines.flush_to(session);
      stop_ray_pass(session, "Evaluation of lens coefficients terminated.\nInformation is in the ray output file.");
    }
    ray.coordinates.start();
    ray.coordinates.end();
    return false;
  }
  return true;
}

void SetTracer::RayStages::start_checks() {
  if (c.output_headers == 1 && c.print_level >= 1 && c.assumed_potential <= kinetic_energy_potential) {
    const std::string text = fio::write(
        fio::Format("(/'You have chosen to specify total energies, not kinetic energies,'/"
                    "'for an assumed initial potential ',1P,E12.5,'V  -see Help.'/)"),
        c.assumed_potential);
    write_both(ray.lines, text, text);
  }
  if (cathode_ray) {
    point[2] = r.ray_start(3, k) = cathode_start.vr;
    point[3] = r.ray_start(4, k) = cathode_start.vz;
    if (t.non_) {
      s.phi_start = r.start_phi(1, k) = 0.0;
      s.phirate_start = r.start_phi(2, k) = cathode_start.phirate;
    }
  }
  // Speed, exact for relativistic energies.
  const double speed0 = speed_of_energy(E, t.mass_kg_, t.relativistic_fraction_ * 3.0e8);
  const double v = std::sqrt(point[2] * point[2] + point[3] * point[3] +
                             (t.non_ ? std::pow(t.azimuthal_speed(point[0], s.phirate_start), 2) : 0.0));
  if (v > 0.0) {
    point[2] = point[2] * speed0 / v;
    point[3] = point[3] * speed0 / v;
    s.phirate_start = s.phirate_start * speed0 / v;
  }
  point[4] = E;
  s.E0 = E;
  s.speed0 = speed0;
  // Start time, with a random offset inside the pulse of a pulsed beam.
  if (r.pass.pulsed_beam == 1 && !(r.set_keyword == "rep" && c.space_charge_iteration > 0)) {
    t0 += r.pass.pulse_length * r.pass.run_random.uniform();
  }
  point[6] = t0;
  s.t = t0;
  fields.ray_time(s.t);
  check_oscillation_periods();
  s.point_start = point;
  s.ray_minmax = {point[0], point[0], point[1], point[1], point[2], point[2], point[3], point[3]};
  if (c.print_level >= 0) {
    if (t.non_) {
      write_nonmeridional_header_and_first_line(ray.lines, t.style_, t.azimuthal_, t.accurate_mark_, k, current, area,
                                                point, s.phi_start, s.phirate_start, true);
    } else {
      write_header_and_first_line(ray.lines, t.style_, t.accurate_mark_, k, current, area, point, true);
    }
  }
  if (c.print_level == 3) {
    const std::array<double, 2> e = fields.electric_field(point[0], point[1], t0);
    const std::string box = fio::write(fio::Format("(1X,1P,E14.6,E14.6)"), e[0], e[1]);
    write_both(ray.lines, box,
               c.comma_output == 1 ? fio::write(fio::Format("(1P,E13.6,',',E13.6)"), e[0], e[1]) : box);
  }
  if (c.focus_run == 0) {
    t.frame_.PRNT_TRJ(point, 0);
  } else {
    t.frame_.PRNT_TRJ2(point, c.voltages.data(), static_cast<int>(c.voltages.size()), 0);
  }
  if (r.plot_on == 1) ray.plot.push_back({point[0], point[1], point[6], t.drawn_height(point[0], s.phi_start)});
  s.point_history.fill(RayPoint7{});
  s.point_history[4] = point;
  s.phi_history.fill(PhiPair2D{});
  s.phi_history[4] = {s.phi_start, s.phirate_start};
  s.step_saved = {point[0], point[1], s.phi_start, point[2], point[3], s.phirate_start};
  if (t.non_) {
    ray.azimuth = {};
    ray.azimuth.push(point[6], s.phi_start, s.phirate_start);
    ray.crossing_phi.assign(static_cast<std::size_t>(r.plane_count), {not_set, not_set});
    ray.crossing_time.assign(static_cast<std::size_t>(r.plane_count), not_set);
  }
}

void SetTracer::RayStages::check_oscillation_periods() {
  if (c.time_letter == 's') {
    double shortest = 1.0e10;
    for (std::size_t kv = 0; kv < c.oscillations.size(); ++kv) {
      const auto& w = c.oscillations[kv];
      const bool higher = w[10] > 2.0;
      double period = higher ? w[8] : w[1];
      bool amplitude = std::fabs(w[0]) >= 1e-10;
      if (higher)
        for (int i = 1; i < 4; ++i) amplitude = amplitude || std::fabs(w[static_cast<std::size_t>(i)]) >= 1e-10;
      if (period < 1e-10) {
        if (amplitude) {
          stop_ray_pass(session,
                        "The time period of an oscillatory wave form is zero\nbut the voltage amplitude is non-zero.");
        }
        period = 1e10;
      }
      shortest = std::min(shortest, period);
    }
    if (c.print_level >= 0) {
      const double speed = std::hypot(point[2], point[3]);
      const double max_step = c.default_max_step;
      const double dt = c.step_as_length == 1 ? max_step / speed : max_step;
      if (shortest / 4.0 < dt) {
        const std::string text =
            c.step_as_length == 1
                ? fio::write(fio::Format("('One of the applied voltages is oscillatory with a period',1P,E9.2,' ms'/"
                                         "'so a quarter of a period is less than dt'/"
                                         "'where the step duration dt =',E9.2,' ms'/"
                                         "'and is defined here as the maximum step length (=',E10.2,'mm)'/"
                                         "'divided by the initial velocity (=',E9.2,'m per s).'/"
                                         "'This might give inaccurate ray tracing.'/"
                                         "'You should experiment with different step lengths.'//"
                                         "'This message does not appear at lower print levels.')"),
                             shortest, dt, max_step, speed)
                : fio::write(fio::Format("('One of the applied voltages is oscillatory with a period',1P,E9.2,' ms'/"
                                         "'so a quarter of a period is less than the requested step time'/"
                                         "'(ie step duration) dt =',E9.2,' ms.'/"
                                         "'This might give inaccurate ray tracing.'/"
                                         "'You should experiment with different step lengths.'//"
                                         "'This message does not appear at lower print levels.')"),
                             shortest, dt);
        MessageLines lines;
        CLEAR_S(lines);
        if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
        if (c.output_headers == 1 && session.units.is_open(channel::ray_output))
          session.units.write(channel::ray_output, text);
        std::size_t line_number = 1, from = 0;
        while (from <= text.size() && line_number <= 20) {
          const std::size_t to = std::min(text.find('\n', from), text.size());
          lines.set(static_cast<int>(line_number++), text.substr(from, to - from));
          from = to + 1;
        }
        PAUSE_MESSAGE(session, lines);
      }
    }
  }
}

void SetTracer::RayStages::first_step() {
  // Loop set-up and the first step. Time-dependent voltages take their
  // values at the ray's start time (with its pulse offset) for the first
  // fields, whichever source, thread or earlier ray set them last; so does
  // the ray's time.
  fields.ray_time(s.t);
  if ((c.time_letter == 's' || c.time_letter == 't') && !fields.voltages_at(s.t)) user_voltages_stop(session);
  s.fields_static = c.time_letter == 's' && t.oscillating_voltage_departs(s.t) ? 0 : 1;
  ray.tests.start_ray(t.tests_setup_);
  generation_limit_hits = 0;
  s.step_count = 0;
  // The direction of time: from the start time towards the final time.
  sign_time = (c.final_time - s.t) < 0.0 ? -1.0 : 1.0;
  if (t.guard_on_)
    ray.guard.start(t.electrode_box_, t.ray_ends_, {s.point_start[0], 0.0, s.point_start[1]}, s.t,
                    c.geometry_kind == 'c' ? 1u : 0u);
  s.max_step = c.default_max_step;
  s.step_length = c.step_length;
  // Rays of a field-emission or Schottky cathode take their first step over
  // the distance of their field point from the cathode (at most the longest
  // step), whatever the step regions give; steps given as times stay the
  // set's (the ray starts nearly at rest, so a length has no time yet).
  if (emitted) {
    if (as_length) s.step_length = std::min(r.cathode.first_step_length[static_cast<std::size_t>(k)], s.max_step);
  } else if (!c.step_regions.empty()) {
    const double value = c.step_region_letter == 'z' ? s.point_start[1]
                         : c.step_region_letter == 't' ? s.point_start[6]
                                                       : s.point_start[4];
    s.max_step = t.region_max_step(value);
    s.step_length = 0.25 * s.max_step;
  }
  s.speed2_prev = 0.0;
  if (std::fabs(s.E0) >= 0.01 * r.energy_tolerance) {
    s.h_first = as_length ? s.step_length / s.speed0 : s.step_length;
    s.field_at_start_known = 0;
  } else {
    kin.field = fields.electric_field(s.point_start[0], s.point_start[1], s.t);
    s.field_at_start_known = 1;
    const double a = std::fabs(t.q_over_m_) * std::hypot(kin.field[0], kin.field[1]);
    if (a > 0.0) {
      s.h_first = as_length ? std::sqrt(2.0 * s.step_length / a) : s.step_length;
    } else if (c.allow_zero_field_start == 0) {
      stop_ray_pass(session,
                    fio::write(fio::Format("('The electric field is zero and the initial energy of'/"
                                           "'the particle (',1P,E9.2,' eV) is small, and so the ray'/"
                                           "'cannot be started.  More precisely, the energy is less'/"
                                           "'than 1 percent of the product of the largest voltage'/"
                                           "'(',E10.3,'), the charge number (',E8.1,') and the'/"
                                           "'requested inaccuracy (',E8.1,'percent).'/"
                                           "'To disable, go to \"Particle type\" in the data-builder menu.'/"
                                           "'Search for \"disable...\" in the Help menu.')"),
                               s.E0, r.voltage_span, t.charge_number_, t.requested_inaccuracy_ / 3.0 * 100.0));
    } else {
      s.h_first = as_length ? s.step_length / std::max(s.speed0, 1e-30) : s.step_length;
    }
    s.speed2_prev = (s.h_first * a) * (s.h_first * a);
  }
  t.curved_cathode_first_step(s, as_length);
  s.h_try = std::fabs(s.h_first) * sign_time;
  if (!as_length) s.h_try = cut_to_max(s.h_try);
  if (cathode_ray && s.h_try < 0.0) {
    stop_ray_pass(session,
                  "Final time limit is not consistent with initial time.\n"
                  "Are you trying to trace backwards from a cathode, or have\n"
                  "you neglected the flight time in the cathode region?");
  }
}

void SetTracer::RayStages::prepare_step_loop() {
  ray.coordinates.start();
  s.step_base = s.step_saved;
  s.fast_retry = s.slow_retry = s.speed_limited = s.retried = 0;
  eps = c.step_inaccuracy;
  up = 1.0 + 10.0 * std::pow(eps, 0.25);
  low = 1.0 / up;
  first_written = false;
  s.ray_going = 1;
}

bool SetTracer::RayStages::integrate_step() {
  s.step_count += 1;
  // A batch run has nobody to stop a ray that never ends (an orbit that no
  // limit cuts, a speed or a step far too small, a final time far off):
  // the guard stops it, naming what it exceeded.
  if (t.guard_on_ && s.step_count > 1) {
    const EndlessRay kind = ray.guard.verdict(s.step_count - 1);
    if (kind != EndlessRay::none) endless_ray_stop(kind, s.step_count - 1);
  }
  s.history_shift_request = 0;
  if (!c.step_regions.empty()) {
    const double value = c.step_region_letter == 'z' ? s.point_start[1]
                         : c.step_region_letter == 't' ? s.point_start[6]
                                                       : s.point_start[4];
    s.max_step = t.region_max_step(value);
  }
  double hmax = s.max_step, hdef = c.default_max_step;
  if (as_length) {
    double vsq = s.point_start[2] * s.point_start[2] + s.point_start[3] * s.point_start[3];
    if (non) vsq += std::pow(t.azimuthal_speed(s.point_start[0], s.phirate_start), 2);
    if (vsq <= 0.0) vsq = s.speed2_prev;
    hmax = s.max_step / std::sqrt(vsq);
    hdef = c.default_max_step / std::sqrt(vsq);
  }
  if (std::fabs(s.h_try) > hmax) s.h_try = with_sign(hmax, s.h_try);
  if (std::fabs(s.h_try) < 0.2 * hmax) s.h_try = with_sign(0.2 * hmax, s.h_try);
  s.step_saved = s.step_base;
  s.t_step_start = s.t;
  fields.ray_time(s.t);
  const double vsq = s.step_base[3] * s.step_base[3] + s.step_base[4] * s.step_base[4] + w2(s.step_base);
  s.speed2_prev = s.step_count == 1 ? std::max(s.speed2_prev, vsq) : vsq;
  if (s.speed2_prev < 1e-10 && c.allow_zero_field_start == 0) {
    stop_ray_pass(session, "The velocity of the particle is zero or very small.\n"
                           "Has the kinetic energy been entered incorrectly?");
  }
  const double g = 1.0 - vsq / (kin.c * kin.c);
  if (g <= 0.0) {
    stop_ray_pass(session,
                  "The velocity has become too large.\n\n"
                  "Either the energy is too relativistic (in which case try a\n"
                  "smaller inaccuracy or smaller maximum step length.\n\n"
                  "Or this is the first step of a ray and the initial step\n"
                  "length is too large (search for \"step...\" in the Help menu).\n\n"
                  "Or this is a space-charge re-run and the data file was\n"
                  "not saved before re-running it.\n\n"
                  "Or try deleting the processed data file and re-starting.");
  }
  kin.q_over_gamma_m = std::sqrt(g) * t.q_over_m_;
  if (non) {
    // The fields at the step start, then the derivatives in x, y, z.
    const RayState y3 = to_cartesian(s.step_base);
    const Vec3 at{y3[0], y3[1], y3[2]};
    kin3.charge_to_mass = kin.q_over_gamma_m;
    kin3.relativistic = 1.0 - eps >= g ? 1 : 0;
    kin3.field_e = nctx.cartesian.electric_field(at, s.t);
    kin3.field_b = nctx.cartesian.magnetic_field(at, s.t);
    kin3.fields_ready = 'y';
    s.y = y3;
    s.dydt = DERIVS_3D(nctx, s.t, s.y);
    kin3.fields_ready = 'n';
    // Error scales.
    double pmax = -1.0, vmax = -1.0, amax = -1.0;
    for (std::size_t i = 0; i < 3; ++i) {
      pmax = std::max(pmax, std::fabs(s.y[i]));
      vmax = std::max(vmax, std::fabs(s.y[i + 3]));
      amax = std::max(amax, std::fabs(s.dydt[i + 3]));
    }
    double G = 1.0 - (s.y[3] * s.y[3] + s.y[4] * s.y[4] + s.y[5] * s.y[5]) / c_squared;
    G = G < 1e-4 ? 100.0 : 1.0 / std::sqrt(G);
    const double ha = std::fabs(s.h_try);
    const double ps = 0.5 * (c.limits_min_extent + pmax) + 10.0 * ha * G * vmax;
    const double vs = 10.0 * ha * G * amax + vmax;
    s.yscal = {ps, ps, ps, vs, vs, vs};
  } else {
    if (!(s.step_count == 1 && s.field_at_start_known == 1))
      kin.field = fields.electric_field(s.step_base[0], s.step_base[1], s.t);
    kin.relativistic = 1.0 - eps >= g ? 1 : 0;
    kin.field_known = 'y';
    s.y = {s.step_base[0], s.step_base[1], 0.0, s.step_base[3], s.step_base[4], 0.0};
    s.dydt = DERIVS(ctx, s.t, s.y);
    kin.field_known = 'n';
    s.step_derivs = {s.dydt[0], s.dydt[1], s.dydt[3], s.dydt[4]};
    // Error scales.
    {
      const double vmin = std::sqrt(0.002 * e_charge / t.mass_kg_);
      const double amin = 0.001 * e_charge / t.mass_kg_;
      const double vmax = std::max({vmin, std::fabs(s.y[3]), std::fabs(s.y[4])});
      const double amax = std::max({amin, std::fabs(s.dydt[3]), std::fabs(s.dydt[4])});
      double G = 1.0 - (s.y[3] * s.y[3] + s.y[4] * s.y[4]) / c_squared;
      G = G < 1e-4 ? 100.0 : 1.0 / std::sqrt(G);
      const double pfloor = std::max(1e-4 * c.limits_min_extent, std::fabs(vmax * s.h_try));
      const double ha = std::fabs(s.h_try);
      s.yscal = {ha * G * vmax + pfloor, ha * G * vmax + pfloor, 1.0, ha * G * amax + vmax, ha * G * amax + vmax, 1.0};
    }
  }
  if ((c.time_letter == 's' || c.time_letter == 't') && r.time_letter_effective == 'n') {
    if (!fields.voltages_at(s.t + 0.5 * s.h_try)) {
      stop_ray_pass(session, "Stopped because of an error in User-supplied\nroutine for time-dependent voltages.");
    }
  }
  if (c.fixed_step == 1) s.h_try = with_sign(hdef, s.h_try);
  if (non) {
    const BulirschStoerStep step = BSSTEP_3D(nctx, tables, s.y, s.dydt, s.t, s.h_try, eps, s.yscal, k);
    s.h_did = step.hdid;
    s.h_next = step.hnext;
    s.step_base = from_cartesian(s.y, s.step_saved[2]);
    s.step_derivs = {s.step_base[3], s.step_base[4], 0.0, 0.0};
  } else {
    const BulirschStoerStep step = BSSTEP(ctx, tables, s.y, s.dydt, s.t, s.h_try, eps, s.yscal, k);
    s.h_did = step.hdid;
    s.h_next = step.hnext;
    s.step_base = {s.y[0], s.y[1], 0.0, s.y[3], s.y[4], 0.0};
    s.step_derivs = {s.dydt[0], s.dydt[1], s.dydt[3], s.dydt[4]};
  }
  if (control_speed_change()) {
    s.t = s.t_step_start;
    s.step_base = s.step_saved;
    s.step_count -= 1;
    s.retried = 1;
    return false;
  }
  return true;
}

void SetTracer::RayStages::endless_ray_stop(EndlessRay kind, long long steps) {
  ray.endless = kind;
  ray.endless_steps = steps;
  if (&session != &t.session_) throw EndlessRayBesideOthers{};
  stop_ray_pass(session, endless_ray_text(kind, k, steps, ray.guard));
}

bool SetTracer::RayStages::control_speed_change() {
  const double vsq_after = s.step_base[3] * s.step_base[3] + s.step_base[4] * s.step_base[4] + w2(s.step_base);
  const double R = vsq_after / s.speed2_prev;
  const double u1 = std::sqrt(s.speed2_prev), u2 = std::sqrt(vsq_after);
  const double hd = std::fabs(s.h_did);
  bool restore = false;
  if ((R < low && s.speed_limited == 0) || s.slow_retry == 1) {
    if (s.slow_retry == 0) {
      s.slow_retry = 1;
      s.h_try = std::fabs((1.0 - std::sqrt(low)) / (1.0 - std::sqrt(R))) * s.h_did;
      if (!as_length) s.h_try = cut_to_max(s.h_try);
      restore = true;
    } else {
      const double dv = (u2 - u1) / hd;
      s.dv_kept = dv;
      const double tstop = -u2 / dv;
      if (tstop >= 0.0 && hd >= tstop) {
        s.h_try = with_sign(2.0 * tstop, s.h_try);
        s.slow_retry = 0;
        s.fast_retry = 1;
        s.speed_limited = 1;
      } else {
        s.h_try = s.h_did;
        if (as_length) {
          const double length = (0.5 * dv * hd + u2) * hd;
          if (length > s.max_step) s.h_try *= s.max_step / length;
        } else if (hd > s.max_step) {
          s.h_try = with_sign(s.max_step, s.h_try);
        }
        if (R > low && s.speed_limited == 0 && s.retried == 0) s.slow_retry = s.fast_retry = 0;
      }
      s.retried = 0;
    }
  } else if (s.particle_changed == 1 ||
             (s.speed_limited == 0 && ((R <= 2.0 * up && s.fast_retry == 0) || emitted))) {
    // A ray whose particle changed, or of a field-emission or Schottky
    // cathode (which gains most of its speed in its first steps), takes
    // the integrator's proposal.
    s.h_try = as_length ? s.h_next : cut_to_max(s.h_next);
  } else if (s.fast_retry == 0) {
    s.fast_retry = 1;
    s.h_try = std::fabs((std::sqrt(2.0 * up) - 1.0) / (std::sqrt(R) - 1.0)) * s.h_try;
    if (!as_length) s.h_try = cut_to_max(s.h_try);
    restore = true;
  } else {
    double a = 0.0;
    if (s.speed_limited == 1) {
      a = std::fabs(s.dv_kept);
      s.speed_limited = 0;
    } else {
      a = (u2 - u1) / hd;
    }
    if (as_length) {
      double sl = std::fabs((0.5 * low - 1.0) * u2 * u2 / (2.0 * a));
      sl = std::min(s.max_step, sl);
      s.h_try = with_sign((std::sqrt(sl * 2.0 * a + u2 * u2) - u2) / a, s.h_try);
    } else {
      s.h_try = cut_to_max(with_sign((std::sqrt(0.5 * low * u2 * u2) - u2) / a, s.h_try));
    }
    if (2.0 * up > R && s.speed_limited == 0 && s.retried == 0) s.slow_retry = s.fast_retry = 0;
    s.retried = 0;
  }
  return restore;
}

void SetTracer::RayStages::end_of_step() {
  ++ray.steps;
  s.t_end = s.t_step_start + s.h_did;
  fields.ray_time(s.t_end);
  s.point_end[6] = s.t_end;
  s.point_end[0] = s.step_base[0];
  s.point_end[1] = s.step_base[1];
  s.point_end[2] = s.step_base[3];
  s.point_end[3] = s.step_base[4];
  s.phi_end = s.step_base[2];
  s.phirate_end = s.step_base[5];
  // The fields are static when no oscillating voltage departs from its
  // constant part at the step end. The energy follows from the potential
  // only from the second static step end on: the first, after varying
  // voltages, is the point the energy is conserved from.
  const bool varied = s.fields_static == 0;
  s.fields_static = c.time_letter == 's' && t.oscillating_voltage_departs(s.t_end) ? 0 : 1;
  // The potential of the step end is that of its time (the charges were
  // last set inside the step).
  if ((c.time_letter == 's' || c.time_letter == 't') && !fields.voltages_at(s.t_end)) user_voltages_stop(session);
  balance_energy(varied);
  if (t.guard_on_) {
    // The step's length (m/s times ms is mm) in the plane and round the axis,
    // the velocity (vr or vx, the azimuthal speed, vz), the kinetic and the
    // potential energy (eV).
    const double w = non ? t.azimuthal_speed(s.step_base[0], s.step_base[5]) : 0.0;
    const Vec3 v{s.point_end[2], w, s.point_end[3]};
    ray.guard.step({s.point_end[0], 0.0, s.point_end[1]}, v, norm(v) * std::fabs(s.h_did), s.t_end, s.point_end[4],
                   t.charge_number_ * s.point_end[5]);
  }
  limit_next_step();
  // History and the end-of-step tests.
  for (int i = 0; i < 4; ++i) s.point_history[static_cast<std::size_t>(i)] = s.point_history[static_cast<std::size_t>(i + 1)];
  s.point_history[4] = s.point_end;
  if (non) {
    for (std::size_t i = 0; i < 4; ++i) s.phi_history[i] = s.phi_history[i + 1];
    s.phi_history[4] = {s.phi_end, s.phirate_end};
  }
  step_tests();
  crossing_azimuths();
}

void SetTracer::RayStages::balance_energy(bool varied) {
  double E = 0.0, V = 0.0;
  const double v = std::sqrt(s.point_end[2] * s.point_end[2] + s.point_end[3] * s.point_end[3] + w2(s.step_base));
  if (s.fields_static == 0 || varied || c.mesh_oscillating == 1 || c.time_letter == 't' || s.particle_changed == 1) {
    if (v <= t.relativistic_fraction_ * 3.0e8) {
      E = 0.5 * t.mass_kg_ * v * v / e_charge;
    } else {
      const double beta = v / speed_of_light;
      if (beta > 1.0) stop_ray_pass(session, "Velocity is too large.");
      E = (1.0 / std::sqrt(1.0 - beta * beta) - 1.0) * t.mass_kg_ * c_squared / e_charge;
    }
    V = fields.potential(s.point_end[0], s.point_end[1], s.t_end);
    // The voltages did work on the ray: once they are static again its
    // energy is conserved from the first static step end, not from its
    // start.
    if (c.time_letter == 's' || c.time_letter == 't') {
      s.E0 = E;
      s.V0 = V;
    }
  } else {
    V = fields.potential(s.point_end[0], s.point_end[1], s.t_end);
    E = s.E0 - (V - s.V0) * t.charge_number_;
    double vE = v;
    if (E > 0.0) {
      vE = std::sqrt(2.0 * e_charge * E / t.mass_kg_);
    } else if (std::fabs(E) >= 1e-4 * std::max({std::fabs(V), std::fabs(s.V0), s.E0})) {
      s.ray_going = 0;
      s.end_reason = 6;
    }
    if (s.ray_going == 1) {
      if (v > t.relativistic_fraction_ * 3.0e8) {
        const double kk = e_charge * E / (t.mass_kg_ * c_squared);
        vE = vE * std::sqrt(0.5 * kk + 1.0) / (kk + 1.0);
      }
      if (v > 0.0) {
        const double f = vE / v;
        s.step_base[3] *= f;
        s.step_base[4] *= f;
        s.step_base[5] *= f;
        s.point_end[2] *= f;
        s.point_end[3] *= f;
        s.phirate_end *= f;
      }
    }
  }
  s.point_end[4] = E;
  s.point_end[5] = V;
}

void SetTracer::RayStages::limit_next_step() {
  const double hd = std::fabs(s.h_did);
  const double vE = std::sqrt(s.point_end[2] * s.point_end[2] + s.point_end[3] * s.point_end[3] +
                              (non ? std::pow(t.azimuthal_speed(s.point_end[0], s.phirate_end), 2) : 0.0));
  auto length = [&]() { return as_length ? std::fabs(s.h_try) * vE : std::fabs(s.h_try); };
  auto limit = [&](double most) {
    if (length() > most) s.h_try = with_sign(as_length ? most / vE : most, s.h_try);
  };
  if (s.slow_retry == 0 && s.fast_retry == 0) limit(s.max_step);
  if (s.step_count == 2) limit(0.5 * (s.max_step + s.step_length));
  // The steps after the first of a cathode ray grow from its first step
  // to the longest over four steps.
  if (cathode_ray) {
    if (s.step_count == 2 || s.step_count == 3) {
      limit(s.step_length);
    } else if (s.step_count == 4 || s.step_count == 5) {
      limit(std::sqrt(s.max_step * s.step_length));
    }
  }
  t.curved_cathode_step_limit(s, vE, as_length);
  if (s.speed_limited == 0 && std::fabs(s.h_try) > 2.0 * hd) s.h_try = 2.0 * s.h_did;
  if (!as_length && std::fabs(s.h_try) > s.max_step) s.h_try = with_sign(s.max_step, s.h_try);
}

void SetTracer::RayStages::step_tests() {
  if (s.ray_going != 1) return;
  StepTestRay2D& tr = ray.tests;
  TestedStep2D tested{s.point_start, s.point_end, s.point_history, s.t_end, s.step_count, s.E0, s.V0,
                      r.ray_current(2, k)};
  tested.random = &r.pass.run_random;
  tested.seeded = &r.pass.secondaries_seeded;
  tested.ray_currents = &r.ray_current;
  tested.ray = k;
  tested.final_current = &r.final_ray_current[static_cast<std::size_t>(k - 1)];
  tested.mass_kg = t.mass_kg_;
  tested.session = &session;
  tested.phi_end = &s.phi_end;
  tested.phirate_end = &s.phirate_end;
  tested.nonmeridional = non;
  tested.phi_history = &s.phi_history;
  // The drawn points of the set with this step's end; the ray table's
  // stop count belongs to the ray traced by itself (beside other rays
  // there is no window).
  tested.stores_point = r.plot_on == 1 ? 1 : 0;
  tested.last_event_step = s.last_event_step;
  tested.particle_changed = s.particle_changed;
  tested.stored_points =
      poll != nullptr ? static_cast<int>(r.plot_points.size() + ray.plot.size()) + tested.stores_point : 0;
  tr.stop_step = poll != nullptr ? t.table_stop_step_ : -1000;
  s.ray_going = TESTS(t.tests_setup_, tr, tested, fields);
  if (poll != nullptr) t.table_stop_step_ = tr.stop_step;
  if (tr.turned_nonmeridional == 1) {
    t.turn_nonmeridional(ray, s);
    // The meridional history in the plane of the new azimuth.
    for (std::size_t i = 0; i < 5; ++i) s.phi_history[i] = {s.phi_end, 0.0};
  }
  non = t.non_;
  if (tr.particle_changed == 1) change_particle(tr);
  for (const auto& [box_line, file_line] : tr.emission_lines) {
    ray.lines.write(channel::ray_output, file_line);
    ray.lines.write(channel::info_box, box_line);
  }
  tr.emission_lines.clear();
  s.end_reason = tr.end_reason;
  for (const std::string& m : tr.messages) {
    ray.lines.write(channel::info_box, m);
    if (c.output_headers == 1) ray.lines.write(channel::ray_output, m);
  }
  tr.messages.clear();
  // The ray table of the window (the ray traced by itself).
  if (poll != nullptr)
    for (const std::string& line : tr.status_lines) t.frame_.write_ray_status(line);
  tr.status_lines.clear();
  if (tr.history_shift_request == 1) shift_history(tr);
  if (c.secondaries_on == 1 && c.secondaries.empirical_multiplication == 1 && std::fabs(tr.secondary_yield) < 1e-6)
    s.ray_going = 0;
}

// A secondary of its own kind: its charge and mass from here on.
void SetTracer::RayStages::change_particle(StepTestRay2D& tr) {
  tr.particle_changed = 0;
  const SecondarySetup2D& sec = c.secondaries;
  t.charge_number_ = sec.charge_number;
  t.charge_sign_ = t.charge_number_ < 0.0 ? -1.0 : 1.0;
  t.mass_kg_ = electron_mass * sec.mass_number * amu_over_electron_mass;
  t.q_over_m_ = t.charge_number_ * electron_charge_to_mass / (sec.mass_number * amu_over_electron_mass);
  t.tests_setup_.charge_number = t.charge_number_;
  kin.q_over_m = t.q_over_m_;
  kin3.rest_charge_to_mass = kin3.charge_to_mass = t.q_over_m_;
  kin3.charge_number = t.charge_number_;
  kin3.particle_mass = t.mass_kg_;
}

// The step ended on an electrode or the stopping line: the history takes
// the moved end point, never at the time of the point before; a secondary
// goes on as the same ray from there.
void SetTracer::RayStages::shift_history(StepTestRay2D& tr) {
  s.point_history[4] = s.point_end;
  if (non) s.phi_history[4] = {s.phi_end, s.phirate_end};
  tr.history_shift_request = 0;
  if (s.step_count >= 3) {
    const double t3 = s.point_history[2][6], t4 = s.point_history[3][6];
    double& t5 = s.point_history[4][6];
    if (std::fabs(t5 - t4) < 1e-6 * std::fabs(t4 - t3)) t5 = t4 + 1e-6 * (t4 - t3);
  }
  if (tr.emitted == 1) {
    // The same ray goes on as the secondary from the hit point, with
    // the first step length of the ray; its energy is conserved from
    // there.
    s.step_base = {s.point_end[0], s.point_end[1], non ? s.phi_end : 0.0, s.point_end[2], s.point_end[3],
                   non ? s.phirate_end : 0.0};
    s.step_saved = s.step_base;
    s.t = s.t_end;
    s.h_try = s.h_first;
    s.point_history[4] = s.point_end;
    if (non) s.phi_history[4] = {s.phi_end, s.phirate_end};
    s.E0 = s.point_end[4];
    s.V0 = s.point_end[5];
    s.fast_retry = s.slow_retry = s.speed_limited = s.retried = 0;
    if (tr.secondary_count == 25) {
      s.ray_going = 0;
      generation_limit_hits += 1;
      if (generation_limit_hits == 1) {
        const std::string text =
            fio::write(fio::Format("('Secondaries are not allowed to be produced'/'more than',I4,' times.')"), 25);
        ray.lines.write(channel::info_box, text);
        if (c.output_headers == 1 && c.print_level >= 0) ray.lines.write(channel::ray_output, text);
        if (c.print_level >= 1) {
          MessageLines box;
          CLEAR_S(box);
          box.set_records(1, text);
          PAUSE_MESSAGE(session, box);
        }
      }
    }
  }
}

void SetTracer::RayStages::crossing_azimuths() {
  // Non-meridional rays: the azimuth at a test-line crossing recorded in
  // this step, from the azimuth of the points around its time.
  if (non) {
    ray.azimuth.push(s.point_end[6], s.phi_end, s.phirate_end);
    for (std::size_t p = 0; p < ray.crossing_time.size(); ++p) {
      const double tc = ray.tests.planes[p][9];
      if (ray.tests.plane_state[p] > 0.05 && tc != ray.crossing_time[p]) {
        ray.crossing_time[p] = tc;
        ray.crossing_phi[p] = ray.azimuth.at(tc);
      }
    }
  }
}

void SetTracer::RayStages::record_step() {
  if (!first_written) {
    ray.coordinates.point(s.point_start);
    first_written = true;
  }
  ray.coordinates.point(s.point_end);
  // The step lines and the drawn segments: without interpolation the
  // step end; with it, from the second step on, the points inside the
  // step before and the step start (one step late, so that the points on
  // both sides are known), and at the ray's end those of the last step.
  // Non-meridional rays print their lines in the azimuthal form.
  const bool drawing_now = poll != nullptr && c.drawing != nullptr && r.plot_on == 1;
  const PhiPair2D phi_start{s.phi_start, s.phirate_start}, phi_end{s.phi_end, s.phirate_end};
  if (c.interp_count < 1) {
    if (c.print_level >= 1) {
      t.accurate_step_line(ray, fields, s.point_end, non ? &phi_end : nullptr);
      ray.lines_written += 1;
    }
    if (c.minmax_on == 1) widen_extremes(s.ray_minmax, s.point_end);
    if (drawing_now) {
      c.drawing->DRAW_LINE(s.point_start[1], t.drawn_height(s.point_start[0], s.phi_start), s.point_end[1],
                           t.drawn_height(s.point_end[0], s.phi_end), t.ray_colour(k));
      ray.drawn = true;
    }
  } else {
    if (s.step_count >= 2) {
      t.interpolated_step_lines(ray, fields, 1, s.point_history[2], s.point_start, s.phi_history[2], phi_start,
                              drawing_now);
      if (c.print_level >= 1) ray.lines_written += c.print_level == 3 ? 2 : 1;
    }
    if (s.ray_going == 0 && s.step_count > 1)
      t.interpolated_step_lines(ray, fields, 2, s.point_start, s.point_end, phi_start, phi_end, drawing_now);
  }
  // The ray table of the window shows the last accurate point printed
  // (not after the last step, which leaves the stop lines there).
  if (poll != nullptr && s.ray_going == 1 && (c.interp_count < 1 || s.step_count >= 2)) {
    const RayPoint7& shown = c.interp_count < 1 ? s.point_end : s.point_start;
    if (c.focus_run == 0) {
      t.frame_.PRNT_TRJ(shown, 1);
    } else {
      t.frame_.PRNT_TRJ2(shown, c.voltages.data(), static_cast<int>(c.voltages.size()), 1);
    }
  }
  if (r.plot_on == 1) {
    ray.plot.push_back({s.point_end[0], s.point_end[1], s.point_end[6], t.drawn_height(s.point_end[0], s.phi_end)});
    if (poll != nullptr && !poll->after_drawn_step()) {
      s.ray_going = 0;
      t.stopped_ = true;
    }
  }
}

void SetTracer::RayStages::scatter_call() {
  if (c.scattering_on == 1 && t.user_scattering(ray, fields, session)) kin.q_over_m = t.q_over_m_;
  // The step's end starts the next step.
  if (s.ray_going == 1) {
    s.point_start = s.point_end;
    s.phi_start = s.phi_end;
    s.phirate_start = s.phirate_end;
  }
}

// ---- the tracer's calls of the stages ------------------------------------

bool SetTracer::start_ray(int k, RayPoint7 point, StartedRay& ray) {
  ray.ray = k;
  RayStages stages(*this, ray, fields_, session_, nullptr);
  if (!stages.start_ray(point)) return false;
  stages.start_checks();
  return true;
}

void SetTracer::integrate(StartedRay& ray, RayFieldSource2D& fields, Session& session, RunControlPoll* poll) {
  RayStages stages(*this, ray, fields, session, poll);
  stages.first_step();
  stages.prepare_step_loop();
  while (stages.ray_going()) {
    if (!stages.integrate_step()) continue;
    stages.end_of_step();
    stages.record_step();
    stages.scatter_call();
  }
  stages.end_ray();
}

// ---- the helpers of the steps ----------------------------------------------

double SetTracer::region_max_step(double value) const {
  double m = call_.default_max_step;
  for (const StepRegion& g : call_.step_regions)
    if (g.max_step > 0.0 && g.low <= value && value <= g.high) m = g.max_step;
  return m;
}

void SetTracer::curved_cathode_first_step(RayState2D& s, bool as_length) const {
  const CathodeState2D& c = rec_.cathode;
  const int N = c.curved_count;
  if (N == 0 || !as_length) return;
  const double W = c.curved_depth - c.curved_start_distance;
  double L = 0.5 * W / (N * N);
  if (requested_inaccuracy_ / 3.0 < 0.0005) L *= 0.5;
  if (s.step_length > L && s.speed0 > 0.0) s.h_first = L / s.speed0;
}

void SetTracer::curved_cathode_step_limit(RayState2D& s, double vE, bool as_length) const {
  const CathodeState2D& c = rec_.cathode;
  const int N = c.curved_count;
  if (N == 0 || !(vE > 0.0)) return;
  const double d = std::hypot(s.point_end[0] - c.curved_reference[0], s.point_end[1] - c.curved_reference[1]);
  if (!(d < c.curved_depth + c.curved_margin)) return;
  const double W = c.curved_depth - c.curved_start_distance;
  const double beyond = std::max(W / ((4.0 * N) * (4.0 * N)), d - c.curved_start_distance - c.curved_margin);
  double L = 2.0 * std::sqrt(beyond * W) / N;
  if (call_.step_inaccuracy / 3.0 < 0.0005) L *= 0.5;
  if (std::fabs(s.h_try) * vE > L) s.h_try = s.h_try < 0.0 ? -L / vE : L / vE;
  if (!as_length && std::fabs(s.h_try) > s.max_step) s.h_try = s.h_try < 0.0 ? -s.max_step : s.max_step;
}

void SetTracer::turn_nonmeridional(StartedRay& ray, const RayState2D& s) {
  non_ = true;
  rec_.meridional_flag = 0;
  rec_.nonmeridional_flag = 1;
  ray.tests.turned_nonmeridional = 0;
  ray.azimuth = {};
  for (std::size_t i = 0; i < 4; ++i) ray.azimuth.push(s.point_history[i][6], s.phi_end, 0.0);
  const std::size_t planes = static_cast<std::size_t>(rec_.plane_count);
  ray.crossing_phi.assign(planes, {not_set, not_set});
  ray.crossing_time.assign(planes, not_set);
  for (std::size_t p = 0; p < planes && p < ray.tests.planes.size(); ++p)
    if (ray.tests.plane_state[p] > 0.05) ray.crossing_phi[p] = {s.phi_end, 0.0};
}

// The user scattering after a step: deflex2 sees the step's start and end
// and may end the ray, or move it, change its velocity, time, current and,
// for variable particles, its charge and mass. A speed changed by more than
// 1e-6 gives the kinetic energy from the speed (relativistically) from then
// on. Returns true when the particle's charge or mass changed.
bool SetTracer::user_scattering(StartedRay& ray, RayFieldSource2D& fields, Session& session) {
  const RaySetCall& c = call_;
  if (c.scatter_last_iteration_only == 1 && c.space_charge_iteration < rec_.cathode.scatter_start_iteration)
    return false;
  RayState2D& s = ray.state;
  const int k = ray.ray;
  ScatterBlock2D& b = scatter_;
  std::copy(s.point_start.begin(), s.point_start.end(), b.before.begin());
  b.before[7] = c.space_charge_on == 1 ? rec_.ray_current(2, k) : 0.0;
  b.before[8] = charge_number_;
  b.before[9] = mass_kg_;
  b.before[10] = 0.0;
  std::copy(s.point_end.begin(), s.point_end.end(), b.after.begin());
  b.ends = 0;
  b.event = 0;
  if (c.plugins == nullptr) stop_ray_pass(session, "The scattering plug-in deflex2 has not been loaded.");
  glue2d::SCATTER(session, *c.plugins, b);
  if (b.ends != 0) {
    s.ray_going = 0;
    b.ends = 0;
    b.event = 0;
    return false;
  }
  if (b.event == 0) return false;
  const std::array<double, ScatterBlock2D::out_length>& o = b.out;
  RayPoint7& e = s.point_end;
  const double moved = std::max(std::fabs(e[0] - o[0]), std::fabs(e[1] - o[1]));
  if (moved > 1e-10 * c.typical_length) e[5] = fields.potential(o[0], o[1], e[6]);
  e[0] = o[0];
  e[1] = o[1];
  e[2] = o[2];
  e[3] = o[3];
  e[6] = o[4];
  rec_.ray_current(2, k) = o[5];
  bool particle = false;
  if (c.variable_charge_mass == 1) {
    const double q = o[6], m = o[7];
    if (std::fabs(q - rec_.ray_charge_mass(1, k)) > 1e-5 || std::fabs(m - rec_.ray_charge_mass(2, k)) > 1e-8) {
      rec_.ray_charge_mass(1, k) = q;
      rec_.ray_charge_mass(2, k) = m;
      charge_number_ = q;
      charge_sign_ = q < 0.0 ? -1.0 : 1.0;
      mass_kg_ = electron_mass * m * amu_over_electron_mass;
      q_over_m_ = q * electron_charge_to_mass / (m * amu_over_electron_mass);
      s.particle_changed = 1;
      particle = true;
    }
  }
  const double s0 = b.after[2] * b.after[2] + b.after[3] * b.after[3];
  const double s1 = o[2] * o[2] + o[3] * o[3];
  if (std::fabs(s1 / s0 - 1.0) > 1e-6) {
    if (s1 > 0.9999 * speed_of_light * speed_of_light) {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session, lines,
                               "The User-supplied scattering function has given a\nvelocity that is too large.");
      STOP_MESSAGE2(session, lines);
    }
    e[4] = c_squared * mass_kg_ * (1.0 / std::sqrt(1.0 - s1 / c_squared) - 1.0) / e_charge;
    s.particle_changed = 1;
  }
  s.point_history[4] = e;
  s.last_event_step = s.step_count;
  // The plug-in moves r, z and their velocities; the azimuth and its rate
  // of a non-meridional ray go on as they were, at the plug-in's time (the
  // ray's azimuth through the points around it).
  if (non_ && e[6] != s.t_end) {
    const std::array<double, 2> a = ray.azimuth.at(e[6]);
    s.phi_end = a[0];
    s.phirate_end = a[1];
  }
  if (non_) s.phi_history[4] = {s.phi_end, s.phirate_end};
  s.step_base = {e[0], e[1], non_ ? s.phi_end : 0.0, e[2], e[3], non_ ? s.phirate_end : 0.0};
  // The next step starts at the time the plug-in gave the point.
  s.t = e[6];
  // The stored point of the step takes the scattered position and time.
  if (rec_.plot_on == 1 && !ray.plot.empty())
    ray.plot.back() = {e[0], e[1], e[6], drawn_height(e[0], s.phi_end)};
  return particle;
}

// A step line of a point with its mark: the azimuthal form when the ray
// is non-meridional (`phi` its phi and phirate), else the meridional one.
void SetTracer::step_values_line(StartedRay& ray, char mark, const RayPoint7& p, const PhiPair2D* phi) {
  const RaySetCall& c = call_;
  if (phi != nullptr) {
    const std::vector<double> v = nonmeridional_values(azimuthal_, p, (*phi)[0], (*phi)[1], true);
    const std::string marked = marked_values_line(mark, v);
    write_both(ray.lines, marked, c.comma_output == 1 ? comma_values_line(v) : marked);
    return;
  }
  const std::string marked = point_line(mark, p, true);
  write_both(ray.lines, marked, c.comma_output == 1 ? point_line_comma(p, true) : marked);
}

// A step line of an accurately calculated point, and at printing level 3
// the electric field there.
void SetTracer::accurate_step_line(StartedRay& ray, RayFieldSource2D& fields, const RayPoint7& p,
                                   const PhiPair2D* phi) {
  const RaySetCall& c = call_;
  step_values_line(ray, accurate_mark_, p, phi);
  if (c.print_level == 3) {
    const std::array<double, 2> e = fields.electric_field(p[0], p[1], p[6]);
    const std::string box = fio::write(fio::Format("(1X,1P,2E14.6)"), e[0], e[1]);
    write_both(ray.lines, box, c.comma_output == 1 ? fio::write(fio::Format("(1P,E13.6,',',E13.6)"), e[0], e[1]) : box);
  }
}

// The `interp_count` points inside the interval from `from` to `to` (mode
// 1: history columns 3 and 4, mode 2: 4 and 5), with their azimuths for
// non-meridional rays: printed from level 2 with the blank mark (and
// counted in mode 1), `to` printed from level 1, the extremes widened with
// the inside points, and the interval drawn through them.
void SetTracer::interpolated_step_lines(StartedRay& ray, RayFieldSource2D& fields, int mode, const RayPoint7& from,
                                        const RayPoint7& to, const PhiPair2D& from_phi, const PhiPair2D& to_phi,
                                        bool drawing_now) {
  const RaySetCall& c = call_;
  RayState2D& s = ray.state;
  const int n = c.interp_count;
  const bool non = non_;
  std::vector<RayPoint7> inside(static_cast<std::size_t>(n));
  std::vector<PhiPair2D> inside_phi(non ? static_cast<std::size_t>(n) : 0);
  EXTRAPTS(n, s.point_history, s.step_count, ray.tests.small_step_at, inside, mode, non ? &s.phi_history : nullptr,
           inside_phi, c.geometry_kind != 'p');
  for (std::size_t j = 0; j < inside.size(); ++j) {
    const RayPoint7& p = inside[j];
    if (c.print_level >= 2) {
      step_values_line(ray, ' ', p, non ? &inside_phi[j] : nullptr);
      if (mode == 1) ray.lines_written += 1;
    }
    if (c.minmax_on == 1) widen_extremes(s.ray_minmax, p);
  }
  if (c.print_level >= 1) accurate_step_line(ray, fields, to, non ? &to_phi : nullptr);
  if (drawing_now) {
    double z = from[1], height = drawn_height(from[0], from_phi[0]);
    for (std::size_t j = 0; j < inside.size(); ++j) {
      const double h = drawn_height(inside[j][0], non ? inside_phi[j][0] : 0.0);
      c.drawing->DRAW_LINE(z, height, inside[j][1], h, ray_colour(ray.ray));
      z = inside[j][1];
      height = h;
    }
    c.drawing->DRAW_LINE(z, height, to[1], drawn_height(to[0], to_phi[0]), ray_colour(ray.ray));
    ray.drawn = true;
  }
}

}  // namespace tyx::rays2d
