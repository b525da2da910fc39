// The data builder's dialogs on the window layer: the editors that the
// Databuilder menu opens, their Help buttons, the tips box and the footnote
// editor.
//
// Every dialog edits the builder's records in place through their list
// operations; it copies what it edits when it opens and puts the copy back
// on Cancel. OK writes no file: the edits reach the data file with the next
// save. Modal dialogs return when they close; the electrode editor is
// modeless and works through its call-backs until its OK or Cancel.
//
// `BuilderEditors` is what the dialogs keep between calls: the shared
// editor context (window layer, help, tips, quick view) and the open
// electrode editor.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "builder3d/data_builder.hpp"
#include "builder3d/editors/editor_context.hpp"
#include "builder3d/editors/shared_dialogs.hpp"
#include "platform/gui.hpp"

namespace tyx::builder3d {

struct BuilderEditors : EditorContext {
  BuilderEditors(gui::Gui& window_layer, DataBuilder& data, BuilderSettings& frame_settings)
      : EditorContext(window_layer, data.ui, frame_settings), builder(data) {}

  DataBuilder& builder;

  // The electrode list editor: its keep-open control (-1 while it is open)
  // and window, and the text box showing the work record.
  int electrode_editor_open = 0;
  gui::WindowId electrode_window;
  std::string electrode_text;
  int goto_number = 0;
  int chosen_type = 1;  // the item selected in the type chooser (from 1)
  // The test-plane list holds a plane (set when the planes window closes).
  int test_planes_enabled = 0;
};

// ---- help, tips and footnote -------------------------------------------------

// The frame's help item of the builder: the topic "Welcome to TYX programs".
int BUILDER_HELP(BuilderEditors& editors);

// The footnote editor. Returns 1.
int EDIT_FOOTNOTE(BuilderEditors& editors);

// ---- header and printing level --------------------------------------------------

// The file-name dialog. Returns 1.
int GET_FILENAMES(BuilderEditors& editors);
// The printing-level dialog. Returns 1.
int PRINTING_LEVEL_CALLBACK(BuilderEditors& editors);

// ---- symmetries ------------------------------------------------------------------

// The "Symmetries" dialog. Returns 1.
int EDIT_SYMMETRIES(BuilderEditors& editors);

// ---- segments and voltages -------------------------------------------------------

// The segment and charge information dialog. Returns 1.
int EDIT_SEGMENT_INFO(BuilderEditors& editors);
// The voltages editor "Editing applied voltages and magnetic fields". Returns 1.
int EDIT_VOLTAGES_CALLBACK(BuilderEditors& editors);

// ---- potentials and fields output ------------------------------------------------

// The dialog "Potentials and Fields" on the requests list. Returns 1.
int EDIT_ALONGLINE_CALLBACK(BuilderEditors& editors);
// The check of a request before a list button or OK: 1 valid; 0 refused
// after one box with every reason (each on a line of its own).
int check(const alongline& request, double consistency_error, BuilderUi& ui);

// ---- electrodes --------------------------------------------------------------------

// Opens the modeless electrode list editor (or brings the open one
// forward). Returns 1.
int EDIT_ELECTRODES(BuilderEditors& editors);

// The type dialog of the work record's type word ("cyl", "sph", ...).
// Returns 2 when cancelled (the caller restores the work record), else 1.
int open_type_dialog(BuilderEditors& editors, const std::string& type_word);

// The thin-triangle check of the triangle dialogs' OK: with 2 or 3
// subdivisions, a triangle whose longest side over its height onto that
// side exceeds half the header's side/length ratio gets 4 subdivisions and
// the warning. Returns 0.
int edit_triangle_check(Electrode& e, double side_length_ratio, BuilderUi& ui);

// ---- ray information ------------------------------------------------------------

// The dialog "Tracing and screen options". Returns 1.
int EDIT_RAY_INFO(BuilderEditors& editors);
// Its OK check: the inaccuracies typed in percent lie in 0.00001 .. 10
// percent (else the box "Checking ray information" and 1, the dialog stays
// open); with the distance limit on and a limit changed since `opened`, a
// maximum distance below the extent of the ray limits gets a warning.
// Returns 0 (close) otherwise.
int edit_ray_check(BuilderEditors& editors, const ray_info& opened);
// Its Cancel: asks before a changed record is put back to `copy`; 1 when
// the user keeps the dialog open.
int edit_ray_info_cancel(BuilderEditors& editors, const ray_info& copy);

// ---- test planes -----------------------------------------------------------------

// The "Test planes" window (`test_class::edit_test`); afterwards the
// enable flag of the planes says whether a plane exists. Returns 1.
int EDIT_SPECIAL_CALLBACK(BuilderEditors& editors);

// ---- focusing ---------------------------------------------------------------------

// "Focusing method", then the dialog of the method chosen. Returns 1.
int SET_FOCUS_STATE(BuilderEditors& editors);
int edit_step_data(BuilderEditors& editors);
// "Focus information" and its sub-dialogs. Each returns 1.
int edit_focus_data(BuilderEditors& editors);
int edit_focus_voltages(BuilderEditors& editors);
int edit_focus_points(BuilderEditors& editors, bool free_points);
int edit_v_limits(BuilderEditors& editors);
int edit_angle_limits(BuilderEditors& editors);
int maximise_current_options(BuilderEditors& editors);
// OK of "Focus information": a centre mode and a measure are chosen and a
// given centre (or every multiple focus point) lies on the tested plane;
// 0 closes, 1 keeps the window open after the box.
int check_focus_data(BuilderEditors& editors);
// Whether (x, y, z) lies on the first test plane (the second for a
// cathode) within 1e-5 of the sizes of the plane's normal and the point:
// 0 on it, else the box and 1 (also without planes).
int focus_on_first_test_plane(BuilderEditors& editors, double x, double y, double z);
// The focus points' ray ranges follow one another from ray 1 to the number
// of rays: 0, else the warning and 1.
int check_ray_data(const focus_data& focus, int point_count, BuilderUi& ui);
// Every voltage constraint is lower or upper: 0, else the warning and 1.
int check_lower_upper(const focus_data& focus, BuilderUi& ui);

// ---- rays and particles ------------------------------------------------------------

// The window "Setting up rays, space-charge, etc". Returns 1.
int EDIT_TRAJECTORIES_CALLBACK(BuilderEditors& editors);
// Its "Edit source of rays": the editor of the chosen source. Returns 1.
int edit_rays_callback(BuilderEditors& editors);
// The particle part of its Cancel: asks before changed particle settings
// are put back to `copy`; 1 when the user keeps them.
int edit_particle_type_cancel(BuilderEditors& editors, const particle_info& copy);
int particle_callback();
// The "Single rays" window on the list as it stands (no menu opens it
// without the opening steps of `trajectory_class::edit_trajectories`).
// Returns 1.
int edit_individual_rays(BuilderEditors& editors);
// The source editors: "Cylindrical beam" (OK needs a distribution) with its
// randomisation options, the starting-plane dialog of the beams, "Lens
// coefficients" and the own ray data file. Each returns 1.
int edit_disc_source(BuilderEditors& editors);
int edit_random_callback(BuilderEditors& editors);
// "Rectangular beam" and the parameter dialog of its distribution; its
// starting plane is a z plane only.
int edit_rectangle_source(BuilderEditors& editors);
int edit_rectangle_callback(BuilderEditors& editors);
int get_starting_params(BuilderEditors& editors);
int edit_lens_coeffs(BuilderEditors& editors);
int edit_own_raydata(BuilderEditors& editors);

// ---- cathodes ------------------------------------------------------------------------

// The "Cathodes" window of the chosen cathode kind (nothing for another
// kind). After it closes a thermionic cathode without a usable Richardson
// law (work function or constant below 0.001) gives its current density.
// Returns 1.
int edit_cathode(BuilderEditors& editors);
// "Set cathode current parameters", in the form chosen; its OK check.
int cathode_current(BuilderEditors& editors);
// 0 when the current values may be taken, else the warning and 1.
int check_current_density(BuilderEditors& editors);
// The advanced options of the field-emission and Schottky cathodes.
int fe_set_parameters(BuilderEditors& editors);
int schottky_set_parameters(BuilderEditors& editors);

// ---- set-up options ---------------------------------------------------------------------

// The secondaries' parameters; OK needs a direction and an energy. Returns 1.
int secondary_options(BuilderEditors& editors);
// The pulse length of pulsed beams. Returns 1.
int get_time_info(BuilderEditors& editors);
// The tube diameters that follow the beam or the step regions, and the
// fraction of the beam diameter. Each returns 1.
int get_change_tube(BuilderEditors& editors);
int get_prop_diam(BuilderEditors& editors);
// The scattering control file. Returns 1.
int get_scattering_filename(BuilderEditors& editors);
// The OK check of the set-up window: warns when the space charges are to
// be saved while the rays of the previous run are used. Returns 0.
int edit_save_check(BuilderEditors& editors);
// The no-iterations mark follows the number of cathode iterations (0).
int no_cathode_iterations_callback(BuilderEditors& editors);
// The stochastic scattering window and its two parameter dialogs (no
// window of the builder opens them). Each returns 1.
int get_stochastic_choice(BuilderEditors& editors);
int get_global_number(BuilderEditors& editors);
int get_change_range(BuilderEditors& editors);

// ---- space charge ------------------------------------------------------------------------

// "Cathode iteration option". Returns 1.
int iteration_options(BuilderEditors& editors);
// The repeat-element editor. Returns 1.
int repeat_options(BuilderEditors& editors);
// The type chooser of Insert and Add and the item dialogs of the shown
// element; each returns 2 when cancelled (the shown element restored).
int insert_space_charge(BuilderEditors& editors);
int edit_space_charge_type(BuilderEditors& editors);
int single_ray(BuilderEditors& editors);
int uniform_disc_source(BuilderEditors& editors);
int uniform_rectangle_source(BuilderEditors& editors);
int repeat_factor(BuilderEditors& editors);
// The element's text: as the editor shows it (`display`: the kind's own
// first lines, at most 20 lines), else as it is written.
std::string find_space_charge_type(const space_charge_items& element, const SpaceChargeContext& context, bool display);

// The parameter dialogs of the ray-information dialog's advanced options.
// Each returns 1.
int get_hitting_range(BuilderEditors& editors);
int get_change_zte(BuilderEditors& editors);
int get_change_dlmax(BuilderEditors& editors);
int get_limit_rhorad(BuilderEditors& editors);
int get_helical_parameters(BuilderEditors& editors);

}  // namespace tyx::builder3d
