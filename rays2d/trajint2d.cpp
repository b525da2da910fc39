#include "rays2d/trajint2d.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "fields2d/accuracy_thresholds.hpp"
#include "fields3d/wave_form.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "rays2d/beam_sources_2d.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "rays3d/run_control_poll.hpp"
#include "rays3d/tracing_status.hpp"

namespace tyx::rays2d {

namespace {

constexpr double e_charge = elementary_charge;  // 1.602189e-19 C
constexpr double c_squared = speed_of_light_squared;  // 8.98740441e16
constexpr double kinetic_energy_potential = 1.0e9;

// The boxes of a worker that integrates a ray beside others show nothing: a
// ray that stops there is traced again in order, and stops in the run's
// own session.
class SilentUserInterface : public ConsoleUserInterface {
 public:
  void error_box(const MessageLines&) override {}
  void pause_box(const MessageLines&) override {}
};

// ---- output of a ray: straight to the units, or kept for ray order -------

struct RayLines {
  Session* direct = nullptr;  // null: kept in `events`
  std::vector<std::pair<int, std::string>> events;
  void write(int unit, std::string text) {
    if (direct != nullptr) {
      if (direct->units.is_open(unit)) direct->units.write(unit, text);
    } else {
      events.emplace_back(unit, std::move(text));
    }
  }
  void flush_to(Session& session) {
    for (auto& [unit, text] : events)
      if (session.units.is_open(unit)) session.units.write(unit, text);
    events.clear();
  }
};

// Both the information box and, in the form `file_text`, the ray output file.
void write_both(RayLines& out, const std::string& box_text, const std::string& file_text) {
  out.write(channel::info_box, box_text);
  out.write(channel::ray_output, file_text);
}

std::string format_lines(const char* layout, const fio::OutList& values) {
  return fio::write(fio::Format(layout), values);
}

// The extremes (min, max of r, z, vr, vz) widened to hold point `p`.
void widen_extremes(std::array<double, 8>& extremes, const RayPoint7& p) {
  for (std::size_t v = 0; v < 4; ++v) {
    extremes[2 * v] = std::min(extremes[2 * v], p[v]);
    extremes[2 * v + 1] = std::max(extremes[2 * v + 1], p[v]);
  }
}

// ---- headers and first lines of a ray -------------------------------------

struct HeaderStyle {
  char geometry_kind = 'c';
  int output_headers = 1;
  int comma_output = 0;
};

char coordinate_letter(char kind) { return kind == 'c' ? 'r' : 'x'; }
std::string velocity_letters(char kind) { return kind == 'c' ? "vr" : "vx"; }

// The worded header of a meridional ray.
std::string worded_header(const HeaderStyle& s, int ray, double current, double area) {
  const std::string c(1, coordinate_letter(s.geometry_kind));
  const std::string v = velocity_letters(s.geometry_kind);
  if (area > 0.0) {
    if (s.geometry_kind == 'p') {
      return format_lines(
          "('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,' per unit length)'/"
          "4X,A1,'(mm)        z(mm)        ',A2,'(m/s)      vz(m/s)     energy(eV)   potential','    time(ms)')",
          fio::OutList(ray, current, area, c, v));
    }
    return format_lines(
        "('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,'mm_sq)'/"
        "4X,A1,'(mm)        z(mm)        ',A2,'(m/s)      vz(m/s)     energy(eV)   potential','     time(ms)')",
        fio::OutList(ray, current, area, c, v));
  }
  return format_lines(
      "('Ray number',I4/4X,A1,'(mm)        z(mm)',8X,A2,'(m/s)','      vz(m/s)     energy(eV)   potential',"
      "'    time(ms)')",
      fio::OutList(ray, c, v));
}

std::string numeric_header(const HeaderStyle& s, int ray, double current, double area) {
  if (area <= 0.0) return format_lines("(I4)", fio::OutList(ray));
  if (s.comma_output == 1) return format_lines("(I4,',',1P,E10.3,',',E10.3,',')", fio::OutList(ray, current, area));
  return format_lines("(I4,1X,1P,E10.3,E10.3)", fio::OutList(ray, current, area));
}

// The first-line summary row of the ray that Stop ended: its start values
// (4, or 7 for non-meridional rays), then this marker where the final
// values would stand.
constexpr const char* unfinished_row_4 = "(1P,E10.3,3E11.3,'  not finished: stopped by the user')";
constexpr const char* unfinished_row_4_comma = "(1P,E10.3,3(',',E10.3),',not finished: stopped by the user')";
constexpr const char* unfinished_row_7 = "(1P,E10.3,6E11.3,'  not finished: stopped by the user')";
constexpr const char* unfinished_row_7_comma = "(1P,E10.3,6(',',E10.3),',not finished: stopped by the user')";

// A point line: the marker and the values (E13.5), or the comma form (E12.5).
// `with_time`: 7 values, else the first 6 (a ray that is not started).
std::string point_line(char marker, const RayPoint7& p, bool with_time) {
  const std::string m(1, marker);
  if (with_time) return format_lines("(A1,1P,7E13.5)", fio::OutList(m, p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
  return format_lines("(A1,1P,6E13.5)", fio::OutList(m, p[0], p[1], p[2], p[3], p[4], p[5]));
}
std::string point_line_comma(const RayPoint7& p, bool with_time) {
  if (with_time) {
    return format_lines("(1P,6(E12.5,','),E12.5)", fio::OutList(p[0], p[1], p[2], p[3], p[4], p[5], p[6]));
  }
  return format_lines("(1P,5(E12.5,','),E12.5)", fio::OutList(p[0], p[1], p[2], p[3], p[4], p[5]));
}

void write_header_and_first_line(RayLines& out, const HeaderStyle& s, char marker, int ray, double current,
                                 double area, const RayPoint7& p, bool with_time) {
  const std::string worded = worded_header(s, ray, current, area);
  write_both(out, worded, s.output_headers == 1 ? worded : numeric_header(s, ray, current, area));
  const std::string marked = point_line(marker, p, with_time);
  write_both(out, marked, s.comma_output == 1 ? point_line_comma(p, with_time) : marked);
}

// ---- non-meridional rays -------------------------------------------------

// How a non-meridional ray is printed: in a planar system x, z, y, vx, vz,
// vy; in a rotationally symmetric one r cos(phi), r, z, phi, vr, vz, vphi,
// or x, y, z, vx, vy, vz with the x, y, z option; then energy, potential
// and time.
struct AzimuthalForm {
  char geometry_kind = 'c';
  bool cartesian = false;
};

std::vector<double> nonmeridional_values(const AzimuthalForm& f, const RayPoint7& p, double phi, double phirate,
                                         bool with_time) {
  std::vector<double> v;
  if (f.geometry_kind == 'p') {
    v = {p[0], p[1], phi, p[2], p[3], phirate, p[4], p[5], p[6]};
  } else {
    const double c = std::cos(phi), sn = std::sin(phi), vphi = p[0] * phirate;
    if (f.cartesian) {
      v = {p[0] * c, p[0] * sn, p[1], p[2] * c - vphi * sn, p[2] * sn + vphi * c, p[3], p[4], p[5], p[6]};
    } else {
      v = {p[0] * c, p[0], p[1], phi, p[2], p[3], vphi, p[4], p[5], p[6]};
    }
  }
  if (!with_time) v.pop_back();
  return v;
}

fio::OutList out_list(const std::vector<double>& v) {
  fio::OutList l;
  for (double x : v) l.add(x);
  return l;
}

// The marked form (A1, then E13.5 each) and the comma form (E12.5 each).
std::string marked_values_line(char marker, const std::vector<double>& v) {
  // The list holds a view of the marker text, which must outlive it.
  const std::string m(1, marker);
  fio::OutList l(m);
  for (double x : v) l.add(x);
  return fio::write(fio::Format("(A1,1P," + std::to_string(v.size()) + "E13.5)"), l);
}
std::string comma_values_line(const std::vector<double>& v) {
  return fio::write(fio::Format("(1P,E12.5," + std::to_string(v.size() - 1) + "(',',E12.5))"), out_list(v));
}

// The worded header of a non-meridional ray.
std::string nonmeridional_header(const AzimuthalForm& f, int ray, double current, double area) {
  const bool xyz = f.geometry_kind == 'p' || f.cartesian;
  if (area > 0.0) {
    if (xyz) {
      return format_lines("('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,' per unit length)'/"
                          "'     x(mm)        y(mm)        z(mm)       vx(m/s)     ',"
                          "'vy(m/s)      vz(m/s)   energy(eV)   potential','     time(ms)')",
                          fio::OutList(ray, current, area));
    }
    return format_lines("('Ray number',I4,'  (current= ',1P,E10.3,'mA, source area= ',E10.3,'mm_sq)'/"
                        "'   r*cos(phi)','     r(mm)        z(mm)      phi(rad)    vr(m/s)     ',"
                        "'vz(m/s)     vphi(m/s)  energy(eV)   potential','     time(ms)')",
                        fio::OutList(ray, current, area));
  }
  if (xyz) {
    return format_lines("('Ray number',I4/'     x(mm)        y(mm)        z(mm)       vx(m/s)     ',"
                        "' vy(m/s)       vz(m/s)    energy(eV)   potential','     time(ms)')",
                        fio::OutList(ray));
  }
  return format_lines("('Ray number',I4/'   r*cos(phi)','    r(mm)        z(mm)        phi(rad)     ',"
                      "'vr(m/s)     vz(m/s)      vphi(m/s)    ','energy(eV)   potential   time(ms)')",
                      fio::OutList(ray));
}

void write_nonmeridional_header_and_first_line(RayLines& out, const HeaderStyle& s, const AzimuthalForm& f,
                                               char marker, int ray, double current, double area,
                                               const RayPoint7& p, double phi, double phirate, bool with_time) {
  const std::string worded = nonmeridional_header(f, ray, current, area);
  std::string numeric = format_lines("(I4)", fio::OutList(ray));
  if (area > 0.0) {
    numeric = s.comma_output == 1 ? format_lines("(I4,',',1P,E10.3,',',E10.3)", fio::OutList(ray, current, area))
                                  : format_lines("(I4,1X,1P,E10.3,E10.3)", fio::OutList(ray, current, area));
  }
  write_both(out, worded, s.output_headers == 1 ? worded : numeric);
  const std::vector<double> v = nonmeridional_values(f, p, phi, phirate, with_time);
  const std::string marked = marked_values_line(marker, v);
  const bool comma = s.comma_output == 1;
  out.write(channel::info_box, comma && f.geometry_kind == 'c' && !f.cartesian ? comma_values_line(v) : marked);
  out.write(channel::ray_output, comma ? comma_values_line(v) : marked);
}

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

// ---- keywords ---------------------------------------------------------------

constexpr std::array<std::string_view, 13> ray_set_keywords{"set", "bea", "the", "fie", "ext", "coe", "zer",
                                                            "us1", "us2", "non", "ite", "***", "rep"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> pulsed_forms_2d{{{"Pet", "set"},
                                                                                         {"Pea", "bea"},
                                                                                         {"Phe", "the"},
                                                                                         {"Pie", "fie"},
                                                                                         {"Per", "zer"},
                                                                                         {"Ps1", "us1"},
                                                                                         {"Ps2", "us2"},
                                                                                         {"Pon", "non"},
                                                                                         {"Pwn", "own"}}};
constexpr std::array<std::string_view, 10> colour_keywords{"set", "bea", "the", "fie", "ext",
                                                           "coe", "zer", "us1", "us2", "non"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The colours of the set's rays from the colour line.
void read_colour_line(Session& session, RaySetRecords& rec) {
  std::string line = read_ray_set_line(session, rec.pass);
  std::string rest;
  PARSE_STRING(session, line, 1, rest);
  int n = 0;
  read_field_values(session, rec.pass, line.substr(0, 2), n);
  if (n <= 0) {
    rec.colour_count = 1;
    rec.colours.fill(0);
    return;
  }
  n = std::min(n, 16);
  rec.colour_count = n;
  for (int k = 0; k < n; ++k) {
    line = padded_text(line.substr(std::min<std::size_t>(2, line.size())), ray_line_length);
    PARSE_STRING(session, line, 1, rest);
    int colour = 0;
    read_field_values(session, rec.pass, line.substr(0, 2), colour);
    if (colour < 0 || colour > 15) stop_ray_pass(session, "The colour number must be in the range 0 to 15");
    rec.colours[static_cast<std::size_t>(k)] = colour;
  }
}

// The default colours of the rays (the palette's).
void default_colours(RaySetRecords& rec) {
  rec.colour_count = 16;
  for (int k = 0; k < 16; ++k) rec.colours[static_cast<std::size_t>(k)] = k;
}

// ---- the tracer of one call -----------------------------------------------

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
  };

  void accurate_step_line(StartedRay& ray, RayFieldSource2D& fields, const RayPoint7& p,
                          const PhiPair2D* phi = nullptr);
  void step_values_line(StartedRay& ray, char mark, const RayPoint7& p, const PhiPair2D* phi);
  bool user_scattering(StartedRay& ray, RayFieldSource2D& fields, Session& session);
  // The record of the scattering plug-in; its store is the run's for the
  // set (see `run`).
  ScatterBlock2D scatter_;
  void interpolated_step_lines(StartedRay& ray, RayFieldSource2D& fields, int mode, const RayPoint7& from,
                               const RayPoint7& to, const PhiPair2D& from_phi, const PhiPair2D& to_phi,
                               bool drawing_now);
  void entry_setup();
  CathodeContext2D cathode_context() {
    return CathodeContext2D{session_, frame_,        rec_,         call_, fields_, sources_, requested_inaccuracy_,
                            method_letter_, mass_kg_, charge_number_};
  }
  void read_set_line();
  void keyword_checks();
  // The start values of ray k into `point`; false at the end of the set.
  bool individual_ray(int k, RayPoint7& point);
  bool generated_ray(int k, RayPoint7& point);
  // The mesh method's start of the set at the first ray's start point: the
  // node caches, then the near-axis improvement when the run asks for it.
  void start_mesh_for_set(double r, double z);
  // Start of tracing; false when the ray is not started.
  bool start_ray(int k, RayPoint7 point, StartedRay& ray);
  void integrate(StartedRay& ray, RayFieldSource2D& fields, Session& session, RunControlPoll* poll);
  void finish_ray(StartedRay& ray);
  // A secondary by the Lambert law turned the ray non-meridional: the set
  // is non-meridional from here, the ray's azimuth stores start at the
  // azimuth of its hit point.
  void turn_nonmeridional(StartedRay& ray, const RayState2D& s);
  // The stop message, the crossing lines and the test-line records of a
  // ray that ended.
  void ray_end_records(StartedRay& ray);
  // The summaries at the test lines after the last ray of the set; false
  // when no ray of the set started (the run stops).
  void set_end_summaries();
  // The warning at the end of a set of a rotationally symmetric system in
  // which a ray started at negative r.
  void negative_r_warning();
  // Stop ended ray `ray`, the last of the set from now on: the rest of a
  // set of individual rays is passed over (counting it), and the stop line
  // goes to the information box and the ray output file.
  void end_set_after_stop(int ray);
  void trace_queue();
  // Previously calculated rays read back from the Ray coordinates file and
  // printed and drawn as if traced.
  void replay_saved_rays();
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
  double particle_q_over_m() const { return q_over_m_; }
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

  Session& session_;
  TracerFrame& frame_;
  RaySetRecords& rec_;
  const RaySetCall& call_;
  RayFieldSource2D& fields_;
  const RaySources2D& sources_;
  RunControlPoll poll_;
  RayCoordinatesWriter coordinates_writer_;
  StepTestSetup2D tests_setup_;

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

void SetTracer::entry_setup() {
  RaySetRecords& r = rec_;
  r.ray_set_calls += 1;
  accurate_mark_ = call_.print_level >= 2 ? '*' : ' ';
  charge_number_ = call_.charge_number;
  mass_kg_ = electron_mass * call_.mass_number * amu_over_electron_mass;
  charge_sign_ = charge_number_ < 0.0 ? -1.0 : 1.0;
  q_over_m_ = charge_number_ * e_charge / mass_kg_;
  r.plot_on = 1;
  r.plot_stop_kind = 0;
  r.artificial_focus = 0;
  r.lens.coefficient_mode = 0;
  // A cathode's iteration emits by the law of its first pass (Langmuir
  // stays Langmuir).
  if (r.cathode_present == 0) r.cathode.thermal_velocities = 0;
  method_letter_ = call_.method_letter;
  style_ = {call_.geometry_kind, call_.output_headers, call_.comma_output};
  // With a magnetic field the rays leave the meridional plane.
  if (call_.magnetic != nullptr) {
    r.nonmeridional_flag = 1;
    r.meridional_flag = 0;
  }
  // Accuracy: a large voltage span of the previous call tightens the
  // requested inaccuracy.
  double requested = call_.requested_inaccuracy;
  if (r.voltage_span >= 10000.0) {
    requested = std::min(requested, 0.1 * call_.step_inaccuracy);
    requested = std::max(requested, call_.lowest_inaccuracy);
  }
  requested_inaccuracy_ = requested;
  // The relativistic speed fraction: T2 = sqrt(2e) of the thresholds of the
  // requested inaccuracy.
  relativistic_fraction_ = fields2d::accuracy_thresholds(requested, call_.lowest_inaccuracy).T2;
  r.time_letter_effective = 'n';
  if (call_.step_inaccuracy / 3.0 < 0.000999 && (call_.time_letter == 's' || call_.time_letter == 't'))
    r.time_letter_effective = call_.time_letter;
  r.voltage_span = 0.0;
  for (std::size_t k = 0; k < call_.voltages.size(); ++k) {
    double span = std::fabs(call_.voltages[k]);
    if (call_.time_letter == 's' && k < call_.oscillations.size()) {
      const auto& w = call_.oscillations[k];
      const bool higher = !call_.oscillations.empty() && call_.oscillations[0][10] > 2.0;
      if (higher) {
        for (int i = 0; i < 4; ++i) span += std::fabs(w[static_cast<std::size_t>(i)]);
      } else {
        span += std::fabs(w[0]);
      }
    }
    r.voltage_span = std::max(r.voltage_span, span);
  }
  r.energy_tolerance = std::fabs(r.voltage_span * requested / 3.0);
  std::fill(r.source_area.begin(), r.source_area.end(), -1.0);
  r.space_charge_iterations_off = 0;
  r.start_phi.fill(0.0);
  r.negative_r_ray = 0;
  r.plot_points.clear();
  std::fill(r.ray_plot_end.begin(), r.ray_plot_end.end(), 0);
  if (r.ray_set_calls == 1) {
    r.ray_start.fill(1.0);
    for (int k = 1; k <= max_rays; ++k) r.ray_current(1, k) = 1.0;
  }
  // The end-of-step tests and their records.
  StepTestSetup2D& ts = tests_setup_;
  ts.geometry_kind = call_.geometry_kind;
  ts.segments = call_.segments;
  ts.prepare();
  ts.reflect_r = call_.reflect_r;
  ts.reflect_z = call_.reflect_z;
  ts.hit_test_on = call_.hit_test_on;
  ts.hits_allowed = call_.hits_allowed;
  ts.limits = call_.ray_limits;
  ts.final_time = call_.final_time;
  ts.planes.assign(call_.test_planes.begin(),
                   call_.test_planes.begin() + std::min<std::ptrdiff_t>(max_test_planes, std::ssize(call_.test_planes)));
  ts.stop_plane = call_.stop_plane;
  ts.typical_length = call_.typical_length;
  ts.print_level = call_.print_level;
  ts.cathode_present = r.cathode_present;
  ts.allow_zero_field_start = call_.allow_zero_field_start;
  ts.energy_tolerance = r.energy_tolerance;
  ts.voltage_span = r.voltage_span;
  ts.charge_number = charge_number_;
  ts.inaccuracy_percent = requested / 3.0 * 100.0;
  ts.static_fields = call_.time_letter != 's' && call_.time_letter != 't';
  ts.output_headers = call_.output_headers;
  ts.comma_output = call_.comma_output;
  ts.secondaries = call_.secondaries;
  ts.secondaries.secondaries_on = call_.secondaries_on;
  r.plane_count = static_cast<int>(ts.planes.size());
  r.ray_end_table.fill(not_set);
  r.focus_plane_record.fill(not_set);
  r.plane_records.assign(static_cast<std::size_t>(7 * max_rays * r.plane_count), not_set);
  r.plane_crossing_currents.assign(static_cast<std::size_t>(max_rays * r.plane_count), 0.0);
  r.plane_phi.assign(static_cast<std::size_t>(2 * max_rays * r.plane_count), not_set);
  r.plane_currents.fill(0.0);
  r.ray_plane_flags.fill(0);
  parallel_ = call_.trace_in_parallel && static_cast<bool>(call_.make_worker_fields) && session_.flags.batch_mode != 0 &&
              call_.method_letter == 'd' && call_.time_letter != 't' && call_.secondaries_on == 0 &&
              call_.variable_charge_mass == 0 && call_.scattering_on == 0 && call_.reuse_saved_rays == 0;
}

void SetTracer::read_set_line() {
  RaySetRecords& r = rec_;
  RayPassState& p = r.pass;
  std::string line;
  if (call_.space_charge_iterations != 10000) {
    r.set_keyword = "ite";
    return;
  }
  line = read_keyword_line(session_, p);
  std::string keyword = line_columns(line, 1, 3);
  if (line_column(line, 1) == 'P') {
    if (call_.method_letter == 'm') {
      stop_ray_pass(session_,
                    "The pulsed-beam option cannot be used with \n"
                    "the mesh method for potentials and fields.\n"
                    "The direct method must be used.");
    }
    p.pulsed_beam = 1;
    for (const auto& [pulsed, plain] : pulsed_forms_2d)
      if (keyword == pulsed) keyword = std::string(plain);
    read_ray_set_values(session_, p, p.pulse_length);
    if (p.pulse_length < 1.0e-11) stop_ray_pass(session_, "The pulse length cannot be less than 1E-11 ms.");
    p.pulse_start_time = 0.0;
  }
  while (!listed(ray_set_keywords, keyword)) {
    line = read_ray_set_line(session_, p);
    keyword = line_columns(line, 1, 3);
  }
  if (p.pulsed_beam == 1 && call_.method_letter == 'm') {
    stop_ray_pass(session_,
                  "The pulsed-beam option cannot be used with \n"
                  "the mesh method for potentials and fields.\n"
                  "The direct method must be used.");
  }
  r.set_keyword = keyword;
  if (line_column(line, 5) == 'n') r.space_charge_iterations_off = 1;
  if (keyword == "fie" || keyword == "ext") {
    r.fe_xm_given = 0;
    if (keyword == "fie") r.fe_xa_given = r.fe_xs_given = 0;
    const std::string sub = line_columns(line, 25, 26);
    const std::string field = line_columns(line, 27, 80);
    if (sub == "xm") {
      r.fe_xm_given = 1;
      read_field_values(session_, p, field, r.fe_xm);
    } else if (keyword == "fie" && sub == "xa") {
      r.fe_xa_given = 1;
      read_field_values(session_, p, field, r.fe_xa);
    } else if (keyword == "fie" && sub == "xs") {
      r.fe_xs_given = 1;
      read_field_values(session_, p, field, r.fe_xs);
    }
    r.meridional_flag = 1;
    r.nonmeridional_flag = 0;
  } else if (keyword == "us2") {
    r.fe_xm_given = r.fe_xa_given = r.fe_xs_given = 0;
    r.meridional_flag = 1;
    r.nonmeridional_flag = 0;
  } else if (keyword == "non") {
    r.nonmeridional_flag = 1;
    r.meridional_flag = 0;
    r.nonmeridional_plot_xy = line_columns(line, 36, 39) == "plot" ? 1 : 0;
    if (call_.time_letter != ' ' || call_.reuse_saved_rays != 0 || call_.assumed_potential < 1.0e9) {
      stop_ray_pass(session_, std::string(call_.geometry_kind == 'c' ? "Cannot combine non-meridional option with"
                                                                      : "Cannot combine non-xz-plane option with") +
                                  "\nthe options for entering total energy, time dependence,\n"
                                  "use saved trajectories or focus iterations.");
    }
  } else if (keyword == "bea") {
    r.beam_z_letter = line_column(line, 5);
    if (r.beam_z_letter == 'z') {
      read_field_values(session_, p, line_columns(line, 7, 80), r.beam_z_value);
    } else {
      r.beam_z_letter = ' ';
    }
  }
  if (listed(colour_keywords, keyword)) {
    if (line_columns(line, 21, 23) == "col") {
      read_colour_line(session_, r);
    } else {
      default_colours(r);
    }
  }
}

void SetTracer::keyword_checks() {
  RaySetRecords& r = rec_;
  const std::string& k = r.set_keyword;
  if (k == "set" || k == "non") {
    if (k == "set" && r.nonmeridional_flag == 1) {
      stop_ray_pass(session_,
                    "You have chosen the \"Individual rays\" option\n"
                    "but have also specified a magnetic field,\n"
                    "so the motion is non-meridional (that is, out-of-plane).\n"
                    "Please use the option for single non-meridional rays.");
    }
    if (call_.space_charge_iteration > 0 && r.cathode_present == 1) {
      stop_ray_pass(session_, "Cannot have new set of rays during\na space-charge iteration with a cathode.");
    }
    if (call_.space_charge_iteration == 0 && call_.focus_run == 0) r.ray_count = 0;
    r.set_total_current = 0.0;
    if (k == "set") {
      r.meridional_flag = 1;
      r.nonmeridional_flag = 0;
    }
    individual_ = true;
    return;
  }
  if (k == "rep") {
    if (call_.space_charge_iteration == 0) stop_ray_pass(session_, "Cannot repeat rays before first set of rays");
    read_ray_set_values(session_, r.pass, r.repeat_factor);
    r.set_total_current = 0.0;
    return;
  }
  if (k == "***") {
    if (call_.reuse_saved_rays == 0) {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session_, lines,
                               "Either a focus iteration has been interrupted\n"
                               "or the wrong letters have been used for type of ray information\n"
                               "-in which case search for \"specifying rays...\" in Help.");
      session_.units.backspace(r.pass.input_unit);
      std::string again;
      session_.units.read_record(r.pass.input_unit, again);
      lines.set(4, "Last data line is:");
      lines.set(5, padded_text(again, 80));
      STOP_MESSAGE2(session_, lines);
    }
    return;
  }
  if (k == "coe") {
    if (call_.space_charge_iteration > 0) {
      stop_ray_pass(session_, "Cannot evaluate lens coefficients during\na space-charge iteration.");
    }
    r.ray_count = 2;
    if (sources_.lens_traj) {
      sources_.lens_traj(session_);
    } else {
      LENS_TRAJ(session_, r);
    }
    if (call_.assumed_potential < kinetic_energy_potential) {
      stop_ray_pass(session_,
                    "For coefficients option, energies must\n"
                    "be entered as kinetic energies.\n"
                    "Go to \"Particle type\" in the data-builder menu.\n"
                    "Search for \"lens coefficients...\" in the Help menu.");
    }
    r.repeat_factor = 0.0;
    r.set_total_current = 0.0;
    return;
  }
  if (k == "bea") {
    r.repeat_factor = 1.0;
    r.set_total_current = 0.0;
    if (sources_.define_beam) {
      sources_.define_beam(session_, r.ray_count);
    } else {
      DEFINE_BEAM(session_, r, call_);
    }
    return;
  }
  // The cathodes and their iteration.
  CathodeContext2D cathode = cathode_context();
  cathode_keyword_setup(cathode, k);
}

bool SetTracer::individual_ray(int k, RayPoint7& point) {
  RaySetRecords& r = rec_;
  const std::string line = read_ray_set_line(session_, r.pass);
  last_lines_[0] = last_lines_[1];
  last_lines_[1] = line;
  if (line_column(line, 1) == 'l') {
    r.ray_count = k - 1;
    if (k == 1) stop_ray_pass(session_, "No rays have been specified.");
    return false;
  }
  // The 3001st line is the one refused.
  if (k > max_rays) {
    stop_ray_pass(session_, fio::write(fio::Format("('Number of rays being read in is greater'/"
                                                   "'than the maximum allowed, ',I7/"
                                                   "'Search for \"maximum...\" in the Help menu.')"),
                                       max_rays));
  }
  const bool non = r.set_keyword == "non";
  double rr = 0, z = 0, vr = 0, vz = 0, vphi = 0, energy = 0, current = 0, q = 0, m = 0;
  if (non) {
    if (call_.variable_charge_mass == 1) {
      read_field_values(session_, r.pass, line, rr, z, vr, vz, vphi, energy, current, q, m);
    } else {
      read_field_values(session_, r.pass, line, rr, z, vr, vz, vphi, energy, current);
    }
  } else if (call_.variable_charge_mass == 1) {
    read_field_values(session_, r.pass, line, rr, z, vr, vz, energy, current, q, m);
  } else {
    read_field_values(session_, r.pass, line, rr, z, vr, vz, energy, current);
  }
  if (call_.variable_charge_mass == 1) {
    charge_number_ = q;
    charge_sign_ = q < 0.0 ? -1.0 : 1.0;
    mass_kg_ = electron_mass * m * amu_over_electron_mass;
    q_over_m_ = q * electron_charge_to_mass / (m * amu_over_electron_mass);
    r.ray_charge_mass(1, k) = q;
    r.ray_charge_mass(2, k) = m;
  }
  if (non && call_.geometry_kind == 'c' && rr < 0.0) {
    stop_ray_pass(session_,
                  "In the non-meridional option the coordinates (r,phi,z) are used, where r >= 0.\n"
                  "The radius entered here is < 0, so please change the sign of r\n"
                  "and increase or decrease phi by pi, 180 degrees.\n"
                  "You might also need to change the sign of the radial velocity");
  }
  // The azimuthal term of the speed: the azimuthal velocity as entered.
  const double w = non ? vphi : 0.0;
  if (energy < 0.0) energy = 0.5 * mass_kg_ * (vr * vr + vz * vz + w * w) / e_charge;
  double speed0 = std::sqrt(2.0 * e_charge * energy / mass_kg_);
  if (speed0 > relativistic_fraction_ * 300000000.0) {
    const double kk = energy * e_charge / (mass_kg_ * c_squared);
    speed0 = speed0 * std::sqrt(1.0 + kk / 2.0) / (1.0 + kk);
  }
  const double norm = std::sqrt(vr * vr + vz * vz + w * w);
  const double f = norm > 0.0 ? speed0 / norm : 0.0;
  vr *= f;
  vz *= f;
  double phirate = 0.0;
  if (non) {
    vphi *= f;
    if (call_.geometry_kind == 'c') {
      if (std::fabs(rr) > 1e-10) {
        phirate = vphi / rr;
      } else if (std::fabs(vphi) > 0.0001) {
        stop_ray_pass(session_,
                      "The velocity in the phi direction is finite\n"
                      "while the radius is zero or very small, which\n"
                      "would give a large rate of change of phi.");
      }
    } else {
      phirate = vphi;
    }
  }
  const bool zero = std::fabs(vr) < 1e-6 && std::fabs(vz) < 1e-6 && (!non || std::fabs(vphi) < 1e-6);
  if (zero) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session_, lines,
                             non ? "All 3 velocity components of the ray are zero"
                                 : "Both velocity components of the ray are zero");
    lines.set(2, "Last 2 data lines are:");
    lines.set(3, padded_text(last_lines_[0], 80));
    lines.set(4, padded_text(last_lines_[1], 80));
    STOP_MESSAGE2(session_, lines);
  }
  if (call_.geometry_kind == 'c' && rr < 0.0) r.negative_r_ray = 1;
  r.ray_count = std::max(r.ray_count, k);
  if (call_.time_letter != 's' && call_.time_letter != 't') current = std::fabs(current) * charge_sign_;
  r.ray_current(1, k) = current;
  r.ray_current(2, k) = current;
  r.ray_start(1, k) = rr;
  r.ray_start(2, k) = z;
  r.ray_start(3, k) = vr;
  r.ray_start(4, k) = vz;
  r.ray_start(5, k) = energy;
  r.ray_start(6, k) = current;
  if (non) {
    r.start_phi(1, k) = 0.0;
    r.start_phi(2, k) = phirate;
  }
  point = {rr, z, vr, vz, energy, 0.0, 0.0};
  // With time-dependent voltages the last value of the line is the start time.
  r.start_times[static_cast<std::size_t>(k - 1)] =
      (call_.time_letter == 's' || call_.time_letter == 't') ? current : 0.0;
  return true;
}

bool SetTracer::generated_ray(int k, RayPoint7& point) {
  RaySetRecords& r = rec_;
  if (r.ray_count < k) return false;
  point = {r.ray_start(1, k), r.ray_start(2, k), r.ray_start(3, k), r.ray_start(4, k), r.ray_start(5, k), 0.0,
           0.0};
  if (r.cathode_present == 0) r.ray_current(1, k) = r.repeat_factor * r.ray_start(6, k);
  r.ray_current(2, k) = r.ray_current(1, k);
  if (call_.variable_charge_mass == 1) {
    const double q = r.ray_charge_mass(1, k), m = r.ray_charge_mass(2, k);
    charge_number_ = q;
    charge_sign_ = q < 0.0 ? -1.0 : 1.0;
    mass_kg_ = electron_mass * m * amu_over_electron_mass;
    q_over_m_ = q * electron_charge_to_mass / (m * amu_over_electron_mass);
  }
  // Cathode rays keep the start times of their emission.
  if (r.cathode_present == 0) {
    r.start_times[static_cast<std::size_t>(k - 1)] =
        (call_.time_letter == 's' || call_.time_letter == 't') ? r.ray_current(1, k) : 0.0;
  }
  return true;
}

void SetTracer::start_mesh_for_set(double r, double z) {
  mesh_started_ = true;
  fields_.start_mesh(r, z);
  mesh_kept_records_ = fields_.improve_near_axis(call_.print_level, call_.space_charge_iteration);
}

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

bool SetTracer::start_ray(int k, RayPoint7 point, StartedRay& ray) {
  RaySetRecords& r = rec_;
  RayState2D& s = ray.state;
  ray.ray = k;
  ray.lines.direct = parallel_ ? nullptr : &session_;
  // Status box: the focus trial and the space-charge pass while they run.
  frame_.show_status(tracing_status_line({.focus_run = call_.focus_run,
                                          .focus_runs = call_.focus_runs,
                                          .iteration = call_.space_charge_iteration,
                                          .iterations = call_.space_charge_iterations,
                                          .ray = k,
                                          .ray_count = r.ray_count,
                                          .individual = individual_},
                                         "Ray "));
  double t0 = r.start_times[static_cast<std::size_t>(k - 1)];
  if (call_.time_letter == 's' || call_.time_letter == 't') {
    if (!fields_.voltages_at(t0)) {
      stop_ray_pass(session_, "Stopped because of an error in User-supplied\nroutine for time-dependent voltages.");
    }
  }
  if (non_) {
    s.phi_start = r.start_phi(1, k);
    s.phirate_start = r.start_phi(2, k);
  }
  // Cathode rays start at the potential of the cathode start, with the
  // energy gained from the surface and the share of their emission.
  const bool cathode_ray = !individual_ && r.cathode_present == 1;
  s.V0 = cathode_ray ? r.cathode.start_potential[static_cast<std::size_t>(k)] : fields_.potential(point[0], point[1], t0);
  point[5] = s.V0;
  const double qV0 = charge_number_ * s.V0;
  double E = 0.0;
  double total = 0.0;
  CathodeRayStart2D cathode_start;
  if (cathode_ray) {
    cathode_start = cathode_ray_start(r, k, s.V0, mass_kg_, charge_number_);
    E = cathode_start.energy;
  } else if (call_.assumed_potential > kinetic_energy_potential) {
    E = point[4];
    if (E < 0.0) stop_ray_pass(session_, "Read-in kinetic energy is negative");
  } else {
    total = charge_number_ * call_.assumed_potential + point[4];
    E = total - qV0;
  }
  r.ray_start(5, k) = E;
  const double current = r.ray_current(1, k);
  const double area = r.source_area[static_cast<std::size_t>(k - 1)];
  const CathodeNotStarted2D not_started =
      cathode_ray ? cathode_not_started(r, call_, k, E)
                  : (E < 0.0 ? CathodeNotStarted2D::energy : CathodeNotStarted2D::started);
  if (not_started != CathodeNotStarted2D::started) {
    if (call_.print_level >= 0 && !cathode_ray) {
      const std::string text = fio::write(
          fio::Format("('Initial total energy=',1P,E11.4/'calculated potential=',E11.4,', charge number=',E8.1/"
                      "'therefore calculated kinetic energy=',E11.4,'eV'/"
                      "'which is negative, so this ray is not started')"),
          total, s.V0, charge_number_, E);
      if (call_.output_headers == 1) ray.lines.write(channel::ray_output, text);
      ray.lines.write(channel::info_box, text);
    }
    if (call_.print_level >= 0) {
      point[4] = E;
      if (non_) {
        write_nonmeridional_header_and_first_line(ray.lines, style_, azimuthal_, accurate_mark_, k, current, area,
                                                  point, s.phi_start, s.phirate_start, false);
      } else {
        write_header_and_first_line(ray.lines, style_, accurate_mark_, k, current, area, point, false);
      }
      const std::string reason = cathode_not_started_reason(not_started);
      if (call_.output_headers == 1) ray.lines.write(channel::ray_output, reason);
      ray.lines.write(channel::info_box, reason);
    }
    // The start point is drawn with time 0 (stored in ray order at the ray's end).
    if (r.plot_on == 1) ray.plot.push_back({point[0], point[1], 0.0, drawn_height(point[0], s.phi_start)});
    if (r.set_keyword == "coe") {
      ray.lines.flush_to(session_);
      stop_ray_pass(session_, "Evaluation of lens coefficients terminated.\nInformation is in the ray output file.");
    }
    ray.coordinates.start();
    ray.coordinates.end();
    return false;
  }
  if (call_.output_headers == 1 && call_.print_level >= 1 && call_.assumed_potential <= kinetic_energy_potential) {
    const std::string text = fio::write(
        fio::Format("(/'You have chosen to specify total energies, not kinetic energies,'/"
                    "'for an assumed initial potential ',1P,E12.5,'V  -see Help.'/)"),
        call_.assumed_potential);
    write_both(ray.lines, text, text);
  }
  if (cathode_ray) {
    point[2] = r.ray_start(3, k) = cathode_start.vr;
    point[3] = r.ray_start(4, k) = cathode_start.vz;
    if (non_) {
      s.phi_start = r.start_phi(1, k) = 0.0;
      s.phirate_start = r.start_phi(2, k) = cathode_start.phirate;
    }
  }
  // Speed, exact for relativistic energies.
  double speed0 = std::sqrt(E * e_charge * 2.0 / mass_kg_);
  if (speed0 > relativistic_fraction_ * 3.0e8) {
    const double kk = E * e_charge / (mass_kg_ * c_squared);
    speed0 = speed0 * std::sqrt(0.5 * kk + 1.0) / (kk + 1.0);
  }
  const double v = std::sqrt(point[2] * point[2] + point[3] * point[3] +
                             (non_ ? std::pow(azimuthal_speed(point[0], s.phirate_start), 2) : 0.0));
  if (v > 0.0) {
    point[2] = point[2] * speed0 / v;
    point[3] = point[3] * speed0 / v;
    s.phirate_start = s.phirate_start * speed0 / v;
  }
  point[4] = E;
  s.E0 = E;
  s.speed0 = speed0;
  // Start time, with a random offset inside the pulse of a pulsed beam.
  if (r.pass.pulsed_beam == 1 && !(r.set_keyword == "rep" && call_.space_charge_iteration > 0)) {
    t0 += r.pass.pulse_length * r.pass.run_random.uniform();
  }
  point[6] = t0;
  s.t = t0;
  // Oscillation periods; a step longer than a quarter of the shortest is
  // warned about.
  if (call_.time_letter == 's') {
    double shortest = 1.0e10;
    for (std::size_t kv = 0; kv < call_.oscillations.size(); ++kv) {
      const auto& w = call_.oscillations[kv];
      const bool higher = w[10] > 2.0;
      double period = higher ? w[8] : w[1];
      bool amplitude = std::fabs(w[0]) >= 1e-10;
      if (higher)
        for (int i = 1; i < 4; ++i) amplitude = amplitude || std::fabs(w[static_cast<std::size_t>(i)]) >= 1e-10;
      if (period < 1e-10) {
        if (amplitude) {
          stop_ray_pass(session_,
                        "The time period of an oscillatory wave form is zero\nbut the voltage amplitude is non-zero.");
        }
        period = 1e10;
      }
      shortest = std::min(shortest, period);
    }
    if (call_.print_level >= 0) {
      const double speed = std::hypot(point[2], point[3]);
      const double max_step = call_.default_max_step;
      const double dt = call_.step_as_length == 1 ? max_step / speed : max_step;
      if (shortest / 4.0 < dt) {
        const std::string text =
            call_.step_as_length == 1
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
        if (session_.units.is_open(channel::info_box)) session_.units.write(channel::info_box, text);
        if (call_.output_headers == 1 && session_.units.is_open(channel::ray_output))
          session_.units.write(channel::ray_output, text);
        std::size_t line_number = 1, from = 0;
        while (from <= text.size() && line_number <= 20) {
          const std::size_t to = std::min(text.find('\n', from), text.size());
          lines.set(static_cast<int>(line_number++), text.substr(from, to - from));
          from = to + 1;
        }
        PAUSE_MESSAGE(session_, lines);
      }
    }
  }
  s.point_start = point;
  s.ray_minmax = {point[0], point[0], point[1], point[1], point[2], point[2], point[3], point[3]};
  if (call_.print_level >= 0) {
    if (non_) {
      write_nonmeridional_header_and_first_line(ray.lines, style_, azimuthal_, accurate_mark_, k, current, area,
                                                point, s.phi_start, s.phirate_start, true);
    } else {
      write_header_and_first_line(ray.lines, style_, accurate_mark_, k, current, area, point, true);
    }
  }
  if (call_.print_level == 3) {
    const std::array<double, 2> e = fields_.electric_field(point[0], point[1], t0);
    const std::string box = fio::write(fio::Format("(1X,1P,E14.6,E14.6)"), e[0], e[1]);
    write_both(ray.lines, box,
               call_.comma_output == 1 ? fio::write(fio::Format("(1P,E13.6,',',E13.6)"), e[0], e[1]) : box);
  }
  if (call_.focus_run == 0) {
    frame_.PRNT_TRJ(point, 0);
  } else {
    frame_.PRNT_TRJ2(point, call_.voltages.data(), static_cast<int>(call_.voltages.size()), 0);
  }
  if (r.plot_on == 1) ray.plot.push_back({point[0], point[1], point[6], drawn_height(point[0], s.phi_start)});
  s.point_history.fill(RayPoint7{});
  s.point_history[4] = point;
  s.phi_history.fill(PhiPair2D{});
  s.phi_history[4] = {s.phi_start, s.phirate_start};
  s.step_saved = {point[0], point[1], s.phi_start, point[2], point[3], s.phirate_start};
  if (non_) {
    ray.azimuth = {};
    ray.azimuth.push(point[6], s.phi_start, s.phirate_start);
    ray.crossing_phi.assign(static_cast<std::size_t>(rec_.plane_count), {not_set, not_set});
    ray.crossing_time.assign(static_cast<std::size_t>(rec_.plane_count), not_set);
  }
  return true;
}

// The fast step loop of one ray. `poll` is null beside other rays.
void SetTracer::integrate(StartedRay& ray, RayFieldSource2D& fields, Session& session, RunControlPoll* poll) {
  RayState2D& s = ray.state;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  RayKinematics2D kin;
  kin.q_over_m = q_over_m_;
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
  } primary{*this};
  MeridionalContext ctx{session, fields, kin, rec_.time_letter_effective};
  // Non-meridional rays: integrated in x, y, z with the 3D equations of
  // motion over the fields of the meridional plane. A secondary by the
  // Lambert law turns a meridional ray non-meridional in its loop.
  bool non = non_;
  const bool planar = c.geometry_kind == 'p';
  RayKinematics kin3;
  kin3.rest_charge_to_mass = q_over_m_;
  kin3.charge_to_mass = q_over_m_;
  kin3.speed_of_light = tracer_speed_of_light;
  kin3.charge_number = charge_number_;
  kin3.particle_mass = mass_kg_;
  NonMeridionalContext nctx(session, fields, c.magnetic, kin3, rec_.time_letter_effective, planar);
  // The state (r, z, phi, vr, vz, phirate) in x, y, z and back; in planar
  // systems the phi slots hold y and vy.
  auto to_cartesian = [&](const RayState& b) -> RayState {
    if (planar) return {b[0], b[2], b[1], b[3], b[5], b[4]};
    return cartesian_state(b);
  };
  auto from_cartesian = [&](const RayState& y3, double phi_before) -> RayState {
    if (planar) return {y3[0], y3[2], y3[1], y3[3], y3[5], y3[4]};
    return cylindrical_state(y3, phi_before);
  };
  // The squared azimuthal speed of a state (0 for meridional rays).
  auto w2 = [&](const RayState& b) {
    if (!non) return 0.0;
    const double w = azimuthal_speed(b[0], b[5]);
    return w * w;
  };
  BulirschStoerTables tables;
  const double eps = c.step_inaccuracy;
  const double up = 1.0 + 10.0 * std::pow(eps, 0.25);
  const double low = 1.0 / up;
  const bool as_length = c.step_as_length == 1;
  const double sign_time = (c.final_time - s.t) < 0.0 ? -1.0 : 1.0;
  auto with_sign = [](double magnitude, double like) { return like < 0.0 ? -std::fabs(magnitude) : std::fabs(magnitude); };
  auto cut_to_max = [&](double h) { return std::fabs(h) > s.max_step ? with_sign(s.max_step, h) : h; };

  // Loop set-up and the first step. Time-dependent voltages take their
  // values at the ray's start time (with its pulse offset) for the first
  // fields, whichever source, thread or earlier ray set them last.
  if ((c.time_letter == 's' || c.time_letter == 't') && !fields.voltages_at(s.t)) user_voltages_stop(session);
  s.fields_static = c.time_letter == 's' && oscillating_voltage_departs(s.t) ? 0 : 1;
  ray.tests.start_ray(tests_setup_);
  int generation_limit_hits = 0;
  s.step_count = 0;
  ray.coordinates.start();
  s.step_base = s.step_saved;
  s.fast_retry = s.slow_retry = s.speed_limited = s.retried = 0;
  s.max_step = c.default_max_step;
  s.step_length = c.step_length;
  // Rays of a field-emission or Schottky cathode take their first step over
  // the distance of their field point from the cathode (at most the longest
  // step), whatever the step regions give; steps given as times stay the
  // set's (the ray starts nearly at rest, so a length has no time yet).
  const bool cathode_ray = !individual_ && rec_.cathode_present == 1;
  const bool emitted = cathode_ray && rec_.cathode.thermionic_cathode == 0;
  if (emitted) {
    if (as_length) s.step_length = std::min(rec_.cathode.first_step_length[static_cast<std::size_t>(k)], s.max_step);
  } else if (!c.step_regions.empty()) {
    const double value = c.step_region_letter == 'z' ? s.point_start[1]
                         : c.step_region_letter == 't' ? s.point_start[6]
                                                       : s.point_start[4];
    s.max_step = region_max_step(value);
    s.step_length = 0.25 * s.max_step;
  }
  s.speed2_prev = 0.0;
  if (std::fabs(s.E0) >= 0.01 * rec_.energy_tolerance) {
    s.h_first = as_length ? s.step_length / s.speed0 : s.step_length;
    s.field_at_start_known = 0;
  } else {
    kin.field = fields.electric_field(s.point_start[0], s.point_start[1], s.t);
    s.field_at_start_known = 1;
    const double a = std::fabs(q_over_m_) * std::hypot(kin.field[0], kin.field[1]);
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
                               s.E0, rec_.voltage_span, charge_number_, requested_inaccuracy_ / 3.0 * 100.0));
    } else {
      s.h_first = as_length ? s.step_length / std::max(s.speed0, 1e-30) : s.step_length;
    }
    s.speed2_prev = (s.h_first * a) * (s.h_first * a);
  }
  curved_cathode_first_step(s, as_length);
  s.h_try = std::fabs(s.h_first) * sign_time;
  if (!as_length) s.h_try = cut_to_max(s.h_try);
  if (cathode_ray && s.h_try < 0.0) {
    stop_ray_pass(session,
                  "Final time limit is not consistent with initial time.\n"
                  "Are you trying to trace backwards from a cathode, or have\n"
                  "you neglected the flight time in the cathode region?");
  }

  bool first_written = false;
  s.ray_going = 1;
  while (s.ray_going == 1) {
    // ---- top of an attempt
    s.step_count += 1;
    // A batch run has nobody to stop a ray that never ends (an orbit that no
    // limit cuts, a step far too small, a final time far off): it is
    // stopped at the bound of tyx3d's step loop, named.
    if (s.step_count > most_ray_steps && session.flags.batch_mode != 0) stop_ray_of_too_many_steps(session, k);
    s.history_shift_request = 0;
    if (!c.step_regions.empty()) {
      const double value = c.step_region_letter == 'z' ? s.point_start[1]
                           : c.step_region_letter == 't' ? s.point_start[6]
                                                         : s.point_start[4];
      s.max_step = region_max_step(value);
    }
    double hmax = s.max_step, hdef = c.default_max_step;
    if (as_length) {
      double vsq = s.point_start[2] * s.point_start[2] + s.point_start[3] * s.point_start[3];
      if (non) vsq += std::pow(azimuthal_speed(s.point_start[0], s.phirate_start), 2);
      if (vsq <= 0.0) vsq = s.speed2_prev;
      hmax = s.max_step / std::sqrt(vsq);
      hdef = c.default_max_step / std::sqrt(vsq);
    }
    if (std::fabs(s.h_try) > hmax) s.h_try = with_sign(hmax, s.h_try);
    if (std::fabs(s.h_try) < 0.2 * hmax) s.h_try = with_sign(0.2 * hmax, s.h_try);
    s.step_saved = s.step_base;
    s.t_step_start = s.t;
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
    kin.q_over_gamma_m = std::sqrt(g) * q_over_m_;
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
      const double vmin = std::sqrt(0.002 * e_charge / mass_kg_);
      const double amin = 0.001 * e_charge / mass_kg_;
      const double vmax = std::max({vmin, std::fabs(s.y[3]), std::fabs(s.y[4])});
      const double amax = std::max({amin, std::fabs(s.dydt[3]), std::fabs(s.dydt[4])});
      double G = 1.0 - (s.y[3] * s.y[3] + s.y[4] * s.y[4]) / c_squared;
      G = G < 1e-4 ? 100.0 : 1.0 / std::sqrt(G);
      const double pfloor = std::max(1e-4 * c.limits_min_extent, std::fabs(vmax * s.h_try));
      const double ha = std::fabs(s.h_try);
      s.yscal = {ha * G * vmax + pfloor, ha * G * vmax + pfloor, 1.0, ha * G * amax + vmax, ha * G * amax + vmax, 1.0};
    }
    }
    if ((c.time_letter == 's' || c.time_letter == 't') && rec_.time_letter_effective == 'n') {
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

    // ---- accept or retry (the speed-change control)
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
    if (restore) {
      s.t = s.t_step_start;
      s.step_base = s.step_saved;
      s.step_count -= 1;
      s.retried = 1;
      continue;
    }

    // ---- end of an accepted step
    ++ray.steps;
    s.t_end = s.t_step_start + s.h_did;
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
    s.fields_static = c.time_letter == 's' && oscillating_voltage_departs(s.t_end) ? 0 : 1;
    // The potential of the step end is that of its time (the charges were
    // last set inside the step).
    if ((c.time_letter == 's' || c.time_letter == 't') && !fields.voltages_at(s.t_end)) user_voltages_stop(session);
    double E = 0.0, V = 0.0;
    const double v = std::sqrt(s.point_end[2] * s.point_end[2] + s.point_end[3] * s.point_end[3] + w2(s.step_base));
    if (s.fields_static == 0 || varied || c.mesh_oscillating == 1 || c.time_letter == 't' || s.particle_changed == 1) {
      if (v <= relativistic_fraction_ * 3.0e8) {
        E = 0.5 * mass_kg_ * v * v / e_charge;
      } else {
        const double beta = v / speed_of_light;
        if (beta > 1.0) stop_ray_pass(session, "Velocity is too large.");
        E = (1.0 / std::sqrt(1.0 - beta * beta) - 1.0) * mass_kg_ * c_squared / e_charge;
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
      E = s.E0 - (V - s.V0) * charge_number_;
      double vE = v;
      if (E > 0.0) {
        vE = std::sqrt(2.0 * e_charge * E / mass_kg_);
      } else if (std::fabs(E) >= 1e-4 * std::max({std::fabs(V), std::fabs(s.V0), s.E0})) {
        s.ray_going = 0;
        s.end_reason = 6;
      }
      if (s.ray_going == 1) {
        if (v > relativistic_fraction_ * 3.0e8) {
          const double kk = e_charge * E / (mass_kg_ * c_squared);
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
    // Limits on the next step.
    {
      const double vE = std::sqrt(s.point_end[2] * s.point_end[2] + s.point_end[3] * s.point_end[3] +
                                  (non ? std::pow(azimuthal_speed(s.point_end[0], s.phirate_end), 2) : 0.0));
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
      curved_cathode_step_limit(s, vE, as_length);
      if (s.speed_limited == 0 && std::fabs(s.h_try) > 2.0 * hd) s.h_try = 2.0 * s.h_did;
      if (!as_length && std::fabs(s.h_try) > s.max_step) s.h_try = with_sign(s.max_step, s.h_try);
    }
    // History and the end-of-step tests.
    for (int i = 0; i < 4; ++i) s.point_history[static_cast<std::size_t>(i)] = s.point_history[static_cast<std::size_t>(i + 1)];
    s.point_history[4] = s.point_end;
    if (non) {
      for (std::size_t i = 0; i < 4; ++i) s.phi_history[i] = s.phi_history[i + 1];
      s.phi_history[4] = {s.phi_end, s.phirate_end};
    }
    if (s.ray_going == 1) {
      StepTestRay2D& tr = ray.tests;
      TestedStep2D tested{s.point_start, s.point_end, s.point_history, s.t_end, s.step_count, s.E0, s.V0,
                          rec_.ray_current(2, k)};
      tested.random = &rec_.pass.run_random;
      tested.seeded = &rec_.pass.secondaries_seeded;
      tested.ray_currents = &rec_.ray_current;
      tested.ray = k;
      tested.final_current = &rec_.final_ray_current[static_cast<std::size_t>(k - 1)];
      tested.mass_kg = mass_kg_;
      tested.session = &session;
      tested.phi_end = &s.phi_end;
      tested.phirate_end = &s.phirate_end;
      tested.nonmeridional = non;
      tested.phi_history = &s.phi_history;
      // The drawn points of the set with this step's end; the ray table's
      // stop count belongs to the ray traced by itself (beside other rays
      // there is no window).
      tested.stores_point = rec_.plot_on == 1 ? 1 : 0;
      tested.last_event_step = s.last_event_step;
      tested.particle_changed = s.particle_changed;
      tested.stored_points =
          poll != nullptr ? static_cast<int>(rec_.plot_points.size() + ray.plot.size()) + tested.stores_point : 0;
      tr.stop_step = poll != nullptr ? table_stop_step_ : -1000;
      s.ray_going = TESTS(tests_setup_, tr, tested, fields);
      if (poll != nullptr) table_stop_step_ = tr.stop_step;
      if (tr.turned_nonmeridional == 1) {
        turn_nonmeridional(ray, s);
        // The meridional history in the plane of the new azimuth.
        for (std::size_t i = 0; i < 5; ++i) s.phi_history[i] = {s.phi_end, 0.0};
      }
      non = non_;
      if (tr.particle_changed == 1) {
        // A secondary of its own kind: its charge and mass from here on.
        tr.particle_changed = 0;
        const SecondarySetup2D& sec = c.secondaries;
        charge_number_ = sec.charge_number;
        charge_sign_ = charge_number_ < 0.0 ? -1.0 : 1.0;
        mass_kg_ = electron_mass * sec.mass_number * amu_over_electron_mass;
        q_over_m_ = charge_number_ * electron_charge_to_mass / (sec.mass_number * amu_over_electron_mass);
        tests_setup_.charge_number = charge_number_;
        kin.q_over_m = q_over_m_;
        kin3.rest_charge_to_mass = kin3.charge_to_mass = q_over_m_;
        kin3.charge_number = charge_number_;
        kin3.particle_mass = mass_kg_;
      }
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
        for (const std::string& line : tr.status_lines) frame_.write_ray_status(line);
      tr.status_lines.clear();
      if (tr.history_shift_request == 1) {
        // The step ended on an electrode or the stopping line: the history
        // takes the moved end point, never at the time of the point before.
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
      if (c.secondaries_on == 1 && c.secondaries.empirical_multiplication == 1 && std::fabs(tr.secondary_yield) < 1e-6)
        s.ray_going = 0;
    }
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
    const bool drawing_now = poll != nullptr && c.drawing != nullptr && rec_.plot_on == 1;
    const PhiPair2D phi_start{s.phi_start, s.phirate_start}, phi_end{s.phi_end, s.phirate_end};
    if (c.interp_count < 1) {
      if (c.print_level >= 1) {
        accurate_step_line(ray, fields, s.point_end, non ? &phi_end : nullptr);
        ray.lines_written += 1;
      }
      if (c.minmax_on == 1) widen_extremes(s.ray_minmax, s.point_end);
      if (drawing_now) {
        c.drawing->DRAW_LINE(s.point_start[1], drawn_height(s.point_start[0], s.phi_start), s.point_end[1],
                             drawn_height(s.point_end[0], s.phi_end), ray_colour(k));
        ray.drawn = true;
      }
    } else {
      if (s.step_count >= 2) {
        interpolated_step_lines(ray, fields, 1, s.point_history[2], s.point_start, s.phi_history[2], phi_start,
                                drawing_now);
        if (c.print_level >= 1) ray.lines_written += c.print_level == 3 ? 2 : 1;
      }
      if (s.ray_going == 0 && s.step_count > 1)
        interpolated_step_lines(ray, fields, 2, s.point_start, s.point_end, phi_start, phi_end, drawing_now);
    }
    // The ray table of the window shows the last accurate point printed
    // (not after the last step, which leaves the stop lines there).
    if (poll != nullptr && s.ray_going == 1 && (c.interp_count < 1 || s.step_count >= 2)) {
      const RayPoint7& shown = c.interp_count < 1 ? s.point_end : s.point_start;
      if (c.focus_run == 0) {
        frame_.PRNT_TRJ(shown, 1);
      } else {
        frame_.PRNT_TRJ2(shown, c.voltages.data(), static_cast<int>(c.voltages.size()), 1);
      }
    }
    if (rec_.plot_on == 1) {
      ray.plot.push_back({s.point_end[0], s.point_end[1], s.point_end[6], drawn_height(s.point_end[0], s.phi_end)});
      if (poll != nullptr && !poll->after_drawn_step()) {
        s.ray_going = 0;
        stopped_ = true;
      }
    }
    if (c.scattering_on == 1 && user_scattering(ray, fields, session)) kin.q_over_m = q_over_m_;
    if (s.ray_going == 1) {
      s.point_start = s.point_end;
      s.phi_start = s.phi_end;
      s.phirate_start = s.phirate_end;
    }
  }
  ray.coordinates.end();
}

// The user scattering after a step: deflex2 sees the step's start and end
// and may end the ray, or move it, change its velocity, time, current and,
// for variable particles, its charge and mass. A speed changed by more than
// 1e-6 gives the kinetic energy from the speed (relativistically) from then
// on. Returns true when the particle's charge or mass changed.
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

void SetTracer::finish_ray(StartedRay& ray) {
  RaySetRecords& r = rec_;
  ray.lines.flush_to(session_);
  // The drawn points, up to the limits of the set and of one ray and the
  // store's capacity.
  int own_points = 0;
  for (const auto& p : ray.plot) {
    if (r.plot_on == 1) {
      if (static_cast<long long>(r.plot_points.size()) + 1 > call_.plot_step_limit) {
        r.plot_stop_kind = 1;
        r.plot_stop_step = call_.plot_step_limit;
        r.plot_stop_time = p[2];
        if (call_.print_level >= 1) {
          const std::string text = fio::write(
              fio::Format("('Plotting at the interactive stage will stop at a total of',I7,' ray'/"
                          "'steps (although the rays appear on the screen at the time that they are'/"
                          "'calculated, and information continues to be put in output data file')"),
              call_.plot_step_limit);
          if (call_.output_headers == 1) session_.units.write(channel::ray_output, text);
          if (session_.units.is_open(channel::info_box)) session_.units.write(channel::info_box, text);
        }
        r.plot_on = 0;
      } else if (own_points + 1 > call_.plot_ray_point_limit) {
        r.plot_stop_kind = 2;
        r.plot_stop_step = static_cast<int>(r.plot_points.size());
        r.plot_stop_time = p[2];
        r.plot_on = 0;
      } else if (static_cast<int>(r.plot_points.size()) >= plot_store_capacity) {
        r.plot_on = 0;
      } else {
        r.plot_points.push_back(p);
        ++own_points;
      }
    }
  }
  r.ray_plot_end[static_cast<std::size_t>(ray.ray - 1)] = static_cast<int>(r.plot_points.size());
  coordinates_writer_.put_ray(session_, r.pass, ray.coordinates);
  r.steps += ray.steps;
  r.ray_started[static_cast<std::size_t>(ray.ray - 1)] = ray.steps > 0 ? 1 : 0;
  // Rays traced side by side are drawn here, in ray order.
  if (call_.drawing != nullptr && !ray.drawn && ray.to_integrate)
    for (std::size_t i = 1; i < ray.plot.size(); ++i)
      call_.drawing->DRAW_LINE(ray.plot[i - 1][1], ray.plot[i - 1][3], ray.plot[i][1], ray.plot[i][3], ray_colour(ray.ray));
  // The line-count warning, once a run, at the end of the ray that reached
  // the limit (so that rays traced side by side give the same output).
  r.ray_lines_written += ray.lines_written;
  if (call_.print_level >= 1 && r.ray_lines_written >= r.ray_line_limit && r.ray_line_warned == 0) {
    r.ray_line_warned = 1;
    const std::string text = fio::write(
        fio::Format("('Warning'/'The number of ray data lines written to the ray output file'/'exceeds ',I8/"
                    "'so your system might crash soon.'/'Are you using a large number of rays,'/"
                    "'and/or step lengths that are too short,'/'and/or too many interpolation points?'/"
                    "'and/or a printing level that is too high?'/'To avoid this message see /Help/limit lines...'/)"),
        r.ray_line_limit);
    session_.units.write(channel::info_box, text);
    session_.units.write(channel::ray_output, text);
    MessageLines lines;
    CLEAR_S(lines);
    lines.set_records(1, text);
    PAUSE_MESSAGE(session_, lines);
  }
  if (ray.to_integrate) ray_end_records(ray);
}

void SetTracer::ray_end_records(StartedRay& ray) {
  RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  // The ray table's counter goes three lines on at the end of every ray.
  frame_.advance_ray_table(3);
  const RayState2D& s = ray.state;
  const StepTestRay2D& tr = ray.tests;
  RayLines out;
  out.direct = &session_;
  auto step_line = [&](char mark, const RayPoint7& p) {
    const std::string marked = point_line(mark, p, true);
    write_both(out, marked, c.comma_output == 1 ? point_line_comma(p, true) : marked);
  };
  // A non-meridional ray's lines here are in the r cos(phi) form also with
  // the x, y, z option.
  const AzimuthalForm end_form{c.geometry_kind, false};
  auto azimuthal_line = [&](char mark, const RayPoint7& p, double phi, double rate) {
    const std::vector<double> v = nonmeridional_values(end_form, p, phi, rate, true);
    const std::string marked = marked_values_line(mark, v);
    write_both(out, marked, c.comma_output == 1 ? comma_values_line(v) : marked);
  };
  auto worded = [&](const std::string& text) {
    out.write(channel::info_box, text);
    if (c.output_headers == 1) out.write(channel::ray_output, text);
  };
  for (int i = 1; i <= 2; ++i) {
    r.ray_plane_flags(i, k) = tr.plane_flags[static_cast<std::size_t>(i - 1)];
    r.plane_currents(i, k) = tr.plane_currents[static_cast<std::size_t>(i - 1)];
  }
  if (tr.end_point[0] < 1e9)
    for (int v = 1; v <= 7; ++v) r.ray_end_table(v, k) = tr.end_point[static_cast<std::size_t>(v - 1)];
  if (c.print_level == 0) {
    if (non_) {
      azimuthal_line(accurate_mark_, s.point_end, s.phi_end, s.phirate_end);
    } else {
      step_line(accurate_mark_, s.point_end);
    }
  }
  if (c.space_charge_on == 1 && r.cathode_present == 0) r.set_total_current += r.ray_current(1, k);
  // The stop message.
  const char letter = coordinate_letter(c.geometry_kind);
  switch (s.end_reason) {
    case 1:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because it has hit an electrode at (',A1,',z)=')"), k,
                        std::string(1, letter)));
    {
      const std::string hit = fio::write(fio::Format("(1P,2E13.4)"), r.ray_end_table(1, k), r.ray_end_table(2, k));
      write_both(out, hit, hit);
    }
      break;
    case 2:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because',A6,' is less than lower limit')"), k,
                        tr.stop_label));
      break;
    case 3:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because',A6,' is higher than upper limit')"), k,
                        tr.stop_label));
      break;
    case 4:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because maximum flight time exceeded')"), k));
      break;
    case 5:
      worded(fio::write(fio::Format("('Ray',I4,' stopped because primary energy too small to produce secondaries')"), k));
      break;
    case 6:
      worded("Ray is stopped because kinetic energy became negative,\n"
             "probably because the calculated potential is not accurate enough,\n"
             "in which case try higher accuracy and/or smaller step lengths.");
      break;
    case 7:
      worded("Ray is stopped because it has hit a stopping test plane.");
      break;
    default:
      break;
  }
  if (c.print_level >= 2)
    worded(fio::write(fio::Format("('Cumulative number of ray steps is ',I6)"), r.ray_plot_end[static_cast<std::size_t>(k - 1)]));
  // The extremes of r, z, vr and vz along the ray.
  if (c.minmax_on == 1) {
    const fio::OutList extremes(s.ray_minmax);
    const std::string box = format_lines(
        "('Minimum and maximum r ',1P,2E12.4,/,'Minimum and maximum z ',1P,2E12.4,/,"
        "'Minimum and maximum vr',1P,2E12.4,/,'Minimum and maximum vz',1P,2E12.4)",
        extremes);
    std::string bare;
    for (std::size_t q = 0; q < 8; q += 2) {
      if (q > 0) bare += '\n';
      bare += format_lines(c.comma_output == 1 ? "(1P,E11.4,',',E11.4)" : "(1P,2E12.4)",
                           fio::OutList(s.ray_minmax[q], s.ray_minmax[q + 1]));
    }
    write_both(out, box, c.output_headers == 1 ? box : bare);
  }
  const int planes = r.plane_count;
  if (planes < 1) return;
  // The crossing lines and the crossing store.
  if (c.print_level >= 0) {
    for (int p = 1; p <= planes; ++p) {
      const std::size_t pi = static_cast<std::size_t>(p - 1);
      const TestPlane2D& plane = tr.planes[pi];
      double* stored = &r.plane_records[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 7];
      if (tr.plane_state[pi] > 0.05) {
        const int number = std::max(1, static_cast<int>(0.2 - plane[10]));
        if (p == 2) r.ray_plane_flags(2, k) = 1;
        // The crossing lines are in the r cos(phi) form also when the steps
        // were printed in x, y, z.
        if (non_ && azimuthal_.cartesian) {
          if (c.output_headers == 1)
            out.write(channel::ray_output,
                      "(Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time)");
          out.write(channel::info_box, "Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time");
        }
        worded(fio::write(fio::Format("('At test plane ',1P,E11.4,'*',A1,' +',E11.4,'*z=',E11.4,', crossing number',I3,':')"),
                          plane[0], std::string(1, letter), plane[1], plane[2], number));
        RayPoint7 crossing{};
        std::copy(plane.begin() + 3, plane.begin() + 10, crossing.begin());
        if (non_) {
          const std::array<double, 2>& a = ray.crossing_phi[pi];
          azimuthal_line(' ', crossing, a[0], a[1]);
          r.plane_phi[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 2] = a[0];
          r.plane_phi[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 2 + 1] = a[1];
        } else {
          step_line(' ', crossing);
        }
        std::copy(crossing.begin(), crossing.end(), stored);
      } else {
        std::fill(stored, stored + 7, not_set);
        if (r.ray_end_table(1, k) < 1e9)
          for (int v = 1; v <= 7; ++v) stored[v - 1] = r.ray_end_table(v, k);
      }
      r.plane_crossing_currents[pi * max_rays + static_cast<std::size_t>(k - 1)] = tr.crossing_current[pi];
    }
  }
  // The crossing records at print level -1: a line not reached gives plane
  // code 0 with 1e10, or -p with the end point of a ray that has one. With
  // ray numbers (letter N) each record begins with the ray number and the
  // plane code; with variable particles the charge and mass numbers come
  // before the current.
  if (c.print_level == -1) {
    const bool numbered = c.ray_numbers == 1;
    const bool particle = c.variable_charge_mass == 1;
    const char* normal = numbered ? "(I5,I3,1P,4E14.6,E15.7,4E13.5)" : "(1P,4E14.6,E15.7,4E13.5)";
    const char* comma = numbered ? (particle ? "(I5,I3,1P,E13.6,3(',',E13.6),',',E14.7,4(',',E12.5))"
                                             : "(I5,I3,1P,E13.6,3(',',E13.6),',',E14.7,2(',',E12.5))")
                                 : (particle ? "(1P,E13.6,3(',',E13.6),',',E14.7,4(',',E12.5))"
                                             : "(1P,E13.6,3(',',E13.6),',',E14.7,2(',',E12.5))");
    for (int p = 1; p <= planes; ++p) {
      const std::size_t pi = static_cast<std::size_t>(p - 1);
      TestPlane2D plane = tr.planes[pi];
      int code = p;
      if (tr.plane_state[pi] <= 0.05) {
        code = 0;
        for (std::size_t v = 3; v < 8; ++v) plane[v] = not_set;
        if (r.ray_end_table(1, k) < 1e9) {
          code = -p;
          for (int v = 1; v <= 7; ++v) plane[static_cast<std::size_t>(v + 2)] = r.ray_end_table(v, k);
        }
      }
      if (non_) {
        std::array<double, 2> a{not_set, not_set};
        if (tr.plane_state[pi] > 0.05) {
          a = ray.crossing_phi[pi];
        } else if (r.ray_end_table(1, k) < 1e9) {
          a = {s.phi_end, s.phirate_end};
        }
        const double w = plane[3] > 1e9 || a[1] > 1e9 ? 0.0 : azimuthal_speed(plane[3], a[1]);
        const double speed = std::sqrt(plane[5] * plane[5] + plane[6] * plane[6] + w * w);
        const double f = speed > 0.0 ? 1.0 / speed : 0.0;
        fio::OutList values(plane[3], plane[4], a[0], plane[5] * f, plane[6] * f, w * f, plane[7], plane[9]);
        if (c.variable_charge_mass == 1) {
          values.add(r.ray_charge_mass(1, k));
          values.add(r.ray_charge_mass(2, k));
        }
        values.add(r.ray_current(1, k));
        const bool qm = c.variable_charge_mass == 1;
        out.write(channel::info_box, format_lines(qm ? "(1P,6E14.6,E15.7,4E13.5)" : "(1P,6E14.6,E15.7,2E13.5)", values));
        out.write(channel::ray_output,
                  c.comma_output == 1
                      ? format_lines(qm ? "(1P,E13.6,5(',',E13.6),',',E14.7,4(',',E12.5))"
                                        : "(1P,E13.6,5(',',E13.6),',',E14.7,2(',',E12.5))",
                                     values)
                      : format_lines(qm ? "(1P,6E14.6,E15.7,4E13.5)" : "(1P,6E14.6,E15.7,2E13.5)", values));
        continue;
      }
      const double speed = std::hypot(plane[5], plane[6]);
      const double cr = speed > 0.0 ? plane[5] / speed : 0.0, cz = speed > 0.0 ? plane[6] / speed : 0.0;
      fio::OutList values;
      if (numbered) {
        values.add(k);
        values.add(code);
      }
      for (const double v : {plane[3], plane[4], cr, cz, plane[7], plane[9]}) values.add(v);
      if (particle) {
        values.add(r.ray_charge_mass(1, k));
        values.add(r.ray_charge_mass(2, k));
      }
      values.add(r.ray_current(1, k));
      out.write(channel::info_box, format_lines(normal, values));
      out.write(channel::ray_output, format_lines(c.comma_output == 1 ? comma : normal, values));
    }
  }
  // The ray at the first test line (the second for cathodes).
  const int focus = r.cathode_present == 1 ? 2 : 1;
  if (planes >= focus && tr.plane_state[static_cast<std::size_t>(focus - 1)] > 0.05) {
    const TestPlane2D& plane = tr.planes[static_cast<std::size_t>(focus - 1)];
    if (r.cathode_present == 1) r.ray_plane_flags(1, k) = 1;
    auto fr = [&](int v) -> double& { return r.focus_plane_record(v, k); };
    fr(1) = plane[3];
    fr(2) = plane[4];
    fr(7) = plane[9];
    if (non_) {
      // The azimuth and the three direction cosines.
      const std::array<double, 2>& a = ray.crossing_phi[static_cast<std::size_t>(focus - 1)];
      const double w = azimuthal_speed(plane[3], a[1]);
      const double speed = std::sqrt(plane[5] * plane[5] + plane[6] * plane[6] + w * w);
      fr(5) = a[0];
      if (speed < 0.0001) {
        for (int v : {3, 4, 6}) fr(v) = 0.01;
      } else {
        fr(3) = plane[5] / speed;
        fr(4) = plane[6] / speed;
        fr(6) = w / speed;
      }
      return;
    }
    const double speed = std::hypot(plane[5], plane[6]);
    if (speed < 0.0001) {
      for (int v = 3; v <= 6; ++v) fr(v) = 0.01;
    } else {
      fr(3) = plane[5] / speed;
      fr(4) = plane[6] / speed;
    }
    fr(5) = std::atan2(fr(3), fr(4));
    fr(6) = std::fabs(fr(3)) < 1e-5 ? not_set : fr(2) - fr(4) * fr(1) / fr(3);
  }
}

void SetTracer::set_end_summaries() {
  RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  RayLines out;
  out.direct = &session_;
  const bool headers = c.output_headers == 1;
  const bool comma = c.comma_output == 1;
  auto worded = [&](const std::string& text) {
    out.write(channel::info_box, text);
    if (headers) out.write(channel::ray_output, text);
  };
  // A number row: the ray output file first (comma form when asked), then
  // the information box.
  auto row = [&](const char* normal, const char* comma_form, const fio::OutList& values) {
    const std::string n = format_lines(normal, values);
    out.write(channel::ray_output, comma ? format_lines(comma_form, values) : n);
    out.write(channel::info_box, n);
  };
  const int n_rays = std::min(r.ray_count, max_rays);
  if (c.secondaries_on == 1) {
    double total = 0.0;
    for (int k = 1; k <= n_rays; ++k) total += r.final_ray_current[static_cast<std::size_t>(k - 1)];
    const std::string text = fio::write(
        fio::Format("(/'The secondaries option is in use, so all the currents given below'/"
                    "'are the final currents after the last multiplication by the'/"
                    "'production of secondaries.'/"
                    "'This is done independently of whether a ray reaches the end of the system,'/"
                    "'or crosses all the test planes.'/"
                    "'The total of the multiplied currents (before symmetry reflections) is '/1P,E10.3,' mA'/)"),
        total);
    out.write(channel::info_box, text);
    out.write(channel::ray_output, headers ? text : fio::write(fio::Format("(1P,E10.3)"), total));
  }
  if (r.plane_count < 1 || c.reuse_saved_rays == 1) return;
  // Where interactive drawing stopped in the set.
  if (c.print_level >= 0 && r.plot_stop_kind != 0) {
    const std::string text =
        r.plot_stop_kind == 1
            ? fio::write(fio::Format("('Plotting at the interactive stage will stop at a ','total of',/,I7,"
                                     "' ray steps, at time = ',1P,E9.2,' ms',/,"
                                     "'(although the rays appear on the screen at ','the time that they are',/,"
                                     "'calculated, and information continues to be put in ','ray output file')"),
                         r.plot_stop_step, r.plot_stop_time)
            : fio::write(fio::Format("('Plotting at the interactive stage will stop at a','total of',/,I7,"
                                     "' ray steps, at time = ',1P,E9.2,' ms,',/,"
                                     "'because the number of steps in one of the rays',' exceeds 10*maxseg.',/,"
                                     "'But the rays will appear on the screen at the time',' that they are',/,"
                                     "'calculated, and information continues to be put in',' ray output file')"),
                         r.plot_stop_step, r.plot_stop_time);
    if (headers) out.write(channel::ray_output, text);
    out.write(channel::info_box, text);
  }
  const int focus = r.cathode_present == 1 ? 2 : 1;
  if (r.plane_count < focus) return;
  const TestPlane2D& plane = tests_setup_.planes[static_cast<std::size_t>(focus - 1)];
  const bool with_current = r.cathode_present == 1 || c.space_charge_on == 1;
  const bool with_area = r.cathode_present == 1;
  const bool constant_z = std::fabs(plane[0]) < 1e-6;
  const char letter = coordinate_letter(c.geometry_kind);
  const double entered = requested_inaccuracy_ / 3.0;
  constexpr double pi = 3.1415926535;
  auto fold = [&](double a) {
    if (a > 0.5 * pi) a = pi - a;
    if (a < -0.5 * pi) a = -pi - a;
    return a;
  };
  // Title and column header of the first-line summary; non-meridional
  // rays have a legend instead.
  if (c.print_level >= 0 && non_) {
    const std::string legend =
        "\nInitial r,z(mm),phi,cr,cz,cphi,energy; Final r*cos(phi),r,z,phi,cr,cz,cphi,time(ms)\n"
        "(where cx = direction cosine of x)";
    out.write(channel::info_box, legend);
    if (headers) out.write(channel::ray_output, legend);
  } else if (c.print_level >= 0) {
    const std::string title = r.cathode_present == 1
                                  ? "\nSummary information on rays at 2nd test plane (for cathodes):"
                                  : "\nSummary information on rays at 1st test plane:";
    std::string header;
    if (constant_z) {
      const bool fine = entered > 0.00099;
      const char* tail = r.cathode_present == 1
                             ? (fine ? "8X,'angle to z     extrap z    current     time     area'"
                                     : "7X,' angle to z     extrap z   current     time      area'")
                         : c.space_charge_on == 1
                             ? (fine ? "8X,'angle to z     extrap z    current     time'"
                                     : "7X,' angle to z     extrap z   current     time'")
                             : (fine ? "8X,'angle to z     extrap z     time'" : "7X,' angle to z     extrap z     time'");
      const std::string layout =
          std::string("(' (at z = ',1P,E11.4,')'/' Initial:                                      Final:'/"
                      "4X,A1,'          z      angle to z   energy         ',A1,") +
          tail + ",/'(where \"extrap z\" is the extrapolated value of z at the axial cross-over)')";
      header = fio::write(fio::Format(layout.c_str()), plane[2] / plane[1], std::string(1, letter),
                          std::string(1, letter));
    } else {
      const char* h = nullptr;
      if (c.geometry_kind == 'c') {
        h = with_current ? "    r          z     angle to r     energy       r           z           angle to r      current     time     area"
                         : "    r          z     angle to r     energy       r           z            angle to r     time";
      } else {
        h = r.cathode_present == 1
                ? "    x          z     angle to x     energy       x           z           angle to x      current     time     area"
            : c.space_charge_on == 1
                ? "    x          z     angle to x     energy       x           z           angle to x      current     time"
                : "    x          z     angle to x     energy       x           z           angle to x     time";
      }
      header = std::string(" Initial:                                     Final:\n") + h;
    }
    out.write(channel::info_box, title);
    out.write(channel::info_box, header);
    if (headers) {
      out.write(channel::ray_output, title);
      out.write(channel::ray_output, header);
    } else {
      out.write(channel::ray_output, "  ");
    }
    if (c.variable_charge_mass == 1) worded("(variable charge and mass are given in an extra line)");
  } else {
    out.write(channel::ray_output, "  ");
  }
  // Hitting points stand in for the line where it was not reached.
  OneBasedTable<double> summary = r.focus_plane_record;
  bool hit_points_used = false;
  for (int k = 1; k <= n_rays; ++k) {
    if (std::fabs(r.focus_plane_record(1, k)) > 1e9 && std::fabs(r.ray_end_table(1, k)) < 1e9) {
      for (int v : {1, 2, 3, 4, 7}) summary(v, k) = r.ray_end_table(v, k);
      if (c.print_level >= 1) hit_points_used = true;
    }
  }
  if (hit_points_used && c.print_level >= 0) worded("(Hitting points are used if test planes are not reached)");
  int started = 0;
  double total_current = 0.0;
  for (int k = 1; k <= n_rays; ++k) {
    if (with_current) total_current += r.plane_currents(1, k);
    started += r.ray_started[static_cast<std::size_t>(k - 1)];
    if (started < 1 || c.print_level < 0) continue;
    const double r0 = r.ray_start(1, k), z0 = r.ray_start(2, k), vr0 = r.ray_start(3, k), vz0 = r.ray_start(4, k);
    const double E0 = r.ray_start(5, k);
    // The ray that Stop ended before it reached the line has no final
    // values: its row gives its start and says so where they would stand.
    const bool unfinished = stopped_ && k == n_rays && std::fabs(summary(1, k)) > 1e9;
    if (non_) {
      // Start r, z, phi, vr, vz, vphi, energy; final r cos(phi), r, z,
      // phi, the three direction cosines, and the time (the current with
      // space charge). In planar systems y and vy for phi and vphi.
      const double phi0 = r.start_phi(1, k), rate0 = r.start_phi(2, k);
      const double last = c.space_charge_on == 1 ? r.ray_current(2, k) : summary(7, k);
      if (unfinished) {
        const double vphi0 = c.geometry_kind == 'c' ? (r0 > 1e9 ? not_set : r0 * rate0) : rate0;
        row(unfinished_row_7, unfinished_row_7_comma, fio::OutList(r0, z0, phi0, vr0, vz0, vphi0, E0));
      } else if (c.geometry_kind == 'c') {
        const double vphi0 = r0 > 1e9 ? not_set : r0 * rate0;
        const double x1 = summary(1, k) > 1e9 ? not_set : summary(1, k) * std::cos(summary(5, k));
        row("(1P,E10.3,6E11.3,8E14.6)", "(1P,E10.3,6(',',E10.3),8(',',E13.6))",
            fio::OutList(r0, z0, phi0, vr0, vz0, vphi0, E0, x1, summary(1, k), summary(2, k), summary(5, k),
                         summary(3, k), summary(4, k), summary(6, k), last));
      } else {
        row("(1P,E10.3,6E11.3,7E14.6)", "(1P,E10.3,6(',',E10.3),7(',',E13.6))",
            fio::OutList(r0, z0, phi0, vr0, vz0, rate0, E0, summary(1, k), summary(2, k), summary(5, k),
                         summary(3, k), summary(4, k), summary(6, k), last));
      }
      if (c.variable_charge_mass == 1)
        worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, k), r.ray_charge_mass(2, k)));
      continue;
    }
    if (unfinished) {
      const double angle0 = constant_z ? fold(std::atan2(vr0, vz0)) : std::atan2(vz0, vr0);
      row(unfinished_row_4, unfinished_row_4_comma, fio::OutList(r0, z0, angle0, E0));
    } else {
      fio::OutList values;
      if (constant_z) {
        values = fio::OutList(r0, z0, fold(std::atan2(vr0, vz0)), E0, summary(1, k), fold(summary(5, k)), summary(6, k));
      } else {
        values = fio::OutList(r0, z0, std::atan2(vz0, vr0), E0, summary(1, k), summary(2, k), 0.5 * pi - summary(5, k));
      }
      if (with_current) values.add(r.ray_current(2, k));
      values.add(summary(7, k));
      if (with_area) values.add(r.source_area[static_cast<std::size_t>(k - 1)]);
      const int count = 8 + (with_current ? 1 : 0) + (with_area ? 1 : 0);
      if (count == 10) {
        row("(1P,E10.3,3E11.3,6E14.6)", "(1P,E10.3,3(',',E10.3),6(',',E13.6))", values);
      } else if (count == 9) {
        row("(1P,E10.3,3E11.3,5E14.6)", "(1P,E10.3,3(',',E10.3),5(',',E13.6))", values);
      } else {
        row("(1P,E10.3,3E11.3,4E14.6)", "(1P,E10.3,3(',',E10.3),4(',',E13.6))", values);
      }
    }
    if (c.variable_charge_mass == 1) {
      const std::string extra = fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, k), r.ray_charge_mass(2, k));
      worded(extra);
    }
  }
  if (started == 0) {
    const std::string text =
        "All the rays have failed.\n"
        "Are there any rays?\n"
        "If you are using a field emission cathode and the initial \n"
        "energy has become negative, then see Help, field emission crashes.\n"
        "Or are the initial energies zero or negative, because \n"
        "\"faster computation but less accurate...\" has been checked \n"
        "in the \"tracing method and accuracy\" sheet,\n"
        "or are the selected ray tracing accuracies not high\n"
        "enough or are the segments too large at the starting point?\n"
        "Are the initial fields retarding?\n"
        "Are you using the Total energy option instead of Kinetic?\n"
        "Has a voltage has become too negative in a focus iteration?\n"
        "Is the space-charge of the previous set of rays too high?\n"
        "Is the program stopping low currents (can be disabled)?";
    stop_ray_pass(session_, text);
  }
  if (with_current) {
    if (headers) {
      const std::string text = fio::write(fio::Format("('Total current (at 1st test plane) = ',1P,E9.2,'mA')"), total_current);
      write_both(out, text, text);
    } else {
      const std::string text = fio::write(fio::Format("(1P,E9.2)"), total_current);
      write_both(out, text, text);
    }
  }
  // The summaries at every test line.
  if (c.print_level >= 0 && r.plane_count >= 2) {
    const char* a_box = nullptr;
    const char* a_file = nullptr;
    if (r.cathode_present == 1) {
      a_box = a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms),current(mA),area) on all test planes:";
    } else if (c.space_charge_on == 1) {
      a_box = a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms),current(mA)) on all test planes:";
    } else if (non_ && c.geometry_kind == 'c') {
      a_box = "\nSummary information (final r*cos(phi),r,z(mm),phi,vr,vz(m/s),vphi,E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information(final r*cos(phi),r,z(mm),phi,vr,vz(m/s),vphi,E(eV),V,time(ms)) on all test planes:";
    } else if (non_) {
      a_box = "\nSummary information (final,x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information(final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms)) on all test planes:";
    } else {
      a_box = "Summary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms)) on all test planes:";
    }
    out.write(channel::info_box, a_box);
    if (headers) out.write(channel::ray_output, a_file);
    if (with_current == false)
      worded("(to omit rays that do not cross electrodes or test planes, use print level partial)");
    if (hit_points_used) worded("(Hitting points are used if test planes are not reached)");
    if (c.variable_charge_mass == 1) worded("(variable charge and mass are given in an extra line)");
    for (int l = 1; l <= r.plane_count; ++l) {
      const std::string title = fio::write(fio::Format("('Summary information for test plane number ',I2)"), l);
      out.write(channel::info_box, title);
      out.write(channel::ray_output, headers ? title : fio::write(fio::Format("(I2)"), l));
      for (int j = 1; j <= n_rays; ++j) {
        if (l <= 2 && r.ray_plane_flags(l, j) == 0 && c.print_level == 0) continue;
        if (r.ray_end_table(1, j) > 1e9) continue;
        fio::OutList values(r.plane_record(1, j, l), r.plane_record(2, j, l), r.plane_record(3, j, l),
                            r.plane_record(4, j, l), r.plane_record(5, j, l), r.plane_record(6, j, l),
                            r.plane_record(7, j, l));
        const double current = r.plane_crossing_currents[static_cast<std::size_t>((l - 1) * max_rays + (j - 1))];
        if (non_ && r.cathode_present == 0 && c.space_charge_on == 0) {
          const double p1 = r.plane_record(1, j, l), phi = r.plane_phi_value(1, j, l), rate = r.plane_phi_value(2, j, l);
          if (c.geometry_kind == 'c') {
            const bool far = p1 > 1e9;
            row("(1P,10E14.6)", "(1P,E13.6,9(',',E13.6))",
                fio::OutList(far ? not_set : p1 * std::cos(phi), p1, r.plane_record(2, j, l), phi,
                             r.plane_record(3, j, l), r.plane_record(4, j, l), far ? not_set : p1 * rate,
                             r.plane_record(5, j, l), r.plane_record(6, j, l), r.plane_record(7, j, l)));
          } else {
            row("(1P,9E14.6)", "(1P,E13.6,8(',',E13.6))",
                fio::OutList(p1, r.plane_record(2, j, l), phi, r.plane_record(3, j, l), r.plane_record(4, j, l), rate,
                             r.plane_record(5, j, l), r.plane_record(6, j, l), r.plane_record(7, j, l)));
          }
          if (c.variable_charge_mass == 1)
            worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, j), r.ray_charge_mass(2, j)));
          continue;
        }
        if (r.cathode_present == 1) {
          values.add(current);
          values.add(r.source_area[static_cast<std::size_t>(j - 1)]);
          row("(1P,9E14.6)", "(1P,E13.6,8(',',E13.6))", values);
        } else if (c.space_charge_on == 1) {
          values.add(current);
          row("(1P,8E14.6)", "(1P,E13.6,7(',',E13.6))", values);
        } else {
          row("(1P,7E14.6)", "(1P,E13.6,6(',',E13.6))", values);
        }
        if (c.variable_charge_mass == 1)
          worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, j), r.ray_charge_mass(2, j)));
      }
    }
  }
  out.write(channel::ray_output, "");
  out.write(channel::info_box, "");
  out.write(channel::ray_output, "");
  out.write(channel::info_box, "");
}

void SetTracer::negative_r_warning() {
  const std::string text = fio::write(
      fio::Format("(/,/,'The system has axial symmetry but you have entered ',/,"
                  "'at least one ray that starts at negative r.',/,"
                  "'This should not be necessary because each ray represents',/,"
                  "'a cut through a sheet that is symmetrical around the axis.',/,"
                  "'At the end of the ray tracing the program will ','automatically',/,"
                  "'show the cuts at negative and positive r (unless you ','have disabled',/,"
                  "'the ray symmetry for the r = 0 plane).',/,"
                  "'Errors will occur if you are using non-meridional rays.',/,/,"
                  "'This message does not appear at lower print levels.',/)"));
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session_, lines, text);
  PAUSE_MESSAGE(session_, lines);
}

void SetTracer::trace_queue() {
  rec_.rays_traced_again = 0;
  if (queue_.empty()) return;
  std::vector<std::size_t> traced;
  for (std::size_t i = 0; i < queue_.size(); ++i)
    if (queue_[i].to_integrate) traced.push_back(i);
  const int n = static_cast<int>(traced.size());
#pragma omp parallel
  {
    std::unique_ptr<RayFieldSource2D> fields = call_.make_worker_fields();
    SilentUserInterface silent;
    Session worker_session(silent);
    worker_session.flags.batch_mode = 1;
#pragma omp for schedule(dynamic, 1)
    for (int i = 0; i < n; ++i) {
      StartedRay& ray = queue_[traced[static_cast<std::size_t>(i)]];
      try {
        integrate(ray, *fields, worker_session, nullptr);
      } catch (...) {
        ray.failed = true;
      }
    }
  }
  for (StartedRay& ray : queue_) {
    if (ray.failed) {
      // Traced again in order, so that its stop is that of a serial run.
      rec_.rays_traced_again += 1;
      ray.lines.events.resize(ray.lines_at_start);
      ray.lines.flush_to(session_);
      ray.lines.direct = &session_;
      ray.coordinates.values.clear();
      ray.plot.resize(std::min<std::size_t>(ray.plot.size(), 1));
      ray.steps = 0;
      ray.state = ray.start_state;
      integrate(ray, fields_, session_, nullptr);
    }
    finish_ray(ray);
  }
  queue_.clear();
}

void SetTracer::end_set_after_stop(int ray) {
  RayPassState& p = rec_.pass;
  // A generated set knows its rays; a set of individual rays is counted to
  // its last line.
  const int set_rays = individual_ ? ray + skip_rest_of_set(session_, p) : std::max(rec_.ray_count, ray);
  rec_.ray_count = ray;
  p.stopped_after_ray = ray;
  p.stopped_set_rays = set_rays;
  report_user_stop(session_, p);
}

void SetTracer::replay_saved_rays() {
  const SavedRays2D saved = read_saved_rays(session_, rec_);
  rec_.ray_count = saved.ray_count;
  for (std::size_t i = 0; i < saved.rays.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    const std::vector<RayPoint7>& points = saved.rays[i];
    StartedRay ray;
    ray.ray = k;
    ray.lines.direct = &session_;
    for (std::size_t p = 0; p < points.size(); ++p) {
      const RayPoint7& point = points[p];
      if (p == 0) {
        if (call_.print_level >= 0) {
          write_header_and_first_line(ray.lines, style_, accurate_mark_, k, rec_.ray_current(1, k),
                                      rec_.source_area[i], point, true);
        }
        frame_.PRNT_TRJ(point, 7);
      } else if (call_.print_level >= 1) {
        const std::string marked = point_line(accurate_mark_, point, true);
        write_both(ray.lines, marked, call_.comma_output == 1 ? point_line_comma(point, true) : marked);
      }
      if (rec_.plot_on == 1) ray.plot.push_back({point[0], point[1], point[6], point[0]});
    }
    // Nothing more is written to the file that is being read.
    ray.coordinates.values.clear();
    RaySetRecords& r = rec_;
    for (const auto& q : ray.plot) {
      if (static_cast<int>(r.plot_points.size()) < plot_store_capacity) r.plot_points.push_back(q);
    }
    r.ray_plot_end[i] = static_cast<int>(r.plot_points.size());
  }
}

void SetTracer::run() {
  // The scattering plug-in works on the run's store during the set; the
  // store goes back on every way out.
  struct StoreLoan {
    std::vector<double>* run_store;
    std::vector<double>& set_store;
    ~StoreLoan() {
      if (run_store != nullptr) run_store->swap(set_store);
    }
  } loan{call_.scattering_on == 1 ? call_.scatter_store : nullptr, scatter_.store};
  if (loan.run_store != nullptr) loan.run_store->swap(scatter_.store);
  scatter_.name = call_.scatter_file_name;
  scatter_.scatter_switch = call_.scattering_on;
  entry_setup();
  read_set_line();
  keyword_checks();
  non_ = rec_.nonmeridional_flag == 1;
  azimuthal_ = {call_.geometry_kind, call_.cartesian_print == 1 && call_.geometry_kind == 'c'};
  if (call_.magnetic != nullptr && !non_) {
    stop_ray_pass(session_,
                  "A magnetic field has been specified, so the motion is\n"
                  "non-meridional (that is, out-of-plane), but these rays are meridional.\n"
                  "Please use non-meridional rays.");
  }
  // The magnetic items and their grid keep state between evaluations: rays
  // in a magnetic field are traced one after another.
  if (non_ && call_.magnetic != nullptr) parallel_ = false;
  if (call_.reuse_saved_rays == 1) {
    replay_saved_rays();
    return;
  }
  // A generated set starts the mesh before its emission, which already
  // asks for fields.
  if (method_letter_ == 'm' && !individual_ && rec_.ray_count >= 1)
    start_mesh_for_set(rec_.ray_start(1, 1), rec_.ray_start(2, 1));
  // The emission laws and the cathode region rest on static fields (the
  // check of the top of the first ray, before its emission).
  if (rec_.cathode_present == 1 && (call_.time_letter == 's' || call_.time_letter == 't'))
    stop_ray_pass(session_, "Cannot have a cathode with time-varying voltages.");
  // The emission of a cathode set, or the areas of zero-energy rays, before
  // the first ray.
  if (rec_.cathode_present == 1 || rec_.set_keyword == "zer") {
    CathodeContext2D cathode = cathode_context();
    if (!cathode_emission_start(cathode)) return;
  }
  coordinates_writer_.begin_set(rec_.pass);
  rec_.pass.ray_record_count = mesh_kept_records_;
  for (int k = 1;; ++k) {
    if (stopped_) {
      end_set_after_stop(k - 1);
      break;
    }
    if (k <= max_rays && std::fabs(rec_.ray_start(1, k)) < 1e-20 && std::fabs(rec_.ray_current(1, k)) > 1e-20 &&
        call_.space_charge_iteration == 1 && call_.print_level >= 1) {
      MessageLines lines;
      CLEAR_S(lines);
      const char* text[] = {"Warning",
                            "A ray that carries a non-zero current starts on the axis.",
                            "If the effective emitting area for this ray is A",
                            "then the current density is current/A.",
                            "Is this consistent with the current density of the other rays?",
                            "(Rays that start off-axis represent an area 2*pi*r*dr,",
                            "where dr is the ray spacing).",
                            "",
                            "This message does not appear at low printing levels."};
      for (int i = 0; i < 9; ++i) lines.set(i + 1, text[i]);
      PAUSE_MESSAGE(session_, lines);
    }
    RayPoint7 point{};
    const bool more = individual_ ? individual_ray(k, point) : generated_ray(k, point);
    if (!more) break;
    if (method_letter_ == 'm' && !mesh_started_) {
      start_mesh_for_set(point[0], point[1]);
      rec_.pass.ray_record_count = mesh_kept_records_;
    }
    if (k == 1 && call_.print_level >= 1 &&
        (point[1] < call_.electrode_z_min || point[1] > call_.electrode_z_max) &&
        call_.electrode_z_min <= call_.electrode_z_max) {
      warn_ray_pass(session_,
                    "Warning\n"
                    "The z position of the source seems to be outside the 'electrodes.\n"
                    "Although TYX allows the electrode system to be unenclosed (open),\n"
                    "it is not advisable to have an unenclosed source\n"
                    "because the potential is then less controlled.\n"
                    "\n"
                    "This message does not appear at low printing levels.\n\n");
    }
    StartedRay ray;
    ray.to_integrate = start_ray(k, point, ray);
    if (parallel_) {
      ray.start_state = ray.state;
      ray.lines_at_start = ray.lines.events.size();
      queue_.push_back(std::move(ray));
      continue;
    }
    if (ray.to_integrate) integrate(ray, fields_, session_, &poll_);
    finish_ray(ray);
  }
  trace_queue();
  if (rec_.negative_r_ray == 1 && call_.print_level >= 0) negative_r_warning();
  set_end_summaries();
  if (rec_.cathode_present == 1 && rec_.plane_count >= 2) CATHODE_ITERATION_REPORT(session_, rec_, call_);
  // A field-emission or Schottky set gives back the inaccuracy it lowered.
  if (rec_.cathode_present == 1 && rec_.cathode.thermionic_cathode == 0 && rec_.cathode.set_inaccuracy > 0.0) {
    rec_.cathode.set_inaccuracy = 0.0;
    fields_.requested_inaccuracy_changed(rec_.cathode.saved_inaccuracy);
  }
  if (rec_.plane_count >= 1) write_coefficient_report(session_, rec_, call_);
  write_reuse_report(session_, rec_, call_);
  // The ray kind goes back to meridional for the next set, unless the set
  // is non-meridional by its keyword, a non-meridional beam or its repeat,
  // or thermionic cathode rays with thermal velocities.
  const std::string& key = rec_.set_keyword;
  const CathodeState2D& cathode = rec_.cathode;
  const bool keep = key == "non" || ((key == "bea" || key == "rep") && rec_.nonmeridional_flag == 1) ||
                    (cathode.thermionic_cathode == 1 && cathode.zero_energy_rays == 0 && cathode.thermal_velocities == 1);
  if (!keep) {
    rec_.meridional_flag = 1;
    rec_.nonmeridional_flag = 0;
  }
}

}  // namespace

RaySetRecords::RaySetRecords()
    : source_area(max_rays, -1.0), final_ray_current(max_rays, 0.0), start_times(max_rays, 0.0),
      ray_plot_end(max_rays, 0) {
  plot_points.reserve(1024);
  start_run();
}

void RaySetRecords::start_run() {
  cathode = CathodeState2D{};
  cathode_present = 0;
  // The kind of the rays: a non-meridional set of an earlier run (kept to
  // the end of its set) must not make this run's first set of individual
  // rays non-meridional.
  meridional_flag = 1;
  nonmeridional_flag = 0;
  steps = 0;
  pass.input_unit = channel::input_data;
  pass.own_file_active = 0;
  pass.pulsed_beam = 0;
  pass.run_stopped = 0;
  pass.rays_aborted = 0;
  pass.stopped_after_ray = 0;
  pass.stopped_set_rays = 0;
  pass.ray_record_count = 0;
  ray_set_calls = 0;
  voltage_span = 0.0;
  ray_lines_written = 0;
  ray_line_warned = 0;
}

void TRAJINT(Session& session, TracerFrame& frame, RaySetRecords& records, const RaySetCall& call,
             RayFieldSource2D& fields, const RaySources2D& sources) {
  SetTracer tracer(session, frame, records, call, fields, sources);
  tracer.run();
}

void end_ray_coordinates_set(Session& session, RaySetRecords& records) {
  RayCoordinatesWriter writer;
  // Continues after the set's records.
  const int count = records.pass.ray_record_count;
  writer.begin_set(records.pass);
  records.pass.ray_record_count = count;
  writer.end_set(session, records.pass, records.ray_count);
}

SavedRays2D read_saved_rays(Session& session, RaySetRecords& records) {
  RayCoordinatesReader reader(7, max_rays);
  reader.begin_set(records.pass);
  // Leading records are passed over up to the first ray start (a value
  // within 100 of 1.0e8).
  RayPassState& p = records.pass;
  while (true) {
    double v = 0.0;
    ++p.ray_record_count;
    if (session.units.read_real(channel::ray_coordinates, p.ray_record_count, v) != fio::IoStat::ok) {
      lost_saved_rays_stop(session);
    }
    if (std::fabs(v - ray_start_marker) <= 100.0) break;
  }
  --p.ray_record_count;
  SavedRays2D saved;
  std::vector<double> values;
  while (reader.next_ray_values(session, records.pass, values)) {
    auto& ray = saved.rays.emplace_back();
    for (std::size_t i = 0; i + 7 <= values.size(); i += 7) {
      RayPoint7 p;
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i), 7, p.begin());
      ray.push_back(p);
    }
  }
  saved.ray_count = reader.set_ray_count(session, records.pass);
  return saved;
}

}  // namespace tyx::rays2d
