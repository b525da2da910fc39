// The run loop's space charge on tyx2d's space-charge routines: the deposit
// of every pass (with its option lines, the mirror images of the rays, the
// end of the iterations, the charge of the cathode region and of the outer
// virtual cathode segments), the field of the deposit bound to the run's
// point fields for the passes after it, the surface charges recomputed for
// the space charge from the stored matrix (read once per run) and the
// density report.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

#include "fields2d/charge_matrix_2d.hpp"
#include "fields2d/point_field_2d.hpp"
#include "rays2d/step_tests2d.hpp"
#include "run2d/cathode_virtual_2d.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run2d/space_charge_binding_2d.hpp"
#include "run2d/space_charge_density_2d.hpp"
#include "run2d/space_charge_groups_2d.hpp"
#include "run2d/space_charge_pass_2d.hpp"
#include "run2d/space_charge_surface_2d.hpp"

namespace tyx::run2d {

namespace {

// The deposit's potential (V) and field (V/mm) at a point, for the point
// fields of the tracer. A pulsed beam in rotational symmetry takes its
// tubes in the window around the caller's time: the sum of that one
// evaluation works on a copy of the kernels' settings with the window's
// centre, so rays traced side by side at different times share nothing
// that changes. Any other beam sums with the bound settings as they are.
class DepositField2d : public fields2d::SpaceChargeField2d {
 public:
  explicit DepositField2d(const SpaceChargeSum2d& sum)
      : sum_(sum), windowed_(sum.kernels.pulsed_beam && sum.kernels.geometry_kind == 'c' && sum.use_tubes) {}
  double potential(const fields2d::Point2d& p, double pulse_time) const override {
    if (!windowed_) return SPCH_V(sum_, p);
    SpaceChargeKernels2d k = sum_.kernels;
    k.window_centre = pulse_time;
    return SPCH_V(at_window(k), p);
  }
  fields2d::Point2d field(const fields2d::Point2d& p, double pulse_time) const override {
    Point2 E{};
    if (!windowed_) {
      SPCH_E(sum_, p, E);
      return E;
    }
    SpaceChargeKernels2d k = sum_.kernels;
    k.window_centre = pulse_time;
    SPCH_E(at_window(k), p, E);
    return E;
  }

 private:
  // The bound sum with the kernels' settings k.
  SpaceChargeSum2d at_window(const SpaceChargeKernels2d& k) const {
    return {k, sum_.mesh, sum_.run, sum_.tubes, sum_.use_tubes, sum_.images_1, sum_.images_z, sum_.groups};
  }

  const SpaceChargeSum2d& sum_;
  bool windowed_;
};

class SpaceChargeServices2D : public RunLoopServices2D {
 public:
  void ADD_SPACECHARGE(Session& session, Run2DState& state, RunLoop2D& loop, int& iterations_finished) override;
  void CALC_CHARGESC(Session& session, Run2DState& state, RunLoop2D& loop) override;
  void SPCH_DENSITY(Session& session, Run2DState& state, RunLoop2D& loop, int printing_level, int mode) override;
  void start_run() override {
    matrix_ = StoredChargeMatrix{};
    cathode_total_ = 0.0;
    previous_cathode_total_ = 0.0;
  }

 private:
  void bind_field(Run2DState& state, RunLoop2D& loop);
  void bind_outer_virtual_charges(Run2DState& state, RunLoop2D& loop, RayDeposit2d& d);

  DepositPieces2d pieces_;
  // The stored point that `ADD_VIRTUAL_SPCH` replaced by the ray's last
  // crossing of the outer virtual cathode segments, until the ray's deposit
  // has been made.
  int virtual_first_ = 0;
  std::array<double, 3> virtual_saved_{};
  std::array<int, 2> deposit_symmetry_{0, 0};
  StoredChargeMatrix matrix_;
  double cathode_total_ = 0.0;
  double previous_cathode_total_ = 0.0;
  // The field of the last deposit: the kernels' settings, the sum over the
  // records, the planar groups and what the point fields call.
  SpaceChargeKernels2d kernels_;
  std::optional<SpaceChargeSum2d> sum_;
  std::unique_ptr<PlanarGroups2d> groups_;
  std::unique_ptr<DepositField2d> field_;
};

void SpaceChargeServices2D::ADD_SPACECHARGE(Session& session, Run2DState& state, RunLoop2D& loop,
                                            int& iterations_finished) {
  rays2d::RaySetRecords& rays = loop.rays;
  const RunFlags2D& f = loop.flags;
  SpaceChargePass2d a;
  a.iteration_counter = state.iteration_counter;
  a.space_charge_on = f.space_charge_on;
  a.input_unit = rays.pass.input_unit;
  a.last_iteration = &loop.last_iteration;
  a.iterations_finished = &iterations_finished;
  a.stochastic_last_only = f.stochastic_last_only != 0;
  SpaceChargeOptionCall2d& o = a.options;
  o.geometry_kind = state.geometry_kind;
  o.trial = state.focus.focus_run;
  o.reflection = state.geometry.symmetry;
  o.field_method = state.rays.ray_method_letter;
  o.mesh_spacing = state.rays.mesh_spacing;
  o.printing_level = state.printing_level;
  o.stochastic = state.test_planes.stochastic_on;
  o.size_option = f.tube_size_option[0];
  o.size_kind = f.tube_size_option[1];
  o.range_count = state.rays.step_region_count;
  o.old_step_range_format = state.rays.old_z_ranges;
  o.general_reference_length = state.geometry.reference_length;
  SpaceChargeOptionsOut2d out;
  a.options_out = &out;

  RayDeposit2d& d = a.deposit;
  d.points = rays.plot_points;
  d.capacity = stored_point_capacity;
  d.symmetry = deposit_symmetry_;
  d.use_tubes = f.space_charge_tubes == 1;
  d.particle_mass = state.particle_constants.particle_mass;
  TubeDeposit2d& t = d.tubes;
  t.geometry_kind = state.geometry_kind;
  t.inaccuracy = state.general.potential_inaccuracy / state.general.inaccuracy_factor;
  t.size_option = f.tube_size_option[0];
  t.size_kind = f.tube_size_option[1];
  t.size_variant = f.tube_size_option[2];
  t.range_letter = state.rays.step_region_letter;
  for (int i = 1; i <= std::min(state.rays.step_region_count, RayAccuracy2d::max_step_regions); ++i) {
    t.range_lower.push_back(state.accuracy.step_regions(i, 1));
    t.range_upper.push_back(state.accuracy.step_regions(i, 2));
  }
  // The deposit takes the rays as traced; their mirror images are added to
  // the stored points for the plots and the reports, and the symmetry of
  // the charge comes from the kernels' images and the folding of the cells.
  const int traced = rays.ray_count;
  d.ends = std::span<const int>(rays.ray_plot_end).first(static_cast<std::size_t>(std::max(traced, 0)));
  d.ray_count = traced;
  t.points = d.points;
  t.ends = d.ends;
  t.ray_count = traced;
  d.current = [&rays](int i) { return rays.ray_current(2, i); };
  a.reflect = [&] {
    loop.ray_symmetries = d.symmetry;
    const TestPlanes2d& tp = state.test_planes;
    const double pa = tp.count >= 1 ? tp.planes[0][0] : 0.0;
    const double pb = tp.count >= 1 ? tp.planes[0][1] : 0.0;
    REFLECT_IN_SYM(session, loop.mirrored, rays.ray_count, rays.ray_plot_end, rays.plot_points,
                   rays.focus_plane_record, pa, pb, loop.ray_symmetries, state.printing_level,
                   state.general.output_headers, state.message_lines);
    // The mirrored points may have moved the table.
    d.points = rays.plot_points;
    t.points = d.points;
  };

  // The outer virtual cathode segments start each pass at 0.
  a.segment_charges = std::span<double>(state.segment_charges).subspan(1);
  a.segment_count = state.geometry.segment_count;
  a.cathode_segments = loop.cathode_segments;
  a.interpolation_points = loop.interpolation_points;
  a.inner_points = loop.inner_points;
  a.outer_points = loop.outer_points;
  a.cathode_total = &cathode_total_;
  a.previous_cathode_total = &previous_cathode_total_;
  a.cathode_damping = loop.cathode_damping;
  // A space-charge-limited cathode: rays that emitted nothing are passed
  // over, and the emission law places the charge of the cathode region.
  const rays2d::CathodeState2D& cs = rays.cathode;
  if (rays.cathode_present == 1) d.deposited = [&rays](int i) { return rays.ray_plane_flags(1, i) != 0; };
  a.space_charge_limited = rays.cathode_present == 1 && cs.thermionic_cathode == 1 && cs.zero_energy_rays == 0;
  if (a.space_charge_limited) {
    a.emission_law = [&session, &state, &loop](int i) { return cathode_region_charge(session, state, loop, i); };
  }
  if (loop.outer_points > 0) bind_outer_virtual_charges(state, loop, d);
  a.charge_number = state.particle_constants.charge_number;
  a.printing_level = state.printing_level;
  a.output_headers = state.general.output_headers;

  ::tyx::run2d::ADD_SPACECHARGE(session, loop.space_charge_records, a, pieces_);
  deposit_symmetry_ = d.symmetry;
  loop.ray_symmetries = d.symmetry;
  bind_field(state, loop);
}

// The outer virtual cathode segments of a cathode whose reference point
// lies inside it: each ray's charge up to its last crossing of them goes
// onto them, and its ordinary deposit starts at that crossing.
void SpaceChargeServices2D::bind_outer_virtual_charges(Run2DState& state, RunLoop2D& loop, RayDeposit2d& d) {
  virtual_first_ = 0;
  d.virtual_charge = [this, &state, &loop, &d](int i, int f, int e, double& ray_total) {
    VirtualChargeRecords2D r{loop.cathode.data, state.electrodes.segments, d.points, rays2d::HIT_SEGMENT};
    ADD_VIRTUAL_SPCH(r, state.geometry.segment_count, f, e, virtual_first_,
                     std::span<double>(state.segment_charges).subspan(1), loop.rays.ray_current(1, i), ray_total,
                     virtual_saved_);
    return virtual_first_;
  };
  d.restore = [this, &d](int) {
    if (virtual_first_ < 1) return;
    StoredRayPoint& p = d.points[static_cast<std::size_t>(virtual_first_ - 1)];
    for (std::size_t k = 0; k < 3; ++k) p[k] = virtual_saved_[k];
    virtual_first_ = 0;
  };
}

void SpaceChargeServices2D::bind_field(Run2DState& state, RunLoop2D& loop) {
  const SpaceChargeState2d& sc = loop.space_charge_records;
  if (state.field) state.field->space_charge = nullptr;
  field_.reset();
  groups_.reset();
  sum_.reset();
  kernels_ = space_charge_kernels_of_run(state, sc);
  // A pulsed beam's tubes count within the pulse length around the time
  // each evaluation gives (see DepositField2d).
  kernels_.pulsed_beam = loop.rays.pass.pulsed_beam != 0;
  kernels_.pulse_length = loop.rays.pass.pulse_length;
  sum_.emplace(space_charge_sum_of_run(state, kernels_, sc, loop.flags.space_charge_tubes == 1));
  // Grouped at the tubes' own working inaccuracy: a node's remainder is
  // then below what the kernels leave of each member.
  const double eps = kernels_.thresholds.e / kernels_.reference_voltage;
  if (state.geometry_kind == 'p') {
    groups_ = std::make_unique<PlanarGroups2d>(*sum_, eps);
    sum_->groups = groups_.get();
  }
  field_ = std::make_unique<DepositField2d>(*sum_);
  if (state.field) state.field->space_charge = field_.get();
}

// The charge matrix that the segment options did not keep, written to the
// Inverse matrix file as the charge solution's last stage writes a kept one,
// with the thresholds of that stage's working inaccuracy (the tracing's are
// put back afterwards).
void form_charge_matrix(Run2DState& state) {
  GeneralOptions& g = state.general;
  const double tracing = g.potential_inaccuracy;
  g.potential_inaccuracy = state.geometry.working_inaccuracy;
  fields2d::EVAL_THRESHOLDS(g, state.thresholds);
  struct Restore {
    Run2DState& state;
    double tracing;
    ~Restore() {
      state.general.potential_inaccuracy = tracing;
      fields2d::EVAL_THRESHOLDS(state.general, state.thresholds);
    }
  } restore{state, tracing};
  fields2d::write_kept_charge_matrix_2d(*state.matrix, state.geometry.segment_count);
}

void SpaceChargeServices2D::CALC_CHARGESC(Session& session, Run2DState& state, RunLoop2D& loop) {
  const int n = state.geometry.segment_count;
  if (n > 0 && loop.flags.form_charge_matrix != 0 && !matrix_.holds(n)) {
    form_charge_matrix(state);
    loop.flags.form_charge_matrix = 0;
  }
  SurfaceChargeRecords2d r{.segments = state.electrodes.segments, .matrix = matrix_};
  r.inverse_stored = state.charge.inverse_ready;
  r.requested_inaccuracy = &state.general.potential_inaccuracy;
  r.inaccuracy_in_use = state.general.field_inaccuracy;
  if (field_) {
    const DepositField2d* f = field_.get();
    // No tracing is under way: a pulsed beam's tubes are taken at the run's
    // time outside the tracings.
    const double time = state.field ? state.field->space_charge_time : 0.0;
    r.space_charge_potential = [f, time](const Point2& p) { return f->potential(p, time); };
  }
  // A space-charge-limited cathode: its segments keep their potential with
  // the charge of the cathode region on the virtual segments present too.
  if (state.field && state.field_records.cathode.virtual_in_use()) {
    const fields2d::FieldContext2d* ctx = state.field.get();
    const std::span<const double> q(state.segment_charges.data() + 1, state.segment_charges.size() - 1);
    r.virtual_cathode_potential = [ctx, q, n](const Point2& p) { return fields2d::CALC_V(*ctx, {p[0], p[1]}, n, q, -1); };
  }
  ::tyx::run2d::CALC_CHARGESC(session, r, n, std::span<double>(state.segment_charges).subspan(1), state.voltages);
}

void SpaceChargeServices2D::SPCH_DENSITY(Session& session, Run2DState& state, RunLoop2D& loop, int printing_level,
                                         int mode) {
  const DensityReport2d r{.geometry_kind = state.geometry_kind,
                          .output_headers = state.general.output_headers,
                          .comma_output = state.general.comma_output};
  ::tyx::run2d::SPCH_DENSITY(session, loop.space_charge_records, r, printing_level, mode);
}

}  // namespace

std::unique_ptr<RunLoopServices2D> program_space_charge_services() {
  return std::make_unique<SpaceChargeServices2D>();
}

}  // namespace tyx::run2d
