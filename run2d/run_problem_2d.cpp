// One run of tyx2d's ray sets with its space-charge iterations. Each pass
// draws the electrodes (and the rays of the previous pass) again and traces
// the next ray set in the field inaccuracy of the tracing; after the first
// tracing the space-charge line decides whether the rays' charge is
// deposited and the surface charges recomputed for another pass, or the
// rays are mirrored in the ray symmetry planes and, without space charge,
// further sets follow while the input continues with "set", "rep" or
// "bea". At the end the input goes back on the first ray set, so that a
// voltage step or a focus trial traces the same rays again, and the time
// taken is reported.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/fortran_format.hpp"
#include "geometry3d/format_error_report.hpp"
#include "rays2d/trajint2d.hpp"
#include "run2d/mainpr.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run3d/elapsed_time.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

// The "Ray tracing" window is open for the whole call and closes however
// the call ends; the tracing switches are cleared the same way, so that no
// plot after an aborted run takes the tracing's pulse window.
class TracingWindow {
 public:
  explicit TracingWindow(RunLoop2D& loop) : loop_(loop) { loop_.frame->open_ray_tracing_window(); }
  ~TracingWindow() {
    loop_.flags.tracing_switches = {0, 0};
    loop_.frame->close_ray_tracing_window();
  }
  TracingWindow(const TracingWindow&) = delete;
  TracingWindow& operator=(const TracingWindow&) = delete;

 private:
  RunLoop2D& loop_;
};

void to_ray_output(Session& session, const std::string& text) {
  if (session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

// The format-error report of a line of the run loop (the shared report: the
// line read again, or the file's last line when it ended too early), with the
// reminder of the ray-symmetries line where that line was expected.
[[noreturn]] void run_loop_line_error(Session& session, int unit, bool symmetries_advice,
                                      fio::IoStat status = fio::IoStat::bad_value) {
  static const std::string advice[] = {
      "Have you said that there is no space-charge, but have then",
      "forgotten to enter a line giving the reflection symmetries?",
      "-compare with the analogous lines in a test or example file."};
  report_format_error(session, symmetries_advice ? std::span<const std::string>(advice) : std::span<const std::string>(),
                      status, unit);
}

std::string read_loop_line(Session& session, int unit, std::size_t width, bool advice) {
  std::string record;
  const fio::IoStat status = session.units.read_record(unit, record);
  if (status != fio::IoStat::ok) run_loop_line_error(session, unit, advice, status);
  return fixed_text(record, width);
}

bool is_one_of(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// The inaccuracy advice of a space-charge run, as a pause box when the
// printing level lets it through.
void advise(Session& session, Run2DState& state, const std::string& text, bool to_box, bool pause) {
  if (to_box) session.units.write(channel::info_box, text);
  if (!pause) return;
  MessageLines& lines = state.message_lines;
  CLEAR_S(lines);
  if (state.general.output_headers != 0) to_ray_output(session, text);
  lines.set_records(1, text);
  PAUSE_MESSAGE(session, lines);
}

std::string percent(double ratio) { return fio::write("(1P,E8.1)", ratio * 100.0); }

void inaccuracy_advice(Session& session, Run2DState& state, RunLoop2D& loop) {
  const double Vr = state.general.inaccuracy_factor;
  const double tracing = std::abs(state.general.ray_inaccuracy / Vr);
  const double field = std::abs(state.general.potential_inaccuracy / Vr);
  const int level = state.printing_level;
  const std::string tail =
      "In this case a value less than about 0.01percent is usually not justified\n"
      "and a value less than about 0.001percent is rarely justified.\n"
      "The reasons are given in \"ray inaccuracy...\" in Help.\n"
      "(This message is suppressed at lower print levels.)";
  // Neither a cathode set nor a set of zero-energy rays from a surface
  // (which the tracer no longer counts as a cathode after the set).
  if (loop.flags.space_charge_on == 1 && loop.rays.cathode_present == 0 && loop.rays.cathode.zero_energy_rays == 0) {
    const std::string a =
        "You are using space-charge but not a cathode\n"
        "and you have requested an approximate ray tracing inaccuracy of " +
        percent(tracing) + " percent\n" + tail;
    const std::string b =
        "You are using space-charge but not a cathode\n"
        "and you have requested an approximate inaccuracy of " +
        percent(field) + " percent\nfor calculating potentials and fields during ray tracing.\n" + tail;
    for (const auto& [ratio, text] : {std::pair{tracing, a}, std::pair{field, b}}) {
      const bool fine = ratio <= 9.9e-05;
      advise(session, state, text, fine, (fine && level >= 0) || (ratio <= 9.9e-06 && level >= -1));
    }
  }
  if (loop.rays.cathode_present == 1 && state.voltage_section.largest_voltage >= 10000.0) {
    const std::string c =
        "You are using a cathode and have a maximum voltage of 10000 or more\n"
        "and you have requested an approximate inaccuracy of " +
        percent(field) +
        " percent\n"
        "for the evaluation of potentials and fields during ray tracing.\n"
        "In this case a value less than about 0.001percent is usually required.\n"
        "In difficult simulations the minimum inaccuracy should be used.\n"
        "(But the tracing inaccuracy can be larger.)\n"
        "The reasons are given in \"ray inaccuracy...\" in Help.\n"
        "(This message is suppressed at lower print levels.)";
    advise(session, state, c, field > 1e-4, (field > 1e-5 && level >= -1) || field > 1e-4);
  }
}

// The space-charge line after the first tracing.
void read_space_charge_line(Session& session, Run2DState& state, RunLoop2D& loop) {
  RunFlags2D& f = loop.flags;
  const std::string line = read_loop_line(session, loop.rays.pass.input_unit, 80, false);
  char letter = column(line, 1);
  if (letter == 'D') {
    f.surface_recalc_off = 1;
    letter = 'Y';
  } else if (letter == 'd') {
    f.surface_recalc_off = 1;
    letter = 'y';
  } else {
    f.surface_recalc_off = 0;
    if (loop.rays.pass.pulsed_beam != 0) {
      warn_with_message(session, state.message_lines,
                        "You are using a pulsed beam, and so you should normally \n"
                        "disable the recalculation of surface charges between\n"
                        "iterations, see databuilder/setting up rays/advanced options, or see Help");
    }
  }
  f.space_charge_on = 0;
  f.space_charge_tubes = 0;
  f.tube_size_option = {0, 0, 0};
  if (letter == 'y') {
    f.space_charge_on = 1;
  } else if (letter == 'Y') {
    f.space_charge_on = 1;
    f.space_charge_tubes = 1;
    if (column(line, 5) == 'z') {
      const char kind = column(line, 6);
      if (kind == 'w' && state.rays.step_region_count > 0) f.tube_size_option = {1, 0, 0};
      if (kind == 'v') f.tube_size_option = {1, 1, 1};
      if (kind == 'u') f.tube_size_option = {1, 1, 0};
    }
  }
  f.save_space_charge = f.space_charge_on == 1 && column(line, 2) == 's' ? 1 : 0;
  f.drop_low_current_rays = column(line, 3) == 'd' ? 0 : 1;

  if (f.space_charge_on == 1 && state.electrodes.charge.improve_inverse != 0) {
    stop_with_message(session, state.message_lines,
                      "The space-charge option cannot be combined with\n"
                      "the option to improve the inverse matrix (which is\n"
                      "intended only for extrememly accurate calculations).");
  }
  const char time_letter = state.voltages.time_dependence_letter;
  if (f.space_charge_on == 1 && (time_letter == 's' || time_letter == 't')) {
    stop_with_message(session, state.message_lines,
                      "Cannot find space-charges with time-dependent potentials.\n"
                      "The reason is that the space-charges would also be\n"
                      "time-dependent and would not necessarily have the same\n"
                      "time form as the applied voltages.  So the space-charge\n"
                      "densities would have to be stored for several values of the\n"
                      "time within the repetition period, which would require\n"
                      "a very large memory space.\n");
  }
  inaccuracy_advice(session, state, loop);
  if (loop.rays.pass.pulsed_beam != 0 && f.space_charge_tubes == 0 && f.space_charge_on == 1) {
    stop_with_message(session, state.message_lines,
                      "The pulsed-beam option requires the use of the\n"
                      "space-charge tube method.\n"
                      "It cannot be used with space-charge cells.");
  }
  // Space charge keeps the charge matrix for the surface charges of the
  // iterations, whether or not the segment options asked for it with 'x'
  // in column 17 of the charge-inaccuracy line: the data builder writes the
  // letter into every file that switches space charge on, so a file run as
  // it stands gives what its batch run gives. The charge solution is over:
  // the matrix is formed at the first recomputation that needs it.
  ChargeOptions& charge = state.electrodes.charge;
  if (f.space_charge_on == 1 && charge.space_charge_matrix == 0) {
    charge.space_charge_matrix = 1;
    f.form_charge_matrix = 1;
  }
}

// The ray symmetries of a run without space charge, from the voltages for
// a cathode set, else from the ray-symmetries line, checked against the
// voltage symmetries.
void obtain_ray_symmetries(Session& session, Run2DState& state, RunLoop2D& loop) {
  std::array<int, 2>& rays = loop.ray_symmetries;
  const std::array<int, 2>& volts = state.geometry.symmetry;
  if (loop.rays.cathode_present == 1) {
    rays = volts;
  } else {
    const int unit = loop.rays.pass.input_unit;
    if (state.rays.reuse_rays != 0) {
      while (columns(read_loop_line(session, unit, 70, true), 9, 26) != "symmetries of rays") {
      }
      session.units.backspace(unit);
    }
    const std::string line = read_loop_line(session, unit, 70, true);
    if (line.find_first_not_of(' ') == std::string::npos) run_loop_line_error(session, unit, true);
    if (fio::read_list(line, rays[0], rays[1]) != fio::IoStat::ok) run_loop_line_error(session, unit, true);
  }
  for (int k = 0; k < 2; ++k) {
    const int r = rays[static_cast<std::size_t>(k)];
    if (r == 1 && volts[static_cast<std::size_t>(k)] != 1) {
      stop_with_message(session, state.message_lines,
                        "Rays cannot be more symmetric than voltages.\n"
                        "Search for \"reflection, rays...\" in the Help file.");
    }
    if (r != 0 && r != 1) {
      stop_with_message(session, state.message_lines,
                        "Ray symmetries must be 0 or 1\nSearch for \"reflection, rays...\" in the Help file.");
    }
  }
}

void reflect_traced_rays(Session& session, Run2DState& state, RunLoop2D& loop) {
  const TestPlanes2d& t = state.test_planes;
  const double a = t.count >= 1 ? t.planes[0][0] : 0.0;
  const double b = t.count >= 1 ? t.planes[0][1] : 0.0;
  REFLECT_IN_SYM(session, loop.mirrored, loop.rays.ray_count, loop.rays.ray_plot_end, loop.rays.plot_points,
                 loop.rays.focus_plane_record, a, b, loop.ray_symmetries, state.printing_level,
                 state.general.output_headers, state.message_lines);
}

// The rays of the pass as traced, without mirror images, as the rays the
// view draws and whose crossings of the first test line make the beam
// section.
void take_rays_as_traced(RunLoop2D& loop) {
  const rays2d::RaySetRecords& rays = loop.rays;
  const int stored = std::min({rays.ray_count, static_cast<int>(rays.ray_plot_end.size()),
                               static_cast<int>(loop.mirrored.ends.size()) - 1});
  loop.mirrored.ray_count = std::max(stored, 0);
  for (int i = 1; i <= stored; ++i)
    loop.mirrored.ends[static_cast<std::size_t>(i)] = rays.ray_plot_end[static_cast<std::size_t>(i - 1)];
}

// The input back on the keyword line of the first ray set.
void position_on_first_set(Session& session, Run2DState& state, RunLoop2D& loop) {
  const int unit = loop.rays.pass.input_unit;
  session.units.rewind(unit);
  while (true) {
    std::string word = read_loop_line(session, unit, 3, false);
    for (const auto& [form, plain] : rays2d::pulsed_set_keywords_2d)
      if (word == form) word = std::string(plain);
    if (is_one_of(word, {"set", "rep", "ite", "bea", "the", "fie", "ext", "coe", "zer", "us1", "us2", "non"})) break;
  }
  session.units.backspace(unit);
}

void report_end_of_call(Session& session, Run2DState& state, double seconds) {
  session.units.write(channel::info_box,
                      "\nThe above information is cumulative  -all the present runs are shown.\n"
                      "The information for the latest run only\n"
                      "has also been put in the ray output file:\n" +
                          fixed_text(state.file_names.ray_output_name, 128) +
                          "\n\nDo not open that file in notepad before closing the run\n"
                          "or else some of the last lines might be lost.");
  session.units.write(channel::info_box, elapsed_time_line(seconds, false));
  if (state.general.output_headers != 0) {
    to_ray_output(session, elapsed_time_line(seconds, false));
  } else {
    // The bare numbers, with the three empty lines of the seconds and the
    // hours forms.
    const bool minutes_form = seconds >= 600.0 && seconds < 3600.0;
    to_ray_output(session, elapsed_time_line(seconds, true) + (minutes_form ? "" : "\n\n\n"));
  }
  OPEN_FILE_LIST(session, state, -1, fixed_text("dummy", 128));
}

// The charges of the outer-layer virtual cathode segments start each run at 0.
void clear_outer_virtual_charges(Run2DState& state, RunLoop2D& loop) {
  if (loop.outer_points == 0) return;
  const int n = state.geometry.segment_count;
  std::vector<double>& q = state.segment_charges;
  for (int a = 1; a <= loop.cathode_segments; ++a) {
    for (int b = 1; b <= loop.outer_points; ++b) {
      const long long i =
          static_cast<long long>(n) + loop.inner_points + static_cast<long long>(a - 1) * loop.interpolation_points + b;
      if (i >= 1 && i < static_cast<long long>(q.size())) q[static_cast<std::size_t>(i)] = 0.0;
    }
  }
}

// What a set hands back to the loop: the last iteration that an "ite" line
// set (10000 while none did; 0 when the keyword line asked for no
// iterations), the damping read on that line, and the focus control word,
// which a cathode set makes 1 when it was negative.
void take_back_cathode_values(Run2DState& state, RunLoop2D& loop) {
  const rays2d::CathodeState2D& cs = loop.rays.cathode;
  if (loop.last_iteration == 10000 && cs.space_charge_iterations != 10000) {
    loop.cathode_damping = cs.damping_copy;
    loop.cathode_damping_read = cs.damping_copy;
    loop.cathode.data.cathode_damping = cs.damping_copy;
    loop.cathode.data.cathode_damping_read = cs.damping_copy;
  }
  loop.last_iteration = cs.space_charge_iterations;
  // A keyword line with 'n' in column 5 asks for no iterations.
  if (loop.rays.space_charge_iterations_off == 1) loop.last_iteration = 0;
  if (loop.rays.cathode_present == 1) state.focus.focus_trial_flag = cs.focus_control;
}

}  // namespace

void RUN_PROBLEM(Session& session, Run2DState& state, RunLoop2D& loop) {
  RunFlags2D& f = loop.flags;
  rays2d::RaySetRecords& rays = loop.rays;
  RunLoopServices2D& services = *loop.services;
  const bool reuse = state.rays.reuse_rays != 0;

  // ---- start of a call
  const double start_time = services.clock_seconds();
  if (f.stochastic_last_only != 0) {
    f.keep_ray_markers = 1;
    std::fill(loop.ray_markers.begin(), loop.ray_markers.end(), 1);
  }
  rays.pass.pulsed_beam = 0;
  const TracingWindow window(loop);
  state.iteration_counter = 0;
  loop.last_iteration = 10000;
  int iterations_finished = 0;
  loop.stop_flag = 0;
  if (!reuse) {
    loop.mesh.cell_count = 0;
    loop.space_charge.charge[0] = 0.0;
    loop.mesh.extent = {1, 1};
    loop.mesh.offset = {0, 0};
    clear_outer_virtual_charges(state, loop);
  }

  while (true) {
    // ---- one pass
    if (loop.seams.setup_view) loop.seams.setup_view(session, state, loop);
    if (f.rays_not_drawn == 0) {
      loop.mirrored.ray_count = 1;
      if (loop.seams.plot_previous_rays) loop.seams.plot_previous_rays(session, state, loop);
    }
    for (int i = 1; i <= rays2d::max_rays; ++i)
      for (int k = 1; k <= 6; ++k) rays.focus_plane_record(k, i) = 1.0e10;
    if (f.keep_ray_markers == 0) std::fill(loop.ray_markers.begin(), loop.ray_markers.end(), 0);
    state.general.potential_inaccuracy = state.general.field_inaccuracy;
    f.tracing_switches = {1, 1};
    rays.pass.run_stopped = 0;
    // The tracer's iteration count is the loop's last iteration, and a
    // cathode iteration's damping starts every pass from the value read.
    rays.cathode.space_charge_iterations = loop.last_iteration;
    rays.cathode.damping = rays.cathode.damping_copy;
    loop.tracer->trace(session, state, loop);
    f.tracing_switches = {0, 0};
    take_back_cathode_values(state, loop);
    loop.stop_flag = rays.pass.run_stopped;
    state.cathode_present = rays.cathode_present;
    if (loop.stop_flag == 1) {
      // Stopped by the user: no time line and no file list, but the input
      // goes back on the first ray set, so that the next voltage step or
      // focus trial traces the rays again. The rays traced before the stop
      // are the pass's rays, not mirrored: the picture after the run draws
      // them with their crossings of the first test line.
      take_rays_as_traced(loop);
      position_on_first_set(session, state, loop);
      return;
    }
    f.rays_not_drawn = 0;

    if (state.iteration_counter == 0 && !reuse) read_space_charge_line(session, state, loop);
    const bool space_charge = f.space_charge_on == 1 && !reuse;
    const char time_letter = state.voltages.time_dependence_letter;
    if (space_charge) {
      loop.ray_symmetries = state.geometry.symmetry;
      services.ADD_SPACECHARGE(session, state, loop, iterations_finished);
    } else if (time_letter == 's' || time_letter == 't') {
      loop.ray_symmetries = {0, 0};
      take_rays_as_traced(loop);
    } else {
      if (state.iteration_counter == 0) obtain_ray_symmetries(session, state, loop);
      reflect_traced_rays(session, state, loop);
    }

    if (space_charge) {
      state.iteration_counter += 1;
      if (state.iteration_counter == 3) {
        loop.cathode_damping =
            loop.cathode_damping_read < 0.667 ? 0.5 * loop.cathode_damping_read : 2.0 * loop.cathode_damping_read - 1.0;
      }
      if (f.stochastic_last_only != 0 && loop.last_iteration == state.iteration_counter) f.surface_recalc_off = 1;
      if (f.surface_recalc_off == 0) services.CALC_CHARGESC(session, state, loop);
    }
    if (f.save_space_charge == 1 && !reuse) write_space_charge_group_2d(session, state, loop);
    if (f.space_charge_on == 1 && loop.space_charge.density_letter == 'r') {
      const int mode = rays.cathode_present == 1 ? loop.last_iteration : (iterations_finished == 0 ? 1 : 0);
      services.SPCH_DENSITY(session, state, loop, state.printing_level, mode);
    }
    if (f.space_charge_on == 0) loop.last_iteration = 0;

    // ---- another pass?
    if (loop.last_iteration == 0) {
      std::string record;
      if (session.units.read_record(rays.pass.input_unit, record) != fio::IoStat::ok) break;
      if (!is_one_of(fixed_text(record, 3), {"set", "rep", "bea"})) break;
      session.units.backspace(rays.pass.input_unit);
      loop.last_iteration = 10000;
      rays.cathode_present = 0;
      continue;
    }
    if (iterations_finished != 0 || reuse) break;
  }

  // ---- end of a call
  position_on_first_set(session, state, loop);
  const double end_time = services.clock_seconds();
  if (state.printing_level >= -1) report_end_of_call(session, state, end_time - start_time);
}

}  // namespace tyx::run2d
