// The dialogs and pages that both data builders show: each takes the editor
// context and the values it edits (their records differ between the two
// programs), and the few words, widths and rows in which the programs'
// dialogs differ.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "builder3d/builder_ui.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/editor_context.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/particle_section.hpp"
#include "builder3d/ray_info_section.hpp"

namespace tyx::builder3d {

// ---- file names and printing levels ----------------------------------------------------

// The advice at the top of the file-name dialog: the two files, and the
// names that cannot be read.
void add_file_name_advice(gui::Description& d);
// The heading of the printing-level sheet's page "Segments and charges".
void add_segment_printing_heading(gui::Description& d);

// ---- segments ----------------------------------------------------------------------

// The page "Basic information" of the segment sheet: the final number of
// segments and the notes on it, then the option of adaptive segmentation
// and the button of its parameters.
struct SegmentBasicPage {
  int& final_segments;
  int& adaptive;
  int* parameters_enabled = nullptr;
  gui::Action adaptive_changed;
  gui::Action parameters;
};
// `notes`: the program's lines on a number other than the total, each on a
// row of its own.
void add_segment_basic_page(gui::Description& d, const SegmentBasicPage& page, const std::vector<gui::TextRun>& notes);
// The rows of the adaptive segmentation's steps (in a field of
// `steps_width`) and weight (the text and field name `weight_label`).
void add_adaptive_steps(gui::Description& d, int& steps, double& weight, int steps_width, const char* weight_label);

// ---- voltages ------------------------------------------------------------------------

// The voltages editor as it opens: its caption, its sheet and the sheet's
// page "Edit applied voltages" with the shown voltage's address, value,
// note on time dependence and comment, the list buttons, the button of the
// voltage's time dependence (greyed with the list buttons) and the
// reminder to save the file after a change of the list.
struct VoltagePage {
  voltages& shown;
  ListAddress& address;
  std::string& dependence_note;
  ListButtons buttons;
  gui::Action time_dependence;
};
// A program's page (tyx3d's by default): the colour of the word "Voltage
// address", the width of the position and count and the word between
// them, the widths of the value and the comment and the comment's length;
// `fixed_note`: the note is a text written as the page opens (the 2D page)
// rather than a line that follows the shown voltage; `red_reminder`: the
// reminder in bold red without brackets (the 2D text).
struct VoltagePageForm {
  gui::Rgb address_colour = colour::black;
  int address_width = 5;
  const char* of_text = "of";
  int value_width = 14;
  bool fixed_note = false;
  int comment_width = 50;
  int comment_length = 80;
  bool red_reminder = false;
};
void add_voltage_page(gui::Description& d, const VoltagePage& page, const VoltagePageForm& form);

// ---- tracing options --------------------------------------------------------------

// The end of the row of the interpolation points shown between the steps
// of a traced ray (0 to 10, in a field of `width`) and the note under it on
// the plotting times they cost.
void add_interpolation_points(gui::Description& d, int& points, int width);

// The box "Requested inaccuracies": the inaccuracies of the ray tracing
// and of the potentials and fields in percent, and the faster computation
// near the electrodes.
struct RequestedInaccuracies {
  double& ray_percent;
  double& field_percent;
  int& faster;
};
// A program's box (tyx3d's by default): the line of the fields'
// inaccuracy, the faster computation's text and the fields' width;
// `limited`: the fields keep to 0.00001 .. 10 percent and are named by
// their lines (the 2D box).
struct RequestedInaccuraciesForm {
  const char* field_text = "Inaccuracy for potentials and fields used in ray tracing, percent (usually 0.01 or 0.001)";
  const char* faster_text = "Faster computation but slightly less accurate very near electrodes";
  int width = 12;
  bool limited = false;
};
void add_requested_inaccuracies(gui::Description& d, const RequestedInaccuracies& box,
                                const RequestedInaccuraciesForm& form);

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

// The atomic mass and the charge of a beam's or a ray's particles, greyed
// by `enabled` (they are edited for variable-mass particles only).
void add_particle_fields(gui::Description& d, double& mass, double& charge, int* enabled);
// The line `heading` and the example of a mass and charge below it.
void add_particle_example(gui::Description& d, const char* heading);
// The choice of a beam's randomisation (1 the same each time, 2 controlled
// by the seed, 3 complete) under the lines on the seed; `changed` runs on
// each choice. `access_keys`: "&Same", "&Controlled", "C&ompletely
// random"; `group`: the radio group ("": the radios of `choice`).
struct RandomChoiceForm {
  bool access_keys = false;
  const char* group = "";
};
void add_random_choices(gui::Description& d, int& choice, double& seed, int* seed_enabled,
                        const gui::Action& changed, const RandomChoiceForm& form);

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
// After "Cathodes" of a thermionic cathode: a work function or Richardson
// constant below 0.001 gives no current by Richardson's law, so both are
// cleared and the cathode gives its current density instead.
void drop_unusable_richardson_law(const CathodeCurrentTarget& cathode);

// The rows of "Cathodes" that both programs show alike: the charge and mass
// of variable-mass particles; the part of the electrodes that is the
// cathode (the radios of the first N electrodes and of the first N
// segments, each with its variable and the value it takes, and N); the
// factor of the starting distance (type-2 user cathodes, in a field of
// `width`); the file of a user cathode's data.
void add_cathode_particle(gui::Description& d, double& charge, double& mass);
struct CathodeExtent {
  int& by_electrodes;
  int electrodes_value;
  int& by_segments;
  int segments_value;
  int& count;
  gui::Action changed;
};
void add_cathode_extent(gui::Description& d, const CathodeExtent& extent);
void add_starting_distance_factor(gui::Description& d, double& factor, int width);
void add_user_cathode_file(gui::Description& d, std::string& file_name);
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

// ---- test planes ----------------------------------------------------------------------

// What the "Test planes" window shows: the plane's position in the list and
// the number of planes, the shown plane's coefficients (their names and
// values) and the crossing recorded, greyed by `not_empty`; whether the
// first plane tests a cathode; the list buttons, and the store of the shown
// plane that OK runs.
struct TestPlanesWindow {
  std::string& position;
  std::string& count;
  int& not_empty;
  std::vector<std::pair<const char*, double*>> coefficients;
  int& crossing;
  bool cathode = false;
  ListButtons buttons;
  gui::Action store;
};
// A program's window (tyx3d's by default): the equation of a plane, the
// width of the position and count, the thin border, and the access keys of
// the list buttons, OK and Cancel.
struct TestPlanesForm {
  const char* equation = "The test plane is defined by a*x + b*y + c*z = d,";
  int count_width = 5;
  bool thin_border = false;
  bool access_keys = false;
};
// The window; true for OK.
bool edit_test_planes(EditorContext& editors, const TestPlanesWindow& window, const TestPlanesForm& form);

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

// What "Step through voltages" edits: the number of the voltage stepped,
// the number of steps, the initial value and the step.
struct StepThroughTarget {
  int& voltage;
  int& steps;
  double& initial_value;
  double& step;
};
// The fields of a program's dialog (the 3D ones by default): the widths
// of the two numbers and of the two values, the fewest steps, and the
// largest number that either number takes.
struct StepThroughForm {
  int number_width = 6;
  int value_width = 12;
  double fewest_steps = 2;
  double largest_number = 0;
};
// "Step through voltages"; Cancel puts the four values back. True for OK.
bool edit_step_data(EditorContext& editors, const StepThroughTarget& target, const StepThroughForm& form);

// One row of "Voltage step": the number of a varied voltage and its first
// step in the minimisation.
struct VoltageStepRow {
  int& voltage;
  double& step;
};
// What the dialog's note says of the magnetic scale factors, which are
// varied as the voltages after the last applied one.
enum class VariedScale { none, total, components };
// The rows' fields of a program's dialog (the 3D ones by default).
struct VoltageStepsForm {
  const char* number_text = "Voltage nr";
  int number_width = 6;
  int step_width = 12;
};
// "Voltage step" on rows 1..`rows` (`row(k)` from k = 0), with the note on
// the scale factors after `applied_voltages`; Cancel puts the rows back.
// True for OK.
bool edit_focus_voltages(EditorContext& editors, int rows, const std::function<VoltageStepRow(int)>& row,
                         VariedScale scale, int applied_voltages, const VoltageStepsForm& form);

// One row of the focus-point dialogs: the range of rays and, for the
// multiple points, the point's coordinates.
struct FocusPointRow {
  int& first_ray;
  int& last_ray;
  std::array<double*, 3> coordinates{};
};
// A program's focus-point dialogs (the 3D ones by default but for the
// example lines): the example above the rows of the multiple and of the
// free points, the names of the coordinates and the widths of the fields.
struct FocusPointsForm {
  std::vector<const char*> example;
  std::vector<const char*> free_example;
  std::vector<const char*> axes{"x", "y", "z"};
  int ray_width = 6;
  int coordinate_width = 10;
};
// "Edit multiple focus points" (with the coordinates) or "Edit free
// multiple focus points" on rows 1..`rows`; OK through `check`, Cancel puts
// the rows back. True for OK.
bool edit_focus_points(EditorContext& editors, bool free_points, int rows,
                       const std::function<FocusPointRow(int)>& row, const FocusPointsForm& form,
                       const gui::Action& check);

// One row of "Edit voltage limits": the voltage, its limit and the penalty.
struct VoltageLimitRow {
  int& voltage;
  double& limit;
  double& penalty;
};
// `number_width`: the voltage field's; `number_shown`: the constraint's
// number in a read-only line (the 2D window) rather than as a text.
struct VoltageLimitsForm {
  int number_width = 6;
  bool number_shown = false;
};
// "Edit voltage limits" on rows 1..`rows` with the kinds (1 lower, 2 upper,
// 0 neither yet) in `kinds`; OK refuses a row of neither kind. Cancel puts
// the rows back; the kinds are the caller's to store. True for OK.
bool edit_v_limits(EditorContext& editors, int rows, const std::function<VoltageLimitRow(int)>& row,
                   std::span<int> kinds, const VoltageLimitsForm& form);

// ---- the pages of "Focus information" ---------------------------------------------
//
// The sheet's controls are bound by each program to its own record and
// call-backs; the pages lay them out.

// Page "Focus data": the rays considered, the voltages varied and the
// centre of the focus (1 specified, 2 free, 3 multiple, 4 free multiple).
struct FocusDataPage {
  int& rays;
  int& voltages_to_vary;
  int& centre;
  int& focus_points;
  std::array<double*, 3> centre_coordinates{};
  int* specify_enabled = nullptr;
  int* multiple_enabled = nullptr;
  int* free_multiple_enabled = nullptr;
  gui::Action centre_changed;
  gui::Action edit_voltages;
  gui::Action edit_points;
  gui::Action edit_free_points;
};
// The fields of a program's page (the 3D ones by default).
struct FocusDataForm {
  int rays_width = 8;
  std::optional<double> fewest_rays = 1;
  std::optional<double> most_rays;
  int voltages_width = 4;
  std::vector<std::string> axes{"x", "y", "z"};
  std::vector<std::string> axis_labels{"centre x", "centre y", "centre z"};
  int coordinate_width = 10;
  const char* free_focus = "Free focus";
  int points_width = 4;
  double fewest_points = 1;
  const char* points_label = "Number of multiple focus points";
  const char* free_points_label = "Number of free multiple focus points";
};
void add_focus_data_page(gui::Description& d, const FocusDataPage& page, const FocusDataForm& form);

// Page "Focus size and position": the measure of the distances (1 maximum,
// 2 mean, 3 root-mean-square), the ray currents as weights (shown when
// `weighting` is given), the maximised current and the penalty.
struct FocusSizePage {
  int& measure;
  int* weighting = nullptr;
  int& maximise;
  double& maximum_distance;
  double& penalty_factor;
  int* parameters_enabled = nullptr;
  gui::Action measure_changed;
  gui::Action weighting_changed;
  gui::Action maximise_changed;
  gui::Action parameters;
};
// `measures_in_a_row`: the three measures on one row (the 2D page), else
// one a row; `closing_row`: the page ends with a new row.
void add_focus_size_page(gui::Description& d, const FocusSizePage& page, bool measures_in_a_row, bool closing_row);

// Page "Constraints": the numbers of voltage and of angle constraints and
// their dialogs.
struct FocusConstraintsPage {
  int& voltage_constraints;
  int& angle_constraints;
  int* voltage_limits_enabled = nullptr;
  int* angle_limits_enabled = nullptr;
  gui::Action voltage_constraints_changed;
  gui::Action angle_constraints_changed;
  gui::Action edit_voltage_limits;
  gui::Action edit_angle_limits;
};
// The two number fields' width, the most voltage constraints, and whether
// the page ends with a new row.
struct FocusConstraintsForm {
  int width = 4;
  double most_voltage_constraints = 0;
  bool closing_row = false;
};
void add_focus_constraints_page(gui::Description& d, const FocusConstraintsPage& page,
                                const FocusConstraintsForm& form);

// Page "Tolerances". `fractional`: the tolerance is said to be of the
// fractional change (the 3D text); `two_rows`: the iterations on a row of
// their own.
void add_focus_tolerance_page(gui::Description& d, double& tolerance, int& iterations, bool fractional,
                              bool two_rows);

}  // namespace tyx::builder3d
