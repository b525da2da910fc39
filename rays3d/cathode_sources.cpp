/*
 * Connects the ray-set interface to the free cathode routines by gathering the records of a pass
 * and the bound services into the arguments those routines take. ProgramRaySetSources forwards
 * both cathode keywords through a CathodeRaySetSources built for each call, so services must be
 * bound before a cathode set is met.
 */
#include "rays3d/cathode_sources.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace tyx {

void CathodeRaySetSources::LOADCATHODE(Session&, TracerRecords&) {
  // Without glue the call does nothing. The tyx:: prefix is needed because the member of the same
  // name hides the free function.
  if (services_.glue != nullptr) tyx::LOADCATHODE(*services_.glue);
}

void CathodeRaySetSources::CATHODE_TRAJ(Session& session, TracerRecords& r) {
  RayPassState& p = r.pass;
  const std::string& keyword = p.set_keyword;
  if (keyword == "the" || keyword == "us1") {
    // Clears the charges behind the segments counted so far and keeps theirs: with 3 segments,
    // entries 0 to 2 stay. A negative count clears from the start, and one at or beyond the table
    // size clears nothing.
    const std::size_t first = static_cast<std::size_t>(std::max(r.segment_count, 0));
    if (first < r.segment_charges.size()) std::fill(r.segment_charges.begin() + static_cast<std::ptrdiff_t>(first), r.segment_charges.end(), 0.0);
  }
  CathodeSetupRecords setup{.session = session,
                            .cathode = r.cathode,
                            .constants = r.particle_constants,
                            .particle = r.particle,
                            .segments = services_.segments,
                            .random = services_.random,
                            .input_unit = p.input_unit,
                            .variable_particles = r.particle.variable_mass,
                            .ray_particles = std::span<double>(p.ray_particles.values()),
                            .zero_charge_shift = services_.zero_charge_shift,
                            .batch_mode = services_.batch_mode,
                            .first_trace_of_run = p.pass_count == 0 ? 1 : 0,
                            .output_headers = r.general.output_headers,
                            .segment_cache = services_.segment_cache};
  const int count = r.voltages.voltage_count;
  const std::vector<double>& all = r.voltages.voltage.values();
  // The count is limited to the stored values, so the view cannot run past the vector: a count of
  // 5 with 3 values gives 3, a negative count an empty view.
  const std::span<const double> voltages(all.data(), static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(all.size()))));
  CathodeRayTables& t = r.cathode.rays;
  tyx::CATHODE_TRAJ(setup, p.set_ray_count, std::span<double>(p.ray_source_table.values()), r.general_reference_length,
                    virtual_count_, r.segment_count, voltages, t.surface_potentials, t.emission_values,
                    t.segment_normals, r.ray_options.print_level, keyword);
}

CathodeRaySetSources ProgramRaySetSources::cathode_sources() {
  // Checked before the pointer is dereferenced, so an unbound cathode set ends in an exception.
  if (services_ == nullptr) throw std::logic_error("a cathode set was met with no cathode services bound");
  return CathodeRaySetSources(*this, *services_);
}

void ProgramRaySetSources::CATHODE_TRAJ(Session& session, TracerRecords& records) {
  cathode_sources().CATHODE_TRAJ(session, records);
}

void ProgramRaySetSources::LOADCATHODE(Session& session, TracerRecords& records) {
  cathode_sources().LOADCATHODE(session, records);
}

}  // namespace tyx
