// The neighbouring routines that the run driver calls through
// `RunDriverServices`:
// - the electrode division is the segment geometry's;
// - SEGCHRG is the charge solution of the field library, working on the
//   run's own records: the primary and final segments, the curvature table,
//   the solid electrodes and subdivision numbers of the electrode reader,
//   the field records (options, inaccuracies, counts) and the charge
//   solution's record, which keeps the unit charge sets for the run; the
//   same context forms the kept charge matrix for the space-charge passes
//   when the segment options did not keep it;
// - LOADLIB is the plug-in glue's, loading custom3d into the program's glue;
//   it also binds the user magnetic field routine of the magnetic records
//   to that glue (the time-dependent voltages and the user electric field
//   reach it through the field library's services);
// - LOADSCAT is the plug-in glue's, loading deflex3;
// - SETUP_NEIGHBOURS is the linear charge model's neighbour search over the
//   run's segments (after a reload as after a new solution).
#include <array>
#include <string>

#include "fields3d/charge_matrix.hpp"
#include "fields3d/charge_solution_driver.hpp"
#include "fields3d/linear_charges.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "geometry3d/segment_geometry_division.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

ElectrodeDivision& ProgramRunDriverServices::electrode_division(Run3DState& state) {
  if (!division_) division_ = std::make_unique<SegmentGeometryDivision>(state.electrode_records, state.geometry);
  return *division_;
}

void ProgramRunDriverServices::SEGCHRG(Session& session, Run3DState& state, int printing_level,
                                       int initial_number_of_segments, int& number_of_primary_segments,
                                       int& number_of_segments, const SymmetryArray& symmetry,
                                       int number_of_voltages, double general_reference_length,
                                       const std::string& shown_name) {
  // The segment cache of the solution is built afresh from the segments the
  // solution has in hand; the field routines' neighbours are the program's.
  SegmentCache cache;
  const NeighbourServices services(session, state.plugins);
  ChargeSolutionContext ctx = charge_solution_context(session, state, cache, services);
  // The plane codes x=0, y=0, z=0, x=y; the combined flags behind them are
  // the run driver's own.
  const std::array<int, 4> plane_codes{symmetry[0], symmetry[1], symmetry[2], symmetry[3]};
  ::tyx::SEGCHRG(ctx, printing_level, initial_number_of_segments, number_of_primary_segments, number_of_segments,
                 plane_codes, number_of_voltages, general_reference_length, shown_name);
}

ChargeSolutionContext ProgramRunDriverServices::charge_solution_context(Session& session, Run3DState& state,
                                                                        SegmentCache& cache,
                                                                        const NeighbourServices& services) {
  ElectrodeReaderRecords& reader = state.electrode_records;
  return ChargeSolutionContext{session,        state.primary_segments,     reader.curvature_table,
                               state.segments, state.geometry,             reader.solid_electrodes,
                               reader.subdivision_memory, state.field,     cache,
                               services,       state.charge,               state.charge_run};
}

// The matrix is built at the working inaccuracy that the charge solution
// left (its last stage's), which the ray-tracing inaccuracy replaced; the
// tracing's is put back afterwards.
void ProgramRunDriverServices::form_kept_charge_matrix(Session& session, Run3DState& state) {
  GeneralOptions& g = state.general;
  struct Restore {
    GeneralOptions& g;
    double tracing;
    ~Restore() { g.potential_inaccuracy = tracing; }
  } restore{g, g.potential_inaccuracy};
  g.potential_inaccuracy = g.charge_inaccuracy_saved;
  SegmentCache cache;
  const NeighbourServices services(session, state.plugins);
  ChargeSolutionContext ctx = charge_solution_context(session, state, cache, services);
  write_kept_charge_matrix(ctx, state.values.number_of_segments, state.geometry.reflection.plane_codes);
}

// The neighbours of the segments the linear charge model covers: the final
// segments less the virtual cathode and the selected segments, as the charge
// solution counted them (and the binary file restores the count).
void ProgramRunDriverServices::SETUP_NEIGHBOURS(Session& session, Run3DState& state, int) {
  ::tyx::SETUP_NEIGHBOURS(session, state.segments, state.geometry.reflection, state.charge.linear_charge_segments,
                          state.field.eval.neighbours);
}

void ProgramRunDriverServices::LOADLIB(Session& session, Run3DState& state) {
  ::tyx::LOADLIB(state.plugins);
  state.magnetic_field.services.USERBC = [&session, &state](UserRoutineBlock& block) {
    USERBC(session, state.plugins, block);
  };
}

void ProgramRunDriverServices::LOADSCAT(Session&, Run3DState& state) { ::tyx::LOADSCAT(state.plugins); }

}  // namespace tyx
