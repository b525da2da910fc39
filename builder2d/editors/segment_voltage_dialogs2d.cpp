// The 2D segment information sheet and the applied-voltages editor. The
// voltage list buttons and the time-dependence dialogs are the 3D
// builder's shared ones.
#include <algorithm>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder2d/editors/magnet_page2d.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/list_page.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::flag;
using builder3d::ListPage;
namespace colour = gui::colour;

// Runs the segment information sheet and the applied-voltages editor, with the small dialogs they
// open. The sheet edits the segment record in place and keeps a copy for Cancel; the adaptive and
// file name dialogs have no Cancel of their own. The voltages editor joins the voltages and the
// magnetic elements in one sheet, where each page object stores its shown entry on acceptance and
// undoes its own list on Cancel. The objects and local ints that the controls refer to must live
// until run_dialog returns.
int get_adaptive_parameters(Builder2dEditors& editors) {
  segment_info& s = editors.builder.segment;
  gui::Description d;
  d.caption("Option for adaptive segmentation");
  d.text("This option is usually not recommended, see Help.").new_line();
  d.text("It is usually better to retain control of the subdivisions.").new_line();
  builder3d::add_adaptive_steps(d, s.adaptive_steps, s.weight, 8, "Weight");
  builder3d::run_dialog(editors, std::move(d), "adaptive segmentation", {.cancel = false, .restore_topic = true});
  // Only the upper end is limited: 12 becomes 9. A change made here is undone by the copy that the
  // segment sheet holds.
  if (s.adaptive_steps > 9) s.adaptive_steps = 9;
  return 1;
}

namespace {

// "Data file name" of the imported grid of potentials: the name stays as
// edited (the sheet's Cancel covers the segment record only).
int get_import_filename(Builder2dEditors& editors) {
  ImportSettings& x = editors.builder.imports;
  gui::Description d;
  d.caption("Option for importing User-supplied grid of potentials");
  d.text("File name:");
  // A name already longer than max_file_name_length raises the limit to its own length, so it
  // still fits the field.
  d.text_field(x.import_file_name,
               {.width = 40,
                .max_length = static_cast<int>(std::max(max_file_name_length, x.import_file_name.size())),
                .label = "File name:"});
  d.new_line();
  builder3d::run_dialog(editors, std::move(d), "importing grid of potentials",
                        {.cancel = false, .restore_topic = true});
  return 1;
}

}  // namespace

int EDIT_SEGMENT_INFO(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  segment_info& s = b.segment;
  // Taken before the derived flags below are set, so Cancel also returns those flags and
  // improve_matrix to their earlier values.
  const segment_info copy = s;
  s.nearness_enabled = s.no_overlap_test != 0 ? 0 : 1;
  // The factor field needs both the overlap check and modify_nearness. With no_overlap_test 1 both
  // flags are 0 even if modify_nearness is 1; with no_overlap_test 0 and modify_nearness 1 both
  // are 1.
  s.factor_enabled = s.nearness_enabled != 0 && s.modify_nearness != 0 ? 1 : 0;
  s.adaptive_enabled = s.adaptive;
  s.improve_matrix = 0;
  int import_potentials = flag(b.imports.import_potentials);
  // Greys the file name button. It is a separate int from the check box value and follows it in
  // the action of that box.
  int import_button = import_potentials;
  int allow_outside = b.header.allow_outside != 0 ? 1 : 0;

  gui::Description d;
  d.caption("Segment information");
  d.begin_sheet();
  builder3d::add_segment_basic_page(
      d,
      {.final_segments = s.final_segments,
       .adaptive = s.adaptive,
       .parameters_enabled = &s.adaptive_enabled,
       .adaptive_changed =
           [&s] {
             // Switching adaptive segmentation off puts the steps back to 1; switching it on
             // leaves the number as it is.
             s.adaptive_enabled = s.adaptive;
             if (s.adaptive == 0) s.adaptive_steps = 1;
             return 1;
           },
       .parameters = [&editors] { return get_adaptive_parameters(editors); }},
      {{"If a number different from N is entered, then all the original segment numbers will be"},
       {"changed by approximately the same factor to reach approximately the requested number."},
       {"Warning: The process of subdivision can sometimes lead to to a number", colour::red, true},
       {"greater than you have entered above, and so might exceed the maximum number, causing a crash.", colour::red,
        true}});
  d.page("Advanced options");
  d.text("Miscellaneous advanced options.", colour::black, true).new_line();
  d.check_box("Disable zero total charge option", s.no_zero_total_charge);
  d.text("-not recommended for normal use.").new_line();
  d.check_box("Disable check for overlapping segments", s.no_overlap_test, {.action = [&s] {
                if (s.no_overlap_test != 0) {
                  s.nearness_enabled = 0;
                  s.factor_enabled = 0;
                } else {
                  s.nearness_enabled = 1;
                  // modify_nearness keeps its value while the overlap check is disabled, so the
                  // factor field can be set from it when the check comes back.
                  s.factor_enabled = s.modify_nearness;
                }
                return 1;
              }});
  d.text("-definitely not recommended for normal use.", colour::red, true).new_line();
  d.check_box("Modify tests for nearness of segments.", s.modify_nearness, {.action = [&s] {
                s.factor_enabled = s.modify_nearness;
                return 1;
              },
                                                                         .enabled = &s.nearness_enabled});
  d.text("Reduced factor for tests");
  d.real_field(s.nearness_factor, {.width = 12, .enabled = &s.factor_enabled, .label = "Reduced factor for tests"});
  d.new_line();
  d.text("(After making any changes to nearness tests please change the").new_line();
  d.text("name of the processed data file and then save the primary data file.").new_line();
  d.check_box("Import User-supplied grid of potentials", import_potentials, {.action = [&] {
                import_button = import_potentials;
                // Written at once as well as after closing, so the builder data already has the
                // choice while the sheet is open.
                b.imports.import_potentials = import_potentials != 0;
                return 1;
              }});
  d.button("Data file name", [&editors] { return get_import_filename(editors); }, {.enabled = &import_button});
  d.new_line();
  d.check_box("Allow 2 different voltages to be applied at points outside electrodes", allow_outside);
  d.end_sheet();
  d.new_line();
  const bool accepted = builder3d::run_dialog(
      editors, std::move(d), "note 13/3D, total number of segments, automatic subdivision, charge inaccuracy");
  // The import option and allow outside keep their edits on Cancel too.
  b.imports.import_potentials = import_potentials != 0;
  b.imports.button_enabled = import_potentials != 0;
  // Stored as exactly 1 or 0, so another nonzero value found in the header becomes 1.
  b.header.allow_outside = allow_outside != 0 ? 1u : 0u;
  if (!accepted) s = copy;
  return 1;
}

int EDIT_VOLTAGES_CALLBACK(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  voltage_class& v = b.voltages;
  database<voltages>& list = v.list;
  voltages& shown = v.shown;
  // The time-dependence dialogs are given the form and the data file name, which lie beside the
  // list, so both need copies of their own for Cancel.
  const TimeDependence form_copy = v.form;
  const std::string timedata_copy = v.time_data_file_name;
  // Comes before the note below, which reads the shown voltage and the length of the list.
  builder3d::open_voltage_list(list, shown);
  builder3d::ListAddress address;
  // The note on the voltage shown as the editor opens; it stays as it is.
  std::string dependence_note = shown.constant != 0 || list.number() == 0 ? "" : "    (this voltage is time-dependent)";
  // Brings the address line up to date with the list and then redraws. It is called once for the
  // opening and handed to the list page for its buttons.
  const auto show = [&] {
    address.show(list);
    editors.gui.refresh();
  };
  show();
  ListPage<voltages> page(list, shown, b, show);

  gui::Description d;
  const auto time_dependence = [&] {
    builder3d::time_dependence_callback(editors, {shown, v.form, v.time_data_file_name});
    return 1;
  };
  builder3d::add_voltage_page(d,
                              {shown, address, dependence_note, page.buttons(builder3d::new_voltage(v.form)),
                               time_dependence},
                              {.address_colour = colour::blue,
                               .address_width = 3,
                               .of_text = " of ",
                               .value_width = 12,
                               .fixed_note = true,
                               .comment_width = 20,
                               .comment_length = 79,
                               .red_reminder = true});
  // Made before the dialog runs, since its backup must date from the opening, and added before
  // end_sheet so that its page lands in the same sheet as the voltages.
  MagnetPage magnetic(editors);
  magnetic.add_to(d);
  d.end_sheet();
  d.new_line();
  // Accepting stores the entry shown on both pages, not just on the one in front. It makes no test
  // of its own and returns 0 each time.
  const auto store = [&page, &magnetic] {
    page.store();
    magnetic.ok();
    return 0;
  };
  // Cancel undoes both pages, and then the two values that lie beside the voltage list.
  if (!builder3d::run_dialog(editors, std::move(d), "magnetic fields in tyx2d", {.check = store})) {
    magnetic.cancel();
    page.cancel();
    v.form = form_copy;
    v.time_data_file_name = timedata_copy;
  }
  return 1;
}

}  // namespace tyx::builder2d
