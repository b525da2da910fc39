// The program's source routines of tyx2d's cathode sets and the run loop's
// redraw and beam-section calls, on the run's records.
//
// The tracer keeps its own view of a cathode set (`RaySetRecords::cathode`);
// the set-up and the laws keep theirs (`CathodeData` of the run loop). The
// cathode set-up is handed the class of the set as the tracer set it up and
// gives back what the tracer's cathode start reads: the start table, the
// surface potentials, the normals and the emission velocities (in the
// set-up's order: tangent, across the plane, normal), the temperature and
// work function, the density the start currents rest on, the Langmuir flag
// and the us2 distance factor. The laws take the ray's values of
// `CathodeRayEmission2D` and the tracer's per-ray tables in place.
#include <algorithm>
#include <span>

#include "emission/xi_eta_table.hpp"
#include "fields2d/point_field_2d.hpp"
#include "run2d/cathode_laws_2d.hpp"
#include "run2d/cathode_setup_2d.hpp"
#include "run2d/run_loop_2d.hpp"

namespace tyx::run2d {

namespace {

// The tracer's per-ray tables as the laws index them (entry k - 1 for ray k).
std::span<double> ray_table_of(rays2d::RaySetRecords& rays) { return rays.ray_start.values(); }
std::span<double> segment_charges_of(Run2DState& state) {
  return {state.segment_charges.data() + 1, state.segment_charges.size() - 1};
}

void set_up_cathode(Session& session, Run2DState& state, RunLoop2D& loop, const std::string& keyword,
                    int& ray_count) {
  rays2d::RaySetRecords& rays = loop.rays;
  rays2d::CathodeState2D& cs = rays.cathode;
  CathodeData& c = loop.cathode.data;
  // The class of the set as the tracer set it up.
  c.cathode_present = 1;
  c.thermionic_cathode = cs.thermionic_cathode;
  c.field_emission_cathode = cs.field_emission_cathode;
  c.zero_energy_start = cs.zero_energy_rays;
  c.emission_constants = cs.field_emission_constants;
  c.moved_distance = rays.fe_xm;
  c.moved_distance_given = rays.fe_xm_given;
  c.user_thermionic_law = cs.user_cathode_1;
  c.user_field_law = cs.user_cathode_2;
  c.stochastic_last_only = loop.flags.stochastic_last_only;
  loop.cathode.user_block.name = cs.user_file_name;

  const int n = state.geometry.segment_count;

  CathodeSetupRecords2D r{session, c, state.particle_constants, state.particle, state.electrodes.segments,
                          loop.cathode.random};
  r.input_unit = rays.pass.input_unit;
  r.variable_particle = state.particle.variable_mass;
  r.ray_charge_mass = rays.ray_charge_mass.values();
  r.zero_charge_offset = state.electrodes.charge.zero_charge_offset;
  r.system_size = state.geometry.system_size;
  r.batch_mode = session.flags.batch_mode;
  r.output_headers = state.general.output_headers;
  r.meridional_flag = &rays.meridional_flag;
  r.nonmeridional_flag = &rays.nonmeridional_flag;
  std::vector<double>& V = loop.cathode.voltages;
  V.resize(static_cast<std::size_t>(std::max(state.voltages.voltage_count, 0)));
  for (int k = 1; k <= state.voltages.voltage_count; ++k) V[static_cast<std::size_t>(k - 1)] = state.voltages.voltage(k);
  int virtual_count = 0;
  CATHODE_TRAJ(r, state.geometry_kind, ray_count, ray_table_of(rays), state.geometry.reference_length, virtual_count, n,
               V, std::span<double>(cs.surface_potential.data() + 1, rays2d::max_rays), state.printing_level, keyword);

  // What the tracer's cathode start reads.
  const int rays_made = std::min(ray_count, rays2d::max_rays);
  for (int k = 1; k <= rays_made; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    cs.normals(1, k) = c.cathode_normals[kk][0];
    cs.normals(2, k) = c.cathode_normals[kk][1];
    for (int j = 1; j <= 3; ++j) cs.emission_record(j, k) = c.emission_velocities[kk][static_cast<std::size_t>(j - 1)];
    cs.emission_record(4, k) = 0.0;
  }
  cs.temperature = c.cathode_temperature;
  cs.work_function = c.cathode_work_function;
  if (c.thermionic_cathode == 1) cs.previous_max_density = c.initial_current_density;
  cs.thermal_velocities = c.thermionic_cathode == 1 && c.zero_energy_start == 0 && c.thermal_start == 1 ? 1 : 0;
  if (cs.user_cathode_2 == 1) cs.us2_distance_factor = c.emission_value;
  cs.emission_value = c.thermionic_cathode == 1 ? 0.0 : c.emission_value;
  c.user_start_velocity = 0;
  // A curved cathode's region, which limits the first steps of the rays.
  const bool curved = c.thermionic_cathode == 1 && c.zero_energy_start == 0 && c.outer_points > 0;
  cs.curved_count = curved ? c.outer_points : 0;
  cs.curved_depth = c.cathode_depth;
  cs.curved_start_distance = c.start_distance;
  cs.curved_margin = c.nearest_midpoint_distance;
  cs.curved_reference = c.reference_point;

  // The run loop's counts of the virtual cathode segments, and the fields'.
  const bool limited = c.thermionic_cathode == 1 && c.zero_energy_start == 0;
  loop.cathode_segments = c.cathode_segments;
  loop.inner_points = limited ? c.inner_points : 0;
  loop.outer_points = limited ? c.outer_points : 0;
  loop.interpolation_points = limited ? c.interpolation_points : 0;
  fields2d::CathodeCounts2d& counts = state.field_records.cathode;
  counts.cathode_flag = 1;
  counts.cathode_segments = c.cathode_segments;
  counts.virtual_per_segment = loop.interpolation_points;
  // The charges of the cathode region that the emission law puts on the
  // virtual segments are felt by the fields from now on.
  counts.virtual_flag = limited && loop.interpolation_points > 0 ? 1 : 0;
}

// The records the laws read, gathered for one call.
struct LawCall2D {
  Run2DState& state;
  RunLoop2D& loop;
  LangmuirPackage langmuir;
  EmissionRecords2D records;

  LawCall2D(Session& session, Run2DState& s, RunLoop2D& l)
      : state(s),
        loop(l),
        langmuir{session, xi_eta_arguments, xi_eta_values},
        records{session,
                l.cathode.data,
                s.particle,
                s.particle_constants,
                s.electrodes.segments,
                langmuir,
                l.cathode.user_block,
                [&s](Session& call_session, CathodeUserBlock2D& block) { call_user_cathode(call_session, s, block); },
                s.geometry_kind,
                s.printing_level,
                s.general.output_headers,
                [&s](const Point2& p) {
                  const int n = s.geometry.segment_count;
                  return fields2d::POTENTIAL(*s.field, s.rays.ray_method_letter, {p[0], p[1]}, n,
                                             segment_charges_of(s), s.geometry.symmetry, s.iteration_counter);
                }} {}

  // The user law through emitter2's `cmuser_cathode`.
  static void call_user_cathode(Session& session, Run2DState& s, CathodeUserBlock2D& block) {
    tyx::CathodeUserBlock2D glue_block;
    glue_block.input = block.input;
    glue_block.output = block.output;
    glue_block.name = block.name;
    glue2d::CATHODE(session, s.plugins, glue_block);
    block.output = glue_block.output;
  }

  int iteration() const { return state.iteration_counter; }
  int last() const { return loop.last_iteration; }
  std::span<double> times() { return loop.rays.start_times; }
  std::span<const int> ray_ends() const { return loop.rays.ray_plot_end; }
  int& ray_flag(int k) { return loop.rays.ray_plane_flags(1, k); }
};

}  // namespace

int cathode_region_charge(Session& session, Run2DState& state, RunLoop2D& loop, int i) {
  LawCall2D c(session, state, loop);
  const rays2d::CathodeState2D& cs = loop.rays.cathode;
  const auto k = static_cast<std::size_t>(i);
  const double V = cs.start_potential[k] - cs.surface_potential[k];
  const int n = state.geometry.segment_count;
  // The law works on the ray's emission-law current; its deposit current
  // (which a scattering plug-in may have changed) becomes the law's.
  double& current = loop.rays.ray_current(1, i);
  int inside = 0;
  if (loop.cathode.data.thermal_energy < 1e-8) {
    Point2 work{};
    CHILD_LAW(c.records, i, n, segment_charges_of(state), 'a', current, c.iteration(), c.last(), c.times(), V,
              c.ray_ends(), c.ray_flag(i), work, ray_table_of(loop.rays));
  } else {
    const double v = cs.emission_record(3, i);
    const double E0 = 0.5 * state.particle_constants.particle_mass * v * v / 1.602189e-19;
    const double accuracy = std::clamp(state.accuracy.ray_inaccuracy / state.general.inaccuracy_factor, 0.001, 0.3);
    const double previous = current;
    double minimum = 0.0;
    LANGMUIR_J(c.records, i, n, current, minimum, segment_charges_of(state), V, previous, accuracy, inside, 'a', E0,
               loop.rays.start_times[k - 1], c.iteration(), c.ray_ends(), c.ray_flag(i));
  }
  loop.rays.ray_current(2, i) = current;
  return inside;
}

void bind_program_sources(Run2DState& state, RunLoop2D& loop) {
  rays2d::RaySources2D& s = loop.sources;
  if (!s.cathode_traj) {
    s.cathode_traj = [&state, &loop](Session& session, const std::string& keyword, int& ray_count) {
      set_up_cathode(session, state, loop, keyword, ray_count);
    };
  }
  if (!s.clear_virtual_charges) {
    // A space-charge-limited set starts its virtual cathode segments, which
    // follow the ordinary ones, without charge.
    s.clear_virtual_charges = [&state](Session&) {
      std::vector<double>& q = state.segment_charges;
      const int n = state.geometry.segment_count;
      std::fill(q.begin() + std::clamp(n + 1, 1, static_cast<int>(q.size())), q.end(), 0.0);
    };
  }
  if (!s.child_law) {
    s.child_law = [&state, &loop](Session& session, rays2d::CathodeRayEmission2D& e) {
      LawCall2D c(session, state, loop);
      loop.cathode.data.user_start_velocity = 0;
      CHILD_LAW(c.records, e.ray, state.geometry.segment_count, segment_charges_of(state), 'b', e.current,
                c.iteration(), c.last(), c.times(), e.potential_difference, c.ray_ends(), c.ray_flag(e.ray),
                e.start_point, ray_table_of(loop.rays));
      e.user_start_velocity = loop.cathode.data.user_start_velocity;
    };
  }
  if (!s.langmuir_j) {
    s.langmuir_j = [&state, &loop](Session& session, rays2d::CathodeRayEmission2D& e) {
      LawCall2D c(session, state, loop);
      // The cap of an iteration is the density of its "ite" line; the first
      // pass takes the Child density of the gap.
      const double cap = loop.rays.cathode.max_current_density;
      if (cap != 0.0) loop.cathode.data.maximum_cathode_current_density = cap;
      double minimum = 0.0;
      int inside = 0;
      LANGMUIR_J(c.records, e.ray, state.geometry.segment_count, e.current, minimum, segment_charges_of(state),
                 e.potential_difference, e.current_guess, e.inaccuracy_ratio, inside, 'b', e.initial_energy,
                 loop.rays.start_times[static_cast<std::size_t>(e.ray - 1)], c.iteration(), c.ray_ends(),
                 c.ray_flag(e.ray));
      e.langmuir_value = minimum;
    };
  }
  if (!s.fowler_nord) {
    s.fowler_nord = [&state, &loop](Session& session, rays2d::CathodeRayEmission2D& e) {
      LawCall2D c(session, state, loop);
      loop.cathode.data.user_start_velocity = 0;
      FOWLER_NORD(c.records, e.ray, e.current, e.surface_field, c.times(), loop.cathode.law_values, e.start_point,
                  c.iteration(), c.last(), state.printing_level, ray_table_of(loop.rays), c.ray_flag(e.ray));
      // F of the ray's start energy, and the start direction of a user law.
      e.field_factor = loop.cathode.law_values[static_cast<std::size_t>(e.ray - 1)];
      e.user_start_velocity = loop.cathode.data.user_start_velocity;
    };
  }
  if (!s.schottky) {
    s.schottky = [&state, &loop](Session& session, rays2d::CathodeRayEmission2D& e) {
      LawCall2D c(session, state, loop);
      SCHOTTKY(c.records, e.ray, e.current, e.surface_field, c.times(), loop.cathode.law_values, c.ray_flag(e.ray));
      e.field_factor = loop.cathode.law_values[static_cast<std::size_t>(e.ray - 1)];
    };
  }

  RunLoopSeams2D& seams = loop.seams;
  if (!seams.plot_previous_rays) {
    seams.plot_previous_rays = [](Session& session, Run2DState& st, RunLoop2D& l) {
      l.redraw.last_set_ray_count = 0;
      rays2d::PLOTTRAJECT(session, l.drawing, l.rays, l.redraw, l.redraw_colour, st.printing_level,
                          st.general.output_headers);
    };
  }
  if (!seams.beam_section_line) {
    seams.beam_section_line = [](Session& session, Run2DState& st, RunLoop2D& l, int ray_count, double a, double b) {
      l.beam_section =
          rays2d::BEAM_SECTION_LINE(session, l.rays, ray_count, {a, b}, st.geometry.reference_length, st.rays.reuse_rays);
    };
  }
}

}  // namespace tyx::run2d
