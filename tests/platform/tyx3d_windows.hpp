// The main window of tyx3d with its information box and its two graphics
// windows, described through the window layer as the program's frame does
// at start-up. The tests open it in both backends and compare what appears
// with the program's menu tables.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/gui.hpp"

namespace tyx::gui::testing {

// The state words the menus and windows are bound to, with their start values.
struct MainWindowState {
  // File menu
  int open_running = 1;   // Open for running and editing voltages
  int close_running = 0;  // its Close
  // Words 1 to 4 go to the open, close, save and save-as items of the data file and word 5 to the
  // whole Databuilder menu, so six elements are needed to keep the one-based indices.
  std::array<int, 6> data_file{0, 1, 0, 0, 0, 0};  // words 1..5 of the data-file record (index 0 unused)
  int copy_graphics = 0;
  int print_graphics = 0;
  // Overwritten by describe_main_window with 1 or 0 from its manual_editing argument, so a value
  // set before that call is lost.
  int open_manual = 0;  // = manual editing
  int manual_close = 0;
  int manual_save = 0;
  int manual_save_as = 0;
  int edit_menu = 0;
  // menu bar
  int run = 0;
  int zoom = 0;
  int nonzoom = 0;
  int contour = 0;
  // Besides the 2D item, this word is given to the Illumination and light-source items of the View
  // menu.
  int two_d = 0;
  int three_d = 0;
  int view = 0;  // View and Palette
  // One word shared by the ZY, XY and ZX items of View, so the three change together.
  int view_axes_grey = 1;
  int view_zy = 0;
  int view_xy = 0;
  int view_zx = 0;
  int segments = 0;
  int rays = 0;
  int test_plane = 0;
  int axes = 0;
  int time_markers = 0;
  int solid = 0;
  int illumination = 1;
  // Holds a single 1, which the Cut away items move; index 0 (None) has it at the start. Indices 1
  // to 3 are the positive axes, 4 the nearest part and 5 to 7 the negative axes.
  std::array<int, 8> cut_away{1, 0, 0, 0, 0, 0, 0, 0};
  int voltages = 0;

  // windows
  int main_window_open = 0;
  int display3d_open = 0;
  int graphics_open = 0;
  // The main and the graphics window both take this word, and describing the main window sets it
  // back to 1.
  int cursor = 1;
  // The 80 blanks match the width of 80 given to each status_text field.
  std::array<std::string, 2> status_lines{std::string(80, ' '), std::string(80, ' ')};
  std::vector<std::string> calls;  // names of the call-backs run, in order

  // The ids are filled in by open_tyx3d_windows. main_window has to be set before the other three
  // windows are described, because they attach to it.
  gui::WindowId main_window;
  gui::WindowId info_box;
  gui::WindowId display3d;
  gui::WindowId graphics;
};

inline constexpr int graphics_region_id = 122;
inline constexpr int opengl_region_id = 1;
inline constexpr int info_channel = 2;

// A call-back that records its name and keeps its window open.
inline gui::Action recorder(MainWindowState& s, std::string name) {
  // name is captured by value, so a caller may pass a temporary string, but s is captured by
  // reference and has to outlive every window that holds the action.
  return [&s, name] {
    s.calls.push_back(name);
    return 1;
  };
}

// Builds the description without opening a window. It writes open_manual and cursor in s and gives
// other members to the builder as state words. With manual_editing the File menu is longer, and
// Edit and Voltages join the menu bar.
inline gui::Description describe_main_window(MainWindowState& s, bool manual_editing, bool batch,
                                             gui::ScreenSize screen) {
  using gui::menu_item;
  using gui::menu_separator;
  using gui::MenuItem;
  using gui::submenu;
  // The C string is turned into a std::string during this call, so the pointer need not stay valid
  // afterwards; the helper four relies on that.
  auto cb = [&s](const char* name) { return recorder(s, name); };
  // Set before the File menu is built, because the item for manual editing is given this word
  // there.
  s.open_manual = manual_editing ? 1 : 0;

  gui::Description d;
  d.style(batch ? gui::Style::no_border | gui::Style::minimise : gui::Style::no_border | gui::Style::maximise);
  d.caption("TYX3D");

  if (manual_editing) {
    // Both Close items record CLOSE_CALLBACK and differ just in their state word, close_running or
    // manual_close, so the call list alone does not tell which of them was chosen.
    d.menu(submenu("&File", {
        menu_item("&Open for running and editing voltages", cb("FILE_OPEN")).grey(s.open_running),
        menu_item("&Close", cb("CLOSE_CALLBACK")).grey(s.close_running),
        menu_separator(),
        menu_item("O&pen for running and databuilding", cb("DATA_BUILDER_OPEN")).grey(s.data_file[1]),
        menu_item("Close &data builder", cb("DATA_BUILDER_CLOSE")).grey(s.data_file[2]),
        menu_item("Sa&ve (data builder file)", cb("DATA_BUILDER_SAVE")).grey(s.data_file[3]),
        menu_item("Save As (data &builder file)", cb("DATA_BUILDER_SAVEAS")).grey(s.data_file[4]),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", cb("CLIPBOARD_CALLBACK")).grey(s.copy_graphics),
        menu_separator(),
        menu_item("&Print graphics", cb("PRINT_CALLBACK")).grey(s.print_graphics),
        menu_separator(),
        menu_item("Ope&n for manual editing", cb("EDIT_FILE_OPEN")).grey(s.open_manual),
        menu_item("&Close", cb("CLOSE_CALLBACK")).grey(s.manual_close),
        menu_item("&Save", cb("EDIT_FILE_SAVE")).grey(s.manual_save),
        menu_item("Save &As", cb("EDIT_FILE_SAVE_AS")).grey(s.manual_save_as),
        menu_separator(),
        menu_item("E&xit", cb("EXIT")),
    }));
  } else {
    // The data-file items keep the call-backs and words 1 to 4 of the longer menu, but the first
    // two have other labels. A test that looks items up by label therefore needs to know which
    // File menu was built.
    d.menu(submenu("&File", {
        menu_item("&Open for running and databuilding", cb("DATA_BUILDER_OPEN")).grey(s.data_file[1]),
        menu_item("&Close", cb("DATA_BUILDER_CLOSE")).grey(s.data_file[2]),
        menu_separator(),
        menu_item("Sa&ve (data builder file)", cb("DATA_BUILDER_SAVE")).grey(s.data_file[3]),
        menu_item("Save As (data &builder file)", cb("DATA_BUILDER_SAVEAS")).grey(s.data_file[4]),
        menu_separator(),
        menu_item("Cop&y graphics to clipboard", cb("CLIPBOARD_CALLBACK")).grey(s.copy_graphics),
        menu_separator(),
        menu_item("&Print graphics", cb("PRINT_CALLBACK")).grey(s.print_graphics),
        menu_separator(),
        menu_item("E&xit", cb("EXIT")),
    }));
  }

  // The Databuilder menu: one item, then one appended item per editor.
  d.menu(submenu("&Databuilder", {menu_item("&File names", cb("GET_FILES"))}).grey(s.data_file[5]));
  // The items are appended in this order. The second string is the recorded name and cannot be
  // derived from the label: "&Electrodes", for example, records EDIT_ELECS.
  const std::vector<std::pair<const char*, const char*>> editors{
      {"&Printing levels and checks", "PRINTING_LEVEL"},
      {"Sy&mmetries", "FEDIT_SYMMETRIES"},
      {"&Electrodes", "EDIT_ELECS"},
      {"Se&gments", "EDIT_SEGMENT"},
      {"&Voltages and magnetic fields", "EDIT_VOLTAGES"},
      {"Potential and field &information", "EDIT_ALONGLINE"},
      {"&Test planes", "EDIT_SPECIAL"},
      {"Setting up ra&ys and space-charge etc", "EDIT_TRAJECTORIES"},
      {"T&racing the rays", "FEDIT_RAY_INFO"},
      {"A&utomatic focusing options", "FSET_FOCUS_STATE"},
      {"Foot&notes", "FEDIT_FOOTNOTE"},
  };
  // The target menu is named by its label, ampersand included, so this text has to agree with the
  // submenu added above. The appended items get no state word of their own; data_file[5] is given
  // to the menu as a whole.
  for (const auto& [label, name] : editors) d.append_to_menu("&Databuilder", menu_item(label, cb(name)));

  if (manual_editing) {
    // The four items share the single word edit_menu through their menu.
    d.menu(submenu("&Edit", {menu_item("&Copy", cb("COPY")), menu_item("Cu&t", cb("CUT")),
                             menu_item("&Paste", cb("PASTE")), menu_item("&Find", cb("FIND"))})
               .grey(s.edit_menu));
  }

  // Makes the items of one field quantity, with call-back names put together from the prefix: "ED"
  // gives EDCOL_CALLBACK, EDCONT_CALLBACK, EDVECT_CALLBACK and EDGRID_CALLBACK. The Grid label is
  // a parameter because the vector potential menu pads it with 11 blanks.
  auto four = [&](const char* prefix, const std::string& last_grid_label) {
    return std::vector<MenuItem>{
        menu_item("&Colour", cb((std::string(prefix) + "COL_CALLBACK").c_str())),
        menu_item("C&ontour", cb((std::string(prefix) + "CONT_CALLBACK").c_str())),
        menu_item("&Vector", cb((std::string(prefix) + "VECT_CALLBACK").c_str())),
        menu_item(last_grid_label, cb((std::string(prefix) + "GRID_CALLBACK").c_str())),
    };
  };
  // The leading blanks are part of the label, so a comparison of menu texts sees them.
  d.menu(submenu("&Run", {menu_item("&ZY view", cb("ZYVIEW_CALLBACK")), menu_item("X&Y view", cb("XYVIEW_CALLBACK")),
                          menu_item("Z&X view", cb("ZXVIEW_CALLBACK")),
                          menu_item(std::string(21, ' ') + "&All 3 views", cb("ALL3VIEW_CALLBACK"))})
             .grey(s.run));
  d.menu(submenu("&Zoom", {menu_item("&With aspect ratio 1 to 1 -see bottom bar", cb("ZOOMA_CALLBACK")),
                           menu_item(std::string(16, ' ') + "W&ith selected aspect ratio", cb("ZOOMN_CALLBACK"))})
             .grey(s.zoom));
  d.menu(menu_item("&Nonzoom", cb("NONZOOM_CALLBACK")).grey(s.nonzoom));
  // Potential and ray space charge are spelled out because they do not fit the set made by four:
  // the first has Segments and no Vector, the second just Colour, Contour and Grid.
  d.menu(submenu("&Contour",
                 {
                     submenu("&Potential", {menu_item("&Colour", cb("PCOL_CALLBACK")),
                                            menu_item("C&ontour", cb("PCONT_CALLBACK")),
                                            menu_item(std::string(15, ' ') + "&Grid", cb("PGRID_CALLBACK")),
                                            menu_item("&Segments", cb("PSEGS_CALLBACK"))}),
                     submenu("&Electric field E", four("E", "&Grid")),
                     submenu("&Electric displacement D", four("ED", "&Grid")),
                     submenu("R&ay space charge", {menu_item("&Colour", cb("SPCHRGCOL_CALLBACK")),
                                                   menu_item("C&ontour", cb("SPCHRGCONT_CALLBACK")),
                                                   menu_item("&Grid", cb("SPCHRGGRID_CALLBACK"))}),
                     submenu("&Current density", four("CURDEN", "&Grid")),
                     submenu("&Magnetic field", four("M", "&Grid")),
                     submenu("&Magnetic vector potential", four("MVP", std::string(11, ' ') + "&Grid")),
                     menu_item("&Beam radius", cb("BEAM_RADIUS_CALLBACK")),
                 })
             .grey(s.contour));
  d.menu(menu_item("&2D", cb("TWO_D")).grey(s.two_d));
  d.menu(menu_item("&3D", cb("THREE_D")).grey(s.three_d));

  // The Cut away items clear all eight checks and check themselves.
  auto cut = [&s](int k) {
    // k is copied into the action and s is referred to. For example cut(5) leaves the 1 at index 5
    // alone and records CUT6_CALLBACK.
    return [&s, k] {
      // Clearing comes first; after the assignment below exactly one check is set, also when the
      // same item is chosen twice.
      s.cut_away.fill(0);
      s.cut_away[static_cast<std::size_t>(k)] = 1;
      // The recorded names count from 1 while the array counts from 0.
      s.calls.push_back("CUT" + std::to_string(k + 1) + "_CALLBACK");
      return 1;
    };
  };
  // state refers to a member of s and stays valid as long as s does. Unlike in recorder, name is
  // kept as a bare pointer, so it has to be a string literal or other text that outlives the
  // action.
  auto toggle = [&s](int& state, const char* name) {
    return [&s, &state, name] {
      // A word of 0 becomes 1 and any other value becomes 0, so the word is 0 or 1 after the first
      // choice.
      state = state ? 0 : 1;
      s.calls.push_back(name);
      return 1;
    };
  };
  // ZY, XY and ZX merely record their names and leave their check words alone, whereas the toggled
  // items flip theirs. In Cut away the menu order is not the index order: Nearest part comes last
  // but has index 4 and records CUT5_CALLBACK.
  d.menu(submenu(
             "&View",
             {
                 menu_item("&ZY", cb("ZY_CALLBACK")).grey(s.view_axes_grey).check(s.view_zy),
                 menu_item("X&Y", cb("XY_CALLBACK")).grey(s.view_axes_grey).check(s.view_xy),
                 menu_item("Z&X", cb("ZX_CALLBACK")).grey(s.view_axes_grey).check(s.view_zx),
                 menu_item("&Segments", toggle(s.segments, "SEG_CALLBACK")).check(s.segments),
                 menu_item("&Rays", toggle(s.rays, "TRAJ_CALLBACK")).check(s.rays),
                 menu_item("&Test plane", toggle(s.test_plane, "SPECIAL_CALLBACK")).check(s.test_plane),
                 menu_item("&Axes", toggle(s.axes, "AXES_CALLBACK")).check(s.axes),
                 menu_item("T&ime markers", toggle(s.time_markers, "TIME_MARKER_CALLBACK")).check(s.time_markers),
                 menu_item("Soli&d", toggle(s.solid, "FILL_CALLBACK")).check(s.solid),
                 menu_item("&Illumination", toggle(s.illumination, "FILL_CONSTANT")).grey(s.two_d).check(s.illumination),
                 menu_item("&Set light source", cb("LLUM_CALLBACK")).grey(s.two_d),
                 submenu("&Cut away", {
                                          menu_item("N&one", cut(0)).check(s.cut_away[0]),
                                          menu_item("Positive &X", cut(1)).check(s.cut_away[1]),
                                          menu_item("Positive &Y", cut(2)).check(s.cut_away[2]),
                                          menu_item("Positive &Z", cut(3)).check(s.cut_away[3]),
                                          menu_item("N&egative X", cut(5)).check(s.cut_away[5]),
                                          menu_item("Ne&gative Y", cut(6)).check(s.cut_away[6]),
                                          menu_item("Neg&ative Z", cut(7)).check(s.cut_away[7]),
                                          menu_item("Nearest &part", cut(4)).check(s.cut_away[4]),
                                      }),
             })
             .grey(s.view));
  if (manual_editing) d.menu(menu_item("V&oltages", cb("EDIT_VOLTS")).grey(s.voltages));
  d.menu(submenu("&Window", {menu_item("&Arrange", cb("ARRANGE"))}));
  // Takes the same word as the View menu, so the two cannot be switched separately.
  d.menu(menu_item("&Palette", cb("SET_PALETTE")).grey(s.view));
  d.menu(submenu(std::string(35, ' ') + "&Help",
                 {menu_item("H&elp on TYX", cb("DATA_BUILDER_HELP")), menu_item("About", cb("ABOUT"))}));

  d.style(gui::Style::no_border | gui::Style::maximise);
  // The casts drop the fraction: a screen of 1366 x 768 gives a region of 1229 x 576.
  d.grow().frame_region(static_cast<int>(0.9 * screen.width), static_cast<int>(0.75 * screen.height));
  d.begin_status_box().status_text(s.status_lines[0], 80).new_line().status_text(s.status_lines[1], 80).end_box();
  // The close action is a plain recorder, so it leaves main_window_open unchanged and just adds
  // CLOSE_ALL_DOWN to the list.
  d.keep_open(s.main_window_open).on_close(cb("CLOSE_ALL_DOWN"));
  s.cursor = 1;
  d.cursor(s.cursor);
  return d;
}

// The refusing closure call-back of the windows attached to the main window.
inline gui::Action closure_control(MainWindowState& s) {
  // The name is fixed, so closing the information box, the 3D display or the graphics window
  // leaves the same entry in calls.
  return [&s] {
    s.calls.push_back("CLOSURE_CONTROL");
    return 1;
  };
}

// Needs s.main_window to hold the id of the opened main window, as do the two descriptions further
// down.
inline gui::Description describe_info_box(MainWindowState& s) {
  gui::Description d;
  d.style(gui::Style::no_border | gui::Style::no_maxbox);
  d.caption("Information (copy in ray file) -ctrl+c to copy");
  d.attach_to(s.main_window).on_close(closure_control(s));
  d.grow().text_window(info_channel, 53, 10, true, true);
  d.copy_on_ctrl_c();
  return d;
}

// Both graphics windows are INT(0.65 x screen width) square before the
// factor 0.7 of their creation.
inline int graphics_side(gui::ScreenSize screen) {
  // The fraction is dropped twice, here and after the factor 0.7. For a width of 1366 the side is
  // 887 and the result 620, whereas a single product 0.65 x 0.7 x 1366 would give 621.
  const int side = static_cast<int>(0.65 * screen.width);
  return static_cast<int>(side * 0.7);
}

// draw is taken by value and moved into the region options, so the caller's action is used up if
// it was moved in.
inline gui::Description describe_3d_display(MainWindowState& s, gui::ScreenSize screen, gui::GlAction draw) {
  gui::Description d;
  d.caption("3D-Display").attach_to(s.main_window).on_close(closure_control(s));
  d.style(gui::Style::no_border);
  d.font("Times New Roman", 1.8);
  d.grow().opengl_region(opengl_region_id, graphics_side(screen), graphics_side(screen),
                         {.double_buffer = true, .depth_bits = 16, .on_draw = std::move(draw)});
  d.keep_open(s.display3d_open);
  return d;
}

inline gui::Description describe_graphics(MainWindowState& s, gui::ScreenSize screen, gui::RegionAction mouse) {
  gui::Description d;
  d.style(gui::Style::no_maxbox);
  d.caption("Graphics").attach_to(s.main_window).on_close(closure_control(s));
  // The same word the main window uses, not a copy kept for this window.
  d.cursor(s.cursor);
  d.grow().graphics_region(graphics_region_id, graphics_side(screen), graphics_side(screen),
                           {.full_mouse_input = true, .user_resize = true, .on_event = std::move(mouse)});
  d.keep_open(s.graphics_open);
  return d;
}

// Opens the four windows in the order of the start-up.
inline void open_tyx3d_windows(gui::Gui& gui, MainWindowState& s, bool manual_editing, gui::GlAction draw = {},
                               gui::RegionAction mouse = {}) {
  // Read once, so the main window and both graphics windows are sized from the same screen
  // measurements.
  const gui::ScreenSize screen = gui.screen_size();
  // The id has to be stored before the next line, since the descriptions below read s.main_window
  // when they are built. batch is passed as false here.
  s.main_window = gui.open(describe_main_window(s, manual_editing, false, screen));
  s.info_box = gui.open(describe_info_box(s));
  s.display3d = gui.open(describe_3d_display(s, screen, std::move(draw)));
  s.graphics = gui.open(describe_graphics(s, screen, std::move(mouse)));
  // The main window was opened first, so the focus is given to it explicitly after the other
  // three.
  gui.focus(s.main_window);
}

}  // namespace tyx::gui::testing
