// The 2D data builder's dialogs on the window layer: the file names, the
// printing levels, the symmetries, the electrode editor with its quick view,
// the segment information and the voltages with their time dependence.
//
// As in the 3D builder, every dialog copies what it edits when it opens and
// puts the copy back on Cancel; OK writes no file. The Help buttons, the
// tips, the time-dependence dialogs and the list buttons are the 3D
// builder's shared ones (builder3d/editors/editor_context.hpp,
// list_page.hpp). The electrode editor is modeless and works through its
// call-backs until its OK or Cancel.
#pragma once

#include <string>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/editors/editor_context.hpp"
#include "platform/gui.hpp"

namespace tyx::builder2d {

using builder3d::EditorContext;

struct Builder2dEditors : EditorContext {
  Builder2dEditors(gui::Gui& window_layer, DataBuilder2d& data, builder3d::BuilderSettings& frame_settings)
      : EditorContext(window_layer, data.ui, frame_settings), builder(data) {}

  DataBuilder2d& builder;

  // The electrode editor: its keep-open control (-1 while open), window and
  // status line "Electrode n of m".
  int electrode_editor_open = 0;
  gui::WindowId electrode_window;
  std::string electrode_status;
  int electrode_count = 0;
  int current_number = 0;  // from 1; 0 for an empty list
  // Enabling of the editor's controls.
  int list_buttons_enabled = 0;
  int goto_enabled = 0;
  int touching_enabled = 0;
  int first_end_enabled = 1;
  int centre_enabled = 0;
  // The editor shows the direct page (straight lines and arcs only) once
  // the type page's bypass was ticked; nothing else clears it.
  int no_users_equations = 0;
  int no_users_equations_box = 0;
  // The window layer's fields are int: the unsigned values of the working
  // electrode while the editor shows it.
  int voltage_first = 0;
  int voltage_second = 0;
  int subdivisions = 0;
  int goto_number = 0;
  int transform_first = 1;  // kept from one transform to the next

  // The test-plane list holds a plane (set when the planes window closes).
  int test_planes_enabled = 0;

  // The modeless repeat-element editor: its keep-open control (-1 while
  // open), window, status line, element text and the enabling of its
  // Next, Previous, Delete and Edit.
  int space_charge_editor_open = 0;
  gui::WindowId space_charge_window;
  std::string space_charge_status;
  std::string space_charge_text;
  int space_charge_enabled = 0;
};

// ---- file names, printing levels, symmetries ------------------------------------

// The dialog of the processed data and ray output names. Returns 1.
int GET_FILENAMES(Builder2dEditors& editors);
// "Printing levels": the levels of the segments and of the rays, the ray
// output file's layout, the comment symbols and the reading error.
// Returns 1.
int PRINTING_LEVEL_CALLBACK(Builder2dEditors& editors);
// The comment-symbol switch: the three symbols follow the check boxes.
int triple_symbol_callback(Builder2dEditors& editors);
// The "Symmetries" dialog: the voltage reflections and the ray symmetries.
// Returns 1.
int EDIT_SYMMETRIES(Builder2dEditors& editors);
// The footnote editor on the free text after the last section (the 3D
// builder's editor). Returns 1.
int EDIT_FOOTNOTE(Builder2dEditors& editors);

// ---- electrodes -------------------------------------------------------------

// Opens the modeless electrode editor "Edit electrodes" (or brings the open
// one forward). Returns 1.
int EDIT_ELECTRODES(Builder2dEditors& editors);
// The dialogs of the working electrode. Each returns 1.
int regular_parameters(Builder2dEditors& editors);
int users_parameters(Builder2dEditors& editors);
int advanced_electrode_options(Builder2dEditors& editors);
// OK of the advanced options: p, the type of subdivision, lies in
// 0.1 <= |p| <= 4 or 99.9 <= p <= 104.1: 0 (close); else the warning and 1.
int check_subdivs(double p, BuilderUi& ui);
// The voltage-number rule of the working electrode: equal numbers clear the
// gradient options, different ones enable them; the shown direction follows
// the record's.
void check_voltages_different(Electrode& e);
// "applied at ends": the application points follow the ends in the
// direction of the gradient; refused (with the warning) for users equations.
void end_zs(Electrode& e, BuilderUi& ui);
// "Transform selected electrodes": scale and shift a range of electrodes;
// stops at the first electrode defined by users equations. Returns 1.
int transform_callback(Builder2dEditors& editors);
// "Quick view": writes the quick-view file and runs it with the builder
// writing nothing; a file that cannot be written gives the warning and no
// run. Returns 1.
int view_electrodes(Builder2dEditors& editors);

// ---- segments and voltages -------------------------------------------------------

// The property sheet "Segment information". Returns 1.
int EDIT_SEGMENT_INFO(Builder2dEditors& editors);
// "Option for adaptive segmentation". Returns 1.
int get_adaptive_parameters(Builder2dEditors& editors);
// "Editing applied voltages". Returns 1.
int EDIT_VOLTAGES_CALLBACK(Builder2dEditors& editors);

// ---- magnetic elements ------------------------------------------------------------

// The type chooser of Insert and Add, then the dialog of the type chosen on
// the cleared working element: 2 when either was cancelled (the element as
// it was), else 1.
int insert_magnet(Builder2dEditors& editors);
// The dialog of the working element's type: 2 when cancelled (the element
// as it was), else 1.
int edit_magnet_type(Builder2dEditors& editors);
// The scale factors of the magnetic field. Returns 1.
int get_magnetic_scale(Builder2dEditors& editors);

// ---- potentials and fields along lines ------------------------------------------------

// "Potentials and Fields" on the list of requests. Returns 1.
int edit_alongline(Builder2dEditors& editors);
// The check of a request before a list button or OK: 1 valid; 0 refused
// after one box with every reason (a line or arc of fewer than 2 points, a
// grid of fewer than 2, an arc whose ends lie at distances from the centre
// that differ by more than the allowed consistency error).
int check(const alongline& request, double consistency_error, BuilderUi& ui);

// ---- lens properties ---------------------------------------------------------------

// "Lens properties": the switch, then the settings, the method and its
// voltages. Returns 1.
int EDIT_FOCAL_PROPERTIES(Builder2dEditors& editors);
// The list editor of the voltage sets. Returns 1.
int edit_focusvolts(Builder2dEditors& editors);

// ---- tracing and screen options ---------------------------------------------------

// "Tracing and screen options" on the ray information. Returns 1.
int EDIT_RAY_INFO(Builder2dEditors& editors);
// "Edit near-axis distances": takes `backup` (the copy for the Cancel of
// the tracing window) afresh; its own Cancel puts the record back. Returns 1.
int edit_near_axis(Builder2dEditors& editors, ray_info& backup);
// The step regions, the values of the regions and the range of active
// segments on the 2D record. Each returns 1.
int get_change_zte(Builder2dEditors& editors);
int get_change_dlmax(Builder2dEditors& editors);
int get_hitting_range(Builder2dEditors& editors);
// The region rows 1 to the number of regions take values. Returns 1.
int change_ndlmax_callback(ray_info& rays);

// ---- test planes and focusing -------------------------------------------------------

// The "Test planes" window on the plane list (the test-plane section's
// editor). Returns 1.
int edit_test(Builder2dEditors& editors);
// The menu item: the window, then whether a plane exists. Returns 1.
int EDIT_SPECIAL_CALLBACK(Builder2dEditors& editors);
// Whether the source is a cathode that the first test plane tests (the,
// fie, ext, us1, us2).
bool cathode_source_2d(const DataBuilder2d& builder);
// Whether (r, z) lies on the first test plane (the second for a cathode):
// 0 on it, else the warning and 1 (also without planes).
int focus_on_first_test_plane(Builder2dEditors& editors, double r, double z);
// The focus points' ray ranges follow one another up to the number of rays
// (no points pass): 0, else the warning and 1.
int check_ray_data(Builder2dEditors& editors);
// OK of "Focus information": 0 closes, 1 keeps it open after a warning.
int check_focus_data(Builder2dEditors& editors);
// "Focussing method", then the dialog of the method chosen. Returns 1.
int SET_FOCUS_STATE(Builder2dEditors& editors);
// The step dialog, the focus sheet and its sub-dialogs. Each returns 1.
int edit_step_data(Builder2dEditors& editors);
int edit_focus_data(Builder2dEditors& editors);
int edit_focus_voltages(Builder2dEditors& editors);
int edit_multiple_callback(Builder2dEditors& editors);
int edit_freemultiple_callback(Builder2dEditors& editors);
int edit_v_limits(Builder2dEditors& editors);
int edit_angle_limits(Builder2dEditors& editors);

// ---- rays ---------------------------------------------------------------------------

// "Setting up rays, space-charge, etc". Returns 1.
int EDIT_TRAJECTORIES_CALLBACK(Builder2dEditors& editors);
// Its "E&dit source of rays": the editor of the chosen source. Returns 1.
int edit_rays_callback(Builder2dEditors& editors);
// "Single rays" and "Non-meridional rays" on the list of single rays. Each
// returns 1.
int edit_trajectories(Builder2dEditors& editors);
int edit_nonmeridional_singles(Builder2dEditors& editors);

// ---- sources and space-charge options --------------------------------------------------

// "Beam source of rays" (after OK or Cancel a non-meridional beam without a
// random distribution gets the warning), its randomisation options and its
// starting plane. Each returns 1.
int edit_disc_source(Builder2dEditors& editors);
int edit_random_callback(Builder2dEditors& editors);
int get_starting_param(Builder2dEditors& editors);
// "Lens coefficients". Returns 1.
int edit_lens_coeffs(Builder2dEditors& editors);
// "Cathodes" of the chosen cathode kind (nothing for another kind).
// Returns 1.
int edit_cathode(Builder2dEditors& editors);
// The tube thicknesses, the stochastic option and its averaging radii.
// Each returns 1.
int get_change_tube(Builder2dEditors& editors);
int get_stochastic_radius(Builder2dEditors& editors);
int get_change_range(Builder2dEditors& editors);

// ---- space-charge repeat elements ------------------------------------------------------

// Opens the modeless editor "Edit space charge repeat elements" (or brings
// the open one forward). Returns 1.
int edit_space_charge(Builder2dEditors& editors);
// The set-up window's "Repeat space-charge options". Returns 1.
int repeat_options(Builder2dEditors& editors);
// Closes the repeat-element editor with the list as it stands (the data
// file closes).
void close_space_charge_editor(Builder2dEditors& editors);
// The type chooser of Insert and Add, then the dialog of the type chosen on
// the cleared working element; the dialogs of the three types; the editor's
// Edit. Each returns 2 when cancelled (the working element as it was), else 1.
int insert_space_charge(Builder2dEditors& editors);
int single_ray(Builder2dEditors& editors);
int uniform_disc_source(Builder2dEditors& editors);
int repeat_factor(Builder2dEditors& editors);
int edit_space_charge_type(Builder2dEditors& editors);
// "Cathode iteration option". Returns 1.
int iteration_options(Builder2dEditors& editors);

}  // namespace tyx::builder2d
