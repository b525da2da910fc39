// The segment charges for the voltages of the run, superposed from the unit
// charge sets: q(i) = sum over k of V(k) U(i, k). With the zero-total-charge
// option every voltage is first lowered by one offset, Qtot / Qunit, the
// total charge for the voltages given over the total for all voltages at
// 1 V, so that the charges sum to zero; potentials then have the offset
// added back, so that they stay relative to the voltages as entered.
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "run3d/mainpr_phases.hpp"

namespace tyx::mainpr {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

// The charge of segment i for the present voltages 1..voltage_count.
double superposed_charge(const Run3DState& state, int i) {
  double q = 0.0;
  for (int k = 1; k <= state.voltages.voltage_count; ++k) q += state.voltages.voltage(k) * state.unit_charges(i, k);
  return q;
}

void form_usual_charges(Run3DState& state) {
  AppliedVoltages& a = state.voltages;
  ChargeOptions& c = state.charge_options;
  const int n = state.values.number_of_segments;
  std::vector<double>& charge = state.values.segment_charges;

  double total = 0.0;
  double unit_total = 0.0;
  for (int i = 1; i <= n; ++i) {
    charge[static_cast<std::size_t>(i - 1)] = superposed_charge(state, i);
    total += charge[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= a.voltage_count; ++k) unit_total += state.unit_charges(i, k);
  }
  // Without any charge (nothing solved, as in a view-only run) there is
  // nothing to balance: the offset stays 0 rather than 0/0.
  const double offset = (c.zero_total_charge == 'n' || unit_total == 0.0) ? 0.0 : total / unit_total;
  c.zero_charge_offset = offset;
  c.potential_offset = offset;
  for (int k = 1; k <= a.voltage_line_count; ++k) {
    a.entered_voltage(k) = a.voltage(k);
    a.voltage(k) -= offset;
  }
  for (int i = 1; i <= n; ++i) charge[static_cast<std::size_t>(i - 1)] = superposed_charge(state, i);
}

// Imported charges on the selected segments (the last n - M): the ordinary
// segments carry what the marked voltages and the imported charges induce,
// the selected segments their imported charges; no offset.
void form_imported_charges(Run3DState& state) {
  AppliedVoltages& a = state.voltages;
  ChargeOptions& c = state.charge_options;
  const ImportOptions& imp = state.import_options;
  const int n = state.values.number_of_segments;
  const int m = imp.ordinary_segments;
  const int extra = a.voltage_count + 1;
  std::vector<double>& charge = state.values.segment_charges;

  c.zero_charge_offset = 0.0;
  c.potential_offset = 0.0;
  for (int k = 1; k <= a.voltage_line_count; ++k) a.entered_voltage(k) = a.voltage(k);
  double marked_sum = 0.0;
  for (int k = 1; k <= a.voltage_count; ++k)
    if (imp.import_voltage_flags(k) == 1) marked_sum += a.voltage(k);
  for (int i = 1; i <= m; ++i) {
    double q = 0.0;
    for (int k = 1; k <= a.voltage_count; ++k)
      if (imp.import_voltage_flags(k) == 1) q += a.voltage(k) * state.unit_charges(i, k);
    charge[static_cast<std::size_t>(i - 1)] = q + (marked_sum - 1.0) * state.unit_charges(i, extra);
  }
  for (int i = m + 1; i <= n; ++i) charge[static_cast<std::size_t>(i - 1)] = state.unit_charges(i, extra);
}

}  // namespace

void form_segment_charges(Session&, Run3DState& state) {
  if (state.import_options.import_charges == 1) {
    form_imported_charges(state);
  } else {
    form_usual_charges(state);
  }
}

void list_charges_for_capacitance(Session& session, Run3DState& state) {
  const MainprValues& v = state.values;
  if (v.printing_level != 2) return;
  const GeneralOptions& g = state.general;
  const bool worded = g.output_headers == 1;
  // The ray output file is written before the information box at every step.
  auto both = [&](std::string_view text) {
    session.units.write(unit7, text);
    session.units.write(unit2, text);
  };
  auto worded_only = [&](std::string_view text) {
    if (worded) session.units.write(unit7, text);
    session.units.write(unit2, text);
  };

  worded_only("\n\nFor capacitance calculations\nusing the following specified applied voltages:");

  static const fio::Format voltage_line("('Voltage number',I4,' value',1P,E13.5)");
  static const fio::Format bare_voltage("(I4,1P,E13.5)");
  for (int k = 1; k <= state.voltages.voltage_count; ++k) {
    const double voltage = state.voltages.voltage(k);
    session.units.write(unit7, worded ? voltage_line : bare_voltage, k, voltage);
    session.units.write(unit2, voltage_line, k, voltage);
  }

  if (state.charge_options.zero_total_charge == 'y') {
    static const fio::Format offset_lines(
        "('Note that the zero-total-charge option has been chosen'/'and that the offset voltage is',1P,E13.5)");
    static const fio::Format bare_offset("(1P,E13.5)");
    const double offset = state.charge_options.zero_charge_offset;
    session.units.write(unit7, worded ? offset_lines : bare_offset, offset);
    session.units.write(unit2, offset_lines, offset);
  }

  if (state.switches.symmetry_in_use == 1) {
    worded_only("Note that planes of reflection symmetry are in use\n"
                "and that only the un-reflected segments are given below.");
  }
  worded_only("Number and middle coordinates of segment, charge, cumulative charge:");

  static const fio::Format row("(I5,3(1P,E11.3),2(E16.7))");
  double cumulative = 0.0;
  for (int i = 1; i <= v.number_of_segments; ++i) {
    const double c = v.segment_charges[static_cast<std::size_t>(i - 1)] / 1000.0;
    cumulative += c;
    const SegmentRecord& s = state.segments[i];
    const std::string line = fio::write(row, i, s(seg::centre), s(seg::centre + 1), s(seg::centre + 2), c, cumulative);
    both(line);
  }
  both("\n\n");
}

}  // namespace tyx::mainpr
