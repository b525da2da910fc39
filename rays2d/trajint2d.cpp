// The set of one call of tyx2d's tracer: `TRAJINT` reads the set (the set
// reader, rays2d/ray_set_reader_2d.cpp), starts and integrates its rays in
// order or side by side (the step loop, rays2d/step_loop_2d.cpp), writes
// each ray's end in ray order (rays2d/ray_end_records_2d.cpp) and the set's
// summaries (rays2d/set_summaries_2d.cpp), then the cathode and lens
// reports; also the records that outlive a call and the Ray coordinates
// file's set end and read-back.
#include "rays2d/trajint2d.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "common/fortran_format.hpp"
#include "rays2d/beam_sources_2d.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "rays2d/set_tracer_2d.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

// The boxes of a worker that integrates a ray beside others show nothing
// and its information box goes nowhere: a ray that stops there is traced
// again in order, and stops in the run's own session; one that the guard
// on endless rays stopped has its lines written and its stop given in
// order, without being traced again.
class SilentUserInterface : public ConsoleUserInterface {
 public:
  void error_box(const MessageLines&) override {}
  void pause_box(const MessageLines&) override {}
};

}  // namespace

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
    worker_session.units.detach_sink(channel::info_box);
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
    if (ray.failed && ray.endless != EndlessRay::none) {
      // What a serial run writes: the ray's lines up to the step the guard
      // stopped it at, then the stop.
      ray.lines.flush_to(session_);
      stop_ray_pass(session_, endless_ray_text(ray.endless, ray.ray, ray.endless_steps, ray.guard));
    }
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
  // The pass as the status line names it.
  p.stopped_in_pass = call_.space_charge_iteration;
  p.stopped_pass_limit = call_.space_charge_iterations;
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
  // The coefficient rays are one particle's (checked at the top of the
  // first ray).
  if (call_.variable_charge_mass == 1 && rec_.set_keyword == "coe")
    stop_ray_pass(session_,
                  "Particles of different mass are not allowed for the \"coefficients\" option.\n"
                  "Search for \"specifying rays...\" in the Help menu.");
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
  // A pass that Stop cut short is no iteration: its currents are those of
  // the rays traced before the stop, and no iteration follows it.
  if (rec_.cathode_present == 1 && rec_.plane_count >= 2 && !stopped_) CATHODE_ITERATION_REPORT(session_, rec_, call_);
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
  pass.stopped_in_pass = 0;
  pass.stopped_pass_limit = ray_pass::no_iteration;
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
