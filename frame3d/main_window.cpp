/*
 * Describes the main window with its menus and the child windows, opens the two graphics windows
 * and lays them out again on request. The describe functions return a description that the caller
 * opens; the menu actions in it hold a reference to the Tyx3dState, which must therefore outlive
 * the windows. The children attach to the main window, so its handle must be in the state before
 * they are described. CREATE_GRAPHICS_WINDOW also needs the information box open, and ARRANGE
 * needs both graphics windows. The window sizes, handles and plot state they share are kept in the
 * state.
 */
#include "frame3d/main_window.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "frame3d/builder_items.hpp"
#include "frame3d/file_commands.hpp"
#include "frame3d/information_boxes.hpp"
#include "frame3d/manual_editor.hpp"
#include "frame3d/voltage_editing.hpp"
#include "frame3d/print_commands.hpp"
#include "frame3d/plot_commands.hpp"
#include "frame3d/field_maps.hpp"
#include "frame3d/startup.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "maps3d/map_layers.hpp"
#include "plots3d/mouse_zoom.hpp"
#include "plots3d/view_menus.hpp"
#include "view3d/opengl_view.hpp"

namespace tyx::frame3d {

using gui::Description;
using gui::menu_item;
using gui::menu_separator;
using gui::MenuItem;
using gui::submenu;

namespace {

// File > Exit: the platform's exit action, through the main window's closure.
int exit_command(Tyx3dState& state) {
  // The request ends in the on_close action of the main window, CLOSE_ALL_DOWN, so Exit and the
  // window's own close take one path.
  state.gui.request_close(state.windows.main_window);
  return 1;
}

// Adds one of two File menus, chosen by manual_editing at the time the window is described; a
// later change of that flag does not swap the items. The helpers file and frame wrap an action in
// file_command or frame_command and are called at once, so their going out of scope does no harm.
// The actions themselves refer to the state and not to a local, and stay valid after the return.
void add_file_menu(Tyx3dState& s, Description& d) {
  auto file = [&s](std::function<int()> f) { return file_command(s, std::move(f)); };
  auto frame = [&s](std::function<int()> f) { return frame_command(s, std::move(f)); };
  CurrentDataFile& f = s.data_file;
  MenuStates& m = s.menu;
  // In this form running and data building have separate Open items. Both items labelled Close run
  // CLOSE_CALLBACK, but their grey states differ: close_running for the first and manual_close for
  // the one in the manual editing group.
  if (s.frame.manual_editing != 0) {
    d.menu(submenu("&File", {
        menu_item("&Open for running and editing voltages", file([&s] { return FILE_OPEN(s); })).grey(m.open_running),
        menu_item("&Close", file([&s] { return CLOSE_CALLBACK(s); })).grey(m.close_running),
        menu_separator(),
        menu_item("O&pen for running and databuilding", file([&s] { return DATA_BUILDER_OPEN(s); })).grey(f.open_builder),
        menu_item("Close &data builder", file([&s] { return DATA_BUILDER_CLOSE(s); })).grey(f.close_builder),
        menu_item("Sa&ve (data builder file)", file([&s] { return DATA_BUILDER_SAVE(s); })).grey(f.save_builder),
        menu_item("Save As (data &builder file)", file([&s] { return DATA_BUILDER_SAVEAS(s); })).grey(f.save_as_builder),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", frame([&s] { return CLIPBOARD_CALLBACK(s); })).grey(m.copy_graphics),
        menu_separator(),
        menu_item("&Print graphics", frame([&s] { return PRINT_CALLBACK(s); })).grey(m.print_graphics),
        menu_separator(),
        menu_item("Ope&n for manual editing", file([&s] { return EDIT_FILE_OPEN(s); })).grey(m.open_manual),
        menu_item("&Close", file([&s] { return CLOSE_CALLBACK(s); })).grey(m.manual_close),
        menu_item("&Save", file([&s] { return EDIT_FILE_SAVE(s); })).grey(m.manual_save),
        menu_item("Save &As", file([&s] { return EDIT_FILE_SAVE_AS(s); })).grey(m.manual_save_as),
        menu_separator(),
        menu_item("E&xit", file([&s] { return exit_command(s); })),
    }));
  } else {
    // Without manual editing one Open item serves running and data building, and it runs
    // DATA_BUILDER_OPEN, not FILE_OPEN; Close likewise runs DATA_BUILDER_CLOSE.
    d.menu(submenu("&File", {
        menu_item("&Open for running and databuilding", file([&s] { return DATA_BUILDER_OPEN(s); })).grey(f.open_builder),
        menu_item("&Close", file([&s] { return DATA_BUILDER_CLOSE(s); })).grey(f.close_builder),
        menu_separator(),
        menu_item("Sa&ve (data builder file)", file([&s] { return DATA_BUILDER_SAVE(s); })).grey(f.save_builder),
        menu_item("Save As (data &builder file)", file([&s] { return DATA_BUILDER_SAVEAS(s); })).grey(f.save_as_builder),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", frame([&s] { return CLIPBOARD_CALLBACK(s); })).grey(m.copy_graphics),
        menu_separator(),
        menu_item("&Print graphics", frame([&s] { return PRINT_CALLBACK(s); })).grey(m.print_graphics),
        menu_separator(),
        menu_item("E&xit", file([&s] { return exit_command(s); })),
    }));
  }
}

void add_databuilder_menu(Tyx3dState& s, Description& d) {
  auto launcher = [&s](BuilderEditor editor) {
    // The editor is captured by value because the parameter is gone by the time the item is
    // chosen.
    return file_command(s, [&s, editor] { return launch_builder_editor(s, editor); });
  };
  // The menu starts with a single item and its grey state; the remaining editors are appended
  // below.
  d.menu(submenu("&Databuilder", {menu_item("&File names", launcher(BuilderEditor::file_names))})
             .grey(s.data_file.databuilder_menu));
  const std::vector<std::pair<const char*, BuilderEditor>> editors{
      {"&Printing levels and checks", BuilderEditor::printing_levels},
      {"Sy&mmetries", BuilderEditor::symmetries},
      {"&Electrodes", BuilderEditor::electrodes},
      {"Se&gments", BuilderEditor::segments},
      {"&Voltages and magnetic fields", BuilderEditor::voltages},
      {"Potential and field &information", BuilderEditor::potentials_and_fields},
      {"&Test planes", BuilderEditor::test_planes},
      {"Setting up ra&ys and space-charge etc", BuilderEditor::rays_and_space_charge},
      {"T&racing the rays", BuilderEditor::ray_tracing},
      {"A&utomatic focusing options", BuilderEditor::focusing},
      {"Foot&notes", BuilderEditor::footnotes},
  };
  // Items are appended by the title of the menu, so this string must match the submenu title
  // above, ampersand included. The order of the table is the order in the menu.
  for (const auto& [label, editor] : editors) d.append_to_menu("&Databuilder", menu_item(label, launcher(editor)));
}

// Makes the four items colour, contour, vector and grid for one field quantity. The callback name
// is the prefix joined to a fixed ending: prefix "ED" gives "EDCOL_CALLBACK", "EDCONT_CALLBACK",
// "EDVECT_CALLBACK" and "EDGRID_CALLBACK". CONTOUR_MENU_ITEM receives the name as text, so the
// compiler does not catch a misspelt prefix.
std::vector<MenuItem> contour_four(Tyx3dState& s, const std::string& prefix, const std::string& grid_label) {
  auto item = [&s](std::string label, std::string name) {
    return menu_item(std::move(label), [&s, name] { return CONTOUR_MENU_ITEM(s, name); });
  };
  return {item("&Colour", prefix + "COL_CALLBACK"), item("C&ontour", prefix + "CONT_CALLBACK"),
          item("&Vector", prefix + "VECT_CALLBACK"), item(grid_label, prefix + "GRID_CALLBACK")};
}

// Adds the menus from Run to Help; the order of the calls is the order in the bar. Run, Voltages
// and About go through frame_command, while the plot, view and contour items call their action
// directly.
void add_menu_bar(Tyx3dState& s, Description& d) {
  MenuStates& m = s.menu;
  auto frame = [&s](std::function<int()> f) { return frame_command(s, std::move(f)); };
  auto plot_item = [&s](std::string label, std::string name) {
    return menu_item(std::move(label), [&s, name] { return CONTOUR_MENU_ITEM(s, name); });
  };

  d.menu(submenu("&Run", {menu_item("&ZY view", frame([&s] { return ZYVIEW_CALLBACK(s); })),
                          menu_item("X&Y view", frame([&s] { return XYVIEW_CALLBACK(s); })),
                          menu_item("Z&X view", frame([&s] { return ZXVIEW_CALLBACK(s); })),
                          menu_item(std::string(21, ' ') + "&All 3 views", frame([&s] { return ALL3VIEW_CALLBACK(s); }))})
             .grey(m.run));
  // Adapts a plain plot callback, which takes the plot context, to a menu action without
  // arguments. It hands over s.plots when the item is chosen, so the callback sees the context as
  // it is then.
  auto plots = [&s](int (*callback)(const plots3d::PlotContext&)) { return [&s, callback] { return callback(s.plots); }; };
  d.menu(submenu("&Zoom", {menu_item("&With aspect ratio 1 to 1 -see bottom bar", plots(plots3d::ZOOMA_CALLBACK)),
                           menu_item(std::string(16, ' ') + "W&ith selected aspect ratio", plots(plots3d::ZOOMN_CALLBACK))})
             .grey(m.zoom));
  d.menu(menu_item("&Nonzoom", plots(plots3d::NONZOOM_CALLBACK)).grey(m.nonzoom));
  // Potential and ray space charge are written out item by item because they do not have the usual
  // four: potential has Segments in place of Vector, and space charge has neither.
  d.menu(submenu("&Contour",
                 {
                     submenu("&Potential", {plot_item("&Colour", "PCOL_CALLBACK"), plot_item("C&ontour", "PCONT_CALLBACK"),
                                            plot_item(std::string(15, ' ') + "&Grid", "PGRID_CALLBACK"),
                                            plot_item("&Segments", "PSEGS_CALLBACK")}),
                     submenu("&Electric field E", contour_four(s, "E", "&Grid")),
                     submenu("&Electric displacement D", contour_four(s, "ED", "&Grid")),
                     submenu("R&ay space charge", {plot_item("&Colour", "SPCHRGCOL_CALLBACK"),
                                                   plot_item("C&ontour", "SPCHRGCONT_CALLBACK"),
                                                   plot_item("&Grid", "SPCHRGGRID_CALLBACK")}),
                     submenu("&Current density", contour_four(s, "CURDEN", "&Grid")),
                     submenu("&Magnetic field", contour_four(s, "M", "&Grid")),
                     submenu("&Magnetic vector potential", contour_four(s, "MVP", std::string(11, ' ') + "&Grid")),
                     plot_item("&Beam radius", "BEAM_RADIUS_CALLBACK"),
                 })
             .grey(m.contour));
  // The same state m.two_d greys Illumination and Set light source in the View menu, so a change
  // to it affects those items too.
  d.menu(menu_item("&2D", [&s] { return TWO_D(s); }).grey(m.two_d));
  d.menu(menu_item("&3D", [&s] { return THREE_D(s); }).grey(m.three_d));

  // The number k given to CUT_CALLBACK is one more than the index of the item's check mark:
  // cut(6), negative X, goes with cut_away[5]. The menu order is not the number order, since
  // Nearest part has number 5 but comes last, so both numbers must be moved together.
  auto cut = [&s](int k) { return [&s, k] { return CUT_CALLBACK(s, k); }; };
  // The three axis views share one grey state but have a check mark each, and the whole menu is
  // greyed by m.view, which also greys Palette.
  d.menu(submenu("&View",
                 {
                     menu_item("&ZY", plots(plots3d::ZY_CALLBACK)).grey(m.view_axes).check(m.check_zy),
                     menu_item("X&Y", plots(plots3d::XY_CALLBACK)).grey(m.view_axes).check(m.check_xy),
                     menu_item("Z&X", plots(plots3d::ZX_CALLBACK)).grey(m.view_axes).check(m.check_zx),
                     menu_item("&Segments", plots(plots3d::SEG_CALLBACK)).check(m.segments),
                     menu_item("&Rays", plots(plots3d::TRAJ_CALLBACK)).check(m.rays),
                     menu_item("&Test plane", plots(plots3d::SPECIAL_CALLBACK)).check(m.test_plane),
                     menu_item("&Axes", plots(plots3d::AXES_CALLBACK)).check(m.axes),
                     menu_item("T&ime markers", plots(plots3d::TIME_MARKER_CALLBACK)).check(m.time_markers),
                     menu_item("Soli&d", plots(plots3d::FILL_CALLBACK)).check(m.solid),
                     menu_item("&Illumination", plots(plots3d::FILL_CONSTANT)).grey(m.two_d).check(m.illumination),
                     menu_item("&Set light source", plots(plots3d::LLUM_CALLBACK)).grey(m.two_d),
                     submenu("&Cut away", {
                                              menu_item("N&one", cut(1)).check(m.cut_away[0]),
                                              menu_item("Positive &X", cut(2)).check(m.cut_away[1]),
                                              menu_item("Positive &Y", cut(3)).check(m.cut_away[2]),
                                              menu_item("Positive &Z", cut(4)).check(m.cut_away[3]),
                                              menu_item("N&egative X", cut(6)).check(m.cut_away[5]),
                                              menu_item("Ne&gative Y", cut(7)).check(m.cut_away[6]),
                                              menu_item("Neg&ative Z", cut(8)).check(m.cut_away[7]),
                                              menu_item("Nearest &part", cut(5)).check(m.cut_away[4]),
                                          }),
                 })
             .grey(m.view));
  // Placed here so that Voltages stands between View and Window; like the Edit menu, it exists in
  // the manual editing form alone.
  if (s.frame.manual_editing != 0) {
    d.menu(menu_item("V&oltages", frame([&s] { return EDIT_VOLTS(s); })).grey(m.voltages));
  }
  d.menu(submenu("&Window", {menu_item("&Arrange", [&s] { return ARRANGE(s); })}));
  d.menu(menu_item("&Palette", [&s] { return SET_PALETTE(s); }).grey(m.view));
  d.menu(submenu(std::string(35, ' ') + "&Help", {menu_item("H&elp on TYX", [&s] { return DATA_BUILDER_HELP(s); }),
                                                  menu_item("About", frame([&s] { return ABOUT(s); }))}));
}

int graphics_side(const Tyx3dState& s, int size) {
  (void)s;
  // The cast drops the fraction: 805 gives 563.5 and so 563.
  return static_cast<int>(size * 0.7);
}

}  // namespace

// Describes the main window without opening it; the caller opens it and keeps the handle in
// s.windows.main_window for the children to attach to. The menus are added in the order File,
// Databuilder, Edit if present, then the rest, and that order is the one in the bar.
Description describe_main_window(Tyx3dState& s) {
  Description d;
  const bool batch = s.session.flags.batch_mode != 0;
  d.style(batch ? gui::Style::no_border | gui::Style::minimise : gui::Style::no_border | gui::Style::maximise);
  d.caption(main_caption);
  add_file_menu(s, d);
  add_databuilder_menu(s, d);
  if (s.frame.manual_editing != 0) {
    d.menu(submenu("&Edit", {menu_item("&Copy", [&s] { return EDIT_COPY(s); }),
                             menu_item("Cu&t", [&s] { return EDIT_CUT(s); }),
                             menu_item("&Paste", [&s] { return EDIT_PASTE(s); }),
                             menu_item("&Find", [&s] { return FIND(s); })})
               .grey(s.menu.edit_menu));
  }
  add_menu_bar(s, d);
  d.style(gui::Style::no_border | gui::Style::maximise);
  const gui::ScreenSize screen = s.gui.screen_size();
  // The frame region holds the child windows. It asks for 0.9 of the screen width and 0.75 of its
  // height, so a screen of 1920 by 1080 gives 1728 by 810.
  d.grow().frame_region(static_cast<int>(0.9 * screen.width), static_cast<int>(0.75 * screen.height));
  // Both lines are texts kept in the state; the second is the one the ray tracer writes its status
  // to.
  d.begin_status_box()
      .status_text(s.status_lines[0], status_line_length)
      .new_line()
      .status_text(s.status_lines[1], status_line_length)
      .end_box();
  // CLOSE_ALL_DOWN runs for the window's own close as well as for File > Exit.
  d.keep_open(s.frame.main_window_open).on_close([&s] { return CLOSE_ALL_DOWN(s); });
  s.windows.cursor = arrow_cursor;
  d.cursor(s.windows.cursor);
  return d;
}

Description describe_info_box(Tyx3dState& s) {
  Description d;
  d.style(gui::Style::no_border | gui::Style::no_maxbox);
  d.caption(info_caption);
  // The box attaches to the main window, whose handle must be set by now; the three child windows
  // share the closing action CLOSURE_CONTROL.
  d.attach_to(s.windows.main_window).on_close(CLOSURE_CONTROL);
  d.grow().text_window(channel::info_box, 53, 10, true, true);
  d.copy_on_ctrl_c();
  return d;
}

Description describe_3d_display(Tyx3dState& s) {
  Description d;
  d.caption(display3d_caption).attach_to(s.windows.main_window).on_close(CLOSURE_CONTROL);
  d.style(gui::Style::no_border);
  d.font("Times New Roman", 1.8);
  // The region takes width and height as they stand now, so CREATE_GRAPHICS_WINDOW scales them
  // before it asks for this description. The draw callback refers to the state, which must exist
  // as long as the window can be drawn.
  d.grow().opengl_region(opengl_region_id, s.windows.width, s.windows.height,
                         {.double_buffer = true, .depth_bits = 16, .on_draw = [&s](gui::GlReason reason) {
                           return view3d::OPENGL_PROC(s.view3d_context, reason);
                         }});
  d.keep_open(s.windows.display3d_open);
  return d;
}

Description describe_graphics_window(Tyx3dState& s) {
  Description d;
  d.style(gui::Style::no_maxbox);
  d.caption(graphics_caption).attach_to(s.windows.main_window).on_close(CLOSURE_CONTROL);
  // The cursor is recorded in the state as well as given to the window, so the record starts out
  // in step with what is shown.
  s.windows.cursor = arrow_cursor;
  d.cursor(s.windows.cursor);
  // Mouse and resize events of the region go to DW_CALLBACK with the plot context; this is how
  // zooming and resizing by hand reach the plot code.
  d.grow().graphics_region(graphics_region_id, s.windows.width, s.windows.height,
                           {.full_mouse_input = true, .user_resize = true,
                            .on_event = [&s](const gui::RegionEvent& e) { return plots3d::DW_CALLBACK(s.plots, e); }});
  d.keep_open(s.windows.graphics_open);
  return d;
}

// Scales the window size kept in the state to 0.7 and opens the 3D-Display and Graphics windows at
// that size. The state must hold the unscaled size on entry, because the result is stored in
// place: 805 becomes 563, and a second call would make it 394.
void CREATE_GRAPHICS_WINDOW(Tyx3dState& s) {
  s.windows.width = graphics_side(s, s.windows.width);
  s.windows.height = graphics_side(s, s.windows.height);
  // The windows open inside the main window's frame region; the graphics
  // windows start beside the information box, the Graphics window over the
  // 3D-Display, so that the information box and the drawing are both in
  // view from the start (Window > Arrange lays them out again).
  const gui::Rect info = s.gui.geometry(s.windows.info_box);
  // One unit is left free beside the information box: a box at x 0 with width 400 puts both
  // windows at 401.
  const int beside = info.x + info.width + 1;
  gui::Description display = describe_3d_display(s);
  display.position(beside, 0);
  // Opened before the Graphics window, which shares its position and is to lie on top.
  s.windows.display3d = s.gui.open(std::move(display));
  gui::Description graphics = describe_graphics_window(s);
  graphics.position(beside, 0);
  s.windows.graphics = s.gui.open(std::move(graphics));
  // The plot code has its own copies of these two handles, so they can be set only after the open
  // and must be set again if a window is opened anew.
  s.plot.graphics_window = s.windows.graphics;
  s.plot.frame_window = s.windows.main_window;
}

namespace {

// The same view limits, but for the last bits of the refit's arithmetic.
bool same_view(const Box3& a, const Box3& b) {
  for (int axis = 1; axis <= 3; ++axis) {
    // The tolerance is relative to the extent of a on this axis: limits 0 and 200 allow a
    // difference of 2e-7. The floor keeps it above zero for an axis of no extent, where the limits
    // must then agree almost exactly.
    const double range = std::max(std::fabs(a.max(axis) - a.min(axis)), 1e-30);
    if (std::fabs(a.min(axis) - b.min(axis)) > 1e-9 * range) return false;
    if (std::fabs(a.max(axis) - b.max(axis)) > 1e-9 * range) return false;
  }
  return true;
}

}  // namespace

// Lays out the text windows first, since their result gives the left edge for the graphics
// windows, then moves and resizes both graphics windows to one square size and redraws the view in
// use. The plot state is copied before the resize and put back after it, ahead of the redraw.
int ARRANGE(Tyx3dState& s) {
  // The graphics windows go beside the information box (and the manual
  // editing window), so that every child is seen whole.
  const int left = arrange_text_windows(s);
  const gui::ScreenSize screen = s.gui.screen_size();
  const gui::Point graphics_at{left, 21};
  // The offset of 20 leaves a strip of either window uncovered at one side: with left at 400,
  // Graphics starts at 400 and 3D-Display at 420.
  const gui::Point display_at{left + 20, 20};
  // The side computed below is that of the drawing area, while resize takes the whole window, so
  // the decoration is added: a side of 800 with a decoration of 8 by 30 asks for 808 by 830.
  const gui::Point g = s.gui.decoration_size(s.windows.graphics);
  const gui::Point d = s.gui.decoration_size(s.windows.display3d);
  // The square of 0.6 x the screen width, made smaller where the frame
  // region cannot hold it, or a colour map's scale beside it.
  const std::array<ArrangedWindow, 2> placed{{{s.windows.graphics, graphics_at}, {s.windows.display3d, display_at}}};
  const ColourScaleRoom scale{maps3d::colour_scale_offset, maps3d::colour_scale_beyond.y};
  // The 0.6 of the screen width is an upper wish, 1152 on a screen 1920 wide; both windows and the
  // colour scale must fit at the one side returned.
  const int side = arranged_side(s, static_cast<int>(0.6 * screen.width), placed, scale);

  // A field map survives the new size when the view it was evaluated for
  // is still the view shown (a square area stays square).
  const Box3 view_before = s.plots.view.current;
  // Copied by value, as the plot state may change while the windows are resized.
  const int map_ready = s.plot.map_ready;
  const std::string plot_code = s.plot.plot_code;

  s.gui.move(s.windows.graphics, graphics_at.x, graphics_at.y);
  s.gui.move(s.windows.display3d, display_at.x, display_at.y);
  // Stored before the resize calls, so that whatever runs during them reads the new size.
  s.windows.width = side;
  s.windows.height = side;
  s.gui.resize(s.windows.graphics, side + g.x, side + g.y);
  s.gui.resize(s.windows.display3d, side + d.x, side + d.y);
  // The focus goes to Graphics when three_d, the grey state of the 3D menu item, is nonzero, and
  // otherwise to 3D-Display.
  s.gui.focus(s.menu.three_d != 0 ? s.windows.graphics : s.windows.display3d);

  // The views drawn again at their new size.
  if (s.menu.display_mode == 2) {
    // The map is put back if there was one and the view limits still agree; with other limits its
    // values would belong to a different area. This has to come before PLOT2D_SUB, which draws
    // from the plot state.
    if (map_ready != 0 && same_view(view_before, s.plots.view.current)) {
      s.plot.map_ready = map_ready;
      s.plot.plot_code = plot_code;
    }
    PLOT2D_SUB(s);
  } else if (s.menu.display_mode == 3 && s.gui.has_gl_region(opengl_region_id)) {
    // The region is looked up first because the 3D window may not have one; in a display mode
    // other than 2 or 3 nothing is redrawn here.
    s.gui.gl_redraw(opengl_region_id);
  }
  return 1;
}

}  // namespace tyx::frame3d
