// The ray-part dialogs that both data builders show: each takes the editor
// context and the values it edits (their records differ between the two
// programs), and the few words in which the programs' texts differ.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/editors/editor_context.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/ray_info_section.hpp"

namespace tyx::builder3d {

// ---- tracing options --------------------------------------------------------------

// The range test of the two requested inaccuracies in percent: 0 inside
// 0.00001 .. 10 percent, else the box "Checking ray information" and 1.
int ray_inaccuracies_ok(EditorContext& editors, double ray_percent, double field_percent);

// Cancel of a tracing dialog: when the record differs from the copy taken
// on opening, asks whether to lose the changes; No keeps the dialog open
// (1); Yes, or no change, puts the copy back and lets it close (0).
template <class Record>
int edit_ray_info_cancel(BuilderUi& ui, Record& record, const Record& copy) {
  if (record == copy) return 0;
  if (!ui.ask_yes_no({"Are you sure you wish to cancel and", "lose any changes?"}, true)) return 1;
  record = copy;
  return 0;
}

// The step regions as the region dialogs edit them: their number, the
// letter of the quantity that marks them (z, t, n or a blank) and their
// initial value, final value and new maximum step. `times`: the maximum
// step is a time. The rows beyond the number are greyed.
struct StepRegionsTarget {
  int& count;
  char& letter;
  std::array<std::array<double, 3>, max_step_regions>& regions;
  bool times = false;
};
// `smoothing_note`: the 3D text says that the program smooths the changes.
// `negative_step_time`: with the maximum step a time, the note on negative
// values says "step time" (the 2D text); the 3D text says "step length" in
// both forms.
struct StepRegionTexts {
  bool smoothing_note = true;
  bool negative_step_time = false;
};

// "Option for changing maximum step length": the number of regions and the
// quantity; OK refuses regions without z, time or energy. Cancel puts back
// the number, the letter and the values. Returns 1.
int get_change_zte(EditorContext& editors, const StepRegionsTarget& target, StepRegionTexts texts);
// The values of the regions (no Cancel). Returns 1.
int get_change_dlmax(EditorContext& editors, const StepRegionsTarget& target, StepRegionTexts texts);
// "Option for restricting active segments when an electrode is hit".
// Cancel puts both back. Returns 1.
int get_hitting_range(EditorContext& editors, int& first_segment, int& last_segment);

// ---- rays and particles ------------------------------------------------------------

// "Go to a specified ray": 1 with `number` (1..count) set on OK, else 0.
int edit_goto_ray(EditorContext& editors, int count, int& number);
// The particle part of a set-up window's Cancel: asks before changed
// particle settings are put back to `copy` (`one_line`: the question in one
// line, as the 2D text has it); 1 when the user keeps them.
int edit_particle_type_cancel(BuilderUi& ui, particle_info& particle, const particle_info& copy, bool one_line);

// "Own ray data, read from a user-supplied file": the name; Cancel puts it
// back. Returns 1.
int edit_own_raydata(EditorContext& editors, std::string& name);

// ---- set-up options -----------------------------------------------------------------

// The secondaries' parameters; OK needs a direction and an energy. Cancel
// puts back all but the change of mass and the productions. Returns 1.
int secondary_options(EditorContext& editors, SecondarySettings& secondaries);
// The scattering control file; Cancel puts the name back. Returns 1.
int get_scattering_filename(EditorContext& editors, std::string& name);
// The pulse length of pulsed beams (no Cancel). `full_stop`: the 2D text
// ends its last line with a full stop and has two blanks after the field.
int get_time_info(EditorContext& editors, double& pulse_length, bool full_stop);
// What "Fraction of beam diameter" edits: the measure of the beam radius
// (mean square or the outer ray), the fraction, and the pre-set tube size
// that is then a minimum.
struct ProportionalDiameterTarget {
  bool& mean_square;
  bool& maximum_radius;
  double& fraction;
  double& tube_size;
};
// "Fraction of beam diameter" (no Cancel). Returns 1.
int get_prop_diam(EditorContext& editors, const ProportionalDiameterTarget& target);
// OK of a set-up window: warns when the space charges are to be saved while
// the rays of the previous run are used. Returns 0 (close).
int edit_save_check(BuilderUi& ui, bool save_space_charges, bool previous_rays);

// ---- cathodes ------------------------------------------------------------------------

// What "Set cathode current parameters" edits: the first value (the
// temperature, or the initial current density), the work function, the
// Richardson constant, T or kT, and the two forms.
struct CathodeCurrentTarget {
  double& main_value;
  double& work_function;
  double& richardson_constant;
  double& t_or_kt;
  int& temperature_form;
  int& current_density_form;
};
// 0 when the current values may be taken, else the warning and 1.
int check_current_density(BuilderUi& ui, const CathodeCurrentTarget& cathode);
// "Set cathode current parameters" in the form chosen; OK through the
// check, Cancel puts the values back. Returns 1.
int cathode_current(EditorContext& editors, const CathodeCurrentTarget& cathode);
// The nano-cathode options: the letter a (add energy), m (move away), s
// (start energy) or a blank, and the value. Cancel puts both back. Each
// returns 1.
int fe_set_parameters(EditorContext& editors, char& nano_letter, double& nano_value);
int schottky_set_parameters(EditorContext& editors, char& nano_letter, double& nano_value);

// ---- space-charge repeat elements -----------------------------------------------------

// "Repeat of previous rays": the factor on the original currents; the type
// word becomes "rep". 1 for OK; 2 for Cancel, which puts both back.
int repeat_factor(EditorContext& editors, double& factor, std::string& type_word);
// The type chooser "Insert or add a new space-charge repeat element" on the
// program's list of types (a double click acts as OK): the chosen type from
// 1, or 0 when cancelled.
int choose_space_charge_type(EditorContext& editors, const std::vector<std::string>& items);

// ---- focusing ------------------------------------------------------------------------

// The plane a point is tested against and the words of the warning: the
// plane's coefficients (the last is the right-hand side) and the point.
struct FocusPlaneTest {
  const double* coefficients = nullptr;  // count + 1 values
  const double* point = nullptr;         // count values
  int count = 0;
  bool cathode = false;  // the plane is the second, for a cathode
  const char* value_text = "";   // "a*x+b*y+c*z-d"
  const char* names_text = "";   // "a,b,c,d"
};
// 0 when the point lies on the plane within 1e-5 of the sizes of the
// coefficients and the point, else the warning and 1. Without planes
// (`coefficients` null) the warning that one is needed and 1.
int focus_on_plane(BuilderUi& ui, const FocusPlaneTest& test);

// The choices a focus sheet needs before its plane tests: a centre and a
// measure. 0 when both are chosen, else the warning and 1.
int check_focus_choices(BuilderUi& ui, bool centre_chosen, bool measure_chosen);

// The focus points' ray ranges follow one another from ray 1 to the number
// of rays: 0, else the warning and 1.
template <class Focus>
int check_ray_ranges(const Focus& f, int point_count, int max_points, BuilderUi& ui) {
  bool ok = point_count >= 1 && point_count <= max_points;
  for (int k = 0; ok && k < point_count; ++k) {
    const auto& p = f.points[static_cast<std::size_t>(k)];
    const int expected_first = k == 0 ? 1 : f.points[static_cast<std::size_t>(k - 1)].last_ray + 1;
    if (p.first_ray != expected_first || p.last_ray < p.first_ray) ok = false;
  }
  if (ok && f.points[static_cast<std::size_t>(point_count - 1)].last_ray != f.rays) ok = false;
  if (ok) return 0;
  ui.warning("Warning, the ray numbers have not been entered correctly.");
  return 1;
}

// "Parameters for maximising current at a focus"; Cancel puts both radii
// back. Returns 1.
int maximise_current_options(EditorContext& editors, double& acceptance_radius, double& second_radius);

}  // namespace tyx::builder3d
