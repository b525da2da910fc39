// The lens line of tyx2d's input data file: the lens (focal) properties,
// when asked for, and then the potentials and fields before the rays. The
// lens evaluation changes the applied voltages, the segment charges and the
// requested inaccuracy; all three are put back to the run's values.
#include <memory>
#include <span>

#include "fields2d/lens_request_2d.hpp"
#include "run2d/field_output_2d.hpp"
#include "run2d/mainpr_phases_2d.hpp"
#include "run2d/segment_charges_2d.hpp"
#include "run3d/input_lines.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::run2d {

namespace {

std::span<double> run_charges(Run2DState& state) {
  return {state.segment_charges.data() + 1, static_cast<std::size_t>(state.geometry.segment_count)};
}

// The requested inaccuracy back to the run's, with its thresholds.
void restore_inaccuracy(Run2DState& state) {
  state.general.potential_inaccuracy = state.general.field_inaccuracy;
  fields2d::EVAL_THRESHOLDS(state.general, state.thresholds);
}

void lens_properties(Session& session, Run2DState& state) {
  AppliedVoltages& a = state.voltages;
  const int nseg = state.geometry.segment_count;
  auto tables = std::make_unique<fields2d::LensAxialTables>();
  fields2d::LensRequestContext ctx{session,
                                   state.general,
                                   state.thresholds,
                                   state.field_records,
                                   state.charge.unit_charges,
                                   *tables,
                                   {},
                                   {}};
  ctx.fill_axial_set = [&](int s, int n, double z1, double z2, std::span<double> q) {
    fields2d::lens_axial_values(*state.field, *tables, s, n, z1, z2, nseg, q, state.geometry.symmetry, 0);
  };
  ctx.axial_potential = [&](double z, std::span<double> q) {
    return fields2d::POTENTIAL(*state.field, 'd', {0.0, z}, nseg, q, state.geometry.symmetry, 0);
  };
  const std::span<double> V(a.voltage.values().data(), static_cast<std::size_t>(a.voltage_count));
  fields2d::EVAL_FOCPROP(ctx, nseg, run_charges(state), state.geometry.symmetry, 0, state.geometry_kind, V,
                         a.voltage_count, state.voltage_section.offset_voltage, state.lens.object_flag,
                         state.lens.object_z);
  // The voltages and charges of the run again.
  for (int k = 1; k <= a.voltage_count; ++k) {
    a.voltage(k) = a.entered_voltage(k) - state.voltage_section.offset_voltage;
  }
  superpose_unit_charges(state.charge.unit_charges, a, a.voltage_count, run_charges(state));
  restore_inaccuracy(state);
}

}  // namespace

void lens_step(Session& session, Run2DState& state) {
  MessageLines& lines = state.message_lines;
  const std::string line = read_input_line(session, lines, line_buffer_length);
  const char wanted = column(line, 1);
  if (wanted == 'y') {
    state.lens.object_flag = column(line, 3) == 'y' ? 1 : 0;
    if (state.lens.object_flag == 1) {
      read_input_values(session, lines, state.lens.object_z);
      limit_data_reals(session, {state.lens.object_z});
    }
    lens_properties(session, state);
  } else if (wanted != 'n') {
    CLEAR_S(lines);
    const std::string text =
        "An incorrect letter appears in the data file for the focal properties.\n"
        "Has the wrong number of applied voltages been entered by manual editing?";
    write_ray_output(session, text);
    lines.set_records(1, text);
    STOP_MESSAGE2(session, lines);
  }
  state.fields_after_rays = 0;
  state.repeat_after_run = 0;
  OUTPUT_POTSFLDS(session, state, state.general.charge_inaccuracy, state.printing_level);
  restore_inaccuracy(state);
}

}  // namespace tyx::run2d
