// Lines of a user-equation electrode: the two variables with their ranges,
// up to four named parameters and the three equations x(u,v), y(u,v),
// z(u,v). Values close to multiples and fractions of pi are taken as those,
// so that a closed surface closes exactly.
#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "geometry3d/electrode_record.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::reader {

double snap_to_pi(double w) {
  const double sign = w < 0.0 ? -1.0 : 1.0;
  for (int n = 1; n <= 2; ++n) {
    if (std::fabs(std::fabs(w) - n * pi) < 0.001 * n * pi) w = sign * n * pi;
  }
  for (int n = 2; n <= 8; ++n) {
    if (std::fabs(std::fabs(w) - pi / n) < 0.001 * pi / n) w = sign * pi / n;
  }
  return w;
}

namespace {

// Values start in column 7, after the name field of columns 1 to 6.
std::string_view values_part(const std::string& line) { return std::string_view(line).substr(6, 74); }

void read_variable(ReaderCall& call, std::string& name, std::array<double, 2>& range) {
  const std::string line = read_text_line(call, FormatHint::plain);
  name = line.substr(0, UserEquationElectrodes::name_length);
  read_from_text(call, FormatHint::plain, values_part(line), range[0], range[1]);
  range[0] = snap_to_pi(range[0]);
  range[1] = snap_to_pi(range[1]);
}

}  // namespace

void read_user_equation_geometry(ReaderCall& call) {
  UserEquationElectrodes& user = call.records.user_equation_electrodes;
  user.user_electrode_count += 1;
  if (user.user_electrode_count > UserEquationElectrodes::max_electrodes) {
    report_error(call.session, "The maximum number of electrodes defined by users equations is 20.");
  }
  user.user_equations_present = 1;
  UserEquationElectrode& current = user.current;
  read_variable(call, current.user_names[0], current.u_range);
  read_variable(call, current.user_names[1], current.v_range);
  current.user_values = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int k = 2; k < 6; ++k) {
    const std::string line = read_text_line(call, FormatHint::plain);
    current.user_names[k] = line.substr(0, UserEquationElectrodes::name_length);
    if (line[0] == ' ') continue;  // parameter not used
    double value = 0.0;
    read_from_text(call, FormatHint::plain, values_part(line), value);
    current.user_values[k] = snap_to_pi(value);
  }
  for (int k = 0; k < 3; ++k)
    current.user_equations[k] = read_text_line(call, FormatHint::plain).substr(0, UserEquationElectrodes::equation_length);
  user[user.user_electrode_count] = current;

  ElectrodeRecord& r = call.record;
  const double u_width = std::fabs(current.u_range[0] - current.u_range[1]);
  const double v_width = std::fabs(current.v_range[0] - current.v_range[1]);
  if (!(u_width > 0.0) || !(v_width > 0.0)) {
    // A variable with an empty range gives no surface (and no size for the
    // reference length below).
    report_error(call.session, "Electrode number" + int_field(call.electrode_number, 4) +
                                   "\nThe range of the " + (u_width > 0.0 ? "second" : "first") +
                                   " variable of this users-equation electrode is empty:"
                                   "\nits lower and upper limits are the same.");
  }
  r.electrode_size = std::max(u_width, v_width);

  // A running geometric mean of the electrode sizes, the new electrode
  // having weight 1/N.
  const int N = call.electrode_number;
  if (N == 1) {
    call.general_reference_length = r.electrode_size;
  } else {
    call.general_reference_length =
        std::exp(((N - 1) * std::log(call.general_reference_length) + std::log(r.electrode_size)) / N);
  }
}

}  // namespace tyx::reader
