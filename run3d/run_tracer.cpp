#include "run3d/run_tracer.hpp"

#include <functional>
#include <memory>

#include "fields3d/magnetic_field.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "rays3d/cathode_sources.hpp"
#include "rays3d/ray_field_source.hpp"
#include "rays3d/step_loop.hpp"
#include "rays3d/trajint.hpp"
#include "run3d/run_state.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx {

namespace {

// The field routines of one tracing pass: the segment cache is built on the
// first evaluation and serves every ray of the pass; the neighbouring
// routines are the program's own.
// With space charge in the run, the field library adds the field of the
// last deposit.
struct PassFieldRoutines {
  PassFieldRoutines(Session& session, Run3DState& state) : services(session, state.plugins) {
    if (state.switches.space_charge_active != 0) bind_space_charge_field(services, state.space_charge);
  }
  SegmentCache cache;
  NeighbourServices services;
};

// The fields of one source with the run's space charge: the source keeps
// the ray it serves (the tracer names it at every ray's start) and hands it,
// with the time of each evaluation (the ray's present time), to the field of
// the space charge, so that a ray of a pulsed beam leaves its own tubes out
// and sees the tubes inside its own time window. Every source has its own,
// so rays traced side by side never share it.
class SpaceChargeRayFields : public RayFieldSource {
 public:
  using Make = std::function<std::unique_ptr<RayFieldSource>(const NeighbourServices& services)>;
  SpaceChargeRayFields(const NeighbourServices& services, const SpaceChargeState& sc, const FieldRecords& records,
                       const Make& make)
      : services_(services), records_(records) {
    bind_space_charge_field(services_, sc, [this] { return SpaceChargeRay{ray_, records_.current_time}; });
    source_ = make(services_);
  }
  SpaceChargeRayFields(const SpaceChargeRayFields&) = delete;
  SpaceChargeRayFields& operator=(const SpaceChargeRayFields&) = delete;

  void start_ray(int ray) override {
    ray_ = ray;
    source_->start_ray(ray);
  }
  bool voltages_at(double t) override { return source_->voltages_at(t); }
  void start_pass(const Vec3& start) override { source_->start_pass(start); }
  double potential(const Vec3& p, double t) override { return source_->potential(p, t); }
  double direct_potential(const Vec3& p, double t) override { return source_->direct_potential(p, t); }
  Vec3 electric_field(const Vec3& p, double t) override { return source_->electric_field(p, t); }
  Vec3 magnetic_field(const Vec3& p, double t) override { return source_->magnetic_field(p, t); }
  ImageRecord image() const override { return source_->image(); }

 private:
  NeighbourServices services_;
  const FieldRecords& records_;
  int ray_ = 0;
  std::unique_ptr<RayFieldSource> source_;
};

TracerEnvironment program_environment(Session& session, Run3DState& state, PassFieldRoutines& routines) {
  TracerEnvironment env{.frame = *state.tracer_frame,
                        .drawing = *state.drawing,
                        .segments = state.segments,
                        .reflection = state.geometry.reflection,
                        .limits = state.ray_limits,
                        .secondaries = state.secondaries,
                          .helix = {},
                          .make_fields = {},
                          .make_worker_fields = {}};
  env.view_projection = state.view.view_projection;
  env.final_time = state.values.final_time;
  env.magnetic_field = state.magnetic_scale.magnetic_field_present == 'y' ? 'y' : 'n';
  env.image_force = state.particle.image_forces;
  env.common_time_factor = state.ray_options.mesh_oscillating;
  env.helix.increased_accuracy = state.switches.helical_option;
  env.helix.helix_tolerance = state.switches.helical_inaccuracy;
  env.helix.helix_distance = state.switches.helical_step;
  env.helix.helix_first_step = state.switches.helical_forced;
  env.helix.step_in_length = state.ray_options.step_is_length;
  env.reference_extent = state.ray_limits.smallest_extent;
  env.glue = &state.plugins;
  env.scatter_block = &state.scatter_block;
  env.stochastic_option = state.field.eval.stochastic_on;
  env.previous_test_plane = &state.previous_test_plane;
  env.saved_space_charge = &state.space_charge;
  env.ray_line_limit = state.ray_line_limit;
  if (state.field.eval.stochastic_on != 0 || state.switches.special_stochastic != 0) {
    env.space_charge = stochastic_space_charge(session, state);
  }
  env.make_fields = [&session, &state, &routines](int pass_count) -> std::unique_ptr<RayFieldSource> {
    MagneticFieldFunction bfield;
    if (state.magnetic_scale.magnetic_field_present == 'y') {
      bfield = [&session, &state](const Vec3& p) {
        MagneticContext magnetic = state.magnetic_context(session);
        return BFIELD(magnetic, p);
      };
    }
    const auto make = [&session, &state, &routines, pass_count,
                       bfield](const NeighbourServices& services) -> std::unique_ptr<RayFieldSource> {
      const FieldContext ctx{session,     state.segments, state.geometry, state.electrode_records.solid_electrodes,
                             state.field, routines.cache, services};
      return std::make_unique<SegmentChargeFieldSource>(
          ctx, state.ray_options.ray_method_letter, state.values.number_of_segments,
          std::span<double>(state.values.segment_charges), state.geometry.reflection.plane_codes, pass_count,
          state.unit_charges, state.particle.image_forces, bfield);
    };
    if (state.switches.space_charge_active == 0) return make(routines.services);
    return std::make_unique<SpaceChargeRayFields>(routines.services, state.space_charge, state.field, make);
  };
  // Rays that nothing ties together are traced side by side in batch runs
  // (not those of a zer set, which change the inaccuracy of the fields
  // during each ray).
  const bool independent =
      session.flags.batch_mode != 0 && state.pass.pass_count == 0 && state.switches.space_charge_active == 0 &&
      state.voltages.time_dependence_letter != 's' && state.voltages.time_dependence_letter != 't' &&
      state.switches.scattering_on == 0 && state.field.eval.stochastic_on == 0 && state.switches.special_stochastic == 0 &&
      state.secondaries.secondaries_on == 0 && state.ray_options.ray_method_letter == 'd' &&
      state.magnetic_scale.magnetic_field_present != 'y' && state.particle.image_forces == 0 &&
      state.field.user_field == 0 && state.switches.near_axis_option == 0 &&
      state.cathode.cathode_kind[cathode::active] == 0 && state.cathode.zero_energy_set == 0 &&
      state.switches.reuse_previous_rays == 0;
  if (independent) {
    // The segment cache is built once, before the rays run; each worker
    // copies the records that the field routines write.
    routines.cache.ensure(state.segments, state.values.number_of_segments);
    env.trace_in_parallel = true;
    env.make_worker_fields = [&state, &routines](Session& worker, int pass_count) -> std::unique_ptr<RayFieldSource> {
      struct WorkerFields : RayFieldSource {
        WorkerFields(Session& session, Run3DState& state, PassFieldRoutines& routines, int pass_count)
            : records(state.field),
              geometry(state.geometry),
              source(FieldContext{session, state.segments, geometry, state.electrode_records.solid_electrodes, records,
                                  routines.cache, routines.services},
                     'd', state.values.number_of_segments, std::span<double>(state.values.segment_charges),
                     state.geometry.reflection.plane_codes, pass_count, state.unit_charges, 0) {}
        double potential(const Vec3& p, double t) override { return source.potential(p, t); }
        double direct_potential(const Vec3& p, double t) override { return source.direct_potential(p, t); }
        Vec3 electric_field(const Vec3& p, double t) override { return source.electric_field(p, t); }
        FieldRecords records;
        GeometryRunState geometry;
        SegmentChargeFieldSource source;
      };
      return std::make_unique<WorkerFields>(worker, state, routines, pass_count);
    };
  }
  return env;
}

// The program's sources hold the pass's cathode services while the pass
// runs, however it ends.
class BoundSources {
 public:
  BoundSources(ProgramRaySetSources* sources, const CathodeSourceServices& services) : sources_(sources) {
    if (sources_ != nullptr) sources_->bind(&services);
  }
  ~BoundSources() {
    if (sources_ != nullptr) sources_->bind(nullptr);
  }
  BoundSources(const BoundSources&) = delete;
  BoundSources& operator=(const BoundSources&) = delete;

 private:
  ProgramRaySetSources* sources_;
};

}  // namespace

SpaceChargeHooks stochastic_space_charge(Session& session, Run3DState& state) {
  SpaceChargeHooks hooks;
  hooks.density = [&session, &state](const Vec3& middle, const Vec3& ray_start) {
    SpaceChargeState& sc = state.space_charge;
    const DensityQueryRecords q{};
    // No ray is left out: the beam's steady charge along every deposited
    // trajectory counts, the present ray's own earlier one too; near its
    // start the density's sphere is made smaller instead.
    return SPACE_CHARGE_DENSITY(sc, session, q, middle, state.pass.ray_symmetries, sc.run.averaging_radius, 0,
                                ray_start);
  };
  hooks.nearest = [&state](const Vec3& middle) {
    NearestRayTables tables;
    NEAREST_RAYS(state.space_charge, middle, state.pass.ray_symmetries, tables, state.pass.ray_plane_flags,
                 state.cathode.cathode_kind[cathode::active] != 0 ? 1 : 0);
    NearestRays out;
    for (std::size_t k = 0; k < tables.distances.size() && k < static_cast<std::size_t>(NearestRays::slots); ++k) {
      out.velocity[k] = tables.velocities[k];
      out.distance[k] = tables.distances[k];
      out.position[k] = tables.positions[k];
      out.ray[k] = tables.ray_numbers[k];
    }
    return out;
  };
  const SpaceChargeRun& run = state.space_charge.run;
  hooks.diameter_change = run.diameter_change;
  hooks.base_averaging_radius = run.base_averaging_radius;
  hooks.region_averaging_radii = run.region_averaging_radii;
  hooks.set_averaging_radius = [&state](double radius) { state.space_charge.run.averaging_radius = radius; };
  return hooks;
}

TracerRecords tracer_records(Run3DState& s) {
  return TracerRecords{.pass = s.pass,
                       .ray_start_data = s.ray_start_data,
                       .cathode = s.cathode,
                       .ray_options = s.ray_options,
                       .test_planes = s.test_planes,
                       .focus = s.focus,
                       .general = s.general,
                       .particle_constants = s.particle_constants,
                       .particle = s.particle,
                       .voltages = s.voltages,
                       .switches = s.switches,
                       .ray_colours = s.ray_colours,
                       .cathode_user = s.cathode_user_block,
                       .segment_charges = s.values.segment_charges,
                       .segment_count = s.values.number_of_segments,
                       .general_reference_length = s.values.general_reference_length,
                       .stochastic_start = s.field.eval.stochastic_start};
}

// The space-charge field follows the pass: the inaccuracy in force, the
// tracing switches and the pulsed beam's window, as the run loop set them.
class SpaceChargePassSettings {
 public:
  explicit SpaceChargePassSettings(Run3DState& state) : field_(state.space_charge.field) {
    const RayPassState& p = state.pass;
    field_.field_inaccuracy = state.general.potential_inaccuracy > 0.0 ? state.general.potential_inaccuracy
                                                                        : field_.field_inaccuracy;
    field_.tracing_active = p.tracing_active;
    field_.exclude_own_tubes = p.exclude_own_tubes;
    field_.pulsed_beam = p.pulsed_beam;
    field_.pulse_length = p.pulse_length;
    field_.pulse_start_time = p.pulse_start_time;
  }
  ~SpaceChargePassSettings() {
    field_.tracing_active = 0;
    field_.exclude_own_tubes = 0;
  }
  SpaceChargePassSettings(const SpaceChargePassSettings&) = delete;
  SpaceChargePassSettings& operator=(const SpaceChargePassSettings&) = delete;

 private:
  SpaceChargeFieldSettings& field_;
};

void trace_pass(Session& session, Run3DState& state) {
  const SpaceChargePassSettings space_charge_settings(state);
  TracerRecords records = tracer_records(state);
  // The program's sources make the cathode sets' rays on the run's segments
  // with the pass's segment cache (tests that put their own sources in
  // place keep them).
  auto* program = dynamic_cast<ProgramRaySetSources*>(state.ray_set_sources.get());
  const auto services = [&](SegmentCache* cache) {
    return CathodeSourceServices{.segments = state.segments,
                                 .random = state.cathode_random,
                                 .segment_cache = cache,
                                 .batch_mode = session.flags.batch_mode,
                                 .glue = &state.plugins,
                                 .zero_charge_shift = state.charge_options.potential_offset};
  };
  if (state.ray_tracer) {
    const CathodeSourceServices bound = services(nullptr);
    const BoundSources binding(program, bound);
    TRAJINT(session, records, *state.tracer_frame, *state.ray_set_sources, *state.ray_tracer);
    return;
  }
  PassFieldRoutines routines(session, state);
  StepLoopTracer tracer(program_environment(session, state, routines));
  const CathodeSourceServices bound = services(&routines.cache);
  const BoundSources binding(program, bound);
  TRAJINT(session, records, *state.tracer_frame, *state.ray_set_sources, tracer);
}

}  // namespace tyx
