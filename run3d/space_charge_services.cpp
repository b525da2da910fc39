// The run loop's space charge on the space-charge library: the deposit of
// every pass (with its option lines, reflections and the end of the
// iterations), the reflections of a pass without space charge, the surface
// charges recomputed for the space charge, the density report, the reset at
// the start of a call and the save block.
#include <algorithm>

#include "fields3d/potential_at_point.hpp"
#include "geometry3d/step_segment_hit.hpp"
#include "rays3d/ray_field_source.hpp"
#include "run3d/run_state.hpp"
#include "spacecharge3d/emission_laws.hpp"
#include "spacecharge3d/space_charge.hpp"

namespace tyx {

namespace {

// The settings of the space-charge line and the option lines that the
// library reads from the run's records.
void copy_space_charge_options(Run3DState& state) {
  // The library works from its own copy in `run`, so the copy is renewed at each deposit; a
  // setting changed in the run's records takes effect at the next `ADD_SPACECHARGE`.
  SpaceChargeRun& run = state.space_charge.run;
  const SpaceChargeLineSettings& line = state.space_charge_line;
  run.space_charge_on = state.values.space_charge_switch == 1 ? 1 : 0;
  run.tube_method = state.switches.tube_method;
  run.diameter_change = line.tube_diameter_change;
  run.diameter_follows_beam = line.diameter_from_beam;
  run.rms_beam_radius = line.diameter_rms;
  run.quantised_charges = state.field.eval.quantised_charges;
  run.stochastic_option = state.field.eval.stochastic_on;
  run.special_stochastic = state.switches.special_stochastic;
  run.full_stochastic = state.field.eval.full_stochastic;
  run.stochastic_start_pass = state.field.eval.stochastic_start;
  run.reuse_previous_rays = state.switches.reuse_previous_rays;
}

// The first three values of test plane 1, used for both the deposit and the plain reflections so
// that the two work with the same plane.
Vec3 first_test_plane_normal(const Run3DState& state) {
  return {state.test_planes.test_planes(1, 1), state.test_planes.test_planes(2, 1), state.test_planes.test_planes(3, 1)};
}

}  // namespace

// Gathers the run's records into one call structure, adds the emission laws if a cathode is
// active, and passes it to the library function of the same name. The two cathode totals and
// `reflection_planes_` are members, so they last from one pass to the next, until
// `reset_space_charge` clears them.
void ProgramRunDriverServices::ADD_SPACECHARGE(Session& session, Run3DState& state, int& iteration_end) {
  copy_space_charge_options(state);
  SpaceChargeState& sc = state.space_charge;
  RayPassState& p = state.pass;
  const RayOptions& o = state.ray_options;
  // Fresh working storage for this deposit, released when the method returns.
  auto pieces = std::make_unique<DepositPieces>();
  int pass_count = p.pass_count;
  // Starts at 0 for each pass and is read again after the library call to learn whether the
  // iterations are over.
  int finish = 0;
  SpaceChargeDepositCall call{.pass_count = pass_count,
                              .ray_symmetries = p.ray_symmetries,
                              .pass = p,
                              .points = state.ray_start_data,
                              .segment_count = state.values.number_of_segments,
                              .segment_charges = std::span<double>(state.values.segment_charges),
                              .pieces = *pieces,
                              .cathode_total = cathode_total_,
                              .previous_cathode_total = previous_cathode_total_,
                              .finish = finish,
                              .reflection_planes = reflection_planes_};
  call.test_plane_normal = first_test_plane_normal(state);
  call.focus_run = state.focus.focus_run;
  call.general_reference_length = state.values.general_reference_length;
  call.print_level = o.print_level;
  call.output_headers = state.general.output_headers;
  call.ray_method = o.ray_method_letter;
  // The spacings of the ray-tracing mesh (x, y, z), for the warning about
  // tubes much thinner than the mesh.
  call.mesh_spacing = state.field.mesh.h;
  call.ray_inaccuracy = state.general.ray_inaccuracy;
  call.damping_constant = state.cathode.damping_constant;
  call.particle_mass = state.particle_constants.particle_mass;
  TubeDepositContext& tc = call.tube_context;
  tc.step_region_letter = o.step_region_variable;
  // The clamp keeps the loop within the permitted number of regions, and a negative count gives
  // none. Regions are numbered from 1 in the options and from 0 in the two arrays, so region 1
  // goes to element 0.
  tc.step_region_count = std::clamp(o.step_region_count, 0, RayOptions::max_step_regions);
  for (int i = 1; i <= tc.step_region_count; ++i) {
    tc.region_lower[static_cast<std::size_t>(i - 1)] = o.step_region(i, 1);
    tc.region_upper[static_cast<std::size_t>(i - 1)] = o.step_region(i, 2);
  }
  tc.charge_number = state.particle_constants.charge_number;
  // Draws from the generator of the pass itself, so the deposit and other users of `run_random`
  // advance one common sequence.
  tc.uniform = [&state] { return state.pass.run_random.uniform(); };
  call.drawing = state.drawing;
  call.view_projection = state.view.view_projection;
  // Without a tracer frame the callback stays unset, which also keeps the lambda from using an
  // empty frame.
  if (state.tracer_frame) {
    call.show_status = [&state](const std::string& text) { state.tracer_frame->show_status(text); };
  }

  // A space-charge-limited cathode: its laws and the virtual cathode.
  const LangmuirPackage langmuir{session, std::span<const double, LangmuirPackage::row_count>(o.xi_eta_argument),
                                 std::span<const double, LangmuirPackage::row_count>(o.xi_eta_value)};
  // The cache, the services, the context and the field source are locals that refer to one
  // another, and `law` calls `fields` by reference. They must all stay alive until the library
  // call below has returned, so none of them may be moved into a narrower block.
  SegmentCache cache;
  NeighbourServices services(session, state.plugins);
  const FieldContext ctx{session,     state.segments, state.geometry, state.electrode_records.solid_electrodes,
                         state.field, cache,          services};
  // Gives the potential of the present segment charges at a point; the emission laws reach it
  // through `potential_at`.
  SegmentChargeFieldSource fields(ctx, 'd', state.values.number_of_segments,
                                  std::span<double>(state.values.segment_charges),
                                  state.geometry.reflection.plane_codes, p.pass_count, state.unit_charges, 0);
  EmissionRecords law{.session = session,
                      .cathode = state.cathode,
                      .particle = state.particle,
                      .constants = state.particle_constants,
                      .segments = state.segments,
                      .langmuir = langmuir,
                      .user_block = state.cathode_user_block,
                      .glue = &state.plugins,
                      .special_stochastic = state.switches.special_stochastic,
                      .print_level = o.print_level,
                      .output_headers = state.general.output_headers,
                      .potential_at = [&fields](const Vec3& x) { return fields.potential(x, 0.0); }};
  VirtualCathodeRecords virtual_cathode{.cathode = state.cathode,
                                        .segments = state.segments,
                                        .points = state.ray_start_data,
                                        .hit_segment = HIT_SEGMENT};
  // The records above are built in any case but attached for an active cathode alone; otherwise
  // both pointers keep their initial state.
  if (state.cathode.cathode_kind[cathode::active] != 0) {
    call.emission = &law;
    call.virtual_cathode = &virtual_cathode;
  }
  ::tyx::ADD_SPACECHARGE(session, sc, call);
  // The flag is raised here and never lowered, so an end already requested by the caller is kept.
  if (finish != 0) iteration_end = 1;
}

void ProgramRunDriverServices::REFLECT_IN_SYM(Session& session, Run3DState& state) {
  const std::array<int, 4>& s = state.pass.ray_symmetries;
  // Without symmetries there is nothing to reflect. The return also comes before `state.drawing`
  // is dereferenced, so a drawing is needed only when at least one plane is in use.
  if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0) return;
  ReflectionRecords r{.pass = state.pass, .points = state.ray_start_data, .drawing = *state.drawing};
  r.view_projection = state.view.view_projection;
  r.output_headers = state.general.output_headers;
  ::tyx::REFLECT_IN_SYM(session, r, s, first_test_plane_normal(state));
}

// Recomputes the surface charges in three steps: form the matrix if `keep_charge_matrix` asked for
// it, prepare the records and the cathode flags, then call the library. It uses the
// `reflection_planes_` held since the last deposit, so it belongs after `ADD_SPACECHARGE` in a
// pass.
void ProgramRunDriverServices::CALC_CHARGESC(Session& session, Run3DState& state) {
  // The matrix that the segment options did not keep, formed at the first
  // recomputation (the improved inverse is refused below, before any read).
  if (state.space_charge_line.form_charge_matrix != 0 && state.charge_options.improve_inverse == 0) {
    form_kept_charge_matrix(session, state);
    // Cleared after the forming, so later passes go straight to the recomputation.
    state.space_charge_line.form_charge_matrix = 0;
  }
  // Filled after the matrix step, so that values such as `inverse_stored` are those the state
  // holds once the matrix has been formed.
  SurfaceChargeRecords r{.segments = state.segments};
  r.curvature = &state.electrode_records.curvature_table;
  r.neumann_present = state.switches.neumann_present;
  r.inverse_stored = state.charge.inverse_in_file;
  r.improve_inverse = state.charge_options.improve_inverse;
  r.field_inaccuracy = &state.general.potential_inaccuracy;
  r.field_inaccuracy_saved = state.general.field_inaccuracy;
  state.space_charge.field.field_inaccuracy = state.general.field_inaccuracy;
  // With a space-charge-limited cathode the virtual-cathode charges stand
  // in front of the segments as well.
  SegmentCache cache;
  NeighbourServices services(session, state.plugins);
  FieldContext ctx{session,     state.segments, state.geometry, state.electrode_records.solid_electrodes,
                   state.field, cache,          services};
  // CALC_V with selector -1 sums the virtual segments behind the n real
  // ones, which it counts in while the two cathode flags are set; they are
  // set for the correction and restored after it.
  CathodeData& c = state.field.cathode;
  // Both flags are saved before the condition below can change them.
  const int tracing = c.cathode_tracing;
  const int in_use = c.virtual_cathodes_in_use;
  // With no virtual segments the flags stay untouched and no potential function is supplied, so
  // the correction is left out.
  if (state.cathode.cathode_kind[cathode::active] != 0 && c.virtual_segment_count() > 0) {
    c.cathode_tracing = 1;
    c.virtual_cathodes_in_use = 1;
    // The count of real segments alone; the virtual ones are added inside `CALC_V`. The function
    // sees the raised flags because `ctx` refers to `state.field` and does not hold a copy.
    const int n = state.values.number_of_segments;
    r.virtual_cathode_potential = [&ctx, &state, n](const Vec3& point) {
      return CALC_V(ctx, point, n, std::span<const double>(state.values.segment_charges), -1, 0);
    };
  }
  // Puts the flags back from a destructor, so it happens after the library call and also if that
  // call throws. Left raised, they would make later potential sums count the virtual segments. If
  // they were never changed, the same values are written back.
  struct Restore {
    CathodeData& c;
    int tracing, in_use;
    ~Restore() {
      c.cathode_tracing = tracing;
      c.virtual_cathodes_in_use = in_use;
    }
  } restore{c, tracing, in_use};
  // The images of the deposit: the planes in which its rays were reflected.
  ::tyx::CALC_CHARGESC(session, r, state.space_charge, state.values.number_of_segments,
                       std::span<double>(state.values.segment_charges), state.voltages, reflection_planes_);
}

void ProgramRunDriverServices::SPCH_DENSITY(Session& session, Run3DState& state, int printing_level,
                                            int report_switch) {
  ::tyx::SPCH_DENSITY(session, state.space_charge, printing_level, report_switch, state.general.output_headers,
                      state.general.comma_output);
}

// Returns to the state before any deposit, so that nothing from an earlier call enters the first
// pass. The records and their counters are cleared together, because a `tube_count` left over
// would disagree with the emptied tube list.
void ProgramRunDriverServices::reset_space_charge(Run3DState& state) {
  SpaceChargeState& sc = state.space_charge;
  sc.mesh.reset();
  // Set after the mesh reset, so the value 0 holds whatever the reset leaves in it.
  sc.mesh.mesh_frozen = 0;
  sc.tubes.records.clear();
  sc.run.tube_count = 0;
  sc.run.space_charge_on = 0;
  sc.index.reset();
  cathode_total_ = 0.0;
  previous_cathode_total_ = 0.0;
  reflection_planes_ = {0, 0, 0, 0};
}

// Copies the space charge into a plain structure of its own, which `write_space_charge_group` can
// save without touching the library's state.
SpaceChargeSnapshot ProgramRunDriverServices::space_charge_snapshot(const Run3DState& state) {
  const SpaceChargeState& sc = state.space_charge;
  SpaceChargeSnapshot s;
  s.density_region = sc.tubes.density_shape;
  s.tube_method = sc.run.tube_method;
  // For tubes this is how many there are, limited to the records that exist; for cells it is the
  // highest index, and cell 0 counts too.
  s.count = sc.run.tube_method == 1 ? std::min(sc.run.tube_count, sc.tubes.count()) : sc.mesh.highest_cell;
  s.spacing = sc.mesh.cell_size;
  // One more than the count, because element 0 is stored as well. With a count of 5 and 4 stored
  // charges, 4 are copied and the writer puts 0.0 for elements 4 and 5. A negative result is
  // raised to 0 below, giving an empty list.
  const int charges = std::min(s.count + 1, static_cast<int>(sc.mesh.space_charges.size()));
  s.element_charges.assign(sc.mesh.space_charges.begin(), sc.mesh.space_charges.begin() + std::max(charges, 0));
  s.averaging_radius = sc.run.averaging_radius;
  s.averaging_diameter = sc.run.averaging_diameter;
  if (sc.run.tube_method == 1) {
    for (int k = 1; k <= s.count; ++k) {
      std::array<double, 23> t{};
      // The array starts as zeros, so a place not filled here is saved as 0.0. Tube k ends up at
      // index k - 1 and value e at e - 1, the positions the writer looks in; `tube::values` must
      // not exceed 23.
      for (int e = 1; e <= tube::values; ++e) t[static_cast<std::size_t>(e - 1)] = sc.tubes.value(k, e);
      s.tubes.push_back(t);
    }
  } else {
    // Cell points follow the same rule as the charges: cell 0 is included, and the list stops at
    // the points that exist.
    const int points = std::min(s.count + 1, static_cast<int>(sc.mesh.cell_points.size()));
    for (int k = 0; k < points; ++k) {
      const Vec3& p = sc.mesh.cell_points[static_cast<std::size_t>(k)];
      s.cell_points.push_back({p.x, p.y, p.z});
    }
  }
  // The mesh data are copied for both methods, although the writer uses them for cells alone.
  s.mesh_origin = sc.mesh.mesh_origin;
  s.mesh_counts = sc.mesh.mesh_extent;
  s.mesh_offsets = sc.mesh.mesh_offset;
  return s;
}

}  // namespace tyx
