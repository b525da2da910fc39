// The segment and charge information dialog and the voltages editor.
#include <algorithm>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/magnet_dialogs.hpp"

namespace tyx::builder3d {

namespace {

int flag(bool b) { return b ? 1 : 0; }

}  // namespace

int EDIT_SEGMENT_INFO(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  segment_info& s = b.segment;
  header_info& h = b.header;
  const segment_info segment_copy = s;
  const double percent_shown = s.dielectric_inaccuracy * 100.0;
  double percent = percent_shown;

  int final_segments = s.final_segments;
  int use_adaptive = flag(s.use_adaptive);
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
  d.page("Basic information");
  d.text("Choose the final number of segments and whether to activate the option for adaptive segmentation",
         colour::black, true)
      .new_line();
  d.text("A large number of segments gives better accuracy but takes a longer computing time.").new_line();
  d.text("Final number of segments");
  d.int_field(final_segments, {.width = 8, .label = "Final number of segments"});
  d.new_line();
  d.text("This is the requested final number of segments.").new_line();
  d.text("Enter 0 to let the program simply add together the segments of all the electrodes", colour::black, true)
      .new_line();
  d.text("to obtain the total number N.", colour::black, true).new_line();
  d.text("If a number larger than N is entered, then all the original segments will be").new_line();
  d.text("subdivided by approximately the same factor to reach approximately the requested number.").new_line();
  d.text("If a number smaller than N is required then please start by entering 0 above").new_line();
  d.text("and then use the conversion program described in Help to combine segments.").new_line();
  d.check_box("Use adaptive segmentation", use_adaptive);
  d.new_line();
  d.text("Try to avoid using the adaptive segmentation option", colour::red).new_line();
  d.text("-it is usually better to use a more controlled subdivision.", colour::red).new_line();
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
  d.check_box("Allow 2 different voltages to be applied at points outside electrodes", allow_outside);
  d.end_sheet();
  d.new_line();
  editors.requested_help_topic = "note 13/3D, total number of segments, automatic subdivision, charge inaccuracy";
  int ok = 0;
  d.button("OK", accept_on_ok(ok), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });

  editors.gui.run_modal(std::move(d));
  const bool accepted = ok != 0;
  // Allow outside is a header setting, kept beside the record: it keeps its
  // edit on Cancel too.
  h.allow_outside = allow_outside != 0 ? 1u : 0u;
  if (!accepted) {
    s = segment_copy;
    return 1;
  }
  s.final_segments = final_segments;
  s.use_adaptive = use_adaptive != 0;
  s.adaptive_button_enabled = s.use_adaptive;
  if (inscribing != 0) {
    h.inscribe_always = inscribing == 1;
    h.inscribe_sometimes = inscribing == 2;
    h.inscribe_never = inscribing == 3;
  }
  s.zero_total_charge_disabled = zero_total_disabled != 0;
  s.overlap_check_disabled = overlap_disabled != 0;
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
bool parameter_dialog(BuilderEditors& editors, gui::Description d, voltages& shown, const char* topic) {
  const voltages copy = shown;
  const std::string topic_before = editors.requested_help_topic;
  editors.requested_help_topic = topic;
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  if (accepted == 0) shown = copy;
  return accepted != 0;
}

void value_row(gui::Description& d, const char* label, double& value) {
  d.text(label);
  d.real_field(value, {.width = 12, .label = label});
}

void edit_sine_data(BuilderEditors& editors, voltages& shown) {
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

void edit_linesection_data(BuilderEditors& editors, voltages& shown) {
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
  value_row(d, "V0 again at time T5", shown.values[9]);
  d.new_line();
  parameter_dialog(editors, std::move(d), shown, "time variation of voltages");
}

void edit_user_data(BuilderEditors& editors) {
  std::string& name = editors.builder.voltages.timedata_file;
  const std::string copy = name;
  const std::string topic_before = editors.requested_help_topic;
  gui::Description d;
  d.caption("User-defined time dependence");
  d.text("Name of file that holds data that is read by User-supplied routine");
  d.text_field(name, {.width = 20,
                      .max_length = std::max(128, static_cast<int>(name.size())),
                      .label = "Name of file that holds data that is read by User-supplied routine"});
  d.new_line();
  d.text("Click on Help below for detailed information.").new_line();
  editors.requested_help_topic = "time dependence of voltages, User-supplied";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  if (accepted == 0) name = copy;
}

// The time-dependence choice of the shown voltage, and then the
// parameters of the form chosen.
int time_dependence_callback(BuilderEditors& editors) {
  voltage_class& v = editors.builder.voltages;
  voltages& shown = v.shown;
  const voltages copy = shown;
  const TimeDependence mode_copy = v.mode;
  const auto time_form_callback = [&v, &shown] {
    if (shown.sinusoidal != 0 || shown.line_section != 0) {
      v.mode = TimeDependence::sinusoidal_or_line_section;
    } else if (shown.user_defined != 0) {
      v.mode = TimeDependence::user_defined;
    } else {
      v.mode = TimeDependence::constant;
    }
    return 1;
  };
  gui::Description d;
  d.caption("Time dependent voltages");
  d.begin_box("Time dependent options");
  const gui::RadioOptions form{.group = "time dependence", .action = time_form_callback};
  d.radio("Disable time dependence (all voltages)", shown.constant, 1, form).new_line();
  d.radio("Sinusoidal", shown.sinusoidal, 1, form).new_line();
  d.radio("Line-section", shown.line_section, 1, form).new_line();
  d.radio("User-defined", shown.user_defined, 1, form);
  d.end_box();
  d.new_line();
  const std::string topic_before = editors.requested_help_topic;
  editors.requested_help_topic = "voltages, general information";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });
  editors.gui.run_modal(std::move(d));
  editors.requested_help_topic = topic_before;
  if (accepted == 0) {
    shown = copy;
    v.mode = mode_copy;
  } else if (shown.sinusoidal != 0) {
    edit_sine_data(editors, shown);
  } else if (shown.line_section != 0) {
    edit_linesection_data(editors, shown);
  } else if (shown.user_defined != 0) {
    edit_user_data(editors);
  }
  if (shown.constant == 0 && shown.sinusoidal == 0 && shown.line_section == 0 && shown.user_defined == 0) {
    shown.constant = 1;
  }
  editors.gui.refresh();
  return 1;
}

}  // namespace

int EDIT_VOLTAGES_CALLBACK(BuilderEditors& editors) {
  DataBuilder& b = editors.builder;
  database<voltages>& list = b.voltages.list;
  voltages& shown = b.voltages.shown;
  const TimeDependence mode_copy = b.voltages.mode;
  const std::string timedata_copy = b.voltages.timedata_file;
  list.backup();
  list.beginning();
  if (list.number() > 0) {
    list.current(shown);
  } else {
    shown.clear_entry();
    shown.constant = 1;
  }
  std::string position_text;
  std::string count_text;
  int not_empty = 0;
  std::string dependence_note;
  const auto show = [&] {
    const int count = list.number();
    position_text = std::to_string(count > 0 ? list.position() + 1 : 0);
    count_text = std::to_string(count);
    not_empty = count > 0 ? 1 : 0;
    dependence_note = shown.constant != 0 || count == 0 ? "" : "    (this voltage is time-dependent)";
    editors.gui.refresh();
  };
  show();
  // Every list button first stores the shown voltage, then moves, removes
  // or adds, and shows the voltage at the position.
  const auto store = [&] {
    if (list.number() > 0) list.update_database(shown);
  };
  const auto load = [&] {
    if (list.number() > 0) list.current(shown);
    show();
    return 1;
  };
  // Insert and Add on a full list are refused with the list's warning; the
  // program goes on (the end of the program stays for reading a file).
  const auto add_new = [&](bool insert) {
    store();
    if (list.full()) {
      b.ui.warning(full_list_text(list.capacity(), insert));
      return 1;
    }
    voltages fresh = shown;
    fresh.clear_entry();
    if (b.voltages.mode == TimeDependence::constant) {
      fresh.constant = 1;
      fresh.sinusoidal = fresh.line_section = fresh.user_defined = 0;
    }
    if (insert && list.number() > 0) {
      list.insert(fresh);
    } else {
      list.add(fresh);
    }
    return load();
  };

  gui::Description d;
  d.caption("Editing applied voltages and magnetic fields");
  d.begin_sheet();
  d.page("Edit applied voltages");
  d.text("Voltage address");
  d.status_text(position_text, 5);
  d.text("of");
  d.status_text(count_text, 5);
  d.new_line();
  d.text("Voltage");
  d.real_field(shown.values[0], {.width = 14, .label = "Voltage"});
  d.status_text(dependence_note, 36);
  d.new_line();
  d.text("Comment");
  d.text_field(shown.comment, {.width = 50, .max_length = std::max(80, static_cast<int>(shown.comment.size())),
                               .label = "Comment"});
  d.new_line();
  d.button("Next", [&] {
    store();
    list.next();
    return load();
  }, {.enabled = &not_empty});
  d.button("Previous", [&] {
    store();
    list.previous();
    return load();
  }, {.enabled = &not_empty});
  d.button("Insert", [&] { return add_new(true); });
  d.button("Delete", [&] {
    store();
    list.del();
    if (list.number() == 0) shown.clear_entry();
    return load();
  }, {.enabled = &not_empty});
  d.button("Add", [&] { return add_new(false); });
  d.button("Time dependence", [&] {
    time_dependence_callback(editors);
    show();
    return 1;
  }, {.enabled = &not_empty});
  d.new_line();
  d.text("(Please use File|Save after 'Insert', 'Delete' or 'Add')");
  MagneticSheet magnetic;
  prepare_magnetic_sheet(editors, magnetic);
  add_magnetic_page(d, editors, magnetic);
  d.end_sheet();
  d.new_line();
  editors.requested_help_topic = "applied voltages and magnetic fields";
  int accepted = 0;
  d.button("OK", accept_on_ok(accepted, [&] {
    store();
    store_magnetic_sheet(editors, magnetic);
    return 0;
  }), {.is_default = true});
  d.button("Cancel");
  d.button("Help", [&editors] { return global_help(editors); });

  editors.gui.run_modal(std::move(d));
  if (accepted == 0) {
    cancel_magnetic_sheet(editors, magnetic);
    list.cancel();
    b.voltages.mode = mode_copy;
    b.voltages.timedata_file = timedata_copy;
    list.beginning();
    if (list.number() > 0) list.current(shown);
  }
  return 1;
}

}  // namespace tyx::builder3d
