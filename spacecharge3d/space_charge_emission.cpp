// Space-charge-limited emission: the Child law (with the user law of a us1
// set) and Langmuir's law with thermal velocities.
#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "emission/emission_formulas.hpp"
#include "spacecharge3d/emission_laws.hpp"

namespace tyx {

namespace {

// Rays count from 1 and the arrays from 0, so ray 1 gives element 0; a ray of 0 would wrap round
// to a huge unsigned index.
std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Whether ray i of the pass was traced and emitted, so that its charge
// counts: ray 1 holds points 1 .. ray_ends(1), ray i points ray_ends(i-1)+1
// .. ray_ends(i).
bool ray_counts(int ray, std::span<const int> ray_ends, int emitting) {
  if (emitting != 1) return false;
  // Ray 1 has no predecessor in ray_ends; more than one point means at least one step was traced.
  if (ray == 1) return ray_ends[0] > 1;
  // With ray_ends(i-1) = 10 the ray starts at point 11: an end of 11 is a single point without a
  // step and fails, an end of 12 passes.
  return ray_ends[index(ray - 1)] + 1 < ray_ends[index(ray)];
}

// The user law of a us1 set.
void user_child_law(EmissionRecords& r, int ray, double& ray_current, int pass_count, int last_pass,
                    std::span<double> start_times, double dV, int& emitting, const Vec3& start_point,
                    std::span<double> ray_source_table) {
  // The segment records take the one-based ray number itself, unlike the arrays reached through
  // index().
  const SegmentRecord& s = r.segments[ray];
  CathodeUserBlock& b = r.user_block;
  b.input_value(1) = 1.0;
  const Vec3 c = s.vec(seg::centre);
  b.input_value(3) = c.x;
  b.input_value(4) = c.y;
  b.input_value(5) = c.z;
  b.input_value(6) = start_point.x;
  b.input_value(7) = start_point.y;
  b.input_value(8) = start_point.z;
  b.input_value(9) = s(seg::area);
  b.input_value(10) = 0.0;
  b.input_value(11) = dV;
  b.input_value(12) = r.constants.charge_number;
  b.input_value(13) = r.constants.particle_mass;
  // The added 0.1 keeps the pass number intact when the value is truncated to an integer: 3.1
  // gives 3.
  b.input_value(14) = pass_count + 0.1;
  b.input_value(15) = r.cathode.cathode_current_density;
  const std::size_t start = index(ray) * ray_source_record_length;
  if (pass_count >= 1) b.output_value(1) = r.cathode.user_cathode_currents[index(ray)];
  for (int k = 0; k < 3; ++k) b.output_value(3 + k) = ray_source_table[start + 3 + static_cast<std::size_t>(k)];
  // In the pass before the last of a special stochastic run the user law is not called, and the
  // stored current and start velocity stand.
  const bool keep_stored = r.special_stochastic != 0 && pass_count == last_pass - 1;
  if (!keep_stored && r.glue != nullptr) CATHODE(r.session, *r.glue, b);
  ray_current = b.output_value(1);
  // The flag is only raised here; a negligible current leaves it as the caller had it.
  if (std::abs(ray_current) > 1e-10) emitting = 1;
  r.cathode.user_cathode_currents[index(ray)] = ray_current;
  start_times[index(ray)] = 0.0;
  // Set after the call, so the call above still saw the slot's earlier value.
  b.input_value(2) = 1.0;
  // A velocity that is not practically zero goes back into the ray's source record, from which the
  // next call preloads it; otherwise the record stays untouched.
  if (std::abs(b.output_value(3)) + std::abs(b.output_value(4)) + std::abs(b.output_value(5)) > 1e-10) {
    for (int k = 0; k < 3; ++k) ray_source_table[start + 3 + static_cast<std::size_t>(k)] = b.output_value(3 + k);
    r.cathode.user_start_velocity = 1;
  } else {
    r.cathode.user_start_velocity = 0;
  }
}

}  // namespace

namespace {

// The Child gap of ray i's segment as the run's records give it.
ChildGap child_gap_of(const EmissionRecords& r, int ray) {
  const CathodeData& c = r.cathode;
  ChildGap g;
  // The numbering is crossed: K comes from factor 2 and eps from factor 1.
  g.K = r.particle.cathode_factor_2;
  g.eps = r.particle.cathode_factor_1;
  g.charge_sign = r.particle.charge_sign;
  g.charge_number = r.constants.charge_number;
  g.mass = r.constants.particle_mass;
  g.pi_value = r.constants.pi_value;
  g.area = r.segments[ray](seg::area);
  g.d = c.inner_distance;
  g.shape_factor = c.segment_child_factors[index(ray)];
  return g;
}

}  // namespace

// Mode 'b' sets the current, start time and emitting flag and leaves the virtual charges alone.
// Any other mode reads that current and flag and writes only the charges, so it relies on values
// set beforehand.
void CHILD_LAW(EmissionRecords& r, int ray, int segment_count, std::span<double> virtual_charges, char mode,
               double& ray_current, int pass_count, int last_pass, std::span<double> start_times,
               double potential_difference, std::span<const int> ray_ends, int& emitting, const Vec3& start_point,
               std::span<double> ray_source_table) {
  const CathodeData& c = r.cathode;
  const ChildGap g = child_gap_of(r, ray);

  if (mode == 'b') {
    if (c.user_cathode_law[cathode::thermionic_law] == 1) {
      user_child_law(r, ray, ray_current, pass_count, last_pass, start_times, potential_difference, emitting,
                     start_point, ray_source_table);
      return;
    }
    // The incoming ray_current is an input here and is replaced only afterwards.
    const ChildStart s = child_start(g, ray_current, potential_difference, pass_count);
    if (std::abs(s.density) > 1e-10) emitting = 1;
    ray_current = s.current;
    start_times[index(ray)] = s.time;
    return;
  }

  // The charges of the inner virtual segments of the ray.
  const int n = c.inner_point_count;
  // Each ray owns a block of interpolation_points entries behind the segment_count segment
  // entries: with 100 segments and 6 points, ray 3 starts at 112. subspan does not check the
  // range.
  const auto first = static_cast<std::size_t>(segment_count + (ray - 1) * c.interpolation_points);
  const std::span<double> inner = virtual_charges.subspan(first, static_cast<std::size_t>(n));
  if (!ray_counts(ray, ray_ends, emitting)) {
    // Zeroing clears charges left from an earlier call, which would otherwise still count.
    std::fill(inner.begin(), inner.end(), 0.0);
    return;
  }
  // The factors are read at the same offset as the charges, so both arrays must share one layout.
  const std::span<const double> W(c.virtual_child_factors.data() + first, static_cast<std::size_t>(n));
  child_layer_charges(g, ray_current, potential_difference, W, inner);
}

void LANGMUIR_J(EmissionRecords& r, int ray, int segment_count, double& ray_current, double& minimum_potential,
                std::span<double> virtual_charges, double potential_difference, double current_guess,
                double tolerance, int& beyond_flag, char mode, double normal_energy, double& start_time,
                int pass_count, std::span<const int> ray_ends, int& emitting) {
  CathodeData& c = r.cathode;
  // Designated initializers must follow the order in which LangmuirGap declares its members.
  const LangmuirGap g{.package = r.langmuir,
                      .gap = child_gap_of(r, ray),
                      .kT = c.thermal_energy,
                      .J0 = c.cathode_current_density,
                      .CL = r.particle.cathode_factor_3,
                      .CT = r.particle.cathode_factor_4,
                      .inner_layers = c.inner_point_count,
                      .maximum_density = c.maximum_current_density};
  const auto first = static_cast<std::size_t>(segment_count + (ray - 1) * c.interpolation_points);
  const std::span<double> all = virtual_charges.subspan(first, static_cast<std::size_t>(c.interpolation_points));
  // A view of the front of the same storage, so writes through inner show in all.
  const std::span<double> inner = all.first(static_cast<std::size_t>(c.inner_point_count));
  const std::span<const double> W(c.virtual_child_factors.data() + first,
                                  static_cast<std::size_t>(c.inner_point_count));
  // The step test of ray_counts without its emitting condition, since emitting is handed over
  // separately.
  const bool has_steps = ray == 1 ? ray_ends[0] > 1 : ray_ends[index(ray - 1)] + 1 < ray_ends[index(ray)];
  const LangmuirEmission e = langmuir_emission(g, potential_difference, current_guess, tolerance, mode, normal_energy,
                                               pass_count, has_steps, emitting, W, inner, all);
  beyond_flag = e.beyond_minimum;
  ray_current = e.current;
  minimum_potential = e.minimum;
  // In other modes without an early exit the caller's start time is kept.
  if (e.early_exit == 1 || mode == 'b') start_time = e.time;
}

}  // namespace tyx
