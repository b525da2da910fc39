/*
 * Builds the lines of the ray table, joining labels to formatted values. Both writers go through
 * set_line, which counts lines from 1 and pads to the table width, so a short text leaves nothing
 * of a longer one it replaces. Each writer ends by setting table.line to the line after its last
 * one.
 */
#include "frame3d/ray_table.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx::frame3d {

namespace {

// resize also cuts a text longer than width, so the result has exactly width characters.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string number_field(int n) {
  static const fio::Format i3("(I3)");
  return fio::write(i3, n);
}

void set_line(RayTable& table, int k, const std::string& text) {
  table.lines[static_cast<std::size_t>(k - 1)] = padded(text, ray_table_width);
}

constexpr std::array<const char*, 6> position_labels{"    x,mm =", "    y    =", "    z    =",
                                                     "   vx,m/s=", "   vy    =", "   vz    ="};

}  // namespace

void PRNT_TRJ(RayTable& table, const RayState& state, const RayTableSettings& settings) {
  set_line(table, 1, settings.method_letter == 'd' ? "direct method of ray tracing" : "mesh method of ray tracing");
  for (int k = 0; k < 6; ++k) set_line(table, k + 2, position_labels[static_cast<std::size_t>(k)] + ray_value_field(state[static_cast<std::size_t>(k)]));
  set_line(table, 8, "kin e,eV =" + ray_value_field(state[6]));
  set_line(table, 9, state[7] > unknown_potential ? std::string(" potl,V  =") : " potl,V  =" + ray_value_field(state[7]));
  set_line(table, 10, (settings.radius_letter == 's' ? "  rad,mm =" : "  rho,mm =") + ray_value_field(state[8]));
  set_line(table, 11, " time,ms =" + ray_value_field(state[9]));
  table.line = 12;
}

void PRNT_TRJ2(RayTable& table, const RayState& state, std::span<const double> voltages,
               const FocusParameters& focus, const std::function<double(int)>& magnetic_scale) {
  for (int k = 0; k < 6; ++k) set_line(table, k + 1, position_labels[static_cast<std::size_t>(k)] + ray_value_field(state[static_cast<std::size_t>(k)]));
  const int nf = std::clamp(focus.count, 0, max_focus_parameters);
  // With 18 or more parameters the block would start above the table; it
  // starts at line 1 then.
  const int h = std::max(1, nf < 7 ? 7 : 9 - nf / 2);
  set_line(table, h, "Focus optimization voltages:");
  const int first_magnetic = nf - focus.magnetic_count;  // positions beyond it are magnetic
  // Positions count from 1: with count 5 and magnetic_count 2, positions 1 to 3 are voltages, 4
  // and 5 magnetic. A voltage number outside the span counts as 0 and still gets the offset.
  auto value_of = [&](int position) {
    const int number = focus.number[static_cast<std::size_t>(position - 1)];
    if (position <= first_magnetic) {
      const double v = number >= 0 && static_cast<std::size_t>(number) < voltages.size()
                           ? voltages[static_cast<std::size_t>(number)]
                           : 0.0;
      return v + focus.voltage_offset;
    }
    return magnetic_scale ? magnetic_scale(number) : 0.0;
  };
  // Two parameters share a line: j = 3 takes the 5th and 6th. All ten lines are written, so those
  // past the last parameter become blank.
  for (int j = 1; j <= 10; ++j) {
    const int first = 2 * j - 1;
    std::string text;
    if (first <= nf) {
      text = number_field(focus.number[static_cast<std::size_t>(first - 1)]) + focus_value_field(value_of(first));
      if (first + 1 <= nf) {
        text += number_field(focus.number[static_cast<std::size_t>(first)]) + focus_value_field(value_of(first + 1));
      }
    }
    set_line(table, h + j, text);
  }
  table.line = h + 11;
}

}  // namespace tyx::frame3d
