/*
 * Carries out the commands behind the File, Databuilder and Voltages menus, all working on one
 * shared Tyx2dState. An open command asks for a file, stores its name, resets what the last run
 * left and sets the menu flags, while a cancelled file dialog returns with nothing changed. The
 * close commands report through s.frame.close_permitted whether the close went through, since
 * their return value is 1 either way. The flag builder_holds_data tells whether the data builder
 * or the manual editor supplies the data of the next run.
 */
#include "frame2d/commands.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/fortran_format.hpp"
#include "frame2d/boxes.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/tyx2d_state.hpp"
#include "frame3d/message_boxes.hpp"
#include "plots3d/colour_scale_place.hpp"

namespace tyx::frame2d {

namespace {

// Held in upper case because the name is compared through an upper-case copy.
constexpr std::array<const char*, 4> supplied_words_2d{"TEST2D", "VEDA2Z", "SHAP2D", "TYX2D.DAT"};
constexpr std::size_t short_name_search_2d = 120;

// The part of the name after its last "/" (or "\") among the first 120
// characters; the whole name without one.
std::string short_name_2d(const std::string& name) {
  // A separator beyond character 120 is not seen, but the part returned runs to the end of the
  // full name. For "data/lens.dat" the slash is at index 4 and "lens.dat" comes back; a name
  // ending in a separator gives an empty string.
  const std::size_t slash = name.substr(0, short_name_search_2d).find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Makes the text exactly width characters long, so that names take the same room in every box:
// "a.dat" in a field of 20 gets 15 trailing blanks, and a longer name loses its end.
std::string in_field(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// The channels of one run, closed whenever another file is opened or the current one is closed.
// The information box's channel is not among them, so its text window can still be written to.
void close_run_channels(Tyx2dState& s) {
  for (const int unit : {channel::processed_data, channel::input_data, channel::inverse_matrix, channel::ray_output,
                         channel::binary}) {
    s.session.units.close(unit);
  }
}

// Manual editing has no state of its own here: EDIT_FILE_OPEN sets its menu flags directly.
enum class FileState { running, builder_open, closed };

// The menu states of the file commands' table.
void set_file_states(Tyx2dState& s, FileState state) {
  // Each flag is 1 for an item that can be chosen and 0 for a grey one. The open items need a
  // closed file and the close items an open one, so a file has to be closed before the next is
  // opened from the menu.
  MenuStates2D& m = s.menu_states;
  frame3d::CurrentDataFile& f = s.data_file;
  m.run_enabled = state == FileState::closed ? 0 : 1;
  m.open_for_running_enabled = state == FileState::closed ? 1 : 0;
  m.close_enabled = state == FileState::running ? 1 : 0;
  f.open_builder = state == FileState::closed ? 1 : 0;
  f.close_builder = state == FileState::builder_open ? 1 : 0;
  // With the builder open the flag is left as it stands, because it depends on the file: supplied,
  // template and read-only files have Save grey. The callers set it themselves.
  if (state != FileState::builder_open) f.save_builder = 0;
  f.save_as_builder = state == FileState::builder_open ? 1 : 0;
  f.databuilder_menu = state == FileState::builder_open ? 1 : 0;
  // Offered after a close only when the program runs with manual editing switched on.
  m.open_manual_enabled = state == FileState::closed ? s.frame.manual_editing : 0;
  m.manual_close_enabled = m.manual_save_enabled = m.manual_save_as_enabled = 0;
  // Off in all three states, since a newly opened or closed file has no picture or voltages of its
  // own yet.
  m.edit_menu_enabled = m.voltages_enabled = m.contours_enabled = m.view_enabled = 0;
  m.zoom_enabled = m.nonzoom_enabled = 0;
  s.gui.refresh();
}

// The name is taken from data_file_name, so callers store the new name there first. The stored
// name keeps its spelling; just the displayed copy is in upper case.
void show_status(Tyx2dState& s, const std::string& line1) {
  frame3d::set_status_line(s, 1, line1);
  frame3d::set_status_line(s, 2, frame3d::upper_case(s.data_file_name));
}

// The Graphics window cleared: its field map and the map's colour scale go
// with the picture.
void clear_display(Tyx2dState& s) {
  // Mouse events of the drawing area are switched off before its picture goes; nothing in this
  // routine switches them on again.
  DISABLE_DW_CALLBACK(s);
  if (s.gui.has_region(graphics_region_id_2d)) s.gui.canvas(graphics_region_id_2d).clear();
  // Both records of the plot kind go to 0. ARRANGE redraws the picture when the map's kind is not
  // 0, so a value left here would bring back the map of a closed file.
  s.plots.map.plot_kind = 0;
  s.view.plot_kind = 0;
  plots3d::close_colour_scale(s.gui, s.view.scale_window_open);
  frame3d::set_status_line(s, 1, "");
  frame3d::set_status_line(s, 2, "");
}

void template_box_2d(Tyx2dState& s) {
  frame3d::show_ok_box(s, "",
                       {"This is the default data file, intended as a template.", "",
                        "It is therefore a read-only file and so changes to it cannot be saved",
                        "unless they are saved under a different name using SAVEAS.", "",
                        "It is usually better to choose a test or example file",
                        "-for example test2d01.dat or veda2z01.dat-",
                        "that is similar to the new simulation, and use it as the template."});
}

// Looks at the owner's write permission alone. A name that does not exist yet counts as writable,
// so Save As can create it, and the error_code overloads report a failed query without throwing.
bool read_only_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  const auto perms = std::filesystem::status(path, ec).permissions();
  return (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

// "File <name> already exists, Are you sure you wish to proceed?": true for Yes.
bool overwrite_agreed_2d(Tyx2dState& s, const std::string& name) {
  gui::Description d;
  d.caption(frame3d::warning_caption);
  d.text("File " + in_field(name, 40)).new_line().text("already exists,").new_line();
  d.new_line().text("Are you sure you wish to proceed?").new_line();
  d.new_line().centre();
  d.button("&Yes", {}, {.is_default = true, .key = 'y'});
  d.button("&No", {}, {.key = 'n'});
  return s.gui.run_modal(std::move(d)) != 2;
}

// "Save changes to <name>?": 1 Yes, 2 No, 0 closed otherwise.
int save_question_2d(Tyx2dState& s, const std::string& name) {
  // The buttons are numbered from 1 in the order they are added, and Escape closes the box with 0,
  // which CLOSE_CALLBACK treats as a cancelled close.
  gui::Description d;
  d.style(gui::Style::thin_3d).escape_closes();
  d.centre().text("Save changes to ").new_line();
  d.text(in_field(short_name_2d(name), 20) + "?").new_line().new_line();
  d.centre().button("&Yes", {}, {.width = 6, .key = 'y'});
  d.button("&No", {}, {.width = 6, .key = 'n'});
  return s.gui.run_modal(std::move(d));
}

void cannot_open_box(Tyx2dState& s, const std::string& name) {
  frame3d::show_ok_box(s, "Error", {"Cannot open file " + in_field(short_name_2d(name), 20), "",
                                    "which may be read-only", ""});
}

// The editor window was described with keep_open on this variable, so setting it to 0 and passing
// it to update takes the window down.
void close_editor_window_2d(Tyx2dState& s) {
  s.frame.editor_window_open = 0;
  s.gui.update(s.frame.editor_window_open);
}

gui::Description describe_editor_window_2d(Tyx2dState& s) {
  gui::Description d;
  d.caption(editor_caption_2d).style(gui::Style::no_border | gui::Style::no_maxbox);
  d.attach_to(s.windows.main_window).position(251, 0);
  d.grow().edit_box(s.editor.text, {.width = 40, .rows = 10, .fixed_font = true, .border = false, .hscroll = true,
                                    .vscroll = true, .label = editor_caption_2d});
  // During a run the close is queued in deferred_commands and refused for now. Otherwise
  // CLOSE_CALLBACK decides; it returns 1 in every case, and when the close goes ahead it takes the
  // window down itself through close_editor_window_2d.
  d.on_close([&s] {
    if (s.run_busy != 0) {
      s.deferred_commands.push_back([&s] { CLOSE_CALLBACK(s); });
      return 1;
    }
    return CLOSE_CALLBACK(s);
  });
  d.keep_open(s.frame.editor_window_open);
  return d;
}

}  // namespace

bool is_supplied_file_2d(const std::string& name) { return frame3d::is_supplied_file(name, supplied_words_2d); }

// Kept apart from the supplied files because the template has a box of its own, which advises
// starting from a similar test file instead.
bool is_template_file_2d(const std::string& name) {
  constexpr std::array<const char*, 2> words{"DEFAULT2", "TEMPLAT2"};
  return frame3d::is_supplied_file(name, words);
}

int FILE_OPEN(Tyx2dState& s) {
  const std::optional<std::string> chosen = frame3d::select_file(s, frame3d::open_request);
  if (!chosen) return 1;
  s.data_file_name = *chosen;
  s.batch_data_file = s.data_file_name;
  s.data_file.builder_holds_data = false;
  set_file_states(s, FileState::running);
  // The ray count and the paraxial results of the previous file must not carry over to this one.
  s.run.paraxial_reuse = 0;
  s.run.ray_count = 0;
  TESTFILE_BOX(s, s.data_file_name);
  close_run_channels(s);
  show_status(s, run_prompt);
  return 1;
}

// Closes a file opened for running or for manual editing. Changed editor text is offered for
// saving first; the file state, picture and channels are touched only once that question is
// settled, so a refused close leaves everything in place.
int CLOSE_CALLBACK(Tyx2dState& s) {
  // Read at the start because manual_editor_open is cleared below, before the window is taken
  // down.
  const bool editor_open = s.frame.manual_editor_open == 1;
  if (!editor_open && !s.data_file.builder_holds_data) s.frame.close_permitted = 1;
  if (editor_open && s.editor.text.changed != 0) {
    const int answer = save_question_2d(s, s.data_file_name);
    if (answer == 1) {
      // When the text cannot be written the close is called off, so the editor keeps the changes
      // and they can be saved under another name.
      if (!s.gui.edit_file_save(s.editor.text, s.data_file_name)) {
        s.frame.close_permitted = 0;
        cannot_open_box(s, s.data_file_name);
        return 1;
      }
    } else if (answer != 2) {
      // Escape or the close box: the editor stays with its text.
      s.frame.close_permitted = 0;
      return 1;
    }
    // Reached after a successful save or after No, where the changes are given up.
    s.frame.close_permitted = 1;
  }
  s.frame.manual_editor_open = 0;
  set_file_states(s, FileState::closed);
  clear_display(s);
  close_run_channels(s);
  if (editor_open) close_editor_window_2d(s);
  return 1;
}

int DATA_BUILDER_OPEN(Tyx2dState& s) {
  const std::optional<std::string> chosen = frame3d::select_file(s, frame3d::open_request);
  if (!chosen) return 1;
  // Save is offered for the user's own files; for supplied and template files it stays grey, and
  // Save As is the way to keep changes.
  int save = 1;
  if (is_supplied_file_2d(*chosen)) save = 0;
  if (is_template_file_2d(*chosen)) {
    template_box_2d(s);
    save = 0;
  }
  // A file the builder refuses leaves the frame as it was: the builder holds
  // no file and has said why.
  if (s.bridge->HOST_FO(*chosen) == 0) return 1;
  s.builder_file_name = *chosen;
  s.data_file_name = s.builder_file_name;
  s.data_file.builder_holds_data = true;
  set_file_states(s, FileState::builder_open);
  // Set after set_file_states, which leaves this flag alone while the builder is open. The menus
  // have been refreshed by then, hence the separate update.
  s.data_file.save_builder = save;
  s.gui.update(s.data_file.save_builder);
  s.run.paraxial_reuse = 0;
  s.run.ray_count = 0;
  TESTFILE_BOX(s, s.builder_file_name);
  show_status(s, builder_prompt);
  return 1;
}

// Works on the data_file_name already set from the command line. A nonzero code returns before any
// frame state changes; on success the flags end as in DATA_BUILDER_OPEN, including a grey Save for
// supplied and template files.
int batch_builder_open(Tyx2dState& s) {
  const int code = s.bridge->batch_open(s.data_file_name);
  if (code != 0) return code;
  s.builder_file_name = s.data_file_name;
  s.data_file.builder_holds_data = true;
  set_file_states(s, FileState::builder_open);
  s.data_file.save_builder = is_supplied_file_2d(s.builder_file_name) || is_template_file_2d(s.builder_file_name) ? 0 : 1;
  s.run.paraxial_reuse = 0;
  s.run.ray_count = 0;
  return 0;
}

int DATA_BUILDER_CLOSE(Tyx2dState& s) {
  // The builder asks its own question about unsaved data. A refusal is passed on through
  // close_permitted, which CLOSE_ALL_DOWN reads to keep the program open.
  if (s.bridge->HOST_FC() == 1) {
    s.frame.close_permitted = 0;
    return 1;
  }
  s.frame.close_permitted = 1;
  s.data_file.builder_holds_data = false;
  set_file_states(s, FileState::closed);
  clear_display(s);
  close_run_channels(s);
  return 1;
}

int DATA_BUILDER_SAVE(Tyx2dState& s) {
  s.data_file.save_builder = 1;
  // Asked at every save, since the file's permissions can change while the builder holds it. A
  // read-only file turns Save grey and leaves Save As as the way out.
  if (read_only_file(s.builder_file_name)) {
    frame3d::show_ok_box(s, frame3d::warning_caption,
                         {"File " + in_field(s.builder_file_name, 40), " is read-only.",
                          "Therefore any changes that have been made cannot be saved unless",
                          "you choose another name and use SaveAs", ""});
    s.data_file.save_builder = 0;
  } else {
    s.bridge->HOST_SAVE();
  }
  const int save = s.data_file.save_builder;
  set_file_states(s, FileState::builder_open);
  s.data_file.save_builder = save;
  return 1;
}

int DATA_BUILDER_SAVEAS(Tyx2dState& s) {
  const std::optional<std::string> chosen = frame3d::select_file(s, frame3d::save_request);
  if (!chosen) return 1;
  // A declined overwrite keeps the earlier name: nothing has changed then.
  std::string name = *chosen;
  // The overwrite question comes at most once. A name that exists as typed is asked about
  // directly; otherwise save_as_name may change it, and the changed name is checked again: if
  // "lens" became "lens.dat", that file can exist although "lens" does not.
  if (std::filesystem::exists(name)) {
    if (!overwrite_agreed_2d(s, name)) return 1;
  } else {
    name = frame3d::save_as_name(name);
    if (name != *chosen && std::filesystem::exists(name) && !overwrite_agreed_2d(s, name)) return 1;
  }
  if (read_only_file(name)) {
    s.builder_file_name = name;
    s.data_file.save_builder = 0;
  } else {
    // A failed write (the builder has said so) keeps the earlier name.
    if (!s.bridge->HOST_SAVEAS(name)) return 1;
    // Taken from the builder, not from the local name, because the builder may have appended
    // ".dat" while saving.
    s.builder_file_name = s.bridge->file_name();
    s.data_file.save_builder = 1;
  }
  s.data_file_name = s.builder_file_name;
  const int save = s.data_file.save_builder;
  set_file_states(s, FileState::builder_open);
  s.data_file.save_builder = save;
  s.run.paraxial_reuse = 0;
  return 1;
}

int COPY_CALLBACK(Tyx2dState& s) {
  if (s.gui.has_region(graphics_region_id_2d)) {
    // The corners are inclusive pixel positions, hence the 1 taken off: a region 600 wide is
    // copied from 0 to 599.
    s.gui.copy_region_to_clipboard(graphics_region_id_2d, 0, 0, s.windows.width - 1, s.windows.height - 1);
  }
  return 1;
}


int EDIT_FILE_OPEN(Tyx2dState& s) {
  const std::optional<std::string> chosen = frame3d::select_file(s, frame3d::open_request);
  if (!chosen) return 1;
  // The text is read before anything changes: a file that cannot be read
  // leaves the program as it was.
  gui::EditBuffer loaded;
  std::string why;
  if (!gui::load_edit_file(loaded, *chosen, why)) {
    frame3d::show_ok_box(s, "Error", {"The file " + *chosen, "cannot be read: " + why, ""});
    return 1;
  }
  if (s.frame.manual_editor_open == 1) close_editor_window_2d(s);
  s.data_file_name = *chosen;
  MenuStates2D& m = s.menu_states;
  m.manual_save_enabled = 1;
  if (is_supplied_file_2d(s.data_file_name)) {
    frame3d::show_ok_box(s, frame3d::warning_caption,
                         {"This file is one of the test, example or shape files supplied with the package.", "",
                          "It is therefore a read-only file and so changes to it cannot be saved",
                          "unless they are saved under a different name using SAVEAS.", ""});
    m.manual_save_enabled = 0;
  }
  if (is_template_file_2d(s.data_file_name)) {
    frame3d::show_ok_box(s, "",
                         {"This is the default data file, intended as a template.",
                          "It is therefore a read-only file and so changes to it cannot be saved",
                          "unless they are saved under a different name using SAVEAS.", ""});
    m.manual_save_enabled = 0;
  }
  // The flags are set one by one here because FileState has no value for manual editing. Running,
  // editing and the editor's own close and save items come on, and every open and data builder
  // item goes off until the editor is closed.
  m.run_enabled = m.edit_menu_enabled = m.manual_close_enabled = m.manual_save_as_enabled = 1;
  m.open_for_running_enabled = m.open_manual_enabled = m.close_enabled = 0;
  frame3d::CurrentDataFile& f = s.data_file;
  f.open_builder = f.databuilder_menu = f.close_builder = f.save_builder = f.save_as_builder = 0;
  f.builder_holds_data = false;
  m.voltages_enabled = m.contours_enabled = m.view_enabled = m.zoom_enabled = m.nonzoom_enabled = 0;
  DISABLE_PARAXIAL_REUSE(s);
  TESTFILE_BOX(s, s.data_file_name);
  close_run_channels(s);
  // The text must be in s.editor.text before the window is described, because the edit box is
  // built on that buffer.
  s.editor.text = std::move(loaded);
  s.editor.window = s.gui.open(describe_editor_window_2d(s));
  s.frame.manual_editor_open = 1;
  show_status(s, run_prompt);
  s.gui.refresh();
  return 1;
}

int EDIT_FILE_SAVE(Tyx2dState& s) {
  if (!s.gui.edit_file_save(s.editor.text, s.data_file_name)) cannot_open_box(s, s.data_file_name);
  return 1;
}

int EDIT_FILE_SAVE_AS(Tyx2dState& s) {
  const std::optional<std::string> chosen = s.gui.save_file_dialog("*.dat", s.data_file_name);
  if (!chosen) return 1;
  // Written first, renamed afterwards: if the write fails, the editor keeps its text and the
  // program its earlier file name.
  if (!s.gui.edit_file_save(s.editor.text, *chosen)) {
    cannot_open_box(s, *chosen);
    return 1;
  }
  s.data_file_name = *chosen;
  s.menu_states.manual_save_enabled = is_supplied_file_2d(*chosen) || is_template_file_2d(*chosen) ? 0 : 1;
  frame3d::set_status_line(s, 2, frame3d::upper_case(*chosen));
  return 1;
}

bool SAVE_AS_TEMPORARY_FILE(Tyx2dState& s) {
  // The builder has priority. Without its data the text comes from the manual editor, which is why
  // the opens and closes must keep builder_holds_data up to date.
  if (s.data_file.builder_holds_data) return s.bridge->HOST_TEMP_FILE() == 1;
  return frame3d::write_editor_scratch(s);
}

void ZEROISE_IFIRST_PARAXIAL(Tyx2dState& s) { s.run.paraxial_reuse = 0; }
void DISABLE_PARAXIAL_REUSE(Tyx2dState& s) { s.run.paraxial_reuse = -100000; }

int launch_builder_editor(Tyx2dState& s, BuilderEditor2D editor) {
  s.bridge->open_editor(editor);
  // The editor returns no result, so the reset for these six takes place even when the user
  // changed nothing; the other editors leave the paraxial results usable.
  switch (editor) {
    case BuilderEditor2D::file_names:
    case BuilderEditor2D::symmetries:
    case BuilderEditor2D::electrodes:
    case BuilderEditor2D::segments:
    case BuilderEditor2D::voltages:
    case BuilderEditor2D::tracing_and_screen:
      ZEROISE_IFIRST_PARAXIAL(s);
      break;
    default:
      break;
  }
  return 1;
}

int EDIT_VOLTS(Tyx2dState& s) {
  fio::Units& u = s.session.units;
  // The ray output file is reopened if the run has closed it, at its end, so the new voltages are
  // added after the results. Without a file name no open is tried and ray_file is false.
  const bool ray_file = u.is_open(channel::ray_output) ||
                        (!s.run.ray_output_name.empty() &&
                         u.open(channel::ray_output, s.run.ray_output_name, {.status = fio::OpenStatus::unknown,
                                                                               .position = fio::Position::append}) ==
                             fio::IoStat::ok);
  DISABLE_DW_CALLBACK(s);
  // Element 0 is not a voltage: a vector of 6 values holds voltages 1 to 5. An empty vector gives
  // -1, and the loops below then do nothing.
  const int nv = static_cast<int>(s.run.entered_voltages.size()) - 1;
  // The dialog edits this copy, so Cancel leaves the entered voltages untouched. The list entries
  // point into it, so it must not be resized while the dialog is open.
  std::vector<double> values(s.run.entered_voltages.begin(), s.run.entered_voltages.end());
  static const fio::Format label_format("(\"Voltage \",I3,\"  \")");
  gui::Description d;
  d.caption("Edit voltage facility");
  if (s.run.total_energy > 1.0e9) {
    d.text("Double click on a voltage to change it.", gui::colour::black).new_line();
    d.text("Use the Run option to re-run with updated voltages.").new_line().new_line();
    std::vector<gui::ParameterEntry> entries;
    for (int k = 1; k <= nv; ++k) entries.push_back({fio::write(label_format, k), &values[static_cast<std::size_t>(k)]});
    d.parameter_list(std::move(entries), {.width = 30, .rows = 5});
  } else {
    d.text("The energy of the particle was").new_line();
    d.text("entered as a total energy, and").new_line();
    d.text("so voltages cannot be changed.").new_line().new_line();
  }
  d.new_line().new_line().centre();
  d.button("&OK", {}, {.width = 7, .is_default = true, .key = 'o'});
  d.button("&Cancel", {}, {.width = 7, .key = 'c'});
  if (s.gui.run_modal(std::move(d)) != 2) {
    s.run.entered_voltages = values;
    // Four pairs go on a line, and the inner group repeats without the heading: six voltages give
    // a line of four and a line of two. A voltage 1 of 1500 is listed as 1:  1.5000E+03.
    static const fio::Format listed("(/,\"Updated applied voltages are:\",/,(4(I5,\":\",1P,E12.4,1X),/))");
    static const fio::Format bare("((4(I5,\":\",1P,E12.4,1X),/))");
    static const fio::Format commas("(I5,\",\",1P,E11.4)");
    fio::OutList pairs;
    for (int k = 1; k <= nv; ++k) {
      pairs.add(k);
      pairs.add(s.run.entered_voltages[static_cast<std::size_t>(k)]);
    }
    u.write(channel::info_box, listed, pairs);
    u.write(channel::info_box, " ");
    // A negative printing level keeps the voltages out of the ray file. Otherwise they follow its
    // style: with heading, bare columns, or one comma-separated pair per line.
    if (ray_file && s.run.ray_printing_level >= 0) {
      if (s.run_records.general.output_headers == 1) {
        u.write(channel::ray_output, listed, pairs);
        u.write(channel::ray_output, " ");
      } else if (s.run.comma_output == 0) {
        u.write(channel::ray_output, bare, pairs);
      } else {
        for (int k = 1; k <= nv; ++k) u.write(channel::ray_output, commas, k, s.run.entered_voltages[static_cast<std::size_t>(k)]);
      }
    }
  }
  ENABLE_DW_CALLBACK(s);
  return 1;
}

}  // namespace tyx::frame2d
