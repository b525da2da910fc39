/*
 * Describes tyx2d's main window, information box and Graphics window, opens them, arranges them
 * and decides whether the program may close. The menu items are tied to flags in Tyx2dState, so
 * the commands grey or enable them by changing those flags and refreshing, without building the
 * menus again. The main window has to be opened first, because the other two attach to its handle
 * and the Graphics window takes over its cursor. Closing runs through CLOSE_ALL_DOWN, which hands
 * the question of unsaved data to the close commands and reads their answer from close_permitted.
 */
#include "frame2d/main_window.hpp"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame2d/boxes.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/plot_calls.hpp"
#include "frame2d/tyx2d_state.hpp"

namespace tyx::frame2d {

using gui::Description;
using gui::menu_item;
using gui::menu_separator;
using gui::MenuItem;
using gui::submenu;

namespace {

// File > Exit: through the main window's closure call-back, like its close box.
int exit_command_2d(Tyx2dState& s) {
  // The request reaches CLOSE_ALL_DOWN through on_close, so Exit also asks about unsaved data and
  // waits for a run to end.
  s.gui.request_close(s.windows.main_window);
  return 1;
}

// The items keep references to the state, both in their commands and for their grey flags, so the
// state must outlive the window. A flag of 0 greys its item.
void add_file_menu_2d(Tyx2dState& s, Description& d) {
  MenuStates2D& m = s.menu_states;
  frame3d::CurrentDataFile& f = s.data_file;
  auto file = [&s](std::function<int()> c) { return frame3d::file_command(s, std::move(c)); };
  auto frame = [&s](std::function<int()> c) { return frame3d::frame_command(s, std::move(c)); };
  // Tested once, when the window is described: a later change of manual_editing does not alter the
  // menu. In this layout the two Close items call the same routine but follow different flags,
  // close_enabled for a file opened for running and manual_close_enabled for the editor; the file
  // commands do not set both to 1 together.
  if (s.frame.manual_editing != 0) {
    d.menu(submenu("&File", {
        menu_item("&Open for running and editing voltages", file([&s] { return FILE_OPEN(s); })).grey(m.open_for_running_enabled),
        menu_item("&Close", file([&s] { return CLOSE_CALLBACK(s); })).grey(m.close_enabled),
        menu_separator(),
        menu_item("O&pen for running and databuilding", file([&s] { return DATA_BUILDER_OPEN(s); })).grey(f.open_builder),
        menu_item("Close &data builder", file([&s] { return DATA_BUILDER_CLOSE(s); })).grey(f.close_builder),
        menu_item("Sa&ve (data builder file)", file([&s] { return DATA_BUILDER_SAVE(s); })).grey(f.save_builder),
        menu_item("Save As (data &builder file)", file([&s] { return DATA_BUILDER_SAVEAS(s); })).grey(f.save_as_builder),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", frame([&s] { return COPY_CALLBACK(s); })).grey(m.copy_graphics_enabled),
        menu_separator(),
        menu_item("&Print graphics", frame([&s] { return PRINT_CALLBACK(s); })).grey(m.print_graphics_enabled),
        menu_separator(),
        menu_item("Ope&n for manual editing", file([&s] { return EDIT_FILE_OPEN(s); })).grey(m.open_manual_enabled),
        menu_item("&Close", file([&s] { return CLOSE_CALLBACK(s); })).grey(m.manual_close_enabled),
        menu_item("&Save", file([&s] { return EDIT_FILE_SAVE(s); })).grey(m.manual_save_enabled),
        menu_item("Save &As", file([&s] { return EDIT_FILE_SAVE_AS(s); })).grey(m.manual_save_as_enabled),
        menu_separator(),
        menu_item("E&xit", file([&s] { return exit_command_2d(s); })),
    }));
  } else {
    // Without manual editing a data file is opened through the data builder alone, so the items
    // for plain running and for the editor are left out.
    d.menu(submenu("&File", {
        menu_item("&Open for running and databuilding", file([&s] { return DATA_BUILDER_OPEN(s); })).grey(f.open_builder),
        menu_item("Close", file([&s] { return DATA_BUILDER_CLOSE(s); })).grey(f.close_builder),
        menu_item("Sa&ve (data builder file)", file([&s] { return DATA_BUILDER_SAVE(s); })).grey(f.save_builder),
        menu_item("Save As (data &builder file)", file([&s] { return DATA_BUILDER_SAVEAS(s); })).grey(f.save_as_builder),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", frame([&s] { return COPY_CALLBACK(s); })).grey(m.copy_graphics_enabled),
        menu_separator(),
        menu_item("&Print graphics", frame([&s] { return PRINT_CALLBACK(s); })).grey(m.print_graphics_enabled),
        menu_separator(),
        menu_item("E&xit", file([&s] { return exit_command_2d(s); })),
    }));
  }
}

void add_databuilder_menu_2d(Tyx2dState& s, Description& d) {
  auto launcher = [&s](BuilderEditor2D editor) {
    // The editor is captured by value because the command runs long after this call has returned;
    // the state is captured by reference.
    return frame3d::file_command(s, [&s, editor] { return launch_builder_editor(s, editor); });
  };
  // The menu starts with its first item, and the loop below appends the others by the menu's
  // label. That label, with its ampersand, has to be spelled the same in both places.
  d.menu(submenu("&Databuilder", {menu_item("&File names", launcher(BuilderEditor2D::file_names))})
             .grey(s.data_file.databuilder_menu));
  const std::vector<std::pair<const char*, BuilderEditor2D>> editors{
      {"&Printing levels and checks", BuilderEditor2D::printing_levels},
      {"Sy&mmetries", BuilderEditor2D::symmetries},
      {"&Electrodes", BuilderEditor2D::electrodes},
      {"Se&gments", BuilderEditor2D::segments},
      {"&Voltages and magnetic fields", BuilderEditor2D::voltages},
      {"Potentials and f&ields", BuilderEditor2D::potentials_and_fields},
      {"&Test planes", BuilderEditor2D::test_planes},
      {"&Lens properties", BuilderEditor2D::lens_properties},
      {"Setting up ra&ys and space-charge", BuilderEditor2D::rays_and_space_charge},
      {"T&racing and screen options", BuilderEditor2D::tracing_and_screen},
      {"A&utomatic focusing options", BuilderEditor2D::focusing},
      {"Foot&notes", BuilderEditor2D::footnotes},
  };
  for (const auto& [label, editor] : editors) d.append_to_menu("&Databuilder", menu_item(label, launcher(editor)));
}

// An item of the Contours or Zoom menu, or Palette, by its call-back's name.
MenuItem contour_item(Tyx2dState& s, const char* label, const char* name) {
  // Just the pointer to the name is kept, so it must be a string literal or live as long as the
  // menu. PLOT_MENU_ITEM ignores an unknown name, so a misspelt one gives an item that does
  // nothing and reports nothing.
  return menu_item(label, [&s, name] { return PLOT_MENU_ITEM(s, name); });
}

// A View item: its check is toggled and the view drawn again.
MenuItem view_item(Tyx2dState& s, const char* label, int& check) {
  // The command refers to the caller's variable itself, so check has to be a field of the state
  // and not a local variable.
  return menu_item(label, [&s, &check] {
                   // Any nonzero value counts as on and becomes 0. The flag changes before the
                   // drawing call, so the new picture already follows it.
                   check = check != 0 ? 0 : 1;
                   PLOT2D_SUB(s);
                   return 1;
                 })
      .check(check);
}

void add_menu_bar_2d(Tyx2dState& s, Description& d) {
  MenuStates2D& m = s.menu_states;
  auto frame = [&s](std::function<int()> c) { return frame3d::frame_command(s, std::move(c)); };
  d.menu(menu_item("&Run", frame([&s] { return RUN(s); })).grey(m.run_enabled));
  // Editing voltages goes with the menu layout that offers a file for running and editing
  // voltages.
  if (s.frame.manual_editing != 0) {
    d.menu(menu_item("&Voltages", frame([&s] { return EDIT_VOLTS(s); })).grey(m.voltages_enabled));
  }
  // The single items have no flags of their own: the whole menu is greyed through
  // contours_enabled, which the file commands set to 0 until there is something to plot.
  d.menu(submenu("&Contours",
                 {
                     submenu("&Potentials", {contour_item(s, "&Colour", "POTCOL_CALL"),
                                             contour_item(s, "C&ontour", "POTCONT_CALL"),
                                             contour_item(s, "&Grid", "POTGRID_CALL"),
                                             contour_item(s, "&Segments", "POTSEGS_CALL")}),
                     submenu("&Electric Field", {contour_item(s, "&Colour", "ELECTCOL_CALL"),
                                                 contour_item(s, "C&ontour", "ELECCONT_CALL"),
                                                 contour_item(s, "&Vector", "ELECVECT_CALL"),
                                                 contour_item(s, "&Grid", "ELECGRID_CALL")}),
                     submenu("&Magnetic Field", {contour_item(s, "&Colour", "MAGCOL_CALL"),
                                                 contour_item(s, "C&ontour", "MAGCONT_CALL"),
                                                 contour_item(s, "&Vector", "MAGVECT_CALL"),
                                                 contour_item(s, "&Grid", "MAGGRID_CALL")}),
                     submenu("R&ay space charge", {contour_item(s, "&Colour", "SPCHRGCOL_CALL"),
                                                   contour_item(s, "C&ontour", "SPCHRGCONT_CALL"),
                                                   contour_item(s, "&Grid", "SPCHRGGRID_CALL")}),
                     contour_item(s, "&Beam radius", "BEAM_RADIUS_CALLBACK"),
                 })
             .grey(m.contours_enabled));
  d.menu(submenu("V&iew", {view_item(s, "&Rays", m.show_rays), view_item(s, "&Segments", m.show_segments),
                           view_item(s, "&Test plane", m.show_test_plane),
                           view_item(s, "&Create gaps to see individual segments", m.show_gaps),
                           view_item(s, "Plot r*cos(phi) instead of r", m.plot_rcosphi),
                           view_item(s, "Show time &markers", m.show_time_markers)})
             .grey(m.view_enabled));
  d.menu(submenu("&Zoom", {contour_item(s, "&With aspect ratio 1 to 1 -see bottom bar", "ZOOMA_CALLBACK"),
                           contour_item(s, "W&ith selected aspect ratio", "ZOOMN_CALLBACK")})
             .grey(m.zoom_enabled));
  d.menu(menu_item("&Nonzoom", frame([&s] { return NONZOOM_CALLBACK(s); })).grey(m.nonzoom_enabled));
  d.menu(submenu("&Window", {menu_item("&Arrange windows", [&s] { return ARRANGE(s); })}));
  // The palette has no flag of its own and becomes available together with the zoom items.
  d.menu(contour_item(s, "&Palette", "SET_PALETTE").grey(m.zoom_enabled));
  // The leading blanks set Help apart from the other menus on the bar.
  d.menu(submenu(std::string(17, ' ') + "&Help",
                 {menu_item("H&elp on TYX", [&s] {
                    s.bridge->help();
                    return 1;
                  }),
                  menu_item("About", frame([&s] { return frame3d::ABOUT(s); }))}));
}

}  // namespace

Description describe_main_window(Tyx2dState& s) {
  Description d;
  // In batch mode the window is described as minimised, while an interactive start has it fill the
  // screen.
  const bool batch = s.session.flags.batch_mode != 0;
  d.style(batch ? gui::Style::minimise : gui::Style::thin_3d);
  d.caption(main_caption_2d);
  // The menus are added in the order they should have on the bar: File, Databuilder, Edit when
  // manual editing is on, then Run and the rest.
  add_file_menu_2d(s, d);
  add_databuilder_menu_2d(s, d);
  if (s.frame.manual_editing != 0) {
    d.menu(submenu("&Edit", {menu_item("&Copy", [&s] { return frame3d::EDIT_COPY(s); }),
                             menu_item("Cu&t", [&s] { return frame3d::EDIT_CUT(s); }),
                             menu_item("&Paste", [&s] { return frame3d::EDIT_PASTE(s); }),
                             menu_item("&Find", [&s] { return frame3d::FIND(s); })})
               .grey(s.menu_states.edit_menu_enabled));
  }
  add_menu_bar_2d(s, d);
  d.style(batch ? gui::Style::no_border | gui::Style::minimise : gui::Style::no_border | gui::Style::maximise);
  const gui::ScreenSize screen = s.gui.screen_size();
  // The area that holds the other windows is sized from the screen: 1920 by 1080 gives 1728 by
  // 810, fractions being cut off.
  d.grow().frame_region(static_cast<int>(0.9 * screen.width), static_cast<int>(0.75 * screen.height));
  d.begin_status_box()
      .status_text(s.status_lines[0], frame3d::status_line_length)
      .new_line()
      .status_text(s.status_lines[1], frame3d::status_line_length)
      .end_box();
  d.keep_open(s.frame.main_window_open).on_close([&s] { return CLOSE_ALL_DOWN(s); });
  // Stored in the state as well, because describe_graphics_window uses the same cursor later.
  s.windows.cursor = frame3d::arrow_cursor;
  d.cursor(s.windows.cursor);
  return d;
}

Description describe_info_box(Tyx2dState& s) {
  Description d;
  d.style(gui::Style::no_border | gui::Style::no_maxbox);
  d.caption(info_caption_2d);
  d.attach_to(s.windows.main_window).on_close(frame3d::CLOSURE_CONTROL);
  // Whatever is written to the info_box channel, such as the updated voltages of EDIT_VOLTS, goes
  // to this text window.
  d.grow().text_window(channel::info_box, 53, 10, true, true);
  d.copy_on_ctrl_c();
  return d;
}

Description describe_graphics_window(Tyx2dState& s) {
  Description d;
  d.style(gui::Style::no_maxbox);
  d.caption(graphics_caption_2d).attach_to(s.windows.main_window).on_close(frame3d::CLOSURE_CONTROL);
  d.cursor(s.windows.cursor);
  // The region starts with the width and height held in the state; ARRANGE and COPY_CALLBACK work
  // with the same two values. Mouse and resize events go to DW_CALLBACK.
  d.grow().graphics_region(graphics_region_id_2d, s.windows.width, s.windows.height,
                           {.full_mouse_input = true, .user_resize = true,
                            .on_event = [&s](const gui::RegionEvent& e) { return DW_CALLBACK(s, e); }});
  d.keep_open(s.windows.graphics_open);
  return d;
}

void open_windows(Tyx2dState& s) {
  s.gui.set_refresh_limit(frame3d::screen_refreshes_per_second);
  // Opened first, since the descriptions of the other windows read its handle from the state.
  s.windows.main_window = s.gui.open(describe_main_window(s));
  s.windows.info_box = s.gui.open(describe_info_box(s));
  gui::Description graphics = describe_graphics_window(s);
  // The box's real size is known only once it is open, so the Graphics window is placed after
  // that: a box at x = 0 and 400 wide puts it at x = 401.
  const gui::Rect info = s.gui.geometry(s.windows.info_box);
  graphics.position(info.x + info.width + 1, 0);
  s.windows.graphics = s.gui.open(std::move(graphics));
  // The focus goes back to the window with the menus, as the Graphics window was opened last.
  s.gui.focus(s.windows.main_window);
}

int ARRANGE(Tyx2dState& s) {
  // The Graphics window goes beside the information box (and the manual
  // editing window), so that the box stays in view.
  const int left = frame3d::arrange_text_windows(s);
  const gui::Point at{left, 21};
  // Square, 0.7 of the screen width here (0.7 of its height at start-up),
  // made smaller where the frame region cannot hold it, or a colour map's
  // scale below its place.
  const std::array<frame3d::ArrangedWindow, 1> placed{{{s.windows.graphics, at}}};
  // The wanted side is an upper value: a screen 1920 wide asks for 1344, and arranged_side returns
  // less where the frame region or the colour scale needs the room.
  const int side = frame3d::arranged_side(s, static_cast<int>(0.7 * s.gui.screen_size().width), placed,
                                          {colour_scale_offset_2d, colour_scale_beyond_2d.y});
  // Both sizes are stored before the window is resized, so that drawing and copying use the new
  // square.
  s.windows.height = side;
  s.windows.width = side;
  // A resize of the drawing area drops the field map (the mouse call-back's
  // rule for a window the user resizes); Arrange keeps it. The map stays on
  // its own grid whatever view it is drawn in.
  const int map_kind = s.plots.map.plot_kind;
  // The resize takes the outer size of the window, so the borders and caption are added to keep
  // the drawing area square: a side of 700 with decorations of 8 by 30 gives a window of 708 by
  // 730.
  const gui::Point frame_of = s.gui.decoration_size(s.windows.graphics);
  s.gui.move(s.windows.graphics, at.x, at.y);
  s.gui.resize(s.windows.graphics, side + frame_of.x, side + frame_of.y);
  // Without a map nothing has to be restored, and while a run is busy no redraw is started from
  // here.
  if (map_kind != 0 && s.run_busy == 0) {
    // The picture again, with its map and the colour scale beside the
    // window's new place.
    s.plots.map.plot_kind = map_kind;
    PLOT2D_SUB(s);
  }
  s.gui.focus(s.windows.graphics);
  return 1;
}

int CLOSE_ALL_DOWN(Tyx2dState& s) {
  // Not under a run in progress: the close is done when it has ended.
  if (s.run_busy != 0) {
    // The queued request comes back to this routine after the run, so the question about unsaved
    // data is asked then. Returning 1 keeps the window open for now.
    s.deferred_commands.push_back([&s] { s.gui.request_close(s.windows.main_window); });
    return 1;
  }
  // Starts as permitted; the close routines set it to 0 when the user cancels or a save fails.
  // With nothing unsaved neither routine is called and the close goes ahead.
  s.frame.close_permitted = 1;
  // The editor is asked about only when its text has changed, and the builder only when it holds
  // data. The opens keep these two cases apart, so one question at most is needed.
  if (s.frame.manual_editor_open == 1 && s.editor.text.changed) {
    CLOSE_CALLBACK(s);
  } else if (s.data_file.close_builder == 1 && s.data_file.builder_holds_data) {
    DATA_BUILDER_CLOSE(s);
  }
  // The window layer expects 0 to close and 1 to stay. If the user answers Cancel to the builder's
  // question, HOST_FC returns 1, DATA_BUILDER_CLOSE sets close_permitted to 0, and the 1 returned
  // here keeps the program running.
  return s.frame.close_permitted == 1 ? 0 : 1;
}

}  // namespace tyx::frame2d
