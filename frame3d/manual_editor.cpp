/*
 * Opens, saves and closes a data file that is edited as text in the Editor window. The text lives
 * in s.editor.text, to which the window is bound, and its name in s.data_file.run_file_name, which
 * the saves and the status line also use. Opening loads the file into a separate buffer, sets the
 * menu states and then opens the window; closing settles unsaved changes or the data builder first
 * and then undoes those states. The commands return 1 even when they fail or are cancelled, so a
 * caller learns whether a close went through from s.frame.close_permitted.
 */
#include "frame3d/manual_editor.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "builder3d/data_builder.hpp"
#include "frame3d/example_files.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/message_boxes.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

constexpr std::size_t short_name_search = 120;
constexpr std::size_t short_name_field = 20;

// The name in a field of 20 characters (cut or blank-padded).
std::string field20(const std::string& name) {
  // The cut must come before the padding: "beam.dat" keeps its 8 characters and gains 12 blanks,
  // while a name of 25 characters loses its last 5.
  std::string field = name.substr(0, short_name_field);
  field.resize(short_name_field, ' ');
  return field;
}

// The part of the name after its last "/" or "\" among the first 120
// characters (the whole name without one).
std::string short_name(const std::string& name) {
  const std::string head = name.substr(0, short_name_search);
  // The search runs on the shortened copy, but a position found there is also valid in the full
  // name, so the result is cut from the full name: "C:\data\beam.dat" gives "beam.dat". A
  // separator after the first 120 characters is not seen and stays in the result.
  const std::size_t slash = head.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void cannot_write_box(Tyx3dState& s, const std::string& name) {
  show_ok_box(s, "Error", {"Cannot open file " + field20(short_name(name)), "", "which may be read-only", ""});
}

// The grey states after the editor has opened (true) or closed (false).
void set_editor_menu_states(Tyx3dState& s, bool opened) {
  // Opening leaves manual_save alone because EDIT_FILE_OPEN has already set it from the kind of
  // file; only closing clears it here. Closing gives open_manual the value of manual_editing, so
  // the item comes back only in that variant.
  MenuStates& m = s.menu;
  CurrentDataFile& f = s.data_file;
  m.run = opened ? 1 : 0;
  m.zoom = m.nonzoom = m.contour = 0;
  m.two_d = m.three_d = 0;
  m.view = 0;
  m.voltages = 0;
  m.edit_menu = opened ? 1 : 0;
  f.databuilder_menu = opened ? 0 : 1;
  m.open_running = opened ? 0 : 1;
  m.close_running = 0;
  f.open_builder = opened ? 0 : 1;
  f.close_builder = f.save_builder = f.save_as_builder = 0;
  m.open_manual = opened ? 0 : s.frame.manual_editing;
  m.manual_close = opened ? 1 : 0;
  if (!opened) m.manual_save = 0;
  m.manual_save_as = opened ? 1 : 0;
}

void close_editor_window(Tyx3dState& s) {
  // This is the variable that describe_editor_window passes to keep_open, so the update must
  // follow the assignment for the window to see the 0.
  s.frame.editor_window_open = 0;
  s.gui.update(s.frame.editor_window_open);
}

// "Save changes to <name>?": 1 Yes, 2 No, 0 the question closed otherwise.
int save_question(Tyx3dState& s, const std::string& name) {
  gui::Description d;
  d.style(gui::Style::thin_3d).escape_closes();
  d.centre().text("Save changes to ").new_line();
  d.text(field20(short_name(name)) + "?").new_line();
  d.new_line();
  d.centre().button("&Yes", {}, {.width = 6, .key = 'y'});
  d.button("&No", {}, {.width = 6, .key = 'n'});
  return s.gui.run_modal(std::move(d));
}

gui::Description describe_editor_window(Tyx3dState& s) {
  gui::Description d;
  d.caption(editor_caption).style(gui::Style::no_border | gui::Style::no_maxbox);
  d.attach_to(s.windows.main_window).position(251, 0);
  d.grow().edit_box(s.editor.text, {.width = 40,
                                    .rows = 10,
                                    .fixed_font = true,
                                    .border = false,
                                    .hscroll = true,
                                    .vscroll = true,
                                    .label = editor_caption,
                                    .on_change = [&s] {
                                      // Each edit takes back a pending voltage re-run, since that
                                      // request was made for the text as it stood before.
                                      withdraw_voltage_rerun(s);
                                      return 1;
                                    }});
  // The user's close of the Editor window; during a run it waits until
  // the run has ended, like the File commands.
  d.on_close([&s] {
    if (s.frame.run_in_progress != 0) {
      // The close is queued and the call-back returns at once, with close_permitted untouched. The
      // queued command holds s by reference, so the state must outlive the queue.
      s.deferred_commands.push_back([&s] { CLOSE_EDIT_BOX(s); });
      return 1;
    }
    return CLOSE_EDIT_BOX(s);
  });
  d.keep_open(s.frame.editor_window_open);
  return d;
}

}  // namespace

void withdraw_voltage_rerun(Tyx3dState& s) { s.run.voltage_edit_flags.rerun_request = 0; }

int EDIT_FILE_OPEN(Tyx3dState& s) {
  const std::optional<std::string> chosen = select_file(s, open_request);
  if (!chosen) return 1;
  // The text is read before anything changes: a file that cannot be read
  // leaves the program as it was.
  gui::EditBuffer loaded;
  std::string why;
  if (!gui::load_edit_file(loaded, *chosen, why)) {
    show_ok_box(s, "Error", {"The file " + *chosen, "cannot be read: " + why, ""});
    return 1;
  }
  if (s.frame.manual_editor_open == 1) close_editor_window(s);
  withdraw_voltage_rerun(s);
  CurrentDataFile& f = s.data_file;
  f.run_file_name = *chosen;
  MenuStates& m = s.menu;
  // Save starts enabled, and either of the two tests below can take it away; a file that meets
  // both shows both boxes.
  m.manual_save = 1;
  if (is_supplied_file(f.run_file_name)) {
    show_ok_box(s, warning_caption,
           {"This file is one of the test, example or shape files supplied with the package.", "",
            "It is therefore a read-only file and so changes to it cannot be saved",
            "unless they are saved under a different name using SAVEAS.", ""});
    m.manual_save = 0;
  }
  if (is_template_file(f.run_file_name)) {
    show_ok_box(s, "",
           {"This is the default data file, intended as a template.",
            "It is therefore a read-only file and so changes to it cannot be saved",
            "unless they are saved under a different name using SAVEAS.", ""});
    m.manual_save = 0;
  }
  set_editor_menu_states(s, true);
  TESTFILE_BOX(s, f.run_file_name);
  for (int unit : {3, 4, 5, 6, 7, 8}) s.session.units.close(unit);

  // The text must be in place before the window is described, because the edit box is bound to
  // s.editor.text itself and not to the local buffer.
  s.editor.text = std::move(loaded);
  s.editor.window = s.gui.open(describe_editor_window(s));
  s.frame.manual_editor_open = 1;
  set_status_line(s, 1, "Select Run (Alt-R) to run file: ");
  set_status_line(s, 2, f.run_file_name);
  s.gui.refresh();
  return 1;
}

int EDIT_FILE_SAVE(Tyx3dState& s) {
  // A failed write only shows the box: the text and the name stay, so the user can try again or
  // use Save As.
  if (!s.gui.edit_file_save(s.editor.text, s.data_file.run_file_name)) cannot_write_box(s, s.data_file.run_file_name);
  return 1;
}

int EDIT_FILE_SAVE_AS(Tyx3dState& s) {
  const std::optional<std::string> chosen = s.gui.save_file_dialog(data_file_filter, s.data_file.run_file_name);
  if (!chosen) return 1;
  // A name of exactly name_field_length characters still passes. The test comes before the write,
  // so a refused name leaves no file behind.
  if (chosen->size() > name_field_length) {
    show_ok_box(s, "Error", {"The file name " + *chosen, "is longer than " + std::to_string(name_field_length) +
                                                         " characters.", ""});
    return 1;
  }
  if (!s.gui.edit_file_save(s.editor.text, *chosen)) {
    cannot_write_box(s, *chosen);
    return 1;
  }
  // The name changes only once the write has succeeded; after a failure, Save and Run still refer
  // to the earlier file.
  s.data_file.run_file_name = *chosen;
  // Saved under a name of its own, a supplied or template file may be
  // saved again.
  s.menu.manual_save = is_supplied_file(*chosen) || is_template_file(*chosen) ? 0 : 1;
  set_status_line(s, 2, *chosen);
  return 1;
}

int CLOSE_EDIT_BOX(Tyx3dState& s) {
  const CurrentDataFile& f = s.data_file;
  const std::string name = f.builder_holds_data ? f.data_file_name : f.run_file_name;
  // The question is asked only for changed text in an open manual editor. Otherwise the data
  // builder is closed if it holds the data, and with neither case the function goes straight to
  // the closing steps.
  if (s.editor.text.changed == 1 && s.frame.manual_editor_open == 1) {
    const int answer = save_question(s, name);
    if (answer == 1) {
      if (!s.gui.edit_file_save(s.editor.text, f.run_file_name)) {
        cannot_write_box(s, name);
        // The early return keeps the window, the menu states and the unsaved text, and the 0 tells
        // a caller that its own command must not go on.
        s.frame.close_permitted = 0;
        return 1;
      }
    } else if (answer != 2) {
      // Escape or the close box: the editor stays with its text.
      s.frame.close_permitted = 0;
      return 1;
    }
  } else if (f.builder_holds_data) {
    DATA_BUILDER_CLOSE(s);
    // The builder's close reports through the same flag, so a refusal there also stops this close
    // before any state has changed.
    if (s.frame.close_permitted == 0) return 1;
  }
  s.frame.close_permitted = 1;
  // The test must precede the next line, which clears the flag it reads. When only the data
  // builder was closed, a pending re-run request is kept.
  if (s.frame.manual_editor_open == 1) withdraw_voltage_rerun(s);
  s.frame.manual_editor_open = 0;
  set_editor_menu_states(s, false);
  close_editor_window(s);
  return 1;
}

}  // namespace tyx::frame3d
