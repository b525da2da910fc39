// The tracer of one call of `TRAJINT` (rays2d/trajint2d.hpp), shared by the
// files that hold its parts: the set itself (rays2d/trajint2d.cpp: the
// order of the set, the rays side by side, the end after Stop), the set
// reader (rays2d/ray_set_reader_2d.cpp: the keyword line, its checks and
// the start values of each ray), the step loop (rays2d/step_loop_2d.cpp:
// `SetTracer::RayStages`, one object per ray with one member function a
// stage), the ray-end records (rays2d/ray_end_records_2d.cpp) and the set
// summaries (rays2d/set_summaries_2d.cpp).
//
// The stages of a ray, in tyx3d's names and order: `start_ray` and
// `start_checks` when the ray is started (in ray order, also when the rays
// are then integrated side by side), then `first_step`,
// `prepare_step_loop` and, step after step, `integrate_step`,
// `end_of_step`, `record_step`, `scatter_call`, and at last `end_ray`.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "rays3d/endless_ray_guard.hpp"
#include "rays2d/ray_lines_2d.hpp"
#include "rays2d/trajint2d.hpp"
#include "rays3d/run_control_poll.hpp"
#include "fields3d/wave_form.hpp"

namespace tyx::rays2d {

inline constexpr double e_charge = elementary_charge;  // 1.602189e-19 C
inline constexpr double c_squared = speed_of_light_squared;  // 8.98740441e16
// A start potential (`RaySetCall::assumed_potential`, V) above this: the
// rays' energies are kinetic energies; at or below it, total energies.
inline constexpr double kinetic_energy_potential = 1.0e9;

// The azimuth of a non-meridional ray at its last five points (time, phi,
// phirate), for the azimuth at a test-line crossing that the end-of-step
// tests interpolate between them.
struct AzimuthHistory {
  std::array<std::array<double, 3>, 5> points{};
  int count = 0;
  void push(double t, double phi, double rate) {
    for (std::size_t i = 0; i < 4; ++i) points[i] = points[i + 1];
    points[4] = {t, phi, rate};
    count = std::min(count + 1, 5);
  }
  // The cubic through the azimuths and rates of the two points around t
  // (the azimuth taken the short way round), or the nearest point.
  std::array<double, 2> at(double t) const {
    constexpr double two_pi = 6.283185307179586;
    const int first = 5 - count;
    for (int i = first; i < 4; ++i) {
      const auto& a = points[static_cast<std::size_t>(i)];
      const auto& b = points[static_cast<std::size_t>(i + 1)];
      if ((t - a[0]) * (t - b[0]) > 0.0 || a[0] == b[0]) continue;
      const double h = b[0] - a[0];
      const double f = (t - a[0]) / h;
      double d = b[1] - a[1];
      d -= two_pi * std::round(d / two_pi);
      // Hermite basis on [0, 1].
      const double f2 = f * f, f3 = f2 * f;
      const double h10 = f3 - 2.0 * f2 + f, h01 = -2.0 * f3 + 3.0 * f2, h11 = f3 - f2;
      const double phi = a[1] + h10 * h * a[2] + h01 * d + h11 * h * b[2];
      const double d10 = 3.0 * f2 - 4.0 * f + 1.0, d01 = -6.0 * f2 + 6.0 * f, d11 = 3.0 * f2 - 2.0 * f;
      const double rate = d10 * a[2] + d01 * d / h + d11 * b[2];
      return {phi, rate};
    }
    const auto& last = std::fabs(t - points[4][0]) <= std::fabs(t - points[static_cast<std::size_t>(first)][0])
                           ? points[4]
                           : points[static_cast<std::size_t>(first)];
    return {last[1], last[2]};
  }
};

// ---- the tracer of one call -----------------------------------------------

// The set of one call: its reader's records, the particle of the ray being
// traced (a ray line of variable particles or a secondary of its own kind
// changes it), the set's drawing and the queue of rays started to be
// integrated side by side.
class SetTracer {
 public:
  SetTracer(Session& session, TracerFrame& frame, RaySetRecords& rec, const RaySetCall& call,
            RayFieldSource2D& fields, const RaySources2D& sources)
      : session_(session), frame_(frame), rec_(rec), call_(call), fields_(fields), sources_(sources),
        poll_(session, frame, rec.pass) {}

  void run();

 private:
  // A ray started and waiting for its step loop.
  struct StartedRay {
    int ray = 0;
    RayState2D state;
    RayLines lines;
    RayCoordinateRecords coordinates;
    std::vector<std::array<double, 4>> plot;
    long long steps = 0;
    bool to_integrate = false;
    bool failed = false;
    // Beside other rays: the state and the number of lines at the start of
    // the step loop, to trace a failed ray again in order.
    RayState2D start_state;
    std::size_t lines_at_start = 0;
    // The records of the end-of-step tests.
    StepTestRay2D tests;
    // Non-meridional rays: the azimuth of the last points, and per test line
    // the azimuth and its rate at the recorded crossing and that crossing's
    // time (1e10 when none).
    AzimuthHistory azimuth;
    std::vector<std::array<double, 2>> crossing_phi;
    std::vector<double> crossing_time;
    long long lines_written = 0;
    bool drawn = false;  // its steps were drawn as they were traced
    // The guard of a batch run on rays that never end, and what the ray
    // exceeded after how many steps (beside other rays, the stop is
    // written when the ray's turn comes in ray order).
    EndlessRayGuard guard;
    EndlessRay endless = EndlessRay::none;
    long long endless_steps = 0;
  };
  // Thrown by a ray beside other rays that the guard stopped.
  struct EndlessRayBesideOthers {};

  // ---- the set (rays2d/trajint2d.cpp)
  // The warning at the end of a set of a rotationally symmetric system in
  // which a ray started at negative r.
  void negative_r_warning();
  // Stop ended ray `ray`, the last of the set from now on: the rest of a
  // set of individual rays is passed over (counting it), and the stop line
  // goes to the information box and the ray output file.
  void end_set_after_stop(int ray);
  // The rays started for tracing side by side: integrated by the workers,
  // a ray that stopped there traced again in order, then each ray's end in
  // ray order.
  void trace_queue();
  // Previously calculated rays read back from the Ray coordinates file and
  // printed and drawn as if traced.
  void replay_saved_rays();

  // ---- the set reader (rays2d/ray_set_reader_2d.cpp)
  // The per-call set-up: the particle, the accuracy and voltage span, the
  // records of the set, the end-of-step tests, whether rays go side by side.
  void entry_setup();
  CathodeContext2D cathode_context() {
    return CathodeContext2D{session_, frame_,        rec_,         call_, fields_, sources_, requested_inaccuracy_,
                            method_letter_, mass_kg_, charge_number_};
  }
  // The keyword line (its pulsed form, the options of its columns) and the
  // colour line.
  void read_set_line();
  // What each keyword asks for before its first ray: the counts, the source
  // routines of generated sets, the cathode set-up.
  void keyword_checks();
  // The start values of ray k into `point`; false at the end of the set.
  bool individual_ray(int k, RayPoint7& point);
  bool generated_ray(int k, RayPoint7& point);
  // The mesh method's start of the set at the first ray's start point: the
  // node caches, then the near-axis improvement when the run asks for it.
  void start_mesh_for_set(double r, double z);

  // ---- the step loop (rays2d/step_loop_2d.cpp)
  // The stages of one ray.
  class RayStages;
  // The start stages of ray k; false when the ray is not started.
  bool start_ray(int k, RayPoint7 point, StartedRay& ray);
  // The step loop of a started ray, from its first step to its end. `poll`
  // is null beside other rays.
  void integrate(StartedRay& ray, RayFieldSource2D& fields, Session& session, RunControlPoll* poll);
  void accurate_step_line(StartedRay& ray, RayFieldSource2D& fields, const RayPoint7& p,
                          const PhiPair2D* phi = nullptr);
  void step_values_line(StartedRay& ray, char mark, const RayPoint7& p, const PhiPair2D* phi);
  void interpolated_step_lines(StartedRay& ray, RayFieldSource2D& fields, int mode, const RayPoint7& from,
                               const RayPoint7& to, const PhiPair2D& from_phi, const PhiPair2D& to_phi,
                               bool drawing_now);
  bool user_scattering(StartedRay& ray, RayFieldSource2D& fields, Session& session);
  // A secondary by the Lambert law turned the ray non-meridional: the set
  // is non-meridional from here, the ray's azimuth stores start at the
  // azimuth of its hit point.
  void turn_nonmeridional(StartedRay& ray, const RayState2D& s);
  double region_max_step(double value) const;
  // The steps of a ray near a curved cathode (its count N not 0): the first
  // step at most L = 0.5 (D - D/8) / N^2 (halved below an inaccuracy of
  // 0.0005) when steps are lengths; and after each step within D + margin
  // of the reference point, the next at most the length 2 sqrt(s (D - D/8))
  // / N (s the distance beyond the rays' start, at least (D - D/8) / (4N)^2;
  // halved alike), no longer than the longest step.
  void curved_cathode_first_step(RayState2D& s, bool as_length) const;
  void curved_cathode_step_limit(RayState2D& s, double vE, bool as_length) const;
  // An oscillating voltage of the call departs from its constant part at
  // time t (the fields are not static then).
  bool oscillating_voltage_departs(double t) const {
    for (std::size_t k = 0; k < call_.voltages.size() && k < call_.oscillations.size(); ++k)
      if (wave_departs(call_.oscillations[k], call_.voltages[k], t)) return true;
    return false;
  }
  // The azimuthal speed of a non-meridional ray (m/s): r x phirate, or the
  // rate slot itself (vy) in a planar system.
  double azimuthal_speed(double r, double phirate) const {
    return call_.geometry_kind == 'c' ? r * phirate : phirate;
  }
  // The drawn height of a point: r cos(phi) for non-meridional rays of a
  // rotationally symmetric system, else r (x).
  double drawn_height(double r, double phi) const {
    return non_ && call_.geometry_kind == 'c' ? r * std::cos(phi) : r;
  }
  // Colour ((k - 1) mod n) + 1 of the set's colours for ray k.
  int ray_colour(int k) const {
    const int n = std::max(1, rec_.colour_count);
    return rec_.colours[static_cast<std::size_t>((k - 1) % n)];
  }

  // ---- the ray-end records (rays2d/ray_end_records_2d.cpp)
  // The end of a ray in ray order: its lines, drawn points and Ray
  // coordinates records, the line-count warning, then its records.
  void finish_ray(StartedRay& ray);
  // The stop message, the crossing lines and the test-line records of a
  // ray that ended.
  void ray_end_records(StartedRay& ray);
  void stop_message(RayLines& out, const StartedRay& ray);
  void coordinate_ranges(RayLines& out, const StartedRay& ray);
  void crossing_lines(RayLines& out, StartedRay& ray);
  void crossing_records(RayLines& out, const StartedRay& ray);
  void focus_line_record(const StartedRay& ray);

  // ---- the set summaries (rays2d/set_summaries_2d.cpp)
  // The summaries after the last ray of the set; when no ray of a set with
  // test lines started, the run stops.
  void set_end_summaries();
  void secondaries_total(RayLines& out);
  void drawing_stop_note(RayLines& out);
  void first_line_header(RayLines& out, const TestPlane2D& plane);
  // The first-line rows (hitting points for the rays that did not reach
  // the line): the rays started, the total current at the line and
  // whether hitting points stand in.
  struct FirstLineRows {
    int started = 0;
    double total_current = 0.0;
    bool hit_points_used = false;
  };
  FirstLineRows first_line_rows(RayLines& out, const TestPlane2D& plane);
  [[noreturn]] void all_rays_failed_stop();
  void test_line_summaries(RayLines& out, bool hit_points_used);

  Session& session_;
  TracerFrame& frame_;
  RaySetRecords& rec_;
  const RaySetCall& call_;
  RayFieldSource2D& fields_;
  const RaySources2D& sources_;
  RunControlPoll poll_;
  RayCoordinatesWriter coordinates_writer_;
  StepTestSetup2D tests_setup_;
  // The record of the scattering plug-in; its store is the run's for the
  // set (see `run`).
  ScatterBlock2D scatter_;

  HeaderStyle style_;
  char accurate_mark_ = ' ';
  char method_letter_ = 'd';
  double requested_inaccuracy_ = 0.0;
  double relativistic_fraction_ = 0.0;
  double charge_number_ = -1.0;
  double mass_kg_ = electron_mass;
  double q_over_m_ = 0.0;
  double charge_sign_ = -1.0;
  bool individual_ = false;
  bool parallel_ = false;
  // A batch run guards against rays that never end (the desktop has Stop);
  // the box of the call's electrodes (in the plane, x for r or x) is their
  // system's, and the limits, the stopping line, the final time and the
  // longest step of the call end its rays.
  bool guard_on_ = false;
  SpaceBox electrode_box_;
  RayEnds ray_ends_;
  bool stopped_ = false;
  // The set's rays leave the meridional plane, and how they are printed.
  bool non_ = false;
  AzimuthalForm azimuthal_;
  bool mesh_started_ = false;
  // Records of the near-axis field cache in front of the rays of the set.
  int mesh_kept_records_ = 0;
  // The stored points of the set at the last stop written into the ray
  // table (`StepTestRay2D::stop_step`), handed from ray to ray.
  int table_stop_step_ = -1000;
  std::string last_lines_[2];
  std::vector<StartedRay> queue_;
};

}  // namespace tyx::rays2d
