// The program's tracer of a ray set for the run loop: `TRAJINT` of rays2d
// with the values of the run (the voltages, steps, limits, electrode
// segments, test lines and particle that the option sections read) and the
// fields of the run's segment charges by the direct sums or the mesh
// method (`POTENTIAL`, `ELECFIELD`), then the set end of the Ray
// coordinates file.
#include <algorithm>
#include <memory>
#include <optional>

#include "fields2d/accuracy_thresholds.hpp"
#include "fields2d/mesh_method_2d.hpp"
#include "fields2d/paraxial_improvement_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "fields3d/wave_form.hpp"
#include "geometry2d/segment_table.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/time_dependent_charges_2d.hpp"

namespace tyx::run2d {

namespace {

// The potentials of the cathode start: the direct sums without the
// near-electrode correction, at an inaccuracy of their own, through
// thresholds and point records of their own, so that the run's stay as they
// are for the rays and for the other workers (the records are copied at the
// first such potential of a set).
class CathodePotentials2D {
 public:
  CathodePotentials2D(Run2DState& state, Session& session)
      : general_(state.general),
        thresholds_(state.thresholds),
        kernels_{state.kernels.segments, thresholds_, state.kernels.gauss, state.kernels.H},
        records_(state.field->records),
        context_(fields2d::rebound_field_context(*state.field, session, kernels_, records_)) {
    records_.near_electrode_correction = 0;
  }
  double potential(Run2DState& state, double r, double z, double t, double inaccuracy, int space_charge_switch) {
    if (inaccuracy != general_.potential_inaccuracy) {
      general_.potential_inaccuracy = inaccuracy;
      fields2d::EVAL_THRESHOLDS(general_, thresholds_);
    }
    const int n = state.geometry.segment_count;
    // The whole charge array: the virtual cathode segments follow the n
    // ordinary ones, and the fields count them in while they are in use.
    const std::span<double> q(state.segment_charges.data() + 1, state.segment_charges.size() - 1);
    // The space charge of the run's latest deposit, as the run's own fields
    // see it (a deposit after this record was made binds another).
    context_.space_charge = state.field->space_charge;
    // A pulsed beam's tubes in the window around the ray's start time.
    context_.space_charge_time = t;
    return fields2d::POTENTIAL(context_, 'd', {r, z}, n, q, state.geometry.symmetry, space_charge_switch);
  }

 private:
  GeneralOptions general_;
  fields2d::AccuracyThresholds thresholds_;
  fields2d::SegmentKernelInputs kernels_;
  fields2d::PointFieldRecords2d records_;
  fields2d::FieldContext2d context_;
};

// The fields of the run at a point (r, z) (x, z): the segment charges of
// the present voltages with their reflection images.
//
// Time-dependent voltages ('s', 't'): the source holds segment charges of
// its own (a copy of the run's, whose time-dependent part `voltages_at`
// rebuilds for a time by `charges_at_time`, or with the mesh method's one
// wave form as a w + b), so that the run's stored charges stay as solved
// for the plots and the field output. Every evaluation takes the time of its
// point into the field records (the near-electrode correction compares with
// the voltages at that time, and the mesh method's time factor follows it);
// the records' time is given back when the source goes.
//
// A pulsed beam: the ray's current time (`ray_time`) goes into the
// context's space-charge time, which the tubes' pulse window is centred
// on; a worker's context is its own, so rays traced side by side each have
// theirs. The context's time is given back when the source goes. One
// source serves one ray at a time.
class RunFields2D : public rays2d::RayFieldSource2D {
 public:
  RunFields2D(Run2DState& state, int space_charge_switch) : RunFields2D(state, space_charge_switch, *state.field) {}
  RunFields2D(Run2DState& state, int space_charge_switch, fields2d::FieldContext2d& context)
      : state_(state),
        context_(context),
        method_(state.rays.ray_method_letter),
        n_(state.geometry.segment_count),
        q_(state.segment_charges.data() + 1, state.segment_charges.size() - 1),
        sc_(space_charge_switch),
        time_dependent_(state.voltages.time_dependence_letter == 's' || state.voltages.time_dependence_letter == 't'),
        time_before_(context.records.time),
        factor_before_(context.records.mesh_time_factor),
        space_charge_time_before_(context.space_charge_time) {
    if (time_dependent_) {
      own_charges_.assign(q_.begin(), q_.end());
      q_ = own_charges_;
    }
  }
  ~RunFields2D() override {
    context_.space_charge_time = space_charge_time_before_;
    if (!time_dependent_) return;
    context_.records.time = time_before_;
    context_.records.mesh_time_factor = factor_before_;
  }
  RunFields2D(const RunFields2D&) = delete;
  RunFields2D& operator=(const RunFields2D&) = delete;

  bool voltages_at(double t) override {
    if (!time_dependent_) return true;
    set_time(t);
    const fields2d::PointFieldRecords2d& rec = context_.records;
    if (state_.voltages.time_dependence_letter == 's' && rec.mesh_oscillating != 0) {
      const double w = rec.mesh_time_factor;
      const std::size_t m =
          std::min({static_cast<std::size_t>(std::max(n_, 0)), q_.size(), rec.mesh_a.size(), rec.mesh_b.size()});
      for (std::size_t i = 0; i < m; ++i) q_[i] = rec.mesh_a[i] * w + rec.mesh_b[i];
      return true;
    }
    charges_at_time(context_.session, state_, t, q_.first(static_cast<std::size_t>(std::max(n_, 0))));
    return true;
  }
  // The ray's time in the context, for the space charge of a pulsed beam.
  void ray_time(double t) override { context_.space_charge_time = t; }
  double potential(double r, double z, double t) override {
    set_time(t);
    return fields2d::POTENTIAL(context_, method_, {r, z}, n_, q_, state_.geometry.symmetry, sc_);
  }
  std::array<double, 2> electric_field(double r, double z, double t) override {
    set_time(t);
    fields2d::Point2d E{0.0, 0.0};
    fields2d::ELECFIELD(context_, method_, {r, z}, E, n_, q_, state_.geometry.symmetry, sc_);
    return E;
  }
  // The mesh of the ray-information section, started at the first ray of a
  // set; the caches hold the charges of this set's voltages.
  void start_mesh(double r, double z) override {
    fields2d::MeshStore2d& m = state_.field->records.mesh;
    const RayOptions2d& o = state_.rays;
    m.h = o.mesh_spacing;
    m.near_axis_improvement = o.improve_near_axis;
    m.improve_z1 = o.near_axis_z_start;
    m.improve_z2 = o.near_axis_z_end;
    m.improve_radius = o.rho_max;
    fields2d::reset_mesh_2d(*state_.field, {r, z}, q_, n_, state_.geometry.symmetry, sc_);
  }
  // The near-axis fit: its first pass records the node fields on the Ray
  // coordinates file and the space-charge passes of the same set replay
  // them; a new set (no space-charge pass yet) starts the records afresh.
  int improve_near_axis(int print_level, int space_charge_iteration) override {
    fields2d::MeshStore2d& m = state_.field->records.mesh;
    m.record_limit = 1000000000;
    if (space_charge_iteration == 0) m.pass_counter = 0;
    if (m.near_axis_improvement == 0) {
      m.pass_counter = 0;
      return 0;
    }
    fields2d::PARAXIAL_IMPROVEMENT(*state_.field, q_, n_, state_.geometry.symmetry, print_level, state_.general);
    return m.record_limit - 1;
  }
  double cathode_potential(double r, double z, double t, double inaccuracy) override {
    if (!cathode_) cathode_ = std::make_unique<CathodePotentials2D>(state_, context_.session);
    return cathode_->potential(state_, r, z, t, inaccuracy, sc_);
  }
  // A cathode set traces at its own requested inaccuracy: the thresholds
  // follow it (set before the rays start, read only while they run).
  void requested_inaccuracy_changed(double inaccuracy) override {
    state_.general.potential_inaccuracy = inaccuracy;
    fields2d::EVAL_THRESHOLDS(state_.general, state_.thresholds);
  }

 private:
  Run2DState& state_;
  fields2d::FieldContext2d& context_;
  char method_;
  int n_;
  std::span<double> q_;
  int sc_;
  std::unique_ptr<CathodePotentials2D> cathode_;
  bool time_dependent_ = false;
  std::vector<double> own_charges_;
  double time_before_ = 0.0;
  double factor_before_ = 0.0;
  double space_charge_time_before_ = 0.0;

  // The time of the point for the field routines; with the mesh method's
  // one wave form, its value then (static runs leave the records alone).
  void set_time(double t) {
    if (!time_dependent_) return;
    fields2d::PointFieldRecords2d& rec = context_.records;
    rec.time = t;
    if (rec.mesh_oscillating != 0) rec.mesh_time_factor = WAVE_FORM(rec.mesh_waveform, t);
  }
};

// The boxes of a worker's fields show nothing: a ray or a cathode potential
// whose evaluation stops there is evaluated again in order, and stops in the
// run's own session.
class QuietUserInterface2D : public ConsoleUserInterface {
 public:
  void error_box(const MessageLines&) override {}
  void pause_box(const MessageLines&) override {}
};

// The fields of one worker beside others: the run's fields (with the space
// charge of the run's latest deposit, read only) with a session of their
// own (not in batch mode, so its boxes go to the quiet interface rather
// than to standard error), so that nothing a worker meets reaches the run's
// boxes, units or message lines from another thread. With oscillating
// voltages the worker has field records of its own too, for the time of its
// ray (and its own charges, see `RunFields2D`).
class WorkerFields2D : public rays2d::RayFieldSource2D {
 public:
  WorkerFields2D(Run2DState& state, int space_charge_switch)
      : context_(fields2d::rebound_field_context(*state.field, session_, state.field->kernels,
                                                 worker_records(state, own_records_))),
        fields_(state, space_charge_switch, context_) {
    // Nor does its information box write anywhere.
    session_.units.detach_sink(channel::info_box);
  }
  bool voltages_at(double t) override { return fields_.voltages_at(t); }
  void ray_time(double t) override { fields_.ray_time(t); }
  double potential(double r, double z, double t) override { return fields_.potential(r, z, t); }
  std::array<double, 2> electric_field(double r, double z, double t) override {
    return fields_.electric_field(r, z, t);
  }
  double cathode_potential(double r, double z, double t, double inaccuracy) override {
    return fields_.cathode_potential(r, z, t, inaccuracy);
  }

 private:
  static fields2d::PointFieldRecords2d& worker_records(Run2DState& state,
                                                       std::optional<fields2d::PointFieldRecords2d>& own) {
    if (state.voltages.time_dependence_letter != 's' && state.voltages.time_dependence_letter != 't')
      return state.field->records;
    own.emplace(state.field->records);
    return *own;
  }

  QuietUserInterface2D ui_;
  Session session_{ui_};
  std::optional<fields2d::PointFieldRecords2d> own_records_;
  fields2d::FieldContext2d context_;
  RunFields2D fields_;
};

// The values of one call of the tracer, from the run's records.
void fill_ray_set_call(Session& session, Run2DState& state, RunLoop2D& loop, rays2d::RaySetCall& c) {
  const AppliedVoltages& V = state.voltages;
  c.geometry_kind = state.geometry_kind;
  c.method_letter = state.rays.ray_method_letter;
  c.print_level = state.printing_level;
  c.output_headers = state.general.output_headers;
  c.comma_output = state.general.comma_output;
  c.minmax_on = state.rays.minmax_output;
  c.ray_numbers = state.ray_numbers;
  c.interp_count = state.rays.interpolation_steps;
  c.space_charge_iteration = state.iteration_counter;
  c.space_charge_iterations = loop.last_iteration;
  c.focus_run = state.focus.focus_run;
  c.focus_runs = state.focus.trial_limit;
  c.focus_control = state.focus.focus_trial_flag;
  c.voltages.resize(static_cast<std::size_t>(std::max(V.voltage_count, 0)));
  c.oscillations.resize(c.voltages.size());
  for (int k = 1; k <= V.voltage_count; ++k) {
    c.voltages[static_cast<std::size_t>(k - 1)] = V.voltage(k);
    for (int j = 1; j <= AppliedVoltages::oscillation_slots; ++j)
      c.oscillations[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j - 1)] = V.oscillation(j, k);
  }
  c.time_letter = V.time_dependence_letter;
  c.mesh_oscillating = state.field_records.mesh_oscillating;
  c.step_inaccuracy = state.general.ray_inaccuracy;
  c.requested_inaccuracy = state.general.potential_inaccuracy;
  c.lowest_inaccuracy = state.general.smallest_inaccuracy;

  const RayOptions2d& o = state.rays;
  c.step_length = o.initial_step;
  c.default_max_step = state.accuracy.requested_max_step > 0.0 ? state.accuracy.requested_max_step : o.max_step;
  c.step_as_length = o.step_is_length;
  c.fixed_step = o.constant_step;
  c.step_region_letter = o.step_region_letter;
  c.step_regions.clear();
  for (int i = 1; i <= std::min(o.step_region_count, RayAccuracy2d::max_step_regions); ++i) {
    const OneBasedTable<double>& t = state.accuracy.step_regions;
    c.step_regions.push_back({t(i, 1), t(i, 2), t(i, 3)});
  }
  c.final_time = state.ray_limits.final_time;
  const auto& b = state.ray_limits.boundary_limits;
  for (std::size_t k = 0; k < 4; ++k) {
    c.ray_limits[k] = b[k][0];
    c.ray_limits[k + 4] = b[k][1];
  }

  // The electrode segments and their z range.
  const geometry2d::SegmentTable& table = state.electrodes.segments;
  const int n = state.geometry.segment_count;
  c.segments.resize(static_cast<std::size_t>(std::max(n, 0)));
  c.electrode_z_min = 1.0e10;
  c.electrode_z_max = -1.0e10;
  namespace el = geometry2d::el;
  for (int i = 1; i <= n; ++i) {
    const auto& g = table[i];
    rays2d::SegmentEnds2D& s = c.segments[static_cast<std::size_t>(i - 1)];
    s = {g(el::first_end), g(el::first_end + 1), g(el::second_end), g(el::second_end + 1)};
    c.electrode_z_min = std::min({c.electrode_z_min, s.z1, s.z2});
    c.electrode_z_max = std::max({c.electrode_z_max, s.z1, s.z2});
  }
  c.reflect_r = state.geometry.symmetry[0] != 0 ? 1 : 0;
  c.reflect_z = state.geometry.symmetry[1] != 0 ? 1 : 0;
  const SecondaryOptions& sec = state.secondaries;
  c.hit_test_on = sec.stop_on_crossing != 0 || sec.secondaries_on != 0 ? 1 : 0;
  c.hits_allowed = std::max(sec.crossing_count_initial, sec.crossing_count);
  c.secondaries_on = sec.secondaries_on;
  // The secondaries' settings of the crossing line and the lines after it.
  {
    const RayLimits& l = state.secondary_limits;
    rays2d::SecondarySetup2D& t = c.secondaries;
    t.secondaries_on = sec.secondaries_on;
    t.segment_range_on = sec.restrict_active_segments;
    t.first_emitting_segment = sec.first_active_segment;
    t.last_emitting_segment = sec.last_active_segment;
    t.random_seed = sec.random_seed;
    t.emission_threshold = sec.min_primary_energy;
    t.energy_letter = sec.emission_energy;
    t.direction_letter = sec.emission_direction;
    t.energy_value = sec.energy_value;
    t.energy_min = sec.top_hat_min;
    t.energy_max = sec.energy_upper;
    t.current_factor = l.multiplication_factor;
    t.empirical_multiplication = l.empirical_multiplication;
    t.empirical = l.empirical_constants;
    t.poisson_always = l.poisson_multiplication;
    t.poisson_first_generations = l.hybrid_multiplication;
    t.generation_limit = l.hybrid_poisson_hits;
    t.particle_differs = l.secondary_species_differs;
    t.charge_number = l.secondary_charge_number;
    t.mass_number = l.secondary_atomic_mass;
  }

  c.test_planes.assign(
      state.test_planes.planes.begin(),
      state.test_planes.planes.begin() + std::clamp(state.test_planes.count, 0, TestPlanes2d::max_planes));
  c.stop_plane = state.test_planes.stop_at_plane != 0 ? state.test_planes.stop_plane : 0;
  c.typical_length = state.geometry.reference_length;
  // The user scattering: the plug-ins (deflex2 loaded by the test-line
  // count line), the run's store and the data file's name.
  c.scattering_on = state.test_planes.scattering_on;
  if (c.scattering_on == 1) c.plugins = &state.plugins;
  c.scatter_store = &state.scatter_block.store;
  c.scatter_file_name = state.scatter_block.scatter_file_name;
  c.limits_min_extent = state.ray_limits.smallest_extent;

  c.charge_number = state.particle_constants.charge_number;
  c.mass_number = state.particle.mass_number;
  c.variable_charge_mass = state.particle.variable_mass;
  c.assumed_potential = state.particle.energy_potential;
  c.reuse_saved_rays = state.rays.reuse_rays;
  c.space_charge_on = loop.flags.space_charge_on;
  // Rays side by side in batch runs by the direct sums, whose fields read
  // the run's records only or, with oscillating voltages, hold their own;
  // not with user-defined voltages ('t'), whose plug-in is called in ray
  // order with the run's one block.
  c.trace_in_parallel = session.flags.batch_mode != 0 && c.method_letter == 'd' && c.time_letter != 't';
  c.make_worker_fields = [&state, sc = state.iteration_counter] { return std::make_unique<WorkerFields2D>(state, sc); };
  // For cathode sets: the segments with the virtual cathode segments
  // behind them, the charge inaccuracy given in the data, the plug-ins and
  // the scattering of the last iteration only.
  c.segment_table = &state.electrodes.segments;
  c.inaccuracy_given = state.general.charge_inaccuracy;
  c.plugins = &state.plugins;
  c.scatter_last_iteration_only = loop.flags.stochastic_last_only != 0 ? 1 : 0;
  // The steps are drawn where the frame has put the run's drawing.
  c.drawing = loop.drawing;
}

class ProgramRaySetTracer2D : public RaySetTracer2D {
 public:
  void trace(Session& session, Run2DState& state, RunLoop2D& loop) override {
    fields2d::EVAL_THRESHOLDS(state.general, state.thresholds);
    fill_ray_set_call(session, state, loop, call_);
    // The magnetic field of the run, for the non-meridional rays.
    std::optional<rays2d::RunMagneticItems> magnetic;
    call_.magnetic = nullptr;
    if (state.magnetic.nonmeridional_flag == 1) {
      magnetic.emplace(rays2d::RunMagneticItems{state.magnetic.items, state.magnetic.scale, &state.magnetic.grid_2d});
      call_.magnetic = &*magnetic;
    }
    call_.cartesian_print = state.rays.cartesian_output;
    RunFields2D fields(state, state.iteration_counter);
    rays2d::TRAJINT(session, *loop.frame, loop.rays, call_, fields, loop.sources);
    if (loop.rays.pass.run_stopped == 0) rays2d::end_ray_coordinates_set(session, loop.rays);
  }

 private:
  rays2d::RaySetCall call_;
};

}  // namespace

std::unique_ptr<RaySetTracer2D> program_ray_set_tracer() { return std::make_unique<ProgramRaySetTracer2D>(); }

}  // namespace tyx::run2d
