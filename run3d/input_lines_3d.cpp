// The Run3DState forms of the run driver's input-line routines: tyx3d's
// driver keeps its message lines in its state.
#include "run3d/input_lines.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {

// Lets code that holds a whole Run3DState call the input-line and message routines, which work on
// a MessageLines record. Each forwarding function takes that record out of state.values and calls
// the routine of the same name with it; the type of the second argument selects the other
// overload, so the call does not recurse. The two file-fault stops instead share
// stop_after_file_fault and add their own text and the import flag. Since the record is passed by
// reference, the lines these routines set stay in the state that the rest of the driver uses.
MessageLines& driver_message_lines(Run3DState& state) { return state.values.message_lines; }

// One non-zero option is enough: importing potentials without charges, or charges without
// potentials, counts as use of an import file.
bool import_file_in_use(const Run3DState& state) {
  return state.import_options.import_potentials != 0 || state.import_options.import_charges != 0;
}

// The view refers to a string literal, which lives as long as the program, so it remains valid
// after the return.
constexpr std::string_view processed_file_fault_text() {
  return "A fault has been encountered in reading the processed data file,\n"
         "which has now been deleted.  Please run the program again\n"
         "And apologies -it has not been possible to tell you before now.\n"
         "Have you edited the electrode data but forgotten to change\n"
         "the name of the processed data file?";
}

constexpr std::string_view binary_file_fault_text() {
  return "A fault has been encountered in reading one of the binary output files.\n"
         "Program terminated -and apologies -it was not possible to tell you before now.\n"
         "The processed data and binary files have been deleted. Please start again.\n"
         "Have you edited the electrode data but forgotten to change\n"
         "the name of the processed data file?";
}

}  // namespace

void FORMAT_ERROR_STOP(Session& session, Run3DState& state, fio::IoStat status, FormatAdvice advice) {
  FORMAT_ERROR_STOP(session, driver_message_lines(state), status, advice);
}

void FORMAT_ERROR_STOP(Session& session, Run3DState& state, std::string_view offending_line) {
  FORMAT_ERROR_STOP(session, driver_message_lines(state), offending_line);
}

std::string read_input_line(Session& session, Run3DState& state, std::size_t width) {
  return read_input_line(session, driver_message_lines(state), width);
}

// Differs from BINARY_FILE_FAULT only in the text passed; the import flag is worked out from the
// options at the moment of the fault.
void PROCESSED_FILE_FAULT(Session& session, Run3DState& state) {
  stop_after_file_fault(session, driver_message_lines(state), processed_file_fault_text(), import_file_in_use(state));
}

void BINARY_FILE_FAULT(Session& session, Run3DState& state) {
  // The "Reading binary file" window is closed by its owner on the way out.
  stop_after_file_fault(session, driver_message_lines(state), binary_file_fault_text(), import_file_in_use(state));
}

void SECONDARIES_STOP(Session& session, Run3DState& state, SecondariesMessage message) {
  SECONDARIES_STOP(session, driver_message_lines(state), message);
}

void stop_with_message(Session& session, Run3DState& state, std::string_view records) {
  stop_with_message(session, driver_message_lines(state), records);
}

void warn_with_message(Session& session, Run3DState& state, std::string_view records) {
  warn_with_message(session, driver_message_lines(state), records);
}

void open_failure_stop(Session& session, Run3DState& state, std::string_view file_name, OpenFailureText text) {
  open_failure_stop(session, driver_message_lines(state), file_name, text);
}

}  // namespace tyx
