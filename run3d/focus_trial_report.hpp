// The report of one focus trial, in the ray output file (channel 7, when
// open) and the information box (channel 2), as both programs write it:
// on the first trial the number of rays and variables with the chosen
// measure of the size; then the trial number, the variables' values (the
// voltages with the zero-total-charge offset added back) and lines for the
// magnetic scale factors; then the size line, "=best so far" for a new best.
#pragma once

#include <vector>

#include "common/session.hpp"
#include "records3d/one_based.hpp"

namespace tyx {

struct FocusTrialReport {
  int output_headers = 1;
  int comma_output = 0;
  int rays_considered = 0;
  int variable_count = 0;
  // The first `voltage_variables` variables are voltages, the rest magnetic
  // scale factors; the numbers of the variables and of the magnetic ones
  // the component (1 to 4) of their scale factor.
  int voltage_variables = 0;
  const OneBasedList<int>* variable_numbers = nullptr;
  std::vector<int> magnetic_components;  // entry k for variable voltage_variables + 1 + k
  // One line for the whole field's scale factor, else a line per component.
  bool whole_field_scaling = false;
  bool per_component_scaling = false;
  double voltage_offset = 0.0;
  char size_measure = ' ';
  bool current_weights = false;  // space charge on and the ray currents weigh
  bool maximise_current = false;
  bool constraints_exceeded = false;
  int trial_counter = 0;  // after the count of this trial
  // The first report of a search or evaluation: the number of rays and
  // variables and the measure come first.
  bool first_report = false;
  int trial_limit = 0;
  // The number shown after "The number of the above focus iteration was":
  // the trial counter plus this.
  int shown_number_offset = 0;
  // tyx3d: the last trial of a set-mode run at the trial limit has its
  // size line written without the "Next focus iteration:" lines.
  bool last_trial_form = false;
};

void write_focus_trial_report(Session& session, const FocusTrialReport& r, char mode, const OneBasedList<double>& z,
                              double size, bool best);

}  // namespace tyx
