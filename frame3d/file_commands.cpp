#include "frame3d/file_commands.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "builder3d/text_files.hpp"
#include "common/fortran_format.hpp"
#include "frame3d/example_files.hpp"
#include "frame3d/manual_editor.hpp"
#include "frame3d/message_boxes.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "plots3d/colour_scale_place.hpp"

namespace tyx::frame3d {

namespace {

// The commands after which the menu states are set by the table of file
// states.
enum class FileCommand { file_open, builder_open, builder_close, builder_save, builder_save_as, close };

// The grey states that each command sets; the Save item of the data
// builder is set by the commands themselves.
void set_file_menu_states(Tyx3dState& s, FileCommand c) {
  MenuStates& m = s.menu;
  CurrentDataFile& f = s.data_file;
  const int manual = s.frame.manual_editing;
  const bool builder_open = c == FileCommand::builder_open || c == FileCommand::builder_save ||
                            c == FileCommand::builder_save_as;
  const bool closed = c == FileCommand::builder_close || c == FileCommand::close;
  // Voltages edited after a run belong to the file that was run.
  withdraw_voltage_rerun(s);

  m.run = c == FileCommand::file_open || builder_open ? 1 : 0;
  m.zoom = 0;
  if (c != FileCommand::builder_open) m.nonzoom = 0;
  m.contour = 0;
  if (c != FileCommand::builder_save && c != FileCommand::builder_save_as) {
    m.two_d = 0;
    m.three_d = 0;
  }
  m.view = 0;
  m.voltages = 0;
  m.edit_menu = 0;
  f.databuilder_menu = builder_open ? 1 : 0;
  m.open_running = closed || c == FileCommand::builder_save_as ? 1 : 0;
  m.close_running = c == FileCommand::file_open ? 1 : 0;
  f.open_builder = closed ? 1 : 0;
  f.close_builder = builder_open ? 1 : 0;
  if (!builder_open) f.save_builder = 0;
  f.save_as_builder = builder_open ? 1 : 0;
  m.open_manual = closed || c == FileCommand::builder_save_as ? manual : 0;
  m.manual_close = 0;
  m.manual_save = 0;
  m.manual_save_as = 0;
}

void close_channels(Tyx3dState& s, std::initializer_list<int> units) {
  for (int unit : units) s.session.units.close(unit);
}

builder3d::CurrentDataFile bridge_name(const std::string& name) {
  return {name, static_cast<int>(name.size())};
}

// Clears the Graphics window (closing a map's colour scale) and the
// 3D-Display and the status lines.
void reset_display(Tyx3dState& s) {
  DISABLE_CONTOURS(s);
  DISABLE_DW_CALLBACK(s);
  if (s.gui.has_region(graphics_region_id)) {
    s.gui.canvas(graphics_region_id).clear();
    s.gui.show_region(graphics_region_id);
  }
  // The colour scale goes with the map it labels.
  plots3d::close_colour_scale(s.gui, s.plot.colour_scale_open);
  CLEAR(s);
  if (s.windows.main_window) s.gui.focus(s.windows.main_window);
  set_status_line(s, 1, "");
  set_status_line(s, 2, "");
}

// "File " and the name in a field of 40 characters (cut or blank-padded).
std::string file_field_line(const std::string& name) {
  std::string field = name.substr(0, 40);
  field.resize(40, ' ');
  return "File " + field;
}

void read_only_box(Tyx3dState& s, const std::string& name) {
  if (s.session.flags.batch_mode != 0) return;
  gui::Description d;
  d.caption(warning_caption).escape_closes();
  d.text(file_field_line(name)).new_line();
  d.text(" is read-only.").new_line();
  d.text("Therefore any changes that have been made cannot be saved unless").new_line();
  d.text("you choose another name and use SaveAs").new_line();
  d.new_line().centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

// The question before Save As replaces an existing file: true only for an
// explicit Yes.
bool overwrite_agreed(Tyx3dState& s, const std::string& name) {
  gui::Description d;
  d.caption(warning_caption);
  d.text(file_field_line(name)).new_line();
  d.text("already exists,").new_line();
  d.new_line();
  d.text("Are you sure you wish to proceed?").new_line();
  d.new_line();
  d.centre().button("&Yes", {}, {.width = 6, .is_default = true, .key = 'y'});
  d.button("&No", {}, {.width = 6, .key = 'n'});
  return s.gui.run_modal(std::move(d)) == 1;
}

void template_box(Tyx3dState& s) {
  gui::Description d;
  d.escape_closes();
  for (const char* line : {"This is the default data file, intended as a template.", "",
                           "It is therefore a read-only file and so changes to it cannot be saved",
                           "unless they are saved under a different name using SAVEAS.", "",
                           "It is usually better to choose a test or example file",
                           "-for example test3d01.dat or xmpl3d01.dat-",
                           "that is similar to the new simulation, and use it as the template.", ""}) {
    d.text(line).new_line();
  }
  d.centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

}  // namespace

bool is_template_file(const std::string& name) {
  const std::string upper = upper_case(name);
  return upper.find("DEFAULT3") != std::string::npos || upper.find("TEMPLAT3") != std::string::npos;
}

int FILE_OPEN(Tyx3dState& s) {
  const std::optional<std::string> chosen = select_file(s, open_request);
  if (!chosen) return 1;
  if (s.frame.manual_editor_open == 1) {
    CLOSE_EDIT_BOX(s);
    if (s.frame.manual_editor_open == 1) return 1;  // the editor kept its text
  }
  // After Save As the data builder still holds the data while this item is
  // enabled: its changes are offered for saving before it lets them go.
  if (s.data_file.builder_holds_data) {
    if (builder3d::HOST_FC(s.builder, s.builder_settings) != 0) return 1;
    s.data_file.builder_holds_data = false;
  }
  s.data_file.run_file_name = *chosen;
  s.batch_info.data_file_name = *chosen;
  s.frame.manual_editor_open = 0;
  set_file_menu_states(s, FileCommand::file_open);
  s.run_results.ray_count = 0;
  TESTFILE_BOX(s, s.data_file.run_file_name);
  set_status_line(s, 1, "Select Run (Alt-R) to run file: ");
  set_status_line(s, 2, s.data_file.run_file_name);
  close_channels(s, {3, 4, 5, 6, 7, 8});
  return 1;
}

int DATA_BUILDER_OPEN(Tyx3dState& s) {
  s.menu.display_mode = 2;
  const bool batch = s.session.flags.batch_mode != 0;
  if (!batch) {
    const std::optional<std::string> chosen = select_file(s, open_request);
    if (!chosen) return 1;
    s.data_file.data_file_name = *chosen;
  }
  CurrentDataFile& f = s.data_file;
  // A file the builder refuses (it cannot be read) leaves nothing open; the
  // builder has said why.
  if (builder3d::HOST_FO(s.builder, s.builder_settings, bridge_name(f.data_file_name)) == 0) {
    f.builder_holds_data = false;
    return 1;
  }
  f.builder_holds_data = true;
  f.run_file_name = f.data_file_name;
  f.save_builder = 1;
  if (is_supplied_file(f.data_file_name)) {
    f.save_builder = 0;
    s.gui.update(f.save_builder);
  }
  if (is_template_file(f.data_file_name)) {
    if (!batch) template_box(s);
    f.save_builder = 0;
  }
  set_file_menu_states(s, FileCommand::builder_open);
  if (!batch) TESTFILE_BOX(s, f.data_file_name);
  s.gui.refresh();
  set_status_line(s, 1, "Select Databuilder to build data, Run to run file:");
  set_status_line(s, 2, f.data_file_name);
  return 1;
}

int DATA_BUILDER_CLOSE(Tyx3dState& s) {
  if (builder3d::HOST_FC(s.builder, s.builder_settings) == 1) {
    s.frame.close_permitted = 0;
    return 1;
  }
  s.frame.close_permitted = 1;
  s.data_file.builder_holds_data = false;
  set_file_menu_states(s, FileCommand::builder_close);
  reset_display(s);
  close_channels(s, {3, 6, 8, 4, 7});
  return 1;
}

int DATA_BUILDER_SAVE(Tyx3dState& s) {
  CurrentDataFile& f = s.data_file;
  f.save_builder = 1;
  if (builder3d::is_read_only(f.data_file_name)) {
    read_only_box(s, f.data_file_name);
    f.save_builder = 0;
  } else {
    // A failed write has been reported by the builder; Save stays enabled
    // so that it can be tried again.
    builder3d::HOST_SAVE(s.builder, s.builder_settings);
  }
  set_file_menu_states(s, FileCommand::builder_save);
  DISABLE_CONTOURS(s);
  return 1;
}

int DATA_BUILDER_SAVEAS(Tyx3dState& s) {
  // The name is chosen into a field of its own and becomes the data file's
  // name only once the data have been written under it.
  const std::optional<std::string> chosen = select_file(s, save_request);
  if (!chosen) return 1;
  std::string name = *chosen;
  if (builder3d::file_exists(name)) {
    if (!overwrite_agreed(s, name)) return 1;
  } else {
    const std::string with_extension = save_as_name(name);
    if (with_extension != name) {
      if (with_extension.size() > name_field_length) {
        s.ui.warning("The file name " + name + "\nis too long to have \".dat\" added to it.");
        return 1;
      }
      name = with_extension;
      if (builder3d::file_exists(name) && !overwrite_agreed(s, name)) return 1;
    }
  }
  CurrentDataFile& f = s.data_file;
  if (builder3d::file_exists(name) && builder3d::is_read_only(name)) {
    read_only_box(s, name);
    return 1;
  }
  if (!builder3d::HOST_SAVEAS(s.builder, s.builder_settings, bridge_name(name))) return 1;
  f.data_file_name = s.builder.data_file_name;
  f.save_builder = 1;
  f.run_file_name = f.data_file_name;
  set_file_menu_states(s, FileCommand::builder_save_as);
  DISABLE_CONTOURS(s);
  return 1;
}

int CLOSE_CALLBACK(Tyx3dState& s) {
  const bool something_held = s.frame.manual_editor_open != 0 || s.data_file.builder_holds_data;
  if (!something_held) s.frame.close_permitted = 1;
  if (something_held) CLOSE_EDIT_BOX(s);
  if (s.frame.close_permitted == 1) {
    set_file_menu_states(s, FileCommand::close);
    s.menu.solid = 0;
    reset_display(s);
    close_channels(s, {3, 4, 5, 6, 7, 8});
  }
  close_tool_window(s);
  return 1;
}

}  // namespace tyx::frame3d
