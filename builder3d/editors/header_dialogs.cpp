// The dialogs of the header: the file names and title, and the printing
// levels with the reading-error and aspect-ratio checks.
#include <algorithm>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"

namespace tyx::builder3d {

namespace {

// Both file name fields start from this limit; field_length_for raises it for a stored name that
// is already longer.
constexpr int name_field_length = 128;
constexpr int title_length = 255;  // what the header holds of line 1

// The limits of the allowed reading error, fractional. The percentage is
// divided by 100 in floating point, so the ends are compared with a margin
// of a few units in the last place ("0.00001" percent is the lower end).
constexpr double min_consistency_error = 1e-7;
// A fraction, equal to 5 percent in the dialog's field. The warning in consistency_ok quotes both
// limits as literal text, so a change here has to be repeated there.
constexpr double max_consistency_error = 0.05;
// Relative, not absolute: consistency_ok scales each limit by 1 minus or plus this, so the lower
// end moves by about 1e-19 and the upper by about 5e-14.
constexpr double limit_margin = 1e-12;

// A name longer than the field's length (read from a file) is kept whole:
// the field never cuts a value the user did not edit.
int field_length_for(const std::string& value, int length) {
  // The cast gives std::max two arguments of the same type. With a length of 128, a 10-character
  // name yields 128 and a 200-character name yields 200.
  return std::max(length, static_cast<int>(value.size()));
}

}  // namespace

// Appends to the caller's description, so the text lands wherever the caller has got to. It adds
// no fields, which leaves nothing to undo on Cancel.
void add_file_name_advice(gui::Description& d) {
  d.text("You need to specify the names of 2 files", colour::black, true).new_line();
  d.text("(we recommend that the names should end in .dat)").new_line();
  d.text("Also, for reasons beyond our control, data file names that include spaces cannot be read").new_line();
  d.text("-so avoid file names such as ").text("temp 1.dat", colour::blue);
  d.text(" or using folders in directories such as ").text("program files", colour::blue).new_line();
}

// Starts a new page as well as writing the heading, so it has to be called after begin_sheet.
// Whatever the caller adds next belongs to this page until it starts another one.
void add_segment_printing_heading(gui::Description& d) {
  d.page("Segments and charges");
  d.text("Select the amount of information to be printed", colour::black, true).new_line();
  d.text("for the electrodes, segments and charges.", colour::black, true).new_line();
}

// The text fields are bound directly to the header's strings, so typing may change the header
// before OK is pressed; the three copies are what makes Cancel work. The result is 1 for OK and
// Cancel alike, so a caller cannot tell from it whether anything was changed.
int GET_FILENAMES(BuilderEditors& editors) {
  header_info& h = editors.builder.header;
  const std::string processed_copy = h.processed_file;
  const std::string ray_copy = h.ray_file;
  const std::string title_copy = h.title;
  // The check box works on an int while the header holds a bool, so the state goes through this
  // local and is written back after the dialog.
  int cumulative = flag(h.cumulative);

  gui::Description d;
  d.caption("File names");
  add_file_name_advice(d);
  d.text("The first file is the ray output file, which is in the same diectory as tyx3d.exe,").new_line();
  d.text("and which will contain a copy of the output data:").new_line();
  d.text("Ray output data filename");
  d.text_field(h.ray_file, {.width = 40,
                            .max_length = field_length_for(h.ray_file, name_field_length),
                            .label = "Ray output data filename"});
  d.new_line();
  d.check_box("", cumulative);
  d.text(" This file can be ").text("cumulative", colour::red);
  d.text("-otherwise the output data will be overwritten at the start of each new run.").new_line();
  d.text("You also need to specify the name of a 'hidden' file, the processed data file:").new_line();
  d.text("(If tyx3d.exe is in the tyx directory, say, and you want all the 'hidden' files to be in the").new_line();
  d.text("subdirectory 'hid', say, then add 'hid' followed by a back-slash to the front of the name.)").new_line();
  d.text("Processed data file name");
  d.text_field(h.processed_file, {.width = 40,
                                  .max_length = field_length_for(h.processed_file, name_field_length),
                                  .label = "Processed data file name"});
  d.new_line();
  d.text("Warning: 'hidden' binary files that have the same root name as the processed data file").new_line();
  d.text("and the extensions yxx, yyy and yzz might be created and they might be very large").new_line();
  d.text("-so they should be deleted at the end of a study to avoid overloading the computer memory.").new_line();
  d.text("Information --this is the comment line at the top of the input data file:").new_line();
  d.text_field(h.title, {.width = 80, .max_length = title_length, .label = "Title"});
  d.new_line();
  // The description is handed over here and must not be used afterwards. False means that the
  // dialog ended without an accepted OK, and the strings are then put back from the copies.
  if (!run_dialog(editors, std::move(d), "section 2.2, input and output files")) {
    h.processed_file = processed_copy;
    h.ray_file = ray_copy;
    h.title = title_copy;
  }
  // The cumulative box keeps its new state on Cancel too.
  h.cumulative = cumulative != 0;
  return 1;
}

// Returns 0 when the value is acceptable and 1 after a warning, so the result must not be read as
// a yes/no answer to the name. For example, 0.001 percent becomes 0.00001 and gives 0, while 10
// percent becomes 0.1, warns and gives 1. A NaN fails both comparisons and is refused as well.
int consistency_ok(BuilderUi& ui, double percent) {
  const double error = percent / 100.0;
  if (error >= min_consistency_error * (1 - limit_margin) && error <= max_consistency_error * (1 + limit_margin)) {
    return 0;
  }
  ui.warning("Warning, consistency error lies outside allowed range (0.0000001 to 0.05).");
  return 1;
}

// The controls work on local ints and doubles, not on the header or the rays. The several level
// flags are folded into one index for the radio buttons and unfolded again after an accepted OK,
// so a new level needs a change in the folding, the buttons and the unfolding.
int PRINTING_LEVEL_CALLBACK(BuilderEditors& editors) {
  header_info& h = editors.builder.header;
  ray_info& rays = editors.builder.rays;
  // Whole structs are copied, so Cancel puts back every member of the header and the rays, not
  // just those shown in this dialog.
  const header_info header_copy = h;
  const ray_info rays_copy = rays;

  // Kept untouched as the reference for the comparison at the end, while the field edits percent.
  // Multiplying by 100 and dividing again can alter the last digit of a double, so writing back
  // unconditionally could shift the stored error.
  const double percent_shown = h.consistency_error * 100.0;
  double percent = percent_shown;
  double ratio = h.side_length_ratio;

  // The header's printing level as one index (1 nearly zero .. 4 all).
  int level = h.level_nearly_zero ? 1 : h.level_partial ? 2 : h.level_most ? 3 : 4;
  // The ray printing level: 1..4 n, p, m, a, then 5 z, 6 N, 7 f.
  int ray_level = rays.level_nearly_zero      ? 1
                  : rays.level_partial        ? 2
                  : rays.level_most           ? 3
                  : rays.level_all            ? 4
                  : rays.level_zero           ? 5
                  : rays.level_nearly_zero_numbers ? 6
                  : rays.level_all_fields     ? 7
                                              : 1;
  RayInfoSettings& ray_settings = editors.builder.ray_settings;
  // ray_settings is a separate object from rays, so rays_copy does not cover this flag and it
  // needs a copy of its own.
  const bool minmax_copy = ray_settings.output_minmax;
  int minmax = flag(ray_settings.output_minmax);
  int no_headers = flag(h.no_headers);
  int commas = flag(h.commas);
  int commas_enabled = flag(h.commas_enabled);

  gui::Description d;
  d.caption("Printing levels");
  d.begin_sheet();
  add_segment_printing_heading(d);
  d.text("(The 'printing level' controls many different outputs and messages").new_line();
  d.text("of the program, and the amount of information written to the information box.)").new_line();
  d.begin_box("Printing level");
  // The number on each button is the index from the folding above and has to match the comparisons
  // after the dialog.
  d.radio("nearly zero", level, 1).new_line();
  d.radio("partial", level, 2).new_line();
  d.radio("most", level, 3).new_line();
  d.radio("all", level, 4);
  d.end_box();
  d.new_line();
  d.text("-Use a high level when setting up a simulation but a low one for final results", colour::black, true);
  d.page("Rays");
  d.text("Select the amount of information to be printed for the rays.").new_line();
  d.begin_box("Ray tracing printing level");
  // All seven buttons share ray_level and one group name, including the three below the inner line
  // of text, so choosing a specialized option replaces an ordinary level.
  d.radio("nearly zero", ray_level, 1, {.group = "ray level"}).new_line();
  d.radio("partial", ray_level, 2, {.group = "ray level"}).new_line();
  d.radio("most", ray_level, 3, {.group = "ray level"}).new_line();
  d.radio("all", ray_level, 4, {.group = "ray level"}).new_line();
  d.text("More specialized options:").new_line();
  d.radio("zero", ray_level, 5, {.group = "ray level"}).new_line();
  d.radio("nearly zero plus ray and test plane numbers", ray_level, 6, {.group = "ray level"}).new_line();
  d.radio("all + &fields", ray_level, 7, {.group = "ray level"});
  d.end_box();
  d.new_line();
  d.text("-Use a high level when setting up a simulation but a low one for final results", colour::black, true);
  d.new_line();
  d.check_box("Output min and max coordinates of traced rays", minmax);
  d.page("General, printing");
  d.text("General options for all printing.").new_line();
  d.text("Suppress all headers (ie all words) in the ray output file:").new_line();
  // The commas box is usable only while no headers is on; switching no
  // headers off greys it without clearing it.
  const auto headers_callback = [&] {
    // Relies on no_headers already holding the new state when the action runs. Turning it on and
    // ticking commas, then turning it off, leaves commas at 1 and commas_enabled at 0, and OK
    // stores both like that.
    commas_enabled = no_headers;
    return 1;
  };
  d.check_box("No hea&ders", no_headers, {.action = headers_callback});
  d.new_line();
  d.text("Separate numbers by commas in the ray output file:").new_line();
  // Passes the address, not the value, so that the box can follow the changes headers_callback
  // makes while the dialog is open.
  d.check_box("Separate by &commas", commas, {.enabled = &commas_enabled});
  d.page("Allowed reading error and length check");
  d.text("This concerns 2 pre-set numbers that you might want to change.").new_line();
  d.text("(1) The 'allowed reading error' concerns the accuracy of the numbers entered").new_line();
  d.text("in the electrode data. A suitable value is usually 0.001 percent. Rounded values").new_line();
  d.text("are accepted and corrected when the discrepancy is less than the allowed reading error.").new_line();
  d.text("It is also the reference error of internal tests: warnings are given when").new_line();
  d.text("discrepancies are too large.").new_line();
  d.text("Allowed reading error, percent");
  d.real_field(percent, {.width = 12, .label = "Allowed reading error, percent"});
  d.new_line();
  d.text("(2) Rectangular and triangular segments should not be too long and thin").new_line();
  d.text("-the ratio of their longest side to their smallest width is checked.").new_line();
  d.text("The recommended maximum value is 5.  The program will not allow it to exceed 20.").new_line();
  d.text("Here you can enter a value less than 20.").new_line();
  d.text("Maximum aspect ratio");
  d.real_field(ratio, {.width = 12, .label = "Maximum aspect ratio"});
  d.end_sheet();
  d.new_line();
  BuilderUi& ui = editors.builder.ui;
  // Captures percent by reference so that the check sees what the field holds when it runs, not
  // the value from before the dialog.
  const auto check = [&ui, &percent] { return consistency_ok(ui, percent); };
  if (!run_dialog(editors, std::move(d), "printing level sheets", {.check = check})) {
    h = header_copy;
    rays = rays_copy;
    ray_settings.output_minmax = minmax_copy;
    return 1;
  }
  // Exactly one of the four flags ends up set. A header that arrived with none set was shown as
  // level 4 and leaves with level_all; if several were set, the first in the folding order wins.
  h.level_nearly_zero = level == 1;
  h.level_partial = level == 2;
  h.level_most = level == 3;
  h.level_all = level == 4;
  // The same unfolding for seven flags; an index of 6 sets level_nearly_zero_numbers and clears
  // the rest. Rays that arrived with no flag set were shown as 1, unlike the header's fallback of
  // 4.
  rays.level_nearly_zero = ray_level == 1;
  rays.level_partial = ray_level == 2;
  rays.level_most = ray_level == 3;
  rays.level_all = ray_level == 4;
  rays.level_zero = ray_level == 5;
  rays.level_nearly_zero_numbers = ray_level == 6;
  rays.level_all_fields = ray_level == 7;
  ray_settings.output_minmax = minmax != 0;
  h.no_headers = no_headers != 0;
  h.commas = commas != 0;
  h.commas_enabled = commas_enabled != 0;
  // An unchanged percentage keeps the reading error exactly as it was.
  if (percent != percent_shown) h.consistency_error = percent / 100.0;
  h.side_length_ratio = ratio;
  return 1;
}

}  // namespace tyx::builder3d
