// The six lines of an electrode given by users equations: the variable with
// its range, up to four named parameters, and the equations of r (or x) and
// z. Values within 0.1 per cent of simple fractions of pi are taken as
// those, so that a closed curve closes exactly.
#include <cmath>

#include "geometry2d/electrode_section_call.hpp"
#include "geometry3d/pi_snapping.hpp"
#include "geometry3d/reader_messages.hpp"

namespace tyx::geometry2d::section {

namespace {

// Values start in column 7, after the name field of columns 1 to 6.
std::string values_part(const std::string& line) { return line.substr(6, 74); }

}  // namespace

void read_user_equation_lines(SectionCall& call) {
  Session& session = call.session;
  ElectrodeInputRecords& records = call.records;
  UserEquationStore& store = records.user_equations;
  store.count += 1;
  records.users_equations_present = 1;
  if (store.count > UserEquationStore::max_electrodes) {
    reader::report_error(session, "The maximum number of electrodes defined by users equations is 20.");
  }
  UserEquationCurve& work = store.work;
  work = UserEquationCurve{};

  std::string line = read_line(call).substr(0, 80);
  work.names[0] = line.substr(0, UserEquationStore::name_length);
  read_from(call, values_part(line), false, work.range[0], work.range[1]);
  work.range[0] = reader::snap_to_pi(work.range[0]);
  work.range[1] = reader::snap_to_pi(work.range[1]);

  for (int k = 1; k < 5; ++k) {
    line = read_line(call).substr(0, 80);
    work.names[static_cast<std::size_t>(k)] = line.substr(0, UserEquationStore::name_length);
    if (line[0] == ' ') continue;  // parameter absent, value 0
    double value = 0.0;
    read_from(call, values_part(line), false, value);
    work.values[static_cast<std::size_t>(k)] = reader::snap_to_pi(value);
  }
  for (std::string& equation : work.equations) {
    equation = read_line(call).substr(0, UserEquationStore::equation_length);
  }
  store[store.count] = work;

  Electrode& e = call.e;
  e.users_slot = store.count;
  e.length = std::fabs(work.range[0] - work.range[1]);
  if (!(e.length > 0.0)) {
    // An empty range gives no curve, and no length for the reference length.
    reader::report_error(session, electrode_number_line(call) +
                                      "\nThe range of the variable of this users-equation electrode is empty:\n"
                                      "its start and end are the same.");
  }
  update_reference_length(call, e.length);
  e.first = {0.0, 0.0};
  e.second = {0.0, 0.0};
  e.centre = {0.0, 0.0};
  e.radius = 1.0;
  call.position += 1;
  if (call.position > most_segments_2d) {
    reader::report_error(session,
                         "The electrode section holds more than 1500 electrodes (cancelled\n"
                         "electrodes counted), more than a run can number.");
  }
  e.position = call.position;
}

}  // namespace tyx::geometry2d::section
