// The 2D header dialogs: the file names, the printing levels with the
// comment symbols and the allowed reading error, the symmetries, and the
// footnote editor.
#include <algorithm>
#include <array>
#include <string>

#include "builder2d/editors/builder2d_editors.hpp"
#include "builder3d/editors/dialog_support.hpp"
#include "builder3d/editors/shared_dialogs.hpp"

namespace tyx::builder2d {

using builder3d::flag;
namespace colour = gui::colour;

namespace {

// Builds the 2D header dialogs as a gui::Description, hands each to builder3d::run_dialog and
// stores the outcome in the builder's header, ray and symmetry records. Some fields are bound
// straight to the records, so copies taken beforehand undo them on Cancel; others are bound to
// local ints and doubles that are written back only after OK. Those locals are read by reference
// while a dialog is up, so they have to live until run_dialog returns. A file name that is already
// longer than the general limit raises the limit of its own field, so that it still fits.
int name_length(const std::string& name) { return static_cast<int>(std::max(max_file_name_length, name.size())); }

}  // namespace

// The three text fields write directly into the header while the user types, which is why their
// strings are copied first and put back after Cancel. The function returns 1 either way, so a
// caller cannot tell OK from Cancel by the result.
int GET_FILENAMES(Builder2dEditors& editors) {
  HeaderSettings& h = editors.builder.header;
  const std::string processed_copy = h.processed_file_name;
  const std::string ray_copy = h.ray_output_name;
  const std::string title_copy = h.data_title;
  // The check box works on an int, so the flag is turned into 0 or 1 here and back into a bool
  // after the dialog.
  int cumulative = flag(h.cumulative_output);
  gui::Description d;
  builder3d::add_file_name_advice(d);
  d.new_line();
  d.text("The first file is the ray output file, which will contain a copy of the output data:").new_line();
  d.text("Ray output data filename", colour::red);
  d.text_field(h.ray_output_name,
               {.width = 20, .max_length = name_length(h.ray_output_name), .label = "Ray output data filename"});
  d.new_line();
  d.check_box("", cumulative);
  d.text(" This file can be ").text("cumulative", colour::red).new_line();
  d.text("-otherwise the output data will be overwritten at the start of each new run.").new_line();
  d.new_line();
  d.text("You also need to specify the name of a 'hidden' file, the processed data file:").new_line();
  d.text("Processed data filename", colour::red);
  d.text_field(h.processed_file_name,
               {.width = 20, .max_length = name_length(h.processed_file_name), .label = "Processed data filename"});
  d.new_line();
  d.new_line();
  d.text("Warning: binary files that have the same root name as the processed data file").new_line();
  d.text("and the extensions yxx, yyy and yzz might be created and they might be very large").new_line();
  d.text("-so they should be deleted at the end of a study to avoid overloading the computer memory.").new_line();
  d.new_line();
  d.text("Less important option:").new_line();
  d.text("A comment line is inserted at the top of the present input data file, to help in identification.")
      .new_line();
  d.text("Comment line = ");
  // The limit is 99 characters or the present length if that is greater: a title of 120 characters
  // gets a limit of 120, an empty one 99.
  d.text_field(h.data_title, {.width = 30,
                              .max_length = std::max(99, static_cast<int>(h.data_title.size())),
                              .label = "Comment line = "});
  d.new_line();
  const bool accepted = builder3d::run_dialog(editors, std::move(d), "section 2.2, input and output files",
                                              {.access_keys = true, .restore_topic = true});
  // The cumulative box keeps its state on Cancel too.
  h.cumulative_output = cumulative != 0;
  if (!accepted) {
    h.processed_file_name = processed_copy;
    h.ray_output_name = ray_copy;
    h.data_title = title_copy;
  }
  return 1;
}

// Brings the stored comment symbols into their final form. It works on the header and not on the
// text of the dialog, so the new symbols must be in h.comment_symbols before the call. The
// warnings only inform the user; they neither alter the symbols nor change the result.
int triple_symbol_callback(Builder2dEditors& editors) {
  HeaderSettings& h = editors.builder.header;
  std::string& s = h.comment_symbols;
  // Pads short input so that the tests of s[0], s[1] and s[2] stay within the string. A single "*"
  // becomes "*" and two blanks, which then gives the warning about unequal symbols.
  if (s.size() < 3) s.resize(3, ' ');
  if (s[0] != s[1] || s[1] != s[2]) {
    editors.ui.warning("The 3 symbols for the start of the electrode comments\nin the primary data file must be the "
                       "same.\nPlease correct.");
  }
  if (s[0] == ' ') {
    editors.ui.warning("Use bbb for 3 blanks at the start of the electrode comments\nin the primary data "
                       "file.\nPlease correct.");
  }
  // A typed "bbb" stands for three blanks: the flag is set and three real blanks are stored.
  // PRINTING_LEVEL_CALLBACK does the reverse when it opens, showing "bbb" if the flag is set or
  // the first symbol is blank.
  if (s[0] == 'b') {
    h.blank_comment_start = true;
    s = "   ";
  } else {
    h.blank_comment_start = false;
  }
  return 1;
}

// Loads the header and ray settings into locals, shows them on four pages of one sheet and writes
// them back after OK. The ray output flag for minimum and maximum coordinates is the exception, as
// it is written on both ways out.
int PRINTING_LEVEL_CALLBACK(Builder2dEditors& editors) {
  HeaderSettings& h = editors.builder.header;
  const HeaderSettings copy = h;
  constexpr std::array<char, 4> letters{'n', 'p', 'm', 'a'};
  std::array<int, 4> level{};
  // Spreads the letter over four radio ints: 'm' gives {0, 0, 1, 0}. A letter outside the four
  // leaves them all zero, and if none is then chosen the loop after OK finds nothing set and keeps
  // the old letter.
  for (std::size_t k = 0; k < letters.size(); ++k) level[k] = h.print_level == letters[k] ? 1 : 0;
  int no_headers = flag(h.no_headers);
  int commas = flag(h.commas);
  // Commas can be chosen only when headers are suppressed, so this enabling value starts out equal
  // to no_headers and is kept in step by the action of that check box.
  int commas_enabled = no_headers;
  std::string symbols = h.blank_comment_start || h.comment_symbols.empty() || h.comment_symbols[0] == ' '
                            ? std::string("bbb")
                            : h.comment_symbols;
  // The value as first shown is kept beside the editable one so that the two can be compared after
  // OK. An error of 0.001 is shown as 0.1 percent; multiplying by 100 and dividing again may not
  // return the same double, so the division is done only after a real change.
  const double percent_shown = h.consistency_error * 100.0;
  double percent = percent_shown;
  // The ray printing level as the index from 1 of its letter in the
  // record's order z, n, N, p, m, a, f; none set shows "nearly zero".
  ray_info& rays = editors.builder.rays;
  RayInfoSettings& ray_settings = editors.builder.ray_settings;
  int ray_level = 2;
  for (std::size_t k = 0; k < rays.printing.size(); ++k) {
    // The first flag that is set decides the level, even if several are set.
    if (rays.printing[k] != 0) {
      ray_level = static_cast<int>(k) + 1;
      break;
    }
  }
  int xyz = flag(ray_settings.print_xyz);
  int minmax = flag(ray_settings.output_minmax);

  gui::Description d;
  d.caption("Printing levels");
  d.begin_sheet();
  builder3d::add_segment_printing_heading(d);
  for (const char* line : {"(The 'printing level' controls many different outputs and messages",
                           "-such as outputs to the ray output file and warning and pause messages-",
                           "so a list of all the possibilities would be very long.  We therefore give",
                           "a generalised choice here.  Particular effects can be found by experimenting.)"}) {
    d.text(line).new_line();
  }
  d.begin_box("Printing level");
  const gui::RadioOptions group{.group = "printing level"};
  // These four buttons each have an int of their own that is 1 when chosen, unlike the ray buttons
  // further down, which share one int and differ in the value they stand for.
  d.radio("nearly zero", level[0], 1, group).new_line();
  d.radio("partial", level[1], 1, group).new_line();
  d.radio("most", level[2], 1, group).new_line();
  d.radio("all", level[3], 1, group);
  d.end_box();
  d.new_line();
  d.text(" -Use a high level when setting up a simulation but a low one for final results", colour::black, true)
      .new_line();
  d.text("Change symbols at start of electrode comments:");
  d.text_field(symbols, {.width = 3, .max_length = 3, .label = "Change symbols at start of electrode comments:"});
  d.text("  (use bbb for blanks)").new_line();
  d.page("Rays");
  d.text("Select the amount of information to be printed for the rays.", colour::black, true).new_line();
  d.begin_box("Ray tracing printing level");
  const gui::RadioOptions ray_group{.group = "ray level"};
  // The numbers are positions in the record's order, not in the order on the page, so moving a
  // button must not change its number. "partial" is 4 because p is the fourth letter, and "zero"
  // is 1 although it stands lower down.
  d.radio("nearly zero", ray_level, 2, ray_group).new_line();
  d.radio("partial", ray_level, 4, ray_group).new_line();
  d.radio("most", ray_level, 5, ray_group).new_line();
  d.radio("all", ray_level, 6, ray_group).new_line();
  d.text("More specialized options:").new_line();
  d.radio("zero", ray_level, 1, ray_group).new_line();
  d.radio("nearly zero plus ray and test plane numbers", ray_level, 3, ray_group).new_line();
  d.radio("all + &fields", ray_level, 7, ray_group);
  d.end_box();
  d.new_line();
  d.text(" -Use a high level when setting up a simulation but a low one for final results", colour::black, true)
      .new_line();
  d.check_box("Print x,y,z information instead of r,phi,z", xyz);
  d.new_line();
  for (const char* line : {" -only available if using non-meridional motion and 'most' printing level",
                           " -and only applies to step-by-step ray data",
                           " -and not to test-plane data, warning messages etc.",
                           " -see 'output xyz' in Help."}) {
    d.text(line).new_line();
  }
  d.check_box("Output min and max coordinates of traced rays", minmax);
  d.new_line();
  d.page("General, printing");
  d.text("General and advanced options for all printing.", colour::black, true).new_line();
  d.text("Suppress all headers (ie all words) in the ray output file:");
  // Turning the headers back on also clears the comma choice, since its box is then disabled and
  // the user could not clear it.
  d.check_box("No hea&ders", no_headers, {.action = [&] {
                commas_enabled = no_headers;
                if (no_headers == 0) commas = 0;
                return 1;
              }});
  d.new_line();
  d.text("Separate numbers by commas in the ray output file:");
  d.check_box("Separate by &commas", commas, {.enabled = &commas_enabled});
  d.new_line();
  d.page("Allowed reading error");
  d.text("This concerns a pre-set number that you might want to change.", colour::black, true).new_line();
  for (const char* line : {"The 'allowed reading error' concerns the accuracy of the numbers entered",
                           "in the input data file.  It is a fractional error.  A suitable value is usually 0.001.",
                           "This allows you to enter inaccurate 'rounded' values, to save time.",
                           "For example a centre of curvature of an electrode might not be exactly consistent",
                           "with other coordinates  -if the discrepancy is less than the 'allowed reading error'.",
                           "then the program will simply correct the coordinates.",
                           "The 'allowed reading error' is also used as a reference error in internal tests.",
                           "Warning messages are given if discrepancies are found to be too large."}) {
    d.text(line).new_line();
  }
  d.text("Allowed reading error, percent");
  d.real_field(percent, {.width = 12, .label = "Allowed reading error, percent"});
  d.end_sheet();
  d.new_line();
  // Captures percent by reference, so the check sees the number that is in the field at that
  // moment and not the one at opening.
  const auto check = [&] { return builder3d::consistency_ok(editors.ui, percent); };
  const bool accepted = builder3d::run_dialog(editors, std::move(d), "printing level sheets",
                                              {.check = check, .restore_topic = true});
  // The min-and-max box keeps its state on Cancel too.
  ray_settings.output_minmax = minmax != 0;
  if (!accepted) {
    h = copy;
  } else {
    // Rewrites the whole row of flags so that one is left set: level 5 sets printing[4] and clears
    // the others. A record that came in with no flag set therefore leaves with "nearly zero" set
    // after OK.
    for (std::size_t k = 0; k < rays.printing.size(); ++k) rays.printing[k] = ray_level == static_cast<int>(k) + 1;
    // x, y, z instead of r, phi, z only goes with the level "most".
    ray_settings.print_xyz = ray_level == 5 && xyz != 0;
    for (std::size_t k = 0; k < letters.size(); ++k) {
      if (level[k] != 0) h.print_level = letters[k];
    }
    h.no_headers = no_headers != 0;
    // Tests no_headers again, so that the stored record cannot have commas together with headers
    // whatever the two ints hold.
    h.commas = commas != 0 && no_headers != 0;
    h.commas_enabled = no_headers != 0;
    // An unchanged percentage keeps the error exactly as it was.
    if (percent != percent_shown) h.consistency_error = percent / 100.0;
    // This assignment must come before the call below, which reads the symbols from the header,
    // warns about them and converts "bbb" to blanks.
    h.comment_symbols = symbols;
    triple_symbol_callback(editors);
  }
  return 1;
}

// Works entirely on local copies, so Cancel needs no restoring. A voltage reflection is stored as
// 0 for none, 1 for symmetric and -1 for antisymmetric, and is spread over three radio ints while
// the dialog is open.
int EDIT_SYMMETRIES(Builder2dEditors& editors) {
  DataBuilder2d& b = editors.builder;
  HeaderSettings& h = b.header;
  // The plane labels are chosen once from the symmetry at opening. Clicking the other kind in the
  // dialog does not reword them; the new names appear the next time it is opened.
  const bool cylindrical_at_opening = h.cylindrical;
  int cylindrical = flag(h.cylindrical);
  int planar = flag(!h.cylindrical);
  // The reflection triples of the r=0 (x=0) plane and the z=0 plane.
  std::array<std::array<int, 3>, 2> reflection{};
  for (std::size_t p = 0; p < 2; ++p) {
    const int v = h.voltage_reflection[p];
    // For example -1 becomes {0, 0, 1}. A value other than 0, 1 and -1 would leave no button set
    // and would go back as 0 unless the user picks one.
    reflection[p] = {v == 0 ? 1 : 0, v == 1 ? 1 : 0, v == -1 ? 1 : 0};
  }
  std::array<int, 2> rays = b.symmetries.ray_symmetry;
  // These two ints only enable the ray boxes: the rays can be reflected in a plane when the
  // voltages are symmetric about it, not when they are antisymmetric or have no symmetry.
  int symmetric_first = reflection[0][1];
  int symmetric_z = reflection[1][1];
  // Runs on clicks in the electrode symmetry group and in both reflection groups, and copies the
  // "symmetric" buttons into the ints that the ray boxes look at.
  const auto symmetry_check = [&] {
    symmetric_first = reflection[0][1];
    symmetric_z = reflection[1][1];
    return 1;
  };
  gui::Description d;
  d.caption("Symmetries");
  d.text("It is important to utilise all the available planes of symmetry of the electrodes.", colour::red, true)
      .new_line();
  d.text("This will increase the accuracy and decrease the computing time.").new_line();
  d.text("Choose the version of the program, cylindrical or planar symmetry:").new_line();
  d.begin_box("Electrode symmetry, see Help below");
  const gui::RadioOptions kind{.group = "electrode symmetry", .action = symmetry_check};
  d.radio("Cylindrical", cylindrical, 1, kind);
  d.radio("Planar", planar, 1, kind);
  d.end_box();
  d.new_line();
  d.begin_box("Voltage reflection symmetries");
  const std::array<const char*, 2> rows{cylindrical_at_opening ? "(r=0 plane)" : "(x=0 plane)", "(z=0 plane)"};
  for (std::size_t p = 0; p < 2; ++p) {
    d.text(rows[p]);
    const std::string group = std::string("reflection ") + rows[p];
    // The row of the first plane can be used only with planar symmetry, so it is tied to the
    // planar int; the z=0 row has no such condition. The group name contains the row label, which
    // keeps the choices of the two planes apart.
    const gui::RadioOptions o{.group = group, .action = symmetry_check, .enabled = p == 0 ? &planar : nullptr};
    d.radio(std::string("none ") + rows[p], reflection[p][0], 1, o);
    d.radio(std::string("symmetric ") + rows[p], reflection[p][1], 1, o);
    d.radio(std::string("antisymmetric ") + rows[p], reflection[p][2], 1, o);
    d.new_line();
  }
  d.end_box();
  d.new_line();
  // With space charge the ray boxes are left out, so nothing in the dialog changes rays and OK
  // writes back the values read at opening.
  if (b.space_charge_on) {
    d.text("This is a space-charge calculation, so the ray symmetries").new_line();
    d.text("are automatically set to the voltage reflection symmetries.").new_line();
  } else {
    d.begin_box("Ray symmetries");
    d.text("If you want to see the rays reflected in the symmetry planes").new_line();
    d.text("or the axis then click on these boxes.").new_line();
    d.check_box(cylindrical_at_opening ? "(r=0 plane)" : "(x=0 plane)", rays[0], {.enabled = &symmetric_first});
    d.check_box("(z=0 plane)", rays[1], {.enabled = &symmetric_z});
    d.new_line();
    d.text("Note that if magnetic fields are called the ray symmetries will be cancelled.");
    d.end_box();
    d.new_line();
  }
  if (!builder3d::run_dialog(editors, std::move(d), "symmetries, general", {.restore_topic = true})) {
    return 1;  // the settings were edited on copies
  }
  h.cylindrical = cylindrical != 0;
  for (std::size_t p = 0; p < 2; ++p) {
    // Folds each triple back into one number: {0, 1, 0} gives 1, {0, 0, 1} gives -1, and anything
    // without those two gives 0.
    h.voltage_reflection[p] = reflection[p][1] != 0 ? 1 : reflection[p][2] != 0 ? -1 : 0;
  }
  b.symmetries.ray_symmetry = rays;
  return 1;
}

int EDIT_FOOTNOTE(Builder2dEditors& editors) { return builder3d::EDIT_FOOTNOTE(editors, editors.builder.footnote); }

}  // namespace tyx::builder2d
