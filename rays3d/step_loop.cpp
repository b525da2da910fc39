#include "rays3d/step_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "fields3d/wave_form.hpp"
#include "rays3d/beam_sources.hpp"
#include "rays3d/bulirsch_stoer.hpp"
#include "rays3d/cathode_start.hpp"
#include "rays3d/equations_of_motion.hpp"
#include "rays3d/pass_summaries.hpp"
#include "rays3d/ray_output_records.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "rays3d/secondaries.hpp"
#include "rays3d/tracing_status.hpp"

namespace tyx {

namespace {

constexpr double relativistic_speed = 3.0e6;       // m/s: above it speeds are corrected
constexpr double rest_energy = 1.0e-8;             // eV of a ray started at rest
constexpr double rest_speed = 1.0e-6;              // m/s
constexpr double rest_direction = 0.5773502691896258;
constexpr int max_interpolation_points = 20;
constexpr int max_secondary_generations = 50;
constexpr int ray_point_limit = 500;  // points of one ray in the point store

void write_both(Session& session, int output_headers, const std::string& records) {
  if (output_headers == 1) session.units.write(channel::ray_output, records);
  session.units.write(channel::info_box, records);
}

double sign_of(double s) { return s < 0.0 ? -1.0 : 1.0; }

bool individual_ray(const RayPassState& p) { return p.set_keyword == "set"; }

// The uniform random number of a pulsed start, seeding the generator from
// the clock at its first use in the run.
double pulse_random(RayPassState& p) {
  if (p.pulse_generator_seeded == 0) {
    p.pulse_generator.seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    p.pulse_generator_seeded = 1;
  }
  return std::uniform_real_distribution<double>(0.0, 1.0)(p.pulse_generator);
}

// The maximum step at a point: the default, or the step of the last step
// region (z, time or kinetic energy) that holds the point.
double region_step(const RayOptions& o, double z, double t, double E) {
  double step = o.requested_max_step;
  const char letter = o.step_region_variable;
  const double s = letter == 'z' ? z : (letter == 't' ? t : E);
  if (letter != 'z' && letter != 't' && letter != 'n') return step;
  for (int k = 1; k <= o.step_region_count; ++k) {
    const double lower = o.step_region(k, 1);
    const double upper = o.step_region(k, 2);
    const double region = o.step_region(k, 3);
    if (region > 0.0 && lower <= s && s <= upper) step = region;
  }
  return step;
}

// Whether an oscillating voltage departs from its constant part at time t
// (ms) by more than 1e-8 of it (and 1e-14 V): the energy balance of a
// static field then no longer holds.
bool oscillation_departs(const AppliedVoltages& voltages, double t) {
  for (int k = 1; k <= voltages.voltage_count; ++k) {
    if (wave_departs(voltages.oscillation_slots_of(k), voltages.voltage(k), t)) return true;
  }
  return false;
}

std::string status_label(const TracerRecords& r, int n) {
  const RayPassState& p = r.pass;
  const int focus_run = r.focus.focus_run;
  return tracing_status_line({.focus_run = focus_run != 0 ? focus_run + 1 : 0,
                              .focus_runs = r.focus.trial_limit,
                              .iteration = p.pass_count,
                              .iterations = p.last_pass,
                              .ray = n,
                              .ray_count = p.set_ray_count,
                              .individual = p.set_keyword == "set"},
                             "Ray");
}

// The projection windows of the run's view and the coordinates each shows
// (horizontal, vertical: 0 x, 1 y, 2 z).
struct ViewWindow {
  int window;
  int h;
  int v;
};
std::vector<ViewWindow> view_windows(const std::array<int, 4>& projection) {
  static const std::array<ViewWindow, 3> all{ViewWindow{1, 2, 1}, ViewWindow{2, 0, 1}, ViewWindow{3, 2, 0}};
  if (projection[3] != 0) return {all[0], all[1], all[2]};
  for (int k = 0; k < 3; ++k)
    if (projection[static_cast<std::size_t>(k)] != 0) return {all[static_cast<std::size_t>(k)]};
  return {all[0]};
}

// The drawing of one ray's steps in the views of the run.
class StepDrawing {
 public:
  StepDrawing(Session& session, DrawingWindows& drawing, const std::array<int, 4>& projection, int colour, int m)
      : session_(session), drawing_(drawing), windows_(view_windows(projection)), colour_(colour), m_(m) {}

  // After the step lines of step `step` from `start` (the step's
  // intermediate points are those of the previous step when m >= 1).
  void step(int step, const RayPoint& start, const RayPoint& end, const RecentPoints& recent, int secondary_start) {
    if (m_ == 0) {
      draw({start, end});
    } else if (step >= 2) {
      std::vector<RayPoint> line{last_};
      std::array<RayPoint, max_interpolation_points> inner{};
      EXTRAPTS(m_, recent, step, secondary_start, std::span<RayPoint>(inner.data(), static_cast<std::size_t>(m_)), 1);
      for (int i = 0; i < m_; ++i) line.push_back(inner[static_cast<std::size_t>(i)]);
      line.push_back(start);
      draw(line);
    }
    last_ = start;
  }

  // At the end of a ray of more than one step: its last step.
  void last_step(int steps, const RayPoint& start, const RayPoint& end, const RecentPoints& recent,
                 int secondary_start) {
    if (m_ == 0 || steps <= 1) return;
    std::vector<RayPoint> line{start};
    std::array<RayPoint, max_interpolation_points> inner{};
    EXTRAPTS(m_, recent, steps, secondary_start, std::span<RayPoint>(inner.data(), static_cast<std::size_t>(m_)), 2);
    for (int i = 0; i < m_; ++i) line.push_back(inner[static_cast<std::size_t>(i)]);
    line.push_back(end);
    draw(line);
  }

 private:
  void draw(const std::vector<RayPoint>& line) {
    for (const ViewWindow& w : windows_) {
      if (!drawing_.SELECT_WINDOW(w.window)) window_not_defined_stop(session_);
      for (std::size_t i = 1; i < line.size(); ++i) {
        const RayPoint& a = line[i - 1];
        const RayPoint& b = line[i];
        drawing_.DRAW_LINE(a[static_cast<std::size_t>(w.h)], a[static_cast<std::size_t>(w.v)],
                           b[static_cast<std::size_t>(w.h)], b[static_cast<std::size_t>(w.v)], colour_);
      }
    }
  }

  Session& session_;
  DrawingWindows& drawing_;
  std::vector<ViewWindow> windows_;
  int colour_;
  int m_;
  RayPoint last_{};
};

// Everything the tracer keeps for the ray being traced.
struct RayRun {
  RayKinematics kinematics;
  BulirschStoerTables tables;
  HelicalStepState helix;
  StepTestState tests;
  RayState y{};
  double t = 0.0;
  int slowing_control = 0;
  int speeding_control = 0;
  int stop_predicted = 0;
  int step_redo = 0;
  double previous_acc = 0.0;
  // The guard of a batch run on rays that never end.
  EndlessRayGuard guard;
};

[[noreturn]] void stop_with(Session& session, const std::string& text) { stop_ray_pass(session, text); }

// ---- checks at the start of a ray

// The oscillating voltages at the start of a ray: the shortest period (ms)
// of their wave forms, a stop for a zero period with a non-zero amplitude,
// and the warning when a quarter period is shorter than the step duration
// dt (ms; in length mode the longest step (mm) over the start speed vstart
// (m/s)).
void check_oscillation_periods(Session& session, const AppliedVoltages& voltages, bool length_mode,
                               double maximum_step, double vstart, int print_level) {
  double t_min = 1.0e10;
  for (int k = 1; k <= voltages.voltage_count; ++k) {
    const auto W = voltages.oscillation_slots_of(k);
    const bool sections = W[10] > 2.0;
    double period = sections ? W[8] : W[1];
    if (std::fabs(period) < 1.0e-10) {
      bool silent = true;
      for (int a = 0; a < (sections ? 4 : 1); ++a) silent = silent && std::fabs(W[static_cast<std::size_t>(a)]) < 1.0e-10;
      if (!silent) {
        stop_with(session, "The time period of an oscillatory wave form is zero\nbut the voltage amplitude is non-zero.");
      }
      period = 1.0e10;
    }
    t_min = std::min(t_min, std::fabs(period));
  }
  const double dt = length_mode ? maximum_step / vstart : maximum_step;
  if (print_level >= 0 && t_min / 4.0 < dt) {
    const std::string text =
        length_mode
            ? fio::write("('One of the applied voltages is oscillatory with a period',1P,E9.2,' ms'/"
                         "'so a quarter of a period is less than dt'/"
                         "'where the step duration dt =',E9.2,' ms'/"
                         "'and is defined here as the maximum step length (=',E10.2,'mm)'/"
                         "'divided by the initial velocity (=',E9.2,'m per s).'/"
                         "'This might give inaccurate ray tracing.'/"
                         "'You should experiment with different step lengths.'/' '/"
                         "'This message does not appear at lower print levels.'/' ')",
                         t_min, dt, maximum_step, vstart)
            : fio::write("('One of the applied voltages is oscillatory with a period',1P,E9.2,' ms'/"
                         "'so a quarter of a period is less than the requested step time'/"
                         "'(ie step duration) dt =',E9.2,' ms.'/"
                         "'This might give inaccurate ray tracing.'/"
                         "'You should experiment with different step lengths.'/' '/"
                         "'This message does not appear at lower print levels.')",
                         t_min, dt);
    warn_ray_pass(session, text);
  }
}

// The warning for ray `n` starting (at `start`, mm) within 1e-3 segment sizes
// of a corner of a segment, or nothing.
std::optional<std::string> corner_warning(const SegmentTable& segments, int segment_count, int n, const Vec3& start) {
  for (int j = 1; j <= segment_count; ++j) {
    const SegmentRecord& sr = segments[j];
    const int type = static_cast<int>(sr(seg::type_code));
    const int corners = type == segment_type::flat_rectangle || type == segment_type::cylindrical_rectangle ? 4 : 3;
    for (int c = 0; c < corners; ++c) {
      if (norm(sr.vec(seg::corner1 + 3 * c) - start) < 1.0e-3 * sr(seg::radius)) {
        return fio::write("('Warning'/'Ray number ',I6,' starts very close'/"
                          "'to a corner of a segment of electrode number ',I6/"
                          "'at x,y,z = ',1P,3E12.4/"
                          "'This is not advisable if the behaviour of your system is very sensitive'/"
                          "'to the initial field.'/"
                          "'It is better to start rays at or near the centres of segments if possible,'/"
                          "'but if not then try to avoid starting rays on or very near'/"
                          "'the surfaces of the electrodes.'/' '/"
                          "'This message does not appear at low printing levels for the rays.'/' ')",
                          n, static_cast<int>(sr(seg::electrode_number)), start.x, start.y, start.z);
      }
    }
  }
  return std::nullopt;
}

// Whether a start point (mm) lies in the box of all segment corners, made
// symmetric about each plane of reflection.
bool inside_electrode_box(const SegmentTable& segments, int segment_count, const ReflectionSymmetry& reflection,
                          const Vec3& start) {
  const SpaceBox box = electrode_box(segments, segment_count, reflection);
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    inside = inside && box.lo[static_cast<std::size_t>(i)] <= start[i] && start[i] <= box.hi[static_cast<std::size_t>(i)];
  }
  return inside;
}

// What ends the rays of a set besides the electrodes: the limits of the
// rays, the stopping test plane, the final time and the longest step of the
// step regions; whether the fields are static.
RayEnds ray_ends(const RayLimits& limits, const TestPlaneOptions& planes, const RayOptions& o, double final_time,
                 bool static_fields) {
  RayEnds e;
  for (std::size_t i = 0; i < 3; ++i) {
    const int k = static_cast<int>(i) + 1;
    e.position_low[i] = limits.limit(k, 1);
    e.position_high[i] = limits.limit(k, 2);
    e.velocity_low[i] = limits.limit(k + 3, 1);
    e.velocity_high[i] = limits.limit(k + 3, 2);
  }
  e.radius_low = limits.limit(7, 1);
  e.radius_high = limits.limit(7, 2);
  e.spherical_radius = o.radial_limit_kind == 's';
  if (planes.stop_at_plane != 0 && planes.stop_plane >= 1 && planes.stop_plane <= planes.test_plane_count) {
    const int k = planes.stop_plane;
    e.stop_planes.push_back({planes.test_planes(1, k), planes.test_planes(2, k), planes.test_planes(3, k),
                             planes.test_planes(4, k)});
  }
  e.final_time = final_time;
  e.longest_step = o.requested_max_step;
  for (int k = 1; k <= o.step_region_count; ++k) e.longest_step = std::max(e.longest_step, o.step_region(k, 3));
  e.step_as_length = o.step_is_length != 0;
  e.static_fields = static_fields;
  return e;
}

// ---- the step and its step control

// What the speed-change control of a ray reads: the factors of the allowed
// change of the squared speed in one step, f_up = 1 + 10 eps^0.25 and
// f_down = 1 / f_up, and the switches that turn parts of it off.
struct SpeedRules {
  double f_up = 1.0;
  double f_down = 1.0;
  bool magnetic = false;
  bool length_mode = false;
  bool nonthermionic_cathode = false;
};

// The speed-change control after an integrated step `bs` from the squared
// speed vs2 ((m/s)^2): the next trial step htry (ms) when the speed fell or
// rose too much, or the integrator's proposal, each no longer than the
// longest step (ms, in time mode). True when the step must be redone from
// its start with the new htry.
bool control_speed_change(RayRun& ray, double& htry, const BulirschStoerStep& bs, double vs2, double maximum_step,
                          const SpeedRules& rules, bool secondary_created) {
  const Vec3 v_new = velocity_of(ray.y);
  const double ratio = dot(v_new, v_new) / vs2;
  const double vold = std::sqrt(vs2);
  const double vnew = norm(v_new);
  bool redo = false;
  if ((ratio < rules.f_down && ray.stop_predicted == 0 && !rules.magnetic) || ray.slowing_control != 0) {
    if (ray.slowing_control == 0) {
      ray.slowing_control = 1;
      htry = std::fabs((1.0 - std::sqrt(rules.f_down)) / (1.0 - std::sqrt(ratio))) * bs.hdid;
      if (!rules.length_mode) htry = sign_of(htry) * std::min(std::fabs(htry), maximum_step);
      redo = true;
    } else {
      const double acc = (vnew - vold) / std::fabs(bs.hdid);
      const double tstop = acc != 0.0 ? -vnew / acc : -1.0;
      ray.previous_acc = acc;
      if (std::fabs(bs.hdid) < tstop || tstop < 0.0) {
        htry = bs.hdid;
        if (rules.length_mode) {
          const double distance = (0.5 * std::fabs(bs.hdid) * acc + vnew) * std::fabs(bs.hdid);
          if (distance > maximum_step && distance > 0.0) htry *= maximum_step / distance;
        } else {
          htry = sign_of(htry) * std::min(std::fabs(htry), maximum_step);
        }
      } else {
        htry = sign_of(htry) * 2.0 * tstop;
        ray.slowing_control = 0;
        ray.speeding_control = 1;
        ray.stop_predicted = 1;
      }
      if (ratio >= rules.f_down && ray.stop_predicted == 0 && ray.step_redo == 0) {
        ray.slowing_control = 0;
        ray.speeding_control = 0;
      }
      ray.step_redo = 0;
    }
  } else if (!secondary_created &&
             (ray.stop_predicted != 0 ||
              ((ratio > 2.0 * rules.f_up || ray.speeding_control != 0) && !rules.nonthermionic_cathode))) {
    if (ray.speeding_control == 0 && ray.stop_predicted == 0) {
      ray.speeding_control = 1;
      htry = std::fabs((std::sqrt(2.0 * rules.f_up) - 1.0) / (std::sqrt(ratio) - 1.0)) * htry;
      if (!rules.length_mode) htry = sign_of(htry) * std::min(std::fabs(htry), maximum_step);
      redo = true;
    } else {
      double acc = 0.0;
      if (ray.stop_predicted != 0) {
        acc = std::fabs(ray.previous_acc);
        ray.stop_predicted = 0;
      } else {
        acc = (vnew - vold) / std::fabs(bs.hdid);
      }
      ray.previous_acc = acc;
      const double s = sign_of(htry);
      if (acc != 0.0) {
        if (rules.length_mode) {
          const double L1 = std::min(maximum_step, std::fabs((0.5 * rules.f_down - 1.0) * vnew * vnew / (2.0 * acc)));
          htry = s * std::fabs((std::sqrt(std::max(2.0 * L1 * acc + vnew * vnew, 0.0)) - vnew) / acc);
        } else {
          htry = s * std::min(std::fabs((vnew - std::sqrt(0.5 * rules.f_down * vnew * vnew)) / acc), maximum_step);
        }
      }
      if (ratio < 2.0 * rules.f_up && ray.stop_predicted == 0 && ray.step_redo == 0) {
        ray.slowing_control = 0;
        ray.speeding_control = 0;
      }
      ray.step_redo = 0;
    }
  } else {
    htry = bs.hnext;
    if (!rules.length_mode) htry = sign_of(htry) * std::min(std::fabs(htry), maximum_step);
  }
  return redo;
}

// The particle and the values a ray's energy balance starts from: kinetic
// energy E (eV) and potential V0 (V) of the start point (or of the first
// static step end after varying voltages), charge number Z, rest mass m0
// (kg) and the energy gained from scattering events since that point (eV).
struct StartEnergy {
  double E = 0.0;
  double V0 = 0.0;
  double Z = 0.0;
  double m0 = 0.0;
  double energy_gain = 0.0;
};

// The kinetic energy (eV) and potential (V) of the point `next` at the end
// of an accepted step at time t (ms). With the energy balance (`balance`)
// the energy follows from the start energy and the potential difference and
// the speed of the state y is rescaled to it; without it, the energy follows
// from the speed. True when the balance leaves a negative energy beyond the
// inaccuracy of the potentials: the ray stops.
bool balance_energy(Session& session, RayFieldSource& fields, bool balance, const StartEnergy& s,
                    bool increased_accuracy, RayState& y, double t, RayPoint& next) {
  const Vec3 pos = position_of(y);
  bool energy_stop = false;
  if (balance) {
    const double V = fields.potential(pos, t);
    const double Ek = s.E - s.Z * (V - s.V0) + s.energy_gain;
    if (Ek > 0.0) {
      const Vec3 v = velocity_of(y);
      const double vabs = norm(v);
      double vE = std::sqrt(2.0 * elementary_charge * Ek / s.m0);
      if (vabs > relativistic_speed) vE = speed_of_energy(Ek, s.m0, relativistic_speed);
      if (vabs > 0.0) {
        const Vec3 scaled = (vE / vabs) * v;
        y[3] = scaled.x, y[4] = scaled.y, y[5] = scaled.z;
        next[3] = scaled.x, next[4] = scaled.y, next[5] = scaled.z;
      }
    } else if (!(std::fabs(Ek) < 1.0e-4 * std::max({std::fabs(V), std::fabs(s.V0), s.E}) ||
                 increased_accuracy)) {
      energy_stop = true;
    }
    next[ray_value::energy] = Ek;
    next[ray_value::potential] = V;
  } else {
    const double vabs = norm(velocity_of(y));
    double Ek = 0.0;
    if (vabs > relativistic_speed) {
      const double beta = vabs / speed_of_light;
      if (beta > 1.0) stop_with(session, "Velocity is greater than the velocity of light.");
      Ek = s.m0 * speed_of_light_squared * (1.0 / std::sqrt(1.0 - beta * beta) - 1.0) / elementary_charge;
    } else {
      Ek = 0.5 * s.m0 * vabs * vabs / elementary_charge;
    }
    next[ray_value::energy] = Ek;
    next[ray_value::potential] = fields.potential(pos, t);
  }
  return energy_stop;
}

// What the limits of the next step of a ray read.
struct StepRules {
  bool length_mode = false;
  bool cathode_set = false;
  double eps = 0.0;  // the ray inaccuracy
  const CathodeData& cathode;
  const GeneralOptions& general;
};

// The limits of the next trial step htry (ms) after an integrated step of
// hdid (ms), number `step_number`: the longest step, the growth of the first
// steps, the steps of a cathode ray and those of the cathode region, and at
// most twice the last step.
void limit_next_step(double& htry, const RayRun& ray, int step_number, double hdid, const TracedRay& traced,
                     const StepRules& rules) {
  const double vE = norm(velocity_of(ray.y));
  if (ray.slowing_control == 0 && ray.speeding_control == 0) {
    if (rules.length_mode) {
      if (std::fabs(htry) * vE > traced.maximum_step && vE > 0.0) htry = sign_of(htry) * traced.maximum_step / vE;
    } else {
      htry = sign_of(htry) * std::min(std::fabs(htry), traced.maximum_step);
    }
  }
  if (step_number == 2) {
    const double limit = 0.5 * (traced.maximum_step + traced.initial_step);
    if (rules.length_mode) {
      if (std::fabs(htry) * vE > limit && vE > 0.0) htry = sign_of(htry) * limit / vE;
    } else {
      htry = sign_of(htry) * std::min(std::fabs(htry), limit);
    }
  }
  // The first steps of a cathode ray grow gradually.
  auto limit_length = [&](double limit) {
    if (std::fabs(htry) * vE > limit && vE > 0.0) htry = sign_of(htry) * limit / vE;
  };
  auto limit_step = [&](double limit) {
    if (rules.length_mode) {
      limit_length(limit);
    } else {
      htry = sign_of(htry) * std::min(std::fabs(htry), limit);
    }
  };
  if (rules.cathode_set && (step_number == 2 || step_number == 3)) limit_step(traced.initial_step);
  if (rules.cathode_set && (step_number == 4 || step_number == 5)) {
    limit_step(std::sqrt(traced.maximum_step * traced.initial_step));
  }
  // In the cathode region the steps follow its intervals, which widen
  // away from the inner region.
  if (rules.cathode.outer_point_count != 0) {
    const Vec3 reference{rules.cathode.reference_point[0], rules.cathode.reference_point[1], rules.cathode.reference_point[2]};
    const double d = norm(position_of(ray.y) - reference);
    if (d < rules.cathode.outer_distance + rules.cathode.reference_distance) {
      const double count = rules.cathode.outer_point_count;
      const double W = rules.cathode.outer_distance - rules.cathode.inner_distance;
      const double s = std::max(d - rules.cathode.inner_distance - rules.cathode.reference_distance, W / (16.0 * count * count));
      double L = 2.0 * std::sqrt(s * W) / count;
      if (rules.eps / rules.general.inaccuracy_factor < 0.0005) L *= 0.5;
      limit_length(L);
    }
  }
  if (ray.stop_predicted == 0) htry = sign_of(htry) * std::min(std::fabs(htry), 2.0 * std::fabs(hdid));
  if (!rules.length_mode) htry = sign_of(htry) * std::min(std::fabs(htry), traced.maximum_step);
}

}  // namespace

void window_not_defined_stop(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, "error, window not defined");
  if (session.flags.batch_mode == 0) {
    session.ui->request_program_end(1);
    session.flags.abort_run = 1;
  }
  // The batch driver and the frame end the program; every file is closed
  // by its owner on the way.
  STOP_MESSAGE2(session, lines);
}

namespace {
void add_corner_warning(void* events, const std::string& text);
void add_step_count_line(void* events, int output_headers);
void add_line_count(void* events, int lines, int print_level);
}  // namespace

void StepLoopTracer::RayContext::warn_once(Session& s, const std::string& text) {
  if (events == nullptr) {
    warn_ray_pass(s, text);
  } else {
    add_corner_warning(events, text);
  }
}

StepLoopTracer::StepLoopTracer(TracerEnvironment environment) : env_(std::move(environment)) {}
StepLoopTracer::~StepLoopTracer() = default;

void StepLoopTracer::read_ray_line(Session& session, TracerRecords& r, int n, const std::string& line,
                                   const std::string& rest) {
  RayPassState& p = r.pass;
  const char first = line.empty() ? ' ' : line[0];
  const bool variable = r.particle.variable_mass != 0;
  double x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0, energy = 0, eighth = 0, charge = 0, mass = 0;
  if (first == 'x' || first == 'y' || first == 'z') {
    double theta = 0, phi = 0;
    if (variable) {
      read_field_values(session, p, rest, theta, phi, x, y, z, energy, eighth, charge, mass);
    } else {
      read_field_values(session, p, rest, theta, phi, x, y, z, energy, eighth);
    }
    const double to_radians = r.particle_constants.pi_value / 180.0;
    const double st = std::sin(theta * to_radians);
    const double ct = std::cos(theta * to_radians);
    const double sp = std::sin(phi * to_radians);
    const double cp = std::cos(phi * to_radians);
    if (first == 'z') {
      vx = st * cp, vy = st * sp, vz = ct;
    } else if (first == 'x') {
      vx = ct, vy = st * cp, vz = st * sp;
    } else {
      vx = st * sp, vy = ct, vz = st * cp;
    }
  } else if (variable) {
    read_field_values(session, p, line, x, y, z, vx, vy, vz, energy, eighth, charge, mass);
  } else {
    read_field_values(session, p, line, x, y, z, vx, vy, vz, energy, eighth);
  }
  if (variable) {
    p.ray_particles(1, n) = charge;
    p.ray_particles(2, n) = mass;
    r.particle_constants.charge_number = charge;
    r.particle.charge_sign = charge < 0.0 ? -1.0 : 1.0;
  }
  p.ray_currents(1, n) = eighth;
  p.ray_currents(2, n) = eighth;
  p.ray_line_current_sum += eighth;
  if (energy < 0.0) {
    energy = 0.5 * r.particle_constants.particle_mass * (vx * vx + vy * vy + vz * vz) / elementary_charge;
  }
  if (std::fabs(vx) < 1.0e-6 && std::fabs(vy) < 1.0e-6 && std::fabs(vz) < 1.0e-6) {
    stop_with(session, "All 3 velocity components of the ray are zero");
  }
  p.set_ray_count = std::max(p.set_ray_count, n);
  const char td = r.voltages.time_dependence_letter;
  if (td != 's' && td != 't') {
    const double sign = env_.secondaries.secondaries_on != 0 && r.particle.primary_charge_number != 0.0
                            ? sign_of(r.particle.primary_charge_number)
                            : (r.particle.charge_sign != 0.0 ? r.particle.charge_sign : -1.0);
    p.ray_currents(1, n) = sign * std::fabs(p.ray_currents(1, n));
  }
  p.ray_currents(2, n) = p.ray_currents(1, n);
  const std::array<double, 7> values{x, y, z, vx, vy, vz, energy};
  for (int k = 1; k <= 7; ++k) p.ray_source_table(k, n) = values[static_cast<std::size_t>(k - 1)];
  p.ray_source_table(8, n) = p.ray_currents(1, n);
}

// Item 3 of the step loop: a ray read back from the Ray coordinates file.
// Its points go to the point store within the same limits as traced points
// and every step is drawn, followed by the run-control poll; intermediate
// points are not drawn.
bool StepLoopTracer::read_previous_ray(Session& session, TracerRecords& r, const PassSettings&, PassTables&,
                                       TracedRay& traced, RunControlPoll& poll) {
  RayPassState& p = r.pass;
  RayStartData& store = r.ray_start_data;
  const int n = traced.ray;
  if (n == 1) {
    started_.clear();
    reader_.begin_set(p);
    test_pass_ = StepTestPassState{};
    pass_end_ = PassEndValues{};
  }
  PreviousRay ray;
  SetEndBlocks blocks{.beam_section = env_.previous_test_plane,
                      .segment_count = r.segment_count,
                      .space_charge = env_.saved_space_charge,
                      .segment_charges = &r.segment_charges};
  if (!reader_.next_ray(session, p, ray, blocks)) {
    if (blocks.space_charge_read) r.switches.tube_method = env_.saved_space_charge->run.tube_method;
    return false;
  }
  if (started_.size() < static_cast<std::size_t>(n)) started_.resize(static_cast<std::size_t>(n), 0);
  started_[static_cast<std::size_t>(n - 1)] = ray.points.size() >= 2 ? 1 : 0;
  env_.frame.show_status(status_label(r, n));
  if (p.store_points == 1 && store.point_count() + 1 > p.stored_point_capacity) p.store_points = 0;
  const int before = store.point_count();
  auto keep = [&](const RayPoint& q) {
    if (p.store_points != 1) return;
    const int count = store.point_count() + 1;
    if (count > p.stored_point_capacity || count - before > ray_point_limit) {
      const bool full = count > p.stored_point_capacity;
      note_store_stop(StoreStop{full ? 1 : 2, full ? p.stored_point_capacity : count - 1, q[ray_value::t]});
      p.store_points = 0;
      return;
    }
    store.add_point({q[0], q[1], q[2], q[ray_value::t], q[3], q[4], q[5]});
  };
  const int colour_count = std::max(r.ray_colours.ray[0], 1);
  const int colour =
      r.ray_colours.ray[static_cast<std::size_t>((n - 1) % std::min(colour_count, RayColours::rotation_length) + 1)];
  StepDrawing drawing(session, env_.drawing, env_.view_projection, colour, 0);
  RecentPoints recent{};
  bool stopped = false;
  for (std::size_t k = 0; k < ray.points.size(); ++k) {
    keep(ray.points[k]);
    if (k == 0) continue;
    drawing.step(static_cast<int>(k), ray.points[k - 1], ray.points[k], recent, -1);
    if (!poll.after_drawn_step()) {
      stopped = true;
      break;
    }
  }
  store.end_ray();
  if (stopped) traced.alive = 0;
  return true;
}

void StepLoopTracer::note_store_stop(const StoreStop& stop) {
  if (stop.state == 0 || pass_end_.store_stop_state != 0) return;
  pass_end_.store_stop_state = stop.state;
  pass_end_.store_stop_step = stop.step;
  pass_end_.store_stop_time = stop.time;
}

// The ray data lines of a step, and the warning when the run has written
// too many (once a run, from printing level m on).
void StepLoopTracer::count_ray_lines(Session& session, RayPassState& p, int lines, int print_level) {
  p.ray_lines_written += lines;
  if (print_level < 1 || p.ray_lines_warned != 0 || p.ray_lines_written < env_.ray_line_limit) return;
  p.ray_lines_warned = 1;
  warn_ray_pass(session, fio::write("('Warning'/'The number of ray data lines written to the ray output file'/"
                                    "'exceeds ',I8/'so your system might crash soon.'/"
                                    "'Are you using a large number of rays,'/"
                                    "'and/or step lengths that are too short,'/"
                                    "'and/or too many interpolation points?'/"
                                    "'and/or a printing level that is too high?'/' '/"
                                    "'To avoid this message see /Help/limit lines...'/' ')",
                                    env_.ray_line_limit));
}

void StepLoopTracer::finish_pass(Session& session, TracerRecords& records, const PassSettings& settings,
                                 PassTables& tables) {
  if (!queued_.empty()) trace_queued(session, records, settings, tables);
  if (records.switches.reuse_previous_rays == 0) {
    coordinates_.end_set(session, records.pass, records.pass.set_ray_count);
  }
  // The lens coefficient of a coe set, from the rays' values at the first
  // test plane, taken in ray order.
  if (records.pass.coefficient_set == 1) {
    for (int n = 1; n <= records.pass.set_ray_count; ++n) capture_lens_coefficient(records.pass, n);
    write_lens_coefficients(session, records);
  }
  if (env_.secondaries.secondaries_on != 0) {
    write_multiplied_currents(session, tables.multiplied_currents, records.pass.set_ray_count,
                              records.general.output_headers);
  }
  pass_end_.plane2_total_current = test_pass_.plane2_total_current;
  write_pass_summaries(session, records, tables, env_.segments, started_, pass_end_);
}

namespace {

// What a ray traced beside others did, in order: lines to the information
// box (unit 2) and the ray output file (unit 7), warning boxes, the error
// box that ended it, the once-a-pass corner warning, and the calls of the
// frame; replayed on the pass's own session and frame in ray order.
struct RayEvent {
  enum Kind { line, pause, error, corner_warning, status, ray_status, point_table, step_count, line_count } kind = line;
  int unit = 0;
  std::string text;
  MessageLines lines;
  RayPoint point{};
};

RayEvent ray_event(RayEvent::Kind kind, int unit, std::string text, const MessageLines& lines = MessageLines{}) {
  RayEvent e;
  e.kind = kind;
  e.unit = unit;
  e.text = std::move(text);
  e.lines = lines;
  return e;
}

void add_corner_warning(void* events, const std::string& text) {
  static_cast<std::vector<RayEvent>*>(events)->push_back(ray_event(RayEvent::corner_warning, 0, text));
}

// The step-count line of a ray traced beside others: the count of the
// pass's point store is known only when the ray is merged.
void add_step_count_line(void* events, int output_headers) {
  static_cast<std::vector<RayEvent>*>(events)->push_back(ray_event(RayEvent::step_count, output_headers, {}));
}

// The ray data lines of a step of a ray traced beside others (`unit` the
// count, the printing level in the text): counted in ray order at the merge.
void add_line_count(void* events, int lines, int print_level) {
  static_cast<std::vector<RayEvent>*>(events)->push_back(
      ray_event(RayEvent::line_count, lines, std::string(1, static_cast<char>('0' + print_level))));
}

class SilentProgress : public ProgressWindow {
 public:
  void set_status(const std::string&) override {}
  void set_fraction(double) override {}
};

class EventUi : public UserInterface {
 public:
  explicit EventUi(std::vector<RayEvent>& events) : events_(events) {}
  void error_box(const MessageLines& lines) override { events_.push_back(ray_event(RayEvent::error, 0, {}, lines)); }
  void pause_box(const MessageLines& lines) override { events_.push_back(ray_event(RayEvent::pause, 0, {}, lines)); }
  void stop_box(const MessageLines& lines, bool) override { events_.push_back(ray_event(RayEvent::error, 0, {}, lines)); }
  int choice_box(const std::string&, const MessageLines&, const std::vector<std::string>&,
                 int default_button) override {
    return default_button;
  }
  bool cathode_box(const MessageLines&) override { return false; }
  std::unique_ptr<ProgressWindow> open_progress(const std::string&, const std::string&,
                                                std::function<int()>) override {
    return std::make_unique<SilentProgress>();
  }
  void yield() override {}
  void request_program_end(int) override {}

 private:
  std::vector<RayEvent>& events_;
};

class EventFrame : public TracerFrame {
 public:
  explicit EventFrame(std::vector<RayEvent>& events) : events_(events) {}
  void open_ray_tracing_window() override {}
  void close_ray_tracing_window() override {}
  void PRNT_TRJ(const RayPoint& point, char method, char radius) override {
    RayEvent e = ray_event(RayEvent::point_table, 0, std::string{method, radius});
    e.point = point;
    put_table(std::move(e));
  }
  void PRNT_TRJ2(const RayPoint& point, int focus_run) override {
    RayEvent e = ray_event(RayEvent::point_table, focus_run, {});
    e.point = point;
    put_table(std::move(e));
  }
  void write_ray_status(std::string_view text) override {
    events_.push_back(ray_event(RayEvent::ray_status, 0, std::string(text)));
    last_table_ = no_table;
  }
  void show_status(std::string_view text) override {
    events_.push_back(ray_event(RayEvent::status, 0, std::string(text)));
    last_table_ = no_table;
  }
  void yield() override {}
  void wait_for_input() override {}

 private:
  // The table is rewritten at every step of the ray: a table written after
  // another with no status line between them takes the earlier one's place
  // (the ray output lines between them do not touch the table), so a ray
  // keeps one table event per status line, not one per step.
  void put_table(RayEvent e) {
    if (last_table_ != no_table && last_table_ < events_.size() &&
        events_[last_table_].kind == RayEvent::point_table) {
      events_[last_table_] = std::move(e);
      return;
    }
    last_table_ = events_.size();
    events_.push_back(std::move(e));
  }
  static constexpr std::size_t no_table = static_cast<std::size_t>(-1);
  std::vector<RayEvent>& events_;
  std::size_t last_table_ = no_table;
};

// The lines of one ray's drawing, replayed in order on the pass's windows.
class DrawingRecord : public DrawingWindows {
 public:
  explicit DrawingRecord(std::array<bool, 4> defined) : defined_(defined) {}
  bool SELECT_WINDOW(int w) override {
    calls.push_back({w, 0, 0, 0, 0, -1});
    return w >= 1 && w <= 3 && defined_[static_cast<std::size_t>(w)];
  }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    calls.push_back({0, x1, y1, x2, y2, colour});
  }
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}

  struct Call {
    int window;  // 0: a line
    double x1, y1, x2, y2;
    int colour;
  };
  std::vector<Call> calls;

 private:
  std::array<bool, 4> defined_;
};

// One ray traced beside others: its own session, frame, drawing, point
// store, storing switch, test-plane values and pass state.
struct WorkerRay {
  std::vector<RayEvent> events;
  EventUi ui{events};
  Session session{ui};
  EventFrame frame{events};
  std::unique_ptr<DrawingRecord> drawing;
  RayStartData store;
  int store_points = 1;
  OneBasedTable<double> plane_values{TestPlaneOptions::plane_values, TestPlaneOptions::max_planes, 0.0};
  StepTestPassState pass_state;
  bool corner_warned = false;
  long long steps = 0;
  std::exception_ptr failure;
  bool aborted = false;
  double last_time = 0.0;
  int drawn_steps = 0;
  std::array<int, TestPlaneOptions::max_planes> planes_written{};
  RayCoordinateRecords coordinates;
  StoreStop store_stop;
};

}  // namespace

void StepLoopTracer::trace_queued(Session& session, TracerRecords& r, const PassSettings& settings,
                                  PassTables& tables) {
  RayPassState& p = r.pass;
  const int count = static_cast<int>(queued_.size());
  std::array<bool, 4> defined{false, false, false, false};
  for (int w = 1; w <= 3; ++w) defined[static_cast<std::size_t>(w)] = env_.drawing.SELECT_WINDOW(w);
  std::vector<std::unique_ptr<WorkerRay>> rays(static_cast<std::size_t>(count));
  for (auto& w : rays) {
    w = std::make_unique<WorkerRay>();
    w->drawing = std::make_unique<DrawingRecord>(defined);
    w->plane_values = r.test_planes.test_planes;
    w->session.flags = session.flags;
    w->session.flags.batch_mode = 0;  // boxes are recorded and shown in order
    std::vector<RayEvent>* events = &w->events;
    w->session.units.attach_sink(channel::info_box, [events](std::string_view record) {
      events->push_back(ray_event(RayEvent::line, channel::info_box, std::string(record)));
    });
    if (session.units.is_open(channel::ray_output)) {
      w->session.units.attach_sink(channel::ray_output, [events](std::string_view record) {
        events->push_back(ray_event(RayEvent::line, channel::ray_output, std::string(record)));
      });
    }
  }

#pragma omp parallel
  {
    std::unique_ptr<RayFieldSource> fields;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < count; ++i) {
      WorkerRay& w = *rays[static_cast<std::size_t>(i)];
      try {
        if (!fields) fields = env_.make_worker_fields(w.session, p.pass_count);
        RayContext rc{.session = w.session,
                      .frame = w.frame,
                      .drawing = *w.drawing,
                      .fields = *fields,
                      .store = w.store,
                      .store_points = w.store_points,
                      .store_capacity = std::numeric_limits<int>::max(),
                      .plane_values = w.plane_values,
                      .pass_state = w.pass_state,
                      .corner_warned = w.corner_warned,
                      .steps = w.steps,
                      .poll = nullptr};
        rc.events = &w.events;  // the corner warning goes there
        rc.guarded = session.flags.batch_mode != 0;  // the run's, not the worker's
        TracedRay traced = queued_[static_cast<std::size_t>(i)].traced;
        trace_one(rc, r, settings, tables, traced, queued_[static_cast<std::size_t>(i)].t0);
        w.last_time = rc.last_time;
        w.drawn_steps = rc.drawn_steps;
        w.planes_written = rc.planes_written;
        w.coordinates = std::move(rc.coordinates);
        w.store_stop = rc.store_stop;
      } catch (const RunAborted&) {
        w.aborted = true;
      } catch (...) {
        w.failure = std::current_exception();
      }
    }
  }

  // ---- the rays in order
  RayStartData& store = r.ray_start_data;
  const int headers = r.general.output_headers;
  for (int i = 0; i < count; ++i) {
    WorkerRay& w = *rays[static_cast<std::size_t>(i)];
    if (w.failure) std::rethrow_exception(w.failure);
    // The point store of the pass: the message of a full store at the
    // ray's start, then its points up to the capacity.
    if (p.store_points == 1 && store.point_count() + 1 > p.stored_point_capacity) {
      if (r.ray_options.print_level >= -1) {
        write_both(session, headers,
                   fio::write("('3D screen plotting stops at a total of',I7,' ray steps'/"
                              "'(but rays continue to appear on 2D plots'/"
                              "'and information continues to be put in ray output file')",
                              p.stored_point_capacity));
      }
      p.store_points = 0;
    }
    // The points this ray adds to the pass's store.
    const bool storing = p.store_points == 1 && w.store.ray_count == 1;
    const int ray_points = storing ? w.store.last_point_of(1) : 0;
    const int taken = storing ? std::min(ray_points, p.stored_point_capacity - store.point_count()) : 0;
    for (const RayEvent& e : w.events) {
      switch (e.kind) {
        case RayEvent::step_count: {
          RayOutputStyle style;
          style.output_headers = e.unit;
          write_step_count(session, style, store.point_count() + taken);
          break;
        }
        case RayEvent::line:
          session.units.write(e.unit, e.text);
          break;
        case RayEvent::line_count:
          count_ray_lines(session, p, e.unit, e.text[0] - '0');
          break;
        case RayEvent::pause:
          PAUSE_MESSAGE(session, e.lines);
          break;
        case RayEvent::error:
          STOP_MESSAGE2(session, e.lines);
        case RayEvent::corner_warning:
          if (!corner_warned_) {
            corner_warned_ = true;
            warn_ray_pass(session, e.text);
          }
          break;
        case RayEvent::status:
          env_.frame.show_status(e.text);
          break;
        case RayEvent::ray_status:
          env_.frame.write_ray_status(e.text);
          break;
        case RayEvent::point_table:
          if (e.text.size() == 2) {
            env_.frame.PRNT_TRJ(e.point, e.text[0], e.text[1]);
          } else {
            env_.frame.PRNT_TRJ2(e.point, e.unit);
          }
          break;
      }
    }
    if (w.aborted) abort_run_now(session);  // (an error box was among the events)
    if (storing) {
      // Where the store stopped, counted in the pass's store: at its
      // capacity, or at the ray's limit of points.
      if (taken < ray_points) {
        note_store_stop(StoreStop{1, p.stored_point_capacity, w.store.value(taken + 1, ray_point::t)});
      } else if (w.store_stop.state == 2) {
        note_store_stop(StoreStop{2, store.point_count() + w.store_stop.step, w.store_stop.time});
      }
      store.points.insert(store.points.end(), w.store.points.begin(),
                          w.store.points.begin() + static_cast<std::ptrdiff_t>(taken) * ray_point::values);
      if (taken < ray_points || w.store_points == 0) p.store_points = 0;
    }
    store.end_ray();
    for (int k = 1; k <= r.test_planes.test_plane_count; ++k) {
      if (w.planes_written[static_cast<std::size_t>(k - 1)] == 0) continue;
      for (int e = 5; e <= 14; ++e) r.test_planes.test_planes(e, k) = w.plane_values(e, k);
    }
    coordinates_.put_ray(session, p, w.coordinates);
    test_pass_.plane2_total_current += w.pass_state.plane2_total_current;
    steps_ += w.steps;
    p.pulse_start_time = w.last_time;
    for (const DrawingRecord::Call& c : w.drawing->calls) {
      if (c.window != 0) {
        env_.drawing.SELECT_WINDOW(c.window);
      } else {
        env_.drawing.DRAW_LINE(c.x1, c.y1, c.x2, c.y2, c.colour);
      }
    }
  }
  queued_.clear();
}

void StepLoopTracer::trace_ray(Session& session, TracerRecords& r, const PassSettings& settings, PassTables& tables,
                               TracedRay& traced, RunControlPoll& poll) {
  RayPassState& p = r.pass;
  RayStartData& store = r.ray_start_data;
  const int n = traced.ray;
  const char td = r.voltages.time_dependence_letter;
  const bool time_dependent = td == 's' || td == 't';
  const bool individual = p.set_keyword == "set";

  if (n == 1) {
    queued_.clear();
    electrode_box_ = electrode_box(env_.segments, r.segment_count, env_.reflection);
    ray_ends_ = ray_ends(env_.limits, r.test_planes, r.ray_options, env_.final_time, !time_dependent);
    test_pass_ = StepTestPassState{};
    corner_warned_ = false;
    started_.clear();
    coordinates_.begin_set(p);
    secondary_created_ = 0;
    mass_changed_ = 0;
    pass_end_ = PassEndValues{};
  }
  // Secondaries of their own species: every ray starts as a primary.
  if (env_.limits.secondary_species_differs != 0) secondary_created_ = 0;
  if (started_.size() < static_cast<std::size_t>(n)) started_.resize(static_cast<std::size_t>(n), 0);
  // The rays of a cathode set share the start loop's tables: one after another.
  const bool cathode_set = r.cathode.cathode_kind[cathode::active] != 0;
  const bool side_by_side = env_.trace_in_parallel && !cathode_set;
  if (!side_by_side && (!fields_ || fields_pass_ != p.pass_count)) {
    fields_ = env_.make_fields(p.pass_count);
    fields_pass_ = p.pass_count;
  }
  // ---- starting values (a cathode set's currents are its emission law's)
  if (cathode_set && n > 1 && p.stop_run == 1) return;  // the cathode does not emit (a focus trial)
  if (cathode_set && n == 1) {
    fields_->start_pass(Vec3{p.ray_source_table(1, 1), p.ray_source_table(2, 1), p.ray_source_table(3, 1)});
    CathodeStartContext cathode{session, r, env_.segments, *fields_, env_.frame, env_.glue};
    cathode_start_loop(cathode);
    if (p.stop_run == 1) {
      traced.alive = 0;
      return;
    }
  }
  if (!individual && !cathode_set) {
    p.ray_currents(1, n) = p.current_factor * p.ray_source_table(8, n);
    p.ray_currents(2, n) = p.ray_currents(1, n);
  }
  // A cathode ray starts at the time its emission law gave it (the flight
  // from the cathode surface to its start point); a ray of a set of
  // individual rays at 0, or at the start time of its line with
  // time-dependent voltages.
  double t0 = cathode_set ? r.cathode.rays.start_times[static_cast<std::size_t>(n - 1)]
                          : (individual && time_dependent ? p.ray_currents(1, n) : 0.0);
  if (p.pulsed_beam == 1) {
    const bool later_rep_pass = p.pass_count >= 1 && p.set_keyword == "rep";
    if (!later_rep_pass) p.pulse_offsets(n) = pulse_random(p) * p.pulse_length;
    t0 += p.pulse_offsets(n);
  }
  p.pulse_start_time = t0;

  if (side_by_side) {
    // Traced with the other rays of the pass at its close.
    queued_.push_back(QueuedRay{traced, t0});
    return;
  }
  RayContext rc{.session = session,
                .frame = env_.frame,
                .drawing = env_.drawing,
                .fields = *fields_,
                .store = store,
                .store_points = p.store_points,
                .store_capacity = p.stored_point_capacity,
                .plane_values = r.test_planes.test_planes,
                .pass_state = test_pass_,
                .corner_warned = corner_warned_,
                .steps = steps_,
                .poll = &poll};
  rc.guarded = session.flags.batch_mode != 0;
  trace_one(rc, r, settings, tables, traced, t0);
  note_store_stop(rc.store_stop);
  p.pulse_start_time = rc.last_time;
  coordinates_.put_ray(session, p, rc.coordinates);
}

// ---- one ray through the step loop --------------------------------------

// One ray traced by the step loop, in the order of its stages: its start
// (particle, start potential and energy, or why it is not started), the
// checks and lines at its start, the first step, the set-up of the step
// tests, then step after step the integration with its step control, the
// end of the step (energy balance, next-step limits, the step tests and a
// secondary's restart), the records and drawing of the step and the
// scattering call, and at last the end of the ray. The members are the
// state these stages share.
class StepLoopTracer::RayStages {
 public:
  RayStages(StepLoopTracer& tracer, RayContext& context, TracerRecords& records, const PassSettings& pass_settings,
            PassTables& pass_tables, TracedRay& traced_ray, double start_time)
      : self(tracer),
        env_(tracer.env_),
        started_(tracer.started_),
        secondary_created_(tracer.secondary_created_),
        mass_changed_(tracer.mass_changed_),
        rc(context),
        r(records),
        settings(pass_settings),
        tables(pass_tables),
        traced(traced_ray),
        t0(start_time),
        p(r.pass),
        session(rc.session),
        store(rc.store),
        fields(rc.fields),
        n(traced.ray),
        o(r.ray_options),
        g(r.general),
        cd(r.cathode),
        print_level(o.print_level),
        headers(g.output_headers),
        td(r.voltages.time_dependence_letter),
        time_dependent(td == 's' || td == 't'),
        length_mode(o.step_is_length != 0),
        radius_letter(o.radial_limit_kind == 's' ? 's' : ' '),
        cathode_set(r.cathode.cathode_kind[cathode::active] != 0),
        kinetic(r.particle.energy_potential > 1.0e9),
        nonthermionic_cathode(cathode_set && r.cathode.cathode_kind[cathode::thermionic] == 0),
        magnetic(env_.magnetic_field == 'y'),
        magnetic_lines(magnetic),
        point_marker(print_level >= 2 ? '*' : ' '),
        secondaries(env_.secondaries.secondaries_on != 0),
        scattering(r.switches.scattering_on != 0 && env_.scatter_block != nullptr),
        energy_balance_possible(td != 't' && env_.common_time_factor == 0),
        averaging_by_region(env_.stochastic_option != 0 && env_.space_charge.diameter_change != 0 &&
                            static_cast<bool>(env_.space_charge.set_averaging_radius)),
        ranges_on(o.minmax_output != 0),
        direction_of_time(sign_of(env_.final_time)),
        m(std::clamp(env_.limits.interpolation_points, 0, max_interpolation_points)),
        cathode{session, r, env_.segments, fields, rc.frame, env_.glue},
        kin(ray.kinematics),
        st(ray.tests),
        motion{session, fields, switches, kin},
        test_ctx{.session = session,
                 .frame = rc.frame,
                 .fields = fields,
                 .segments = env_.segments,
                 .reflection = env_.reflection,
                 .limits = env_.limits,
                 .test_planes = r.test_planes,
                 .pass = p,
                 .store = store,
                 .tables = tables,
                 .pass_state = rc.pass_state},
        emission{.options = env_.secondaries,
                 .limits = env_.limits,
                 .random = p.run_random,
                 .seeded = p.secondaries_seeded,
                 .ray_currents = p.ray_currents,
                 .multiplied_currents = tables.multiplied_currents},
        drawing(session, rc.drawing, env_.view_projection, ray_colour(r, n), m) {}

  // The particle of the ray, the point store, the start potential and
  // kinetic energy; false (after the lines of a ray not started) when the
  // ray is not started.
  bool start_ray();
  // The checks and lines at the start: the total-energy note, the start
  // speed and direction, the oscillating voltages, the start point drawn
  // and written, the step regions at the start point.
  void start_checks();
  // The first time step (ms), the corner warning, the per-ray resets of the
  // step tests, the direction of time and the source position check.
  void first_step();
  // The step tests, secondaries, scattering and drawing of the ray, and the
  // start of the step loop.
  void prepare_step_loop();
  // One integration step (the numbered stages 1 to 13): the step regions and
  // clip, the mass and fields at the step start, the helical or
  // Bulirsch-Stoer step and the speed-change control; false when the step
  // is to be redone from its start.
  bool integrate_step();
  // The end of an accepted step: the new point, the energy balance, the
  // next-step limits, the step tests and the restart of a secondary.
  StepTestResult end_of_step();
  // The Ray coordinates records, coordinate ranges, output lines and
  // drawing of the step, then the run control; false when the run control
  // ends the ray.
  bool record_step(const StepTestResult& result);
  // The scattering call of the step: the plug-in may end the ray, bring it
  // back or replace the end of the step.
  void scatter_call(StepTestResult& result);
  // The end of the ray: its end lines, its test-plane crossings in the
  // pass tables, the set's current and the final-plane values.
  void end_ray();

  bool scattering_on() const { return scattering; }
  void stopped(const StepTestResult& result) {
    rc.coordinates.end();
    stop_reason = result.stop_reason;
    stop_label = result.limit_label;
  }

 private:
  // The colour of ray n in the rotation of the ray colours.
  static int ray_colour(const TracerRecords& r, int n) {
    const int colour_count = std::max(r.ray_colours.ray[0], 1);
    return r.ray_colours.ray[static_cast<std::size_t>((n - 1) % std::min(colour_count, RayColours::rotation_length) + 1)];
  }
  // The fields at a point of the ray as lines of the ray output file.
  void write_fields_at(const RayPoint& at, bool end) {
    const Vec3 here{at[0], at[1], at[2]};
    const Vec3 e = fields.electric_field(here, at[ray_value::t]);
    Vec3 b{};
    if (magnetic_lines) b = fields.magnetic_field(here, at[ray_value::t]);
    if (end) {
      write_end_field_line(session, out_style, e, magnetic_lines ? &b : nullptr);
    } else {
      write_field_lines(session, out_style, e, magnetic_lines ? &b : nullptr);
    }
  }
  // The longest step (mm or ms) at z (mm), t (ms) and kinetic energy (eV):
  // by the step regions, except for the rays of field-emission and
  // Schottky cathodes.
  double maximum_step_at(double z, double t, double energy_now) const {
    return nonthermionic_cathode ? o.requested_max_step : region_step(o, z, t, energy_now);
  }

  // The tracer and what the ray writes of it.
  StepLoopTracer& self;
  TracerEnvironment& env_;
  std::vector<char>& started_;
  int& secondary_created_;
  int& mass_changed_;
  RayContext& rc;
  TracerRecords& r;
  const PassSettings& settings;
  PassTables& tables;
  TracedRay& traced;
  const double t0;
  RayPassState& p;
  Session& session;
  RayStartData& store;
  RayFieldSource& fields;
  // The ray and the options it is traced with.
  const int n;
  const RayOptions& o;
  const GeneralOptions& g;
  const CathodeData& cd;
  const int print_level;
  const int headers;
  const char td;
  const bool time_dependent;
  const bool length_mode;
  const char radius_letter;
  const bool cathode_set;
  const bool kinetic;
  const bool nonthermionic_cathode;
  const bool magnetic;
  const bool magnetic_lines;
  const char point_marker;
  const bool secondaries;
  const bool scattering;
  const bool energy_balance_possible;
  const bool averaging_by_region;
  const bool ranges_on;
  const double direction_of_time;
  const int m;  // intermediate points of a step
  CathodeStartContext cathode;
  // The particle (charge number, rest mass in kg, rest q/m in C/kg) and the
  // start point, its potential (V) and kinetic energy (eV), speed (m/s).
  double Z = 0.0;
  double m0 = 0.0;
  double rest_q_m = 0.0;
  RayPoint start{};
  Vec3 start_position{};
  double V0 = 0.0;
  double E = 0.0;
  double vstart = 0.0;
  Vec3 velocity{};
  RayOutputStyle out_style;
  // The integration: the ray's records, the equations of motion, the first
  // time step dt0 (ms), the squared reference speed vs2 ((m/s)^2), the
  // trial step htry and the step done hdid (ms).
  RayRun ray;
  RayKinematics& kin;
  StepTestState& st;
  MotionSwitches switches;
  MotionContext motion;
  double dt0 = 0.0;
  double vs2 = 0.0;
  bool start_from_rest = false;
  double htry = 0.0;
  double hdid = 0.0;
  double eps = 0.0;
  SpeedRules speed_rules;
  bool helical = false;
  bool previously_helical = false;
  // The step tests, secondaries, scattering and drawing.
  StepTestContext test_ctx;
  TestedRay tested{};
  SecondaryEmission emission;
  bool generation_message_shown = false;
  std::optional<ScatterContext> scatter;
  StepDrawing drawing;
  CoordinateRanges ranges;
  // Whether an oscillating voltage departed from its constant part at the
  // last step end (at the start, before the first step).
  bool voltages_varied = false;
  // The point before the present step, the point after it, and the stop.
  RayPoint previous{};
  RayPoint point{};
  int stop_reason = 0;
  std::string stop_label = "      ";
};

bool StepLoopTracer::RayStages::start_ray() {
  for (int k = 0; k < 6; ++k) start[static_cast<std::size_t>(k)] = p.ray_source_table(k + 1, n);
  const double energy = p.ray_source_table(7, n);
  rc.last_time = t0;
  fields.start_ray(n);

  // ---- the particle
  Z = r.particle_constants.charge_number;
  m0 = r.particle_constants.particle_mass;
  rest_q_m = settings.rest_charge_to_mass;
  if (r.particle.variable_mass != 0) {
    Z = p.ray_particles(1, n);
    m0 = p.ray_particles(2, n) * electron_mass * amu_over_electron_mass;
    rest_q_m = Z * electron_charge_to_mass / (p.ray_particles(2, n) * amu_over_electron_mass);
  }
  if (rest_q_m == 0.0 && m0 > 0.0) rest_q_m = Z * elementary_charge / m0;

  rc.frame.show_status(status_label(r, n));

  // ---- the point store
  if (rc.store_points == 1 && store.point_count() + 1 > rc.store_capacity) {
    if (print_level >= -1) {
      write_both(session, headers,
                 fio::write("('3D screen plotting stops at a total of',I7,' ray steps'/"
                            "'(but rays continue to appear on 2D plots'/"
                            "'and information continues to be put in ray output file')",
                            rc.store_capacity));
    }
    rc.store_points = 0;
  }

  // ---- start potential and kinetic energy
  if (time_dependent && !fields.voltages_at(t0)) user_time_dependence_stop(session);
  start_position = Vec3{start[0], start[1], start[2]};
  if (n == 1) fields.start_pass(start_position);
  // A cathode ray starts at the potential of the cathode start loop, with
  // the energy it gains from the surface and from the emission.
  V0 = cathode_set ? r.cathode.rays.start_potentials[static_cast<std::size_t>(n - 1)]
                   : fields.potential(start_position, t0);
  start[ray_value::potential] = V0;
  start[ray_value::radius] = point_radius(start[0], start[1], start[2], radius_letter);
  start[ray_value::t] = t0;
  E = energy;
  double total = 0.0;
  CathodeRayStart start_test = CathodeRayStart::started;
  if (cathode_set) {
    start_test = cathode_start_energy(cathode, n, V0, E);
  } else if (kinetic) {
    // The rays of a zer set start with the energy of the fall from their
    // segment's surface to the start point.
    if (r.cathode.zero_energy_set == 1 && n <= static_cast<int>(r.cathode.rays.surface_potentials.size())) {
      E = (r.cathode.rays.surface_potentials[static_cast<std::size_t>(n - 1)] - V0) * Z;
    }
    if (E < 0.0) stop_with(session, "Read-in kinetic energy is negative");
  } else {
    total = r.particle.energy_potential * Z + energy;
    E = total - Z * V0;
  }
  p.ray_source_table(7, n) = E;
  if (E < 0.0 || start_test != CathodeRayStart::started) {
    // Not started.
    if (print_level >= 0) {
      if (!cathode_set) {
        write_both(session, headers,
                   fio::write("('Read-in total energy=',1P,E11.4/'calculated potential=',E11.4,', charge number=',E8.1/"
                              "'therefore calculated kinetic energy=',E11.4,'eV'/"
                              "'which is negative, so this ray is not started')",
                              total, V0, Z, E));
      }
      RayOutputStyle style;
      style.print_level = print_level;
      style.output_headers = headers;
      style.comma_output = g.comma_output;
      style.radius_letter = radius_letter;
      RayPoint shown = start;
      shown[ray_value::energy] = E;
      shown[ray_value::t] = 0.0;
      const double area = cathode_set && n <= SegmentTable::max_segments ? env_.segments[n](seg::area) : 0.0;
      write_unstarted_ray_header(session, style, n, p.ray_currents(1, n), area, cathode_set, individual_ray(p), shown);
      if (print_level >= 3) {
        const Vec3 e = fields.electric_field(start_position, t0);
        const Vec3 b = env_.magnetic_field == 'y' ? fields.magnetic_field(start_position, t0) : Vec3{};
        write_field_lines(session, style, e, env_.magnetic_field == 'y' ? &b : nullptr);
      }
      if (start_test == CathodeRayStart::thermionic_density_too_small) {
        write_both(session, headers,
                   "Not started, current density less than 0.000001mA/square mm.\n"
                   "(To disable this search for \"disable\" in Help.)");
      } else if (start_test == CathodeRayStart::density_too_small) {
        write_both(session, headers,
                   "Not started, current density less than 0.01mA/square mm.\n"
                   "(To disable this search for \"disable\" in Help.)");
      } else {
        write_both(session, headers,
                   "Not started, initial kinetic energy is negative,\n"
                   "probably because the calculated potential is not accurate enough,\n"
                   "in which case try higher accuracy and/or smaller step lengths.\n"
                   "But if using a field emmission cathode\n"
                   "see Help, field emmission crashes.");
      }
    }
    // A ray that is not started leaves only its start and end records.
    rc.coordinates.start();
    rc.coordinates.end();
    if (rc.store_points == 1) store.add_point({start[0], start[1], start[2], 0.0, start[3], start[4], start[5]});
    store.end_ray();
    if (p.set_keyword == "coe") {
      stop_with(session, "Evaluation of lens coefficients terminated.\nInformation is in ray output file.");
    }
    return false;
  }
  if (cathode_set) {
    cathode_start_velocity(cathode, n, E);
    for (int k = 0; k < 3; ++k) start[static_cast<std::size_t>(k + 3)] = p.ray_source_table(k + 4, n);
    E = p.ray_source_table(7, n);
  }
  return true;
}

void StepLoopTracer::RayStages::start_checks() {
  if (headers == 1 && print_level >= 1 && !kinetic && !cathode_set) {
    write_both(session, headers,
               fio::write("(' '/'You have chosen to specify total energies, not kinetic energies,'/"
                          "'for an assumed initial potential ',1P,E12.5,'V  -see Help.'/' ')",
                          r.particle.energy_potential));
  }
  vstart = speed_of_energy(E, m0, relativistic_speed);
  Vec3 direction{start[3], start[4], start[5]};
  double speed = vstart;
  if (E < rest_energy) {
    direction = Vec3{rest_direction, rest_direction, rest_direction};
    speed = rest_speed;
    E = rest_energy;
  } else {
    direction = (1.0 / norm(direction)) * direction;
  }
  velocity = speed * direction;
  start[3] = velocity.x, start[4] = velocity.y, start[5] = velocity.z;
  start[ray_value::energy] = E;

  // Oscillating voltages: the shortest period and the quarter-period warning.
  if (td == 's') {
    check_oscillation_periods(session, r.voltages, length_mode, traced.maximum_step, vstart, print_level);
  }

  if (r.focus.focus_run != 0) {
    rc.frame.PRNT_TRJ2(start, r.focus.focus_run);
  } else {
    rc.frame.PRNT_TRJ(start, o.ray_method_letter, radius_letter);
  }
  if (rc.store_points == 1) store.add_point({start[0], start[1], start[2], t0, start[3], start[4], start[5]});

  // ---- ray output lines: the header and the start point
  out_style.print_level = print_level;
  out_style.ray_numbers = o.ray_numbers;
  out_style.output_headers = headers;
  out_style.comma_output = g.comma_output;
  out_style.radius_letter = radius_letter;
  out_style.variable_particles = r.particle.variable_mass;
  if (print_level >= 0) {
    const bool area_set = p.set_keyword == "zer" || r.cathode.cathode_kind[cathode::active] != 0;
    const double area =
        area_set && n >= 1 && n <= SegmentTable::max_segments ? env_.segments[n](seg::area) : 0.0;
    write_ray_header(session, out_style, n, p.ray_currents(1, n), area);
    write_point(session, out_style, point_marker, start);
    if (print_level >= 3) write_fields_at(start, false);
  }

  // Step regions at the start point (not for the rays of field-emission
  // and Schottky cathodes).
  traced.maximum_step = maximum_step_at(start[2], t0, E);
  traced.initial_step = 0.25 * traced.maximum_step;
}

void StepLoopTracer::RayStages::first_step() {
  // The first time step.
  kin.rest_charge_to_mass = rest_q_m;
  kin.charge_number = Z;
  kin.particle_mass = m0;
  kin.speed_of_light = speed_of_light;
  switches.per_derivative_time = settings.per_derivative_time;
  switches.common_time_factor = env_.common_time_factor;
  switches.magnetic_field = env_.magnetic_field;
  switches.image_force = env_.image_force;

  dt0 = length_mode ? traced.initial_step / vstart : traced.initial_step;
  vs2 = 0.0;
  start_from_rest = false;
  if (std::fabs(E) < 0.01 * settings.expected_energy_error) {
    start_from_rest = true;
    kin.field_e = fields.electric_field(start_position, t0);
    const double a = std::fabs(rest_q_m) * norm(kin.field_e);
    if (a > 0.0) {
      dt0 = length_mode ? std::sqrt(2.0 * traced.initial_step / a) : traced.initial_step;
      vs2 = (a * dt0) * (a * dt0);
    } else if (r.particle.energy_check_off == 0) {
      stop_with(session,
                fio::write("('The electric field is zero and the initial energy of'/"
                           "'the particle (',1P,E9.2,' eV) is small, and so the ray'/"
                           "'cannot be started.  More precisely, the energy is less'/"
                           "'than 1 percent of the product of the largest voltage'/"
                           "'(',E10.3,'), the charge number (',E8.1,') and the'/"
                           "'requested inaccuracy (',E8.1,'percent).'/"
                           "'To disable go to \"Particle type\" in the data-builder menu'/"
                           "'or search for \"disable...\" in the Help menu.')",
                           E, settings.largest_voltage, Z, 100.0 * g.potential_inaccuracy / g.inaccuracy_factor));
    } else {
      start_from_rest = false;
    }
  }
  // The first step inside the cathode region is no longer than its finest
  // interval.
  if (cd.outer_point_count != 0) {
    const double n2 = static_cast<double>(cd.outer_point_count) * cd.outer_point_count;
    double Lc = 0.5 * (cd.outer_distance - cd.inner_distance) / n2;
    if (g.potential_inaccuracy / g.inaccuracy_factor < 0.0005) Lc *= 0.5;
    if (length_mode && traced.initial_step > Lc && vstart > 0.0) dt0 = Lc / vstart;
  }

  // Corner warning, once per pass.
  if (print_level >= 1 && !rc.corner_warned) {
    if (const auto text = corner_warning(env_.segments, r.segment_count, n, start_position)) {
      rc.corner_warned = true;
      rc.warn_once(session, *text);
    }
  }

  // Per-ray resets of the step tests.
  st.step_number = 0;
  for (int k = 1; k <= r.test_planes.test_plane_count; ++k) {
    st.crossing_count[static_cast<std::size_t>(k - 1)] = r.test_planes.test_planes(15, k);
  }
  st.crossings_left = env_.secondaries.crossing_count_initial;
  st.recent_points.fill(start);

  // The direction of time is the run's: the sign of the final time.
  htry = length_mode ? std::fabs(dt0) : std::min(std::fabs(traced.initial_step), traced.maximum_step);
  htry *= direction_of_time;
  // A cathode ray is traced forwards from its start time only.
  if (cathode_set && env_.final_time - t0 < 0.0) {
    stop_with(session, "Final time limit is not consistent with initial time\n"
                       "Are you trying to trace backwards from a cathode, or have\n"
                       "you neglected the flight time in the cathode region?");
  }

  // Source position check, first ray of the set.
  if (n == 1 && print_level >= 1 && r.segment_count > 0 &&
      !inside_electrode_box(env_.segments, r.segment_count, env_.reflection, start_position)) {
    warn_ray_pass(session,
                  "Warning\n"
                  "The position of the source seems to be outside the electrodes.\n"
                  "Although TYX allows the electrode system to be unenclosed (open),\n"
                  "it is not advisable to have an unenclosed source\n"
                  "because the potential is then less controlled.\n"
                  "\n"
                  "This message does not appear at low printing levels.\n");
  }
}

void StepLoopTracer::RayStages::prepare_step_loop() {
  // The ray counts as started for the pass summaries.
  started_[static_cast<std::size_t>(n - 1)] = 1;
  rc.coordinates.start();
  test_ctx.segment_count = r.segment_count;
  test_ctx.crossing_test = env_.secondaries.stop_on_crossing;
  test_ctx.secondaries_on = env_.secondaries.secondaries_on;
  test_ctx.restrict_active_segments = env_.secondaries.restrict_active_segments;
  test_ctx.first_active_segment = env_.secondaries.first_active_segment;
  test_ctx.last_active_segment = env_.secondaries.last_active_segment;
  test_ctx.final_time = env_.final_time;
  test_ctx.print_level = print_level;
  test_ctx.output_headers = headers;
  test_ctx.expected_energy_error = settings.expected_energy_error;
  test_ctx.largest_voltage = settings.largest_voltage;
  test_ctx.field_inaccuracy = g.potential_inaccuracy;
  test_ctx.inaccuracy_reference = g.inaccuracy_factor;
  test_ctx.cathode_set = r.cathode.cathode_kind[cathode::active] != 0 ? 1 : 0;
  test_ctx.energy_check_off = r.particle.energy_check_off;
  test_ctx.radius_letter = radius_letter;
  test_ctx.reference_length = r.general_reference_length;
  test_ctx.evaluate_potential = !time_dependent;
  if (rc.poll == nullptr) {
    test_ctx.store_switch = &rc.store_points;
    test_ctx.plane_values = &rc.plane_values;
    test_ctx.planes_written = &rc.planes_written;
  }
  tested = TestedRay{.ray = n, .charge_number = Z, .start_energy = E, .start_potential = V0};
  voltages_varied = td == 's' && oscillation_departs(r.voltages, t0);
  emission.particle_mass = m0;
  emission.charge_number = Z;
  if (secondaries) test_ctx.emission = &emission;
  test_ctx.comma_output = g.comma_output;
  test_ctx.stochastic_option = r.switches.scattering_on != 0 ? env_.stochastic_option : 0;
  // The scattering call of every step.
  if (scattering) {
    std::function<void(Session&, ScatterBlock&)> call = env_.scatter_call;
    if (!call) {
      PluginGlue* glue = env_.glue;
      call = [glue](Session& s, ScatterBlock& b) {
        if (glue == nullptr) stop_with(s, "The scattering option has no plug-in glue to call deflex3.");
        SCATTER(s, *glue, b);
      };
    }
    scatter.emplace(ScatterContext{.session = session,
                                   .block = *env_.scatter_block,
                                   .call = std::move(call),
                                   .hooks = env_.space_charge,
                                   .fields = fields,
                                   .pass = p,
                                   .stochastic_start = r.stochastic_start});
    scatter->stochastic_option = env_.stochastic_option;
    scatter->special_stochastic = r.switches.special_stochastic;
    scatter->space_charge_tubes = r.switches.space_charge_active != 0 && r.switches.tube_method != 0 ? 1 : 0;
    scatter->focus_run = r.focus.focus_run;
    scatter->focus_run_limit = r.focus.trial_limit;
    scatter->reference_length = r.general_reference_length;
    scatter->variable_particles = r.particle.variable_mass;
  }

  eps = g.ray_inaccuracy;
  const double f_up = 1.0 + 10.0 * std::pow(eps, 0.25);
  const double f_down = 1.0 / f_up;
  speed_rules = SpeedRules{.f_up = f_up,
                               .f_down = f_down,
                               .magnetic = magnetic,
                               .length_mode = length_mode,
                               .nonthermionic_cathode = nonthermionic_cathode};
  ranges.start(start);

  ray.y = ray_state(start_position, velocity);
  ray.t = t0;
  previous = start;
  point = start;
  if (rc.guarded) ray.guard.start(self.electrode_box_, self.ray_ends_, start_position, t0, 0);
}

bool StepLoopTracer::RayStages::integrate_step() {
  // 1. Step number, step regions, the clip of the step.
  ++st.step_number;
  // A batch run has nobody to stop a ray that never ends (an orbit that no
  // limit cuts, a speed or a step far too small, a flight towards limits
  // and a final time far off): the guard stops it, naming what it exceeded.
  if (rc.guarded && st.step_number > 1) {
    const EndlessRay kind = ray.guard.verdict(st.step_number - 1);
    if (kind != EndlessRay::none) stop_ray_pass(session, endless_ray_text(kind, n, st.step_number - 1, ray.guard));
  }
  const Vec3 v_now = velocity_of(ray.y);
  const double v_abs = norm(v_now);
  traced.maximum_step = maximum_step_at(ray.y[2], ray.t, point[ray_value::energy]);
  // The first step of a ray started at rest (1e-6 m/s) is measured with
  // the speed it reaches in that step, as a zero speed would be.
  const bool at_rest = v_abs <= 0.0 || (st.step_number == 1 && start_from_rest);
  const double v_for_length = at_rest ? std::sqrt(vs2) : v_abs;
  const double hmax = length_mode ? traced.maximum_step / v_for_length : traced.maximum_step;
  const double hdef = length_mode ? o.requested_max_step / v_for_length : o.requested_max_step;
  {
    double h = std::fabs(htry);
    h = std::min(h, hmax);
    h = std::max(h, 0.2 * hmax);
    htry = direction_of_time * h;
  }
  // 2. The averaging radius of the stochastic option's density, by the
  // step regions.
  if (averaging_by_region) {
    const char letter = o.step_region_variable;
    const double s = letter == 'z' ? ray.y[2] : (letter == 't' ? ray.t : point[ray_value::energy]);
    double radius = env_.space_charge.base_averaging_radius;
    for (int k = 1; k <= std::min(o.step_region_count, 9); ++k) {
      const double region_radius = env_.space_charge.region_averaging_radii[static_cast<std::size_t>(k - 1)];
      if (region_radius > 0.0 && o.step_region(k, 1) <= s && s <= o.step_region(k, 2)) radius = region_radius;
    }
    env_.space_charge.set_averaging_radius(radius);
  }

  // 4. The state at the step start and the speed reference.
  const RayState y_start = ray.y;
  const double t_start = ray.t;
  const double v2 = dot(v_now, v_now);
  if (st.step_number == 1) {
    if (v2 > 1.0) vs2 = v2;
  } else {
    vs2 = v2;
  }
  if (vs2 < 1.0e-10 && r.particle.energy_check_off == 0) {
    stop_with(session, "The velocity of the particle is zero or very small.\n"
                       "Has the kinetic energy been entered incorrectly?");
  }
  // Cathode rays and the rays of a zer set start at the tightened
  // inaccuracy of potentials and fields and go on at the saved one (such
  // rays are traced one after another: the inaccuracy is the pass's).
  if (st.step_number == 2 && rc.events == nullptr && (cathode_set || r.cathode.zero_energy_set == 1)) {
    r.general.potential_inaccuracy = r.general.pass_potential_inaccuracy;
  }
  // 5. The mass at this speed.
  const double gfac = 1.0 - v2 / speed_of_light_squared;
  if (gfac <= 0.0) {
    stop_with(session, "The velocity has become too large.\n"
                       "Is this a space-charge re-run and the data file was \n"
                       "not saved before re-running it?\n"
                       "Or the program is searching for the magnetic field at a\n"
                       "point outside the range defined by the User.\n"
                       "Otherwise click on field emission crashes in Help index.");
  }
  kin.charge_to_mass = std::sqrt(gfac) * rest_q_m;
  // 6. Fields at the point.
  const Vec3 here = position_of(ray.y);
  if (!(st.step_number == 1 && start_from_rest)) kin.field_e = fields.electric_field(here, ray.t);
  if (magnetic) kin.field_b = fields.magnetic_field(here, ray.t);
  kin.relativistic = gfac <= 1.0 - eps ? 1 : 0;

  // 7. The helical step.
  helical = false;
  if (env_.helix.increased_accuracy != 0 && magnetic && kin.relativistic == 0) {
    const RayEnergies energies{tested.start_energy, tested.start_potential, tested.energy_gain};
    const std::optional<HelicalStep> hs =
        helical_step(motion, env_.helix, ray.helix, ray.y, ray.t, st.step_number == 1, energies);
    if (hs) {
      ray.y = hs->y;
      ray.t = hs->t;
      hdid = hs->hdid;
      helical = true;
    }
  }

  // The first integrated step after helical ones starts at the longest step.
  if (!helical && previously_helical) htry = direction_of_time * hmax;
  previously_helical = helical;

  if (!helical) {
    // 8. Derivatives at the step start, with the fields just evaluated.
    kin.fields_ready = 'y';
    const RayState dydx = DERIVS(motion, ray.t, ray.y);
    kin.fields_ready = 'n';
    // 9. Error scales.
    double xmax = 0.0, vmax = 0.0, amax = -1.0;
    for (std::size_t i = 0; i < 3; ++i) {
      xmax = std::max(xmax, std::fabs(ray.y[i]));
      vmax = std::max(vmax, std::fabs(ray.y[i + 3]));
      amax = std::max(amax, std::fabs(dydx[i + 3]));
    }
    const double gg = 1.0 - v2 / speed_of_light_squared;
    const double gamma = gg < 1.0e-4 ? 100.0 : 1.0 / std::sqrt(gg);
    RayState yscal{};
    for (std::size_t i = 0; i < 3; ++i) {
      yscal[i] = (env_.reference_extent + xmax) / 2.0 + 10.0 * std::fabs(htry) * gamma * vmax;
      yscal[i + 3] = 10.0 * std::fabs(htry) * gamma * amax + vmax;
    }
    // 10. Time-dependent voltages once per step, at its middle.
    if (time_dependent && settings.per_derivative_time == 'n') {
      if (!fields.voltages_at(ray.t + 0.5 * htry)) user_time_dependence_stop(session);
    }
    // 11. The first step of a secondary is short; the fixed first step.
    if (secondaries && st.secondary_start_step >= 0 && st.secondary_start_step == st.step_number - 1) htry *= 0.01;
    if (o.constant_step != 0) htry = direction_of_time * hdef;
    // 12. The step.
    const BulirschStoerStep bs = BSSTEP(motion, ray.tables, ray.y, dydx, ray.t, htry, eps, yscal, n);
    hdid = bs.hdid;
    ++rc.steps;

    // 13. Speed-change control.
    const bool redo = control_speed_change(ray, htry, bs, vs2, traced.maximum_step, speed_rules,
                                           secondary_created_ != 0);
    if (redo) {
      ray.y = y_start;
      ray.t = t_start;
      --st.step_number;
      ray.step_redo = 1;
      return false;
    }
    if (!std::isfinite(htry) || htry == 0.0) htry = bs.hnext;
  }
  return true;
}

StepTestResult StepLoopTracer::RayStages::end_of_step() {
  // 14. The accepted point.
  rc.last_time = ray.t;
  RayPoint next{};
  for (std::size_t i = 0; i < 6; ++i) next[i] = ray.y[i];
  next[ray_value::radius] = point_radius(next[0], next[1], next[2], radius_letter);
  next[ray_value::t] = ray.t;

  // 15. Energy balance. The fields are static when no oscillating voltage
  // departs from its constant part at the step end. The energy follows from
  // the speed while they vary and at the first static step end after them:
  // the voltages did work on the ray, so from then on its energy is
  // conserved from that point (its energy from the speed, which holds the
  // scattering gains so far, and the potential of the static charges, set
  // for its time: the step's own were those of a time inside it).
  const bool varied = voltages_varied;
  voltages_varied = td == 's' && oscillation_departs(r.voltages, ray.t);
  const bool balance_kept = energy_balance_possible && secondary_created_ == 0 && mass_changed_ == 0;
  const bool static_again = balance_kept && varied && !voltages_varied;
  if (static_again && !fields.voltages_at(ray.t)) user_time_dependence_stop(session);
  const bool energy_balance = balance_kept && !varied && !voltages_varied;
  const StartEnergy balance_start{tested.start_energy, tested.start_potential, Z, m0, tested.energy_gain};
  const bool energy_stop = balance_energy(session, fields, energy_balance, balance_start,
                                          env_.helix.increased_accuracy != 0, ray.y, ray.t, next);
  if (static_again) {
    tested.start_energy = next[ray_value::energy];
    tested.start_potential = next[ray_value::potential];
    tested.energy_gain = 0.0;
  }
  if (rc.guarded) {
    // The step's length (m/s times ms is mm), the kinetic and the potential
    // energy (eV).
    const Vec3 v{next[3], next[4], next[5]};
    ray.guard.step({next[0], next[1], next[2]}, v, norm(v) * std::fabs(hdid), ray.t, next[ray_value::energy],
                   Z * next[ray_value::potential]);
  }

  // 16. Next-step limits.
  if (!helical) {
    limit_next_step(htry, ray, st.step_number, hdid, traced,
                    StepRules{.length_mode = length_mode, .cathode_set = cathode_set, .eps = eps, .cathode = cd, .general = g});
  }

  // 17. The step tests.
  std::rotate(st.recent_points.begin(), st.recent_points.begin() + 1, st.recent_points.end());
  st.recent_points.back() = next;
  previous = point;
  point = next;
  test_ctx.evaluate_potential = !time_dependent && secondary_created_ == 0 && mass_changed_ == 0;
  StepTestResult result = TESTS(test_ctx, st, tested, previous, point);
  if (emission.created != 0) secondary_created_ = 1;
  if (result.store_stop_state != 0 && rc.store_stop.state == 0) {
    rc.store_stop = StoreStop{result.store_stop_state, result.store_stop_step, result.store_stop_time};
  }
  if (energy_stop && result.ray_alive == 1) {
    result.ray_alive = 0;
    if (print_level >= 0) result.stop_reason = 6;
  }
  if (result.electrode_hit == 1) {
    st.recent_points.back() = point;
    if (st.step_number >= 3) {
      RayPoint& p5 = st.recent_points[4];
      const double t4 = st.recent_points[3][ray_value::t];
      const double t3 = st.recent_points[2][ray_value::t];
      if (std::fabs(p5[ray_value::t] - t4) < 1.0e-6 * std::fabs(t4 - t3)) p5[ray_value::t] = t4 + 1.0e-6 * (t4 - t3);
    }
  }
  // The restart of the integration from the hit point as the secondary.
  if (result.electrode_hit == 1 && secondaries && result.ray_alive == 1) {
    secondary_created_ = 1;
    if (env_.limits.secondary_species_differs != 0) {
      Z = emission.charge_number;
      m0 = emission.particle_mass;
      rest_q_m = Z * electron_charge_to_mass / (env_.limits.secondary_atomic_mass * amu_over_electron_mass);
      kin.charge_number = Z;
      kin.particle_mass = m0;
      kin.rest_charge_to_mass = rest_q_m;
    }
    for (std::size_t i = 0; i < 6; ++i) ray.y[i] = point[i];
    ray.t = point[ray_value::t];
    if (time_dependent && !fields.voltages_at(ray.t)) user_time_dependence_stop(session);
    htry = direction_of_time * std::fabs(dt0);
    if (st.secondary_generations == max_secondary_generations) {
      result.ray_alive = 0;
      if (!generation_message_shown) {
        generation_message_shown = true;
        const std::string text = fio::write("('Secondaries are not allowed to be produced'/'more than',I4,' times.')",
                                            max_secondary_generations);
        session.units.write(channel::info_box, text);
        if (headers == 1 && print_level >= 0) session.units.write(channel::ray_output, text);
        if (print_level >= 1) {
          MessageLines lines;
          CLEAR_S(lines);
          lines.set_records(1, text);
          PAUSE_MESSAGE(session, lines);
        }
      }
    }
    if (std::fabs(p.ray_currents(2, n)) < 1.0e-20) result.ray_alive = 0;
  }
  // A Poisson draw of no particle under the empirical law ends the ray.
  if (secondaries && env_.limits.empirical_multiplication != 0 && std::fabs(result.secondary_yield) < 1.0e-6) {
    result.ray_alive = 0;
  }
  return result;
}

bool StepLoopTracer::RayStages::record_step(const StepTestResult& result) {
  // The Ray coordinates records: the start point after the first step's
  // tests, then the point after every step as the tests leave it.
  if (st.step_number == 1) rc.coordinates.point(start);
  rc.coordinates.point(point);

  // The coordinate ranges: the end of every step, or the intermediate points.
  if (ranges_on) {
    if (m == 0) {
      ranges.add(point);
    } else if (st.step_number >= 2) {
      std::array<RayPoint, max_interpolation_points> inner{};
      EXTRAPTS(m, st.recent_points, st.step_number, st.secondary_start_step,
               std::span<RayPoint>(inner.data(), static_cast<std::size_t>(m)), 1);
      for (int i = 0; i < m; ++i) ranges.add(inner[static_cast<std::size_t>(i)]);
    }
  }

  // ---- ray output lines of the step (intermediate points lag one step)
  int step_lines = 0;
  if (m == 0) {
    if (print_level >= 1) {
      write_point(session, out_style, point_marker, point);
      step_lines = print_level >= 3 ? 2 : 1;
      if (print_level >= 3) write_fields_at(point, result.ray_alive == 0);
    }
  } else if (st.step_number >= 2) {
    if (print_level >= 2) {
      std::array<RayPoint, max_interpolation_points> inner{};
      EXTRAPTS(m, st.recent_points, st.step_number, st.secondary_start_step,
               std::span<RayPoint>(inner.data(), static_cast<std::size_t>(m)), 1);
      for (int i = 0; i < m; ++i) write_point(session, out_style, ' ', inner[static_cast<std::size_t>(i)], false);
      step_lines = m;
    }
    if (print_level >= 1) {
      write_point(session, out_style, point_marker, previous);
      if (print_level >= 3) write_fields_at(previous, false);
    }
  }

  if (step_lines > 0) {
    if (rc.events != nullptr) {
      add_line_count(rc.events, step_lines, print_level);
    } else {
      self.count_ray_lines(session, p, step_lines, print_level);
    }
  }

  // The window's table: the step's start point, right after the step's
  // lines (with intermediate points, from the second step of the ray on).
  if (m == 0 || st.step_number >= 2) {
    if (r.focus.focus_run != 0) {
      rc.frame.PRNT_TRJ2(previous, r.focus.focus_run);
    } else {
      rc.frame.PRNT_TRJ(previous, o.ray_method_letter, radius_letter);
    }
  }

  // The drawing of the step, then the run control.
  drawing.step(st.step_number, previous, point, st.recent_points, st.secondary_start_step);
  if (result.ray_alive == 0) {
    drawing.last_step(st.step_number, previous, point, st.recent_points, st.secondary_start_step);
  }
  ++rc.drawn_steps;
  if (rc.poll != nullptr && !rc.poll->after_drawn_step()) {
    rc.coordinates.end();
    traced.alive = 0;
    return false;
  }
  return true;
}

void StepLoopTracer::RayStages::scatter_call(StepTestResult& result) {
  ScatterRay sr{.ray = n,
                .step_number = st.step_number,
                .alive = result.ray_alive,
                .electrode_hit = result.electrode_hit,
                .secondary_produced = result.secondary_produced,
                .hit_normal = result.hit_normal,
                .start_position = start_position,
                .charge_number = Z,
                .particle_mass = m0,
                .rest_charge_to_mass = rest_q_m,
                .energy_gain = tested.energy_gain,
                .mass_changed = 0,
                .scatter_event_step = st.scatter_event_step};
  const int alive_before = result.ray_alive;
  const ScatterOutcome outcome = scatter_step(*scatter, sr, previous, point);
  result.ray_alive = sr.alive;
  tested.energy_gain = sr.energy_gain;
  st.scatter_event_step = sr.scatter_event_step;
  if (sr.mass_changed != 0) {
    mass_changed_ = 1;
    Z = sr.charge_number;
    m0 = sr.particle_mass;
    rest_q_m = sr.rest_charge_to_mass;
    kin.charge_number = Z;
    kin.particle_mass = m0;
    kin.rest_charge_to_mass = rest_q_m;
  }
  // A revived ray goes on from the point where the tests stopped it
  // (a hit point, say), as does a ray after an event.
  if (outcome.event != 0 || (alive_before == 0 && result.ray_alive != 0)) {
    point[ray_value::radius] = point_radius(point[0], point[1], point[2], radius_letter);
    for (std::size_t i = 0; i < 6; ++i) ray.y[i] = point[i];
    ray.t = point[ray_value::t];
    rc.last_time = ray.t;
    st.recent_points.back() = point;
    if (rc.store_points == 1 && store.point_count() >= 1) {
      const std::array<double, 7> entry{point[0], point[1], point[2], point[9], point[3], point[4], point[5]};
      std::copy(entry.begin(), entry.end(), store.points.end() - 7);
    }
  }
  if (alive_before != 0 && result.ray_alive == 0) {
    drawing.last_step(st.step_number, previous, point, st.recent_points, st.secondary_start_step);
  }
}

void StepLoopTracer::RayStages::end_ray() {
  store.end_ray();
  self.write_ray_end_lines(rc, r, tables, out_style, n, st, m, previous, point, stop_reason, stop_label,
                           [&](const RayPoint& at) { write_fields_at(at, true); }, ranges_on ? &ranges : nullptr);
  for (int k = 1; k <= r.test_planes.test_plane_count; ++k) {
    if (st.crossing_count[static_cast<std::size_t>(k - 1)] < 0.5) continue;
    const std::array<int, 9> elements{5, 6, 7, 8, 9, 10, 11, 12, 14};
    for (int v = 1; v <= 9; ++v) tables.crossing(k, n, v) = rc.plane_values(elements[static_cast<std::size_t>(v - 1)], k);
  }
  const bool cathode_rays = r.cathode.cathode_kind[cathode::active] != 0;
  // A cathode ray that misses the first test plane carries no current into
  // the beam: the set's total keeps only the rays that cross it. A first
  // plane far beyond the electrodes counts every ray as crossing. Cathode
  // sets are traced one ray after another, so the sum stays in ray order.
  if (cathode_rays && r.ray_options.cathode_test_off == 0 &&
      (r.test_planes.test_plane_count < 1 || st.crossing_count[0] <= 0.05)) {
    p.set_total_current -= p.ray_currents(1, n);
  }
  const int final_plane = cathode_rays ? 2 : 1;
  if (final_plane <= r.test_planes.test_plane_count && st.crossing_count[static_cast<std::size_t>(final_plane - 1)] >= 0.5) {
    const std::array<int, 7> elements{5, 6, 7, 8, 9, 10, 14};
    for (int v = 1; v <= 7; ++v) {
      p.final_ray_values(v, n) = rc.plane_values(elements[static_cast<std::size_t>(v - 1)], final_plane);
    }
  }
}

void StepLoopTracer::trace_one(RayContext& rc, TracerRecords& r, const PassSettings& settings, PassTables& tables,
                               TracedRay& traced, double t0) {
  RayStages ray(*this, rc, r, settings, tables, traced, t0);
  if (!ray.start_ray()) return;
  ray.start_checks();
  ray.first_step();
  ray.prepare_step_loop();
  while (true) {
    if (!ray.integrate_step()) continue;
    StepTestResult result = ray.end_of_step();
    if (!ray.record_step(result)) break;
    if (ray.scattering_on()) ray.scatter_call(result);
    if (result.ray_alive == 0) {
      ray.stopped(result);
      break;
    }
  }
  ray.end_ray();
}

// ---- ray output lines at the end of a ray --------------------------------

void StepLoopTracer::write_ray_end_lines(RayContext& rc, TracerRecords& r, const PassTables& tables,
                                         const RayOutputStyle& style, int n, const StepTestState& st, int m,
                                         const RayPoint& previous, const RayPoint& end, int stop_reason,
                                         const std::string& stop_label,
                                         const std::function<void(const RayPoint&)>& end_fields,
                                         CoordinateRanges* ranges) {
  Session& session = rc.session;
  const int level = style.print_level;
  const char marker = level >= 2 ? '*' : ' ';
  const int plane_count = r.test_planes.test_plane_count;
  if (level >= 0) {
    // 1. The last step's intermediate points and the end point.
    if (m >= 1 && st.step_number > 1) {
      if (level >= 2 || ranges != nullptr) {
        std::array<RayPoint, max_interpolation_points> inner{};
        EXTRAPTS(m, st.recent_points, st.step_number, st.secondary_start_step,
                 std::span<RayPoint>(inner.data(), static_cast<std::size_t>(m)), 2);
        for (int i = 0; i < m; ++i) {
          if (level >= 2) write_point(session, style, ' ', inner[static_cast<std::size_t>(i)], false);
          if (ranges != nullptr) ranges->add(inner[static_cast<std::size_t>(i)]);
        }
      }
      if (level >= 1) {
        write_point(session, style, marker, end);
        if (level >= 3) end_fields(end);
      }
    }
    (void)previous;
    // 2. The end point at the lowest listing level.
    if (level == 0) write_point(session, style, marker, end);
    // 3. The stop reason.
    write_stop_reason(session, style, stop_reason, stop_label, end);
    // 4. The step count of the pass's point store.
    if (level >= 2) {
      if (rc.events != nullptr) {
        add_step_count_line(rc.events, style.output_headers);
      } else {
        write_step_count(session, style, rc.store.point_count());
      }
    }
    // 5. The coordinate ranges.
    if (ranges != nullptr) write_coordinate_ranges(session, style, *ranges);
    // 6. The test-plane crossings.
    for (int k = 1; k <= plane_count; ++k) {
      if (st.crossing_count[static_cast<std::size_t>(k - 1)] <= 0.05) continue;
      PlaneRecord plane{};
      for (int e = 1; e <= TestPlaneOptions::plane_values; ++e) {
        plane[static_cast<std::size_t>(e - 1)] = rc.plane_values(e, k);
      }
      const int crossing = std::max(1, static_cast<int>(0.2 - plane[14]));
      write_crossing(session, style, plane, crossing);
    }
  } else if (level == -1) {
    // 7. The re-use records, one per test plane.
    const RayPassState& p = r.pass;
    for (int k = 1; k <= plane_count; ++k) {
      ReuseRecord rec;
      rec.ray = n;
      rec.plane = k;
      const std::array<int, 8> elements{5, 6, 7, 8, 9, 10, 11, 14};
      if (st.crossing_count[static_cast<std::size_t>(k - 1)] > 0.05) {
        for (std::size_t v = 0; v < 8; ++v) rec.values[v] = rc.plane_values(elements[v], k);
      } else {
        rec.plane = 0;
        rec.values.fill(ray_pass::no_value);
        if (tables.hit_points(1, n) < 1.0e9) {
          rec.plane = -k;
          for (int v = 1; v <= 7; ++v) rec.values[static_cast<std::size_t>(v - 1)] = tables.hit_points(v, n);
          rec.values[7] = tables.hit_points(9, n);
        }
      }
      const double speed = std::sqrt(rec.values[3] * rec.values[3] + rec.values[4] * rec.values[4] +
                                     rec.values[5] * rec.values[5]);
      if (speed > 0.0) {
        for (std::size_t v = 3; v < 6; ++v) rec.values[v] /= speed;
      }
      if (style.variable_particles != 0) {
        rec.charge_number = p.ray_particles(1, n);
        rec.mass = p.ray_particles(2, n);
      }
      rec.current = p.ray_currents(1, n);
      write_reuse_record(session, style, rec);
    }
  }
}

}  // namespace tyx
