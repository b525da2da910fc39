// The segment and charge information dialog and the voltages editor.
#include <algorithm>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/editors/magnet_dialogs.hpp"

namespace tyx::builder3d {

namespace {

}  // namespace

namespace {

// A sub-dialog of the segment dialog: OK and Help, no Cancel (its edits
// stay; the segment dialog's Cancel covers the segment record).
void run_sub_dialog(BuilderEditors& editors, gui::Description d, const char* topic) {
  // The result of run_dialog is dropped, so the callers copy their local values back without
  // asking how the dialog ended.
  run_dialog(editors, std::move(d), topic, {.cancel = false, .restore_topic = true});
}

// The limit is at least 128 but grows to the length of the present name, so that a long stored
// name still fits its field: a name of 40 characters gets 128, one of 200 gets 200. The cast is
// needed because std::max wants two arguments of the same type.
int name_length_for(const std::string& name) { return std::max(128, static_cast<int>(name.size())); }

// The check boxes work on int variables, so the three bool flags are copied to locals and written
// back after the dialog. The count and the two factors are bound directly to the segment record
// and change while the dialog is open.
int get_advanced_adaptive(BuilderEditors& editors) {
  segment_info& s = editors.builder.segment;
  int exact = flag(s.exact_way);
  int aspect = flag(s.aspect_weighting);
  int concentration = flag(s.concentration);
  gui::Description d;
  d.caption("Advanced options for adaptive segmentation");
  d.check_box("Use 'exact' way of increasing number of segments", exact).new_line();
  d.text("-this is usually not recommended").new_line();
  d.text("-the program will try hard to give the requested total number").new_line();
  d.text(" of segments, but the subdivisions might be irregular and less acceptable.").new_line();
  // The action has nothing to store: the weighting field below reads aspect itself through its
  // enabled pointer, so one variable serves both as the tick and as the switch of the field.
  d.check_box("Option to decrease aspect ratios of segments (see Help below)", aspect, {.action = [] { return 1; }});
  d.text("Weighting factor");
  d.real_field(s.aspect_weighting_factor, {.width = 10, .enabled = &aspect, .label = "Weighting factor"});
  d.new_line();
  d.check_box("Enable 'concentration' of segments", concentration, {.action = [] { return 1; }});
  d.new_line();
  d.text("Number of segments to apply concentration to");
  d.int_field(s.concentration_count,
              {.width = 8, .enabled = &concentration, .label = "Number of segments to apply concentration to"});
  d.text("Concentration factor");
  d.real_field(s.concentration_factor, {.width = 10, .enabled = &concentration, .label = "Concentration factor"});
  d.new_line();
  run_sub_dialog(editors, std::move(d), "advanced options for adaptive segmentation");
  // These go into the segment record while the segment dialog is still open. If that dialog is
  // then cancelled, its saved copy of the record overwrites them.
  s.exact_way = exact != 0;
  s.aspect_weighting = aspect != 0;
  s.concentration = concentration != 0;
  return 1;
}

// Works on two records. The steps, the weight and the advanced flags belong to the segment record,
// which the segment dialog restores on Cancel; the state of the "Advanced options" box and of its
// button belongs to segment_extras, which that restore does not cover.
int get_adaptive_parameters(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  segment_info& s = b.segment;
  int advanced = flag(b.segment_extras.advanced_options);
  int advanced_button = flag(b.segment_extras.advanced_button);
  gui::Description d;
  d.caption("Option for adaptive segmentation");
  d.text("This option is often useful or necessary.").new_line();
  d.text("But if possible it is better not to use it but instead").new_line();
  d.text("retain control of the subdivisions  -see Help.").new_line();
  add_adaptive_steps(d, s.steps, s.weight, 6, "Weight ");
  // Clearing the box also switches off aspect weighting and concentration in the record at once,
  // so that they do not stay in force behind a disabled Settings button. Their count and factors
  // are kept, ready for the options to be ticked again.
  d.check_box("Advanced options", advanced, {.action = [&] {
                advanced_button = advanced;
                if (advanced == 0) {
                  s.aspect_weighting = false;
                  s.concentration = false;
                }
                return 1;
              }});
  d.button("Settings", [&editors] { return get_advanced_adaptive(editors); }, {.enabled = &advanced_button});
  d.new_line();
  run_sub_dialog(editors, std::move(d), "adaptive segmentation");
  b.segment_extras.advanced_options = advanced != 0;
  b.segment_extras.advanced_button = advanced_button != 0;
  // The steps field is added without a maximum, so the upper limit is applied afterwards: an entry
  // of 12 becomes 9, while 5 stays 5.
  if (s.steps > 9) s.steps = 9;
  return 1;
}

// One function serves both import buttons of the segment dialog. The form depends on
// x.import_potentials and not on the button pressed, so that flag has to be current before the
// call; if both options are ticked, the potentials form is shown. Both forms edit the same
// import_file.
int get_import_filename(BuilderEditors& editors) {
  SegmentSectionSettings& x = editors.builder.segment_extras;
  gui::Description d;
  if (x.import_potentials) {
    d.caption("Option for importing User-supplied grid of potentials");
    d.text("File name:");
    // This name is bound directly to the record, so the potentials form has nothing to copy back
    // before it returns.
    d.text_field(x.import_file, {.width = 40, .max_length = name_length_for(x.import_file), .label = "File name:"});
    d.new_line();
    run_sub_dialog(editors, std::move(d), "importing grid of potentials");
    return 1;
  }
  // The fields need int variables while the record holds unsigned numbers, hence the local copies.
  // The minimum of 0 matters for the way back: a negative entry cast to unsigned would turn into a
  // huge segment count.
  int ordinary = static_cast<int>(x.ordinary_segments);
  int imported = static_cast<int>(x.imported_segments);
  d.caption("Option for importing charges on selected segments");
  d.text("Number of ordinary segments:");
  d.int_field(ordinary, {.width = 8, .min = 0, .label = "Number of ordinary segments:"});
  d.new_line();
  d.text("Number of segments with imported charges:");
  d.int_field(imported, {.width = 8, .min = 0, .label = "Number of segments with imported charges:"});
  d.new_line();
  // As an example of the rule in this text, with 100 segments of which the last 20 carry imported
  // charges, the entries are 80 ordinary and 20 imported.
  for (const char* line : {"The sum of these 2 numbers must equal the total number of segments",
                           "-that is, the segments with charges must be the last in the list of segments.",
                           "So please check these numbers, by using the output information on the segments",
                           "or by looking at the graphics.",
                           "-Remember that the program sometimes changes the number of segments in an electrode."}) {
    d.text(line).new_line();
  }
  d.text("Scale factor:");
  d.real_field(x.charge_scale, {.width = 12, .label = "Scale factor:"});
  d.new_line();
  d.text("File name:");
  d.text_field(x.import_file, {.width = 40, .max_length = name_length_for(x.import_file), .label = "File name:"});
  d.new_line();
  d.text("If the imported charges are changed then the processed data file must be deleted,", colour::red, true)
      .new_line();
  d.text("so that the non-imported charges can be recalculated.", colour::red, true).new_line();
  run_sub_dialog(editors, std::move(d), "charges, importing option");
  x.ordinary_segments = static_cast<unsigned>(ordinary);
  x.imported_segments = static_cast<unsigned>(imported);
  return 1;
}

// Both names are edited in place in the near-axis record. That record is separate from the segment
// record, so cancelling the segment dialog afterwards does not bring the old names back.
int get_nearaxis_filenames(BuilderEditors& editors) {
  nearaxis_filenames& n = editors.builder.nearaxis;
  gui::Description d;
  d.caption("Option for improving near-axis field");
  d.text("First file, lens types, positions etc:");
  d.text_field(n.first, {.width = 40, .max_length = name_length_for(n.first), .label = "First file, lens types, positions etc:"});
  d.new_line();
  d.text("Second file, polynomial coefficients:");
  d.text_field(n.second,
               {.width = 40, .max_length = name_length_for(n.second), .label = "Second file, polynomial coefficients:"});
  d.new_line();
  run_sub_dialog(editors, std::move(d), "near-axis field, improving, 3D");
  return 1;
}

// The range goes through int copies with a minimum of 0 for the same reason as the counts in
// get_import_filename. The results are kept in segment_extras and so survive a Cancel of the
// segment dialog.
int get_elec_forcens(BuilderEditors& editors) {
  SegmentSectionSettings& x = editors.builder.segment_extras;
  int first = static_cast<int>(x.first_segment);
  int last = static_cast<int>(x.last_segment);
  int exclude = flag(x.exclude_symmetry_related);
  gui::Description d;
  d.caption("Option for net force on selected segments");
  d.text("Range of selected segments:");
  d.int_field(first, {.width = 8, .min = 0, .label = "First selected segment"});
  d.int_field(last, {.width = 8, .min = 0, .label = "Last selected segment"});
  d.new_line();
  d.check_box("Exclude symmetry-related segments", exclude).new_line();
  run_sub_dialog(editors, std::move(d), "electrostatic force on a body");
  x.first_segment = static_cast<unsigned>(first);
  x.last_segment = static_cast<unsigned>(last);
  x.exclude_symmetry_related = exclude != 0;
  return 1;
}

}  // namespace

// The controls are bound to the caller's steps and weight, which must therefore live until the
// dialog has run. No limits are set on the fields; a caller that needs a bound applies it
// afterwards, as get_adaptive_parameters does.
void add_adaptive_steps(gui::Description& d, int& steps, double& weight, int steps_width, const char* weight_label) {
  d.text("Number of steps for adaptive segmentation (>1)");
  d.int_field(steps, {.width = steps_width, .label = "Number of steps for adaptive segmentation (>1)"});
  d.new_line();
  d.text(weight_label);
  d.real_field(weight, {.width = 10, .label = weight_label});
  d.new_line();
}

// The caller must already have begun the sheet. The page is left open at the end, so that more
// rows can be added to it before the next page starts. EDIT_SEGMENT_INFO passes a temporary page
// that is gone before the dialog runs, so the controls bind to the caller's variables it refers
// to, not to the page object.
void add_segment_basic_page(gui::Description& d, const SegmentBasicPage& page, const std::vector<gui::TextRun>& notes) {
  d.page("Basic information");
  d.text("Choose the final number of segments and whether to activate the option for adaptive segmentation",
         colour::black, true)
      .new_line();
  d.text("A large number of segments gives better accuracy but takes a longer computing time.").new_line();
  d.text("Final number of segments");
  d.int_field(page.final_segments, {.width = 8, .label = "Final number of segments"});
  d.new_line();
  d.text("This is the requested final number of segments.").new_line();
  d.text("Enter 0 to let the program simply add together the segments of all the electrodes", colour::black, true)
      .new_line();
  d.text("to obtain the total number N.", colour::black, true).new_line();
  for (const gui::TextRun& note : notes) d.text(note.text, note.colour, note.bold).new_line();
  d.check_box("Use adaptive segmentation", page.adaptive, {.action = page.adaptive_changed});
  d.button("Adaptive parameters", page.parameters, {.enabled = page.parameters_enabled});
  d.new_line();
  d.text("Try to avoid using the adaptive segmentation option", colour::red).new_line();
  d.text("-it is usually better to use a more controlled subdivision.", colour::red).new_line();
}

// Most values of this dialog are edited in local copies and reach the records after OK. Two groups
// do not wait for that: the adaptive sub-dialogs write straight to the segment record, which is
// saved here and restored on Cancel, and the options in segment_extras and the near-axis record
// are kept whichever button is used. The result is 1 in both cases.
int EDIT_SEGMENT_INFO(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  segment_info& s = b.segment;
  header_info& h = b.header;
  const segment_info segment_copy = s;
  // The record holds a fraction and the field shows a percentage: 0.005 appears as 0.5. The value
  // first shown is remembered so that an edit can be told from no edit.
  const double percent_shown = s.dielectric_inaccuracy * 100.0;
  double percent = percent_shown;

  int final_segments = s.final_segments;
  int use_adaptive = flag(s.use_adaptive);
  // The three header flags become one radio value, with "Always" winning if more than one is set.
  // If none is set the value is 0 and no button starts selected.
  int inscribing = h.inscribe_always ? 1 : h.inscribe_sometimes ? 2 : h.inscribe_never ? 3 : 0;
  int zero_total_disabled = flag(s.zero_total_charge_disabled);
  int overlap_disabled = flag(s.overlap_check_disabled);
  int nearness = flag(s.nearness);
  int nearness_enabled = 1;
  int nearness_factor_enabled = flag(s.nearness);
  double nearness_factor = s.nearness_factor;
  int allow_outside = h.allow_outside != 0 ? 1 : 0;

  gui::Description d;
  d.caption("Segment and charge information");
  d.begin_sheet();
  // The button has its own variable because its starting state comes from a stored flag; from then
  // on the action below makes it follow the adaptive box.
  int adaptive_button = flag(s.adaptive_button_enabled);
  // The page refers to these locals and the lambdas capture them by reference, so they all have to
  // stay in scope until run_dialog returns.
  add_segment_basic_page(
      d,
      {.final_segments = final_segments,
       .adaptive = use_adaptive,
       .parameters_enabled = &adaptive_button,
       .adaptive_changed =
           [&] {
             adaptive_button = use_adaptive;
             return 1;
           },
       .parameters = [&editors] { return get_adaptive_parameters(editors); }},
      {{"If a number larger than N is entered, then all the original segments will be"},
       {"subdivided by approximately the same factor to reach approximately the requested number."},
       {"If a number smaller than N is required then please start by entering 0 above"},
       {"and then use the conversion program described in Help to combine segments."}});
  // This row still lands on the "Basic information" page, because the next page is not begun until
  // the line after its field.
  d.text("Inaccuracy for calculating fields at dielectric interfaces, percent");
  d.real_field(percent, {.width = 12, .label = "Inaccuracy for calculating fields at dielectric interfaces, percent"});
  d.page("Inscribing correction");
  d.text("The inscribing correction", colour::black, true).text(" improves the accuracy of potentials and fields")
      .new_line();
  d.text("by slightly expanding curved electrodes so that the mean distance of the segments").new_line();
  d.text("from the centre of curvature is equal to the specified radius.").new_line();
  d.text("The usual option is 'Always', except when the segments are subdivided again later").new_line();
  d.text("(see below), when it has to be 'Never'.").new_line();
  d.text("If the 'Sometimes' button is selected then later you will be asked").new_line();
  d.text("if you want to activate the option for individual electrodes.").new_line();
  d.radio("&Always", inscribing, 1).new_line();
  d.radio("&Sometimes", inscribing, 2).new_line();
  d.radio("&Never", inscribing, 3);
  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  d.check_box("Disable zero total charge option", zero_total_disabled);
  d.text("  -disabling is not recommended for normal use.").new_line();
  // Disabling the overlap check also disables the nearness box and its factor field. The nearness
  // tick itself is left as it is; its effect is settled when the values are stored after OK.
  d.check_box("Disable check for overlapping segments", overlap_disabled, {.action = [&] {
                nearness_enabled = overlap_disabled != 0 ? 0 : 1;
                if (overlap_disabled != 0) nearness_factor_enabled = 0;
                return 1;
              }});
  d.text("  -disabling definitely not recommended for normal use.", colour::red, true).new_line();
  d.text("-and when dielectrics are present this cannot be disabled,").new_line();
  d.text(" because neighbouring dielectric and conducting segments").new_line();
  d.text(" need to be tested to ensure that they are not too close.").new_line();
  d.check_box("Modify tests for nearness of segments.", nearness, {.action = [&] {
                nearness_factor_enabled = nearness;
                return 1;
              },
                                                                  .enabled = &nearness_enabled});
  d.text("  Reduced factor for tests");
  d.real_field(nearness_factor, {.width = 12, .enabled = &nearness_factor_enabled, .label = "Reduced factor for tests"});
  d.new_line();
  d.text("This reduction factor applies to tests of large segments near to small ones.").new_line();
  d.text("After making any changes to nearness tests please change the", colour::red).new_line();
  d.text("name of the processed data file and then save the primary data file.", colour::red).new_line();
  SegmentSectionSettings& x = b.segment_extras;
  int nearaxis_on = flag(b.nearaxis.on);
  int import_potentials = flag(x.import_potentials);
  int import_charges = flag(x.import_charges);
  int net_force = flag(x.net_force);
  // nearaxis_on is both the state of the box and the enabled switch of the button beside it. The
  // near-axis record receives it after the dialog closes.
  d.check_box("Activate User-supplied routine for near-axis fields", nearaxis_on, {.action = [] { return 1; }});
  d.button("Data file name", [&editors] { return get_nearaxis_filenames(editors); }, {.enabled = &nearaxis_on});
  d.new_line();
  d.text("(After making any changes to this option please change the").new_line();
  d.text("name of the processed data file and then save the primary data file.)").new_line();
  // The import options are kept in the record beside the segment record
  // as they change, so that the file-name dialog opens the right form.
  d.check_box("Import User-supplied grid of potentials", import_potentials, {.action = [&] {
                x.import_potentials = import_potentials != 0;
                return 1;
              }});
  d.button("Data file name", [&editors] { return get_import_filename(editors); }, {.enabled = &import_potentials});
  d.new_line();
  d.check_box("Import selected segment charges", import_charges, {.action = [&] {
                x.import_charges = import_charges != 0;
                return 1;
              }});
  d.button("Range and file name", [&editors] { return get_import_filename(editors); }, {.enabled = &import_charges});
  d.new_line();
  d.text("Note that the above 2 options cannot be used together.").new_line();
  d.check_box("Calculate net force on selected segments", net_force, {.action = [] { return 1; }});
  d.button("Range of segments", [&editors] { return get_elec_forcens(editors); }, {.enabled = &net_force});
  d.new_line();
  d.check_box("Allow 2 different voltages to be applied at points outside electrodes", allow_outside);
  d.end_sheet();
  d.new_line();
  const bool ok =
      run_dialog(editors, std::move(d), "note 13/3D, total number of segments, automatic subdivision, charge inaccuracy");
  const bool accepted = ok != 0;
  // The settings kept beside the record keep their edits on Cancel too:
  // allow outside, the imports, the near-axis option and net force.
  h.allow_outside = allow_outside != 0 ? 1u : 0u;
  b.nearaxis.on = nearaxis_on != 0;
  x.import_potentials = import_potentials != 0;
  // The button flag is raised together with its option but not lowered here: clearing the box
  // gives import_potentials false and leaves an earlier true button flag standing. The charges
  // option below works the same way, while net_force_button simply copies its option.
  x.import_potentials_button = x.import_potentials || x.import_potentials_button;
  x.import_charges = import_charges != 0;
  x.import_charges_button = x.import_charges || x.import_charges_button;
  x.net_force = net_force != 0;
  x.net_force_button = x.net_force;
  if (!accepted) {
    // This undoes what the adaptive sub-dialogs wrote to the record. The inscribing flags in the
    // header need no restoring, since they are written only further down, after OK.
    s = segment_copy;
    return 1;
  }
  s.final_segments = final_segments;
  s.use_adaptive = use_adaptive != 0;
  s.adaptive_button_enabled = adaptive_button != 0;
  // With 0 nothing was selected, and the three flags stay as they were instead of all being
  // cleared.
  if (inscribing != 0) {
    h.inscribe_always = inscribing == 1;
    h.inscribe_sometimes = inscribing == 2;
    h.inscribe_never = inscribing == 3;
  }
  s.zero_total_charge_disabled = zero_total_disabled != 0;
  s.overlap_check_disabled = overlap_disabled != 0;
  // A nearness tick counts only while the overlap check is active: with both boxes ticked,
  // nearness is stored as false, and so is nearness_factor_enabled, which copies it. The factor is
  // stored regardless.
  s.nearness = nearness != 0 && overlap_disabled == 0;
  s.nearness_enabled = nearness_enabled != 0;
  s.nearness_factor_enabled = s.nearness;
  s.nearness_factor = nearness_factor;
  // An unchanged percentage keeps the inaccuracy exactly as it was.
  if (percent != percent_shown) s.dielectric_inaccuracy = percent / 100.0;
  return 1;
}

namespace {

// A parameter dialog of a time-dependent voltage: OK (default), Cancel and
// Help; Cancel puts back the values it shows.
bool parameter_dialog(EditorContext& editors, gui::Description d, voltages& shown, const char* topic) {
  // The record passed as shown must be the one the fields in d are bound to. Taking the copy this
  // late is enough, because nothing is edited until the dialog runs.
  const voltages copy = shown;
  const bool accepted = run_dialog(editors, std::move(d), topic, {.restore_topic = true});
  // The time-dependence form was chosen before this copy was taken, so Cancel puts back the
  // parameters but keeps the form, for example sinusoidal still set to 1.
  if (!accepted) shown = copy;
  return accepted;
}

// No line break is added, so that a caller can put a voltage and its time side by side; the caller
// ends the line.
void value_row(gui::Description& d, const char* label, double& value) {
  d.text(label);
  d.real_field(value, {.width = 12, .label = label});
}

}  // namespace

// The parameters take the first four entries of values in the order V0, V1, tau, phi. With V0 =
// 10, V1 = 5, tau = 2 and phi = 0, the voltage at t = 0.5 ms is 10 + 5 sin(pi/2) = 15. Entry 0 is
// also the number shown as "Voltage" on the main page, so an edit of V0 appears there too.
void edit_sine_data(EditorContext& editors, voltages& shown) {
  gui::Description d;
  d.caption("Sine-wave time dependence");
  d.text("Warning:  all voltages must have the same form of time dependence.", colour::red).new_line();
  d.text("The equation used for the time dependence is:").new_line();
  d.text("V(t)=V0+V1 sin(2 pi t/tau+phi)").new_line();
  d.text("where tau is in milliseconds and phi is in radians.").new_line();
  d.text("Set the parameters:").new_line();
  value_row(d, "V0", shown.values[0]);
  value_row(d, "V1", shown.values[1]);
  value_row(d, "tau", shown.values[2]);
  value_row(d, "phi", shown.values[3]);
  d.new_line();
  parameter_dialog(editors, std::move(d), shown, "time variation of voltages");
}

// V1 to V4 are offsets from V0, and T1 to T5 are counted from T0. With V0 = 1, V1 = 4, T0 = 2 and
// T1 = 3, the voltage is 1 at 2 ms and climbs in a straight line to 5 at 5 ms.
void edit_linesection_data(EditorContext& editors, voltages& shown) {
  gui::Description d;
  d.caption("Line-section time dependence");
  for (const char* line : {"This is a general wave form that can be used to generate wave forms",
                           "composed of straight sections, such as saw-tooth and rectangular.",
                           "The voltage starts at V0 at time T0",
                           "then changes linearly to V0 + V1 at time To + T1",
                           "then changes linearly to V0 + V2 at time To + T2",
                           "then changes linearly to V0 + V3 at time To + T3",
                           "then changes linearly to V0 + V4 at time To + T4",
                           "then changes linearly to the original V0 at time To + T5.", "The period is therefore T5.",
                           "A step voltage change can be achieved by making the time interval zero",
                           "Times are in milliseconds.", "Set the parameters:"}) {
    d.text(line).new_line();
  }
  // values: V0, V1, V2, V3, V4, T1, T2, T3, T4, T5, T0.
  value_row(d, "Initial V0", shown.values[0]);
  // T0 comes second in the dialog but last in the array, at index 10. The voltages fill 0 to 4 and
  // T1 to T5 fill 5 to 9, so the time that goes with Vn is at index n + 4.
  value_row(d, "at time T0", shown.values[10]);
  d.new_line();
  value_row(d, "V1", shown.values[1]);
  value_row(d, "and time T1", shown.values[5]);
  d.new_line();
  value_row(d, "V2", shown.values[2]);
  value_row(d, "and time T2", shown.values[6]);
  d.new_line();
  value_row(d, "V3", shown.values[3]);
  value_row(d, "and time T3", shown.values[7]);
  d.new_line();
  value_row(d, "V4", shown.values[4]);
  value_row(d, "and time T4", shown.values[8]);
  d.new_line();
  // The last point has a time but no voltage of its own, since the wave returns to V0 there; T5
  // alone sets the period.
  value_row(d, "V0 again at time T5", shown.values[9]);
  d.new_line();
  parameter_dialog(editors, std::move(d), shown, "time variation of voltages");
}

// Edits the data file name in place. It is one name passed in by the caller, not a member of the
// voltage record, so parameter_dialog could not restore it and a copy is kept here.
void edit_user_data(EditorContext& editors, std::string& name) {
  const std::string copy = name;
  gui::Description d;
  d.caption("User-defined time dependence");
  d.text("Name of file that holds data that is read by User-supplied routine");
  d.text_field(name, {.width = 20,
                      .max_length = std::max(128, static_cast<int>(name.size())),
                      .label = "Name of file that holds data that is read by User-supplied routine"});
  d.new_line();
  d.text("Click on Help below for detailed information.").new_line();
  if (!run_dialog(editors, std::move(d), "time dependence of voltages, User-supplied",
                  {.cancel = false, .restore_topic = true})) {
    // The dialog has no Cancel button, but the old name is still put back if run_dialog reports
    // that it was not accepted.
    name = copy;
  }
}

// The time-dependence choice of the shown voltage, and then the
// parameters of the form chosen.
int time_dependence_callback(EditorContext& editors, const TimeDependenceTarget& target) {
  // Both are references into the caller's data. The radio buttons change the flags of the shown
  // voltage and, through their action, the mode, so both are copied below before the dialog opens.
  voltages& shown = target.shown;
  TimeDependence& mode = target.mode;
  const voltages copy = shown;
  const TimeDependence mode_copy = mode;
  // Works out the mode from the flags of the shown voltage. Sine waves and line sections share one
  // mode and are told apart only by the flags; with none of the three time-dependent flags set the
  // mode is constant.
  const auto time_form_callback = [&mode, &shown] {
    if (shown.sinusoidal != 0 || shown.line_section != 0) {
      mode = TimeDependence::sinusoidal_or_line_section;
    } else if (shown.user_defined != 0) {
      mode = TimeDependence::user_defined;
    } else {
      mode = TimeDependence::constant;
    }
    return 1;
  };
  gui::Description d;
  d.caption("Time dependent voltages");
  d.begin_box("Time dependent options");
  // The four buttons are bound to four different flags, all with the value 1, so the common group
  // name is what makes them one choice.
  const gui::RadioOptions form{.group = "time dependence", .action = time_form_callback};
  d.radio("Disable time dependence (all voltages)", shown.constant, 1, form).new_line();
  d.radio("Sinusoidal", shown.sinusoidal, 1, form).new_line();
  d.radio("Line-section", shown.line_section, 1, form).new_line();
  d.radio("User-defined", shown.user_defined, 1, form);
  d.end_box();
  d.new_line();
  if (!run_dialog(editors, std::move(d), "voltages, general information", {.restore_topic = true})) {
    shown = copy;
    mode = mode_copy;
  } else if (shown.sinusoidal != 0) {
    // The parameter dialog opens once the form has been accepted, and a constant voltage needs
    // none. A Cancel in that second dialog does not reach back to the choice of form made here.
    edit_sine_data(editors, shown);
  } else if (shown.line_section != 0) {
    edit_linesection_data(editors, shown);
  } else if (shown.user_defined != 0) {
    edit_user_data(editors, target.timedata_file);
  }
  // A voltage with no form set counts as constant. The test comes after all the branches, so it
  // also repairs a record that had no flag set and was put back by Cancel.
  if (shown.constant == 0 && shown.sinusoidal == 0 && shown.line_section == 0 && shown.user_defined == 0) {
    shown.constant = 1;
  }
  editors.gui.refresh();
  return 1;
}

// Saves the list before the page can change it, then moves to the first entry.
// EDIT_VOLTAGES_CALLBACK calls this before anything reads shown. An empty list gets a cleared,
// constant entry, so that the fields have defined values to display.
void open_voltage_list(database<voltages>& list, voltages& shown) {
  list.backup();
  list.beginning();
  if (list.number() > 0) {
    list.current(shown);
  } else {
    shown.clear_entry();
    shown.constant = 1;
  }
}

// The returned function keeps a reference to form, so the variable passed in must outlive it and
// must not be a temporary. In return it sees the mode at the moment an entry is made: if the user
// has changed to user-defined since the page opened, a new voltage is no longer forced to
// constant.
std::function<bool(voltages&)> new_voltage(const TimeDependence& form) {
  return [&form](voltages& fresh) {
    fresh.clear_entry();
    if (form == TimeDependence::constant) {
      fresh.constant = 1;
      fresh.sinusoidal = fresh.line_section = fresh.user_defined = 0;
    }
    return true;
  };
}

// Begins the sheet and its first page but does not end the sheet, so that the caller can add
// further pages; EDIT_VOLTAGES_CALLBACK adds the magnetic page and then calls end_sheet. The
// controls keep hold of the caller's shown record and address, which must outlast the dialog.
void add_voltage_page(gui::Description& d, const VoltagePage& page, const VoltagePageForm& form) {
  d.caption("Editing applied voltages and magnetic fields");
  d.begin_sheet();
  d.page("Edit applied voltages");
  d.text("Voltage address", form.address_colour);
  d.status_text(page.address.position, form.address_width);
  d.text(form.of_text);
  d.status_text(page.address.count, form.address_width);
  d.new_line();
  d.text("Voltage");
  d.real_field(page.shown.values[0], {.width = form.value_width, .label = "Voltage"});
  // A note that can change gets a status text 36 wide, exactly the length of the time-dependent
  // note with its four leading blanks. A fixed note is written as plain text, and just when there
  // is one as the page is built.
  if (!form.fixed_note) {
    d.status_text(page.dependence_note, 36);
  } else if (!page.dependence_note.empty()) {
    d.text(page.dependence_note);
  }
  d.new_line();
  d.text("Comment");
  // The limit never falls below the length of the present comment: with a comment_length of 80, a
  // stored comment of 100 characters would get 100.
  d.text_field(page.shown.comment,
               {.width = form.comment_width,
                .max_length = std::max(form.comment_length, static_cast<int>(page.shown.comment.size())),
                .label = "Comment"});
  d.new_line();
  add_list_buttons(d, page.buttons, &page.address.not_empty);
  // Disabled while the list is empty, because there is then no entry whose form could be set.
  d.button("Time dependence", page.time_dependence, {.enabled = &page.address.not_empty});
  d.new_line();
  if (form.red_reminder) {
    d.text("Please use File|Save after 'Insert', 'Delete' or 'Add'", colour::red, true);
  } else {
    d.text("(Please use File|Save after 'Insert', 'Delete' or 'Add')");
  }
}

// Opens the list, builds the voltage page and the magnetic page on one sheet, and stores both on
// OK. Cancel undoes each part by its own route, since the list, the magnetic sheet and the two
// settings kept beside the list are saved separately.
int EDIT_VOLTAGES_CALLBACK(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  database<voltages>& list = b.voltages.list;
  voltages& shown = b.voltages.shown;
  // The mode and the data file name lie outside the list, so its backup does not hold them. Both
  // can be changed from the "Time dependence" button and are copied here for Cancel.
  const TimeDependence mode_copy = b.voltages.mode;
  const std::string timedata_copy = b.voltages.timedata_file;
  open_voltage_list(list, shown);
  ListAddress address;
  std::string dependence_note;
  // Brings the address and the note up to date and then refreshes, in that order, so that the
  // refresh finds the new values. The note stays blank for an empty list, whatever the flags of
  // the shown entry say.
  const auto show = [&] {
    address.show(list);
    dependence_note = shown.constant != 0 || list.number() == 0 ? "" : "    (this voltage is time-dependent)";
    editors.gui.refresh();
  };
  // Called once before the page is built, so that the address and the note already have their
  // values when add_voltage_page reads them.
  show();
  ListPage<voltages> page(list, shown, b, show);

  gui::Description d;
  const auto time_dependence = [&] {
    time_dependence_callback(editors, {shown, b.voltages.mode, b.voltages.timedata_file});
    // The form may have just changed, so the note about time dependence has to be worked out
    // again.
    show();
    return 1;
  };
  add_voltage_page(d, {shown, address, dependence_note, page.buttons(new_voltage(b.voltages.mode)), time_dependence},
                   {});
  MagneticSheet magnetic;
  // The magnetic sheet is prepared before its page is added. Like the locals above, it has to live
  // until the dialog has closed, because both store and the Cancel branch use it.
  prepare_magnetic_sheet(editors, magnetic);
  add_magnetic_page(d, editors, magnetic);
  d.end_sheet();
  d.new_line();
  // Run as the check on OK: it stores the voltage page first and the magnetic sheet second. It
  // returns 0 in every case, so it does not hold the dialog open.
  const auto store = [&] {
    page.store();
    store_magnetic_sheet(editors, magnetic);
    return 0;
  };
  if (!run_dialog(editors, std::move(d), "applied voltages and magnetic fields", {.check = store})) {
    cancel_magnetic_sheet(editors, magnetic);
    page.cancel();
    // The mode and the file name go back by hand, after the magnetic sheet and the list page have
    // undone their own changes.
    b.voltages.mode = mode_copy;
    b.voltages.timedata_file = timedata_copy;
  }
  return 1;
}

}  // namespace tyx::builder3d
