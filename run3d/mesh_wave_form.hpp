// The mesh method with oscillating voltages, for both run drivers. The mesh
// caches can serve every instant of a run only when all voltages follow one
// common wave form: each segment charge is then a steady part plus an
// oscillating part times that form, and the caches keep the two parts of
// every node apart.
//
// `mesh_wave_form` checks that the voltages 1..voltage_count allow it (the
// same form and times; line sections of one shape), builds the two charge
// sets of segments 1..n (entry i - 1: the steady charge sum V(k) U(i, k) and
// the amplitude charge sum V1(k) U(i, k), each summed in voltage order), and
// returns the common wave form, scaled so that its first value (the
// amplitude, or level 1) is 1. A refusal shows its box and ends the run.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "common/message_lines.hpp"
#include "common/session.hpp"
#include "records3d/voltage_records.hpp"

namespace tyx {

std::array<double, AppliedVoltages::oscillation_slots> mesh_wave_form(
    Session& session, MessageLines& lines, const AppliedVoltages& v, int n,
    const std::function<double(int i, int k)>& unit_charge, std::vector<double>& steady,
    std::vector<double>& amplitude);

}  // namespace tyx
