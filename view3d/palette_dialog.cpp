/*
 * Runs the modal dialog that assigns colour numbers to electrodes, rays and other items, then
 * redraws the active view. The boxes edit a working copy in the dialog state; a click on the
 * swatch puts its number into the box that had the focus. OK takes the copy into the palette and
 * the working colours, while Defaults goes the other way and refills the boxes. After the dialog
 * ends, the copy is compared with the entries kept at the start to set the changed flags.
 */
#include "view3d/palette_dialog.hpp"

#include <string>

#include "plots3d/final_view.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/opengl_colours_dialog.hpp"
#include "view3d/opengl_view.hpp"
#include "view3d/palette_file.hpp"

namespace tyx::view3d {

namespace {

// Palette entries are numbered from 1. The result is a reference into the dialog state, so a box
// bound to it writes there directly; k is not checked against the range.
int& entry(PaletteDialogState& d, int k) { return d.copy[static_cast<std::size_t>(k - 1)]; }

// A row of four colour boxes "<name> k" for entries first..first + 3.
void box_row(gui::Description& d, PaletteDialogState& p, const std::string& name, int number, int first) {
  // The number shown and the entry edited run separately: the second ray row shows 5 to 8 and
  // edits entries 21 to 24. Only the first box of a row shows the name, but each field gets the
  // full label.
  for (int j = 0; j < 4; ++j) {
    const std::string label = name + " " + std::to_string(number + j);
    d.text(j == 0 ? label : std::to_string(number + j));
    d.int_field(entry(p, first + j), {.width = 2, .label = label});
  }
  d.new_line();
}

void redraw_after_dialog(const View3DContext& ctx) {
  // The menu states tell which view can be switched to: three_d is 1 while the 2D plot is shown,
  // and two_d is 1 while the 3D view is. Code -1 redraws the 3D view without touching its
  // transformation.
  if (ctx.menu().three_d == 1) {
    plots3d::PLOT2D_SUB(ctx.plots);
  } else if (ctx.menu().two_d == 1) {
    PLOT3D_SUB(ctx, -1, 0.0, 0.0, 0.0);
  }
}

}  // namespace

// Turns a click on the swatch, two rows of eight 40-pixel squares, into a colour number. Point
// (90, 50) is in column 3 of row 2 and gives 3 + 8 = 11. The point must lie inside the 320 x 80
// region, as the column is not limited.
int swatch_colour(int x, int y) {
  const int column = x / 40 + 1;
  const int row = y / 40 + 1;
  return row > 1 ? column + 8 : column;
}

void paint_swatch(gui::Canvas& canvas, const plots3d::RgbColourTable& table) {
  for (int k = 1; k <= 16; ++k) {
    // The inverse of swatch_colour: colour 11 starts at (80, 40). A change of square size or row
    // length has to be made in both.
    const int x0 = k <= 8 ? 40 * (k - 1) : 40 * (k - 9);
    const int y0 = k <= 8 ? 0 : 40;
    canvas.fill_rectangle(x0, y0, x0 + 40, y0 + 40, plots3d::MY_RGB(table, k));
  }
  canvas.rectangle(0, 0, 319, 79, gui::colour::black);
}

void DRAW_COLOURS(const View3DContext& ctx) {
  if (!ctx.gui().has_region(swatch_region_id)) return;
  paint_swatch(ctx.gui().canvas(swatch_region_id), ctx.plot().rgb_colours);
  ctx.gui().show_region(swatch_region_id);
}

// The radio buttons write the mode themselves; this only brings a value outside 1..3 back to 1,
// voltage number.
int COLOUR_BY_CALLBACK(const View3DContext& ctx) {
  // The radio buttons are bound to the colouring mode: the one now on has
  // set it, and the others are off.
  if (ctx.colouring_mode < 1 || ctx.colouring_mode > 3) ctx.colouring_mode = 1;
  return 1;
}

int PALETTE_OK(const View3DContext& ctx) {
  PaletteDialogState& d = ctx.state.palette_dialog;
  // The palette takes the edited entries first, because both the working colours and the saved
  // settings are made from it.
  ctx.palette.palette = d.copy;
  COPY_TO_PALETTE(ctx.palette, ctx.colours());
  SAVE_PALETTE(ctx.plots.session, ctx.palette);
  return 0;
}

// The boxes have edited the dialog's copy and not the palette, so their entries need no undoing
// here.
int PALETTE_CANCEL(const View3DContext&) { return 0; }

int PALETTE_DEFAULTS(const View3DContext& ctx) {
  PaletteDialogState& d = ctx.state.palette_dialog;
  // The order matters: the working colours are set first, the palette is filled from them and the
  // boxes from the palette.
  SET_COLOURS(ctx.colours());
  COPY_FROM_PALETTE(ctx.colours(), ctx.palette);
  d.copy = ctx.palette.palette;
  // By reference, because the boxes are bound to these very elements and a copy would have another
  // address.
  for (const int& v : d.copy) ctx.gui().update(v);
  // Saved at once, without waiting for OK, so a later Cancel does not bring the former palette
  // back.
  SAVE_PALETTE(ctx.plots.session, ctx.palette);
  return 1;
}

int ELCOL1(const View3DContext& ctx, const gui::FocusChange& change) {
  PaletteDialogState& d = ctx.state.palette_dialog;
  // Acts only when the focus moves to the swatch from another control; that control is the one to
  // be coloured.
  if (change.now == nullptr || change.now->kind != gui::ControlKind::graphics_region ||
      change.now->region_id != swatch_region_id || change.previous == nullptr) {
    return 1;
  }
  int* box = change.previous->int_value;
  for (int& v : d.copy) {
    // Compares addresses and not values, since several boxes may hold the same number. A control
    // bound to something else matches no entry and nothing changes. With the box of entry 21 left
    // for a click at (90, 50), entry 21 becomes 11.
    if (&v == box) {
      v = swatch_colour(change.mouse.x, change.mouse.y);
      ctx.gui().update(v);
    }
  }
  return 1;
}

int COLOUR_CALLBACK(const View3DContext& ctx) {
  SET_OPENGL_PALETTE(ctx);
  if (ctx.menu().two_d == 0) {
    DRAW_COLOURS(ctx);
    plots3d::PLOT2D_SUB(ctx.plots);
  } else {
    // The lists hold the colours they were compiled with, so they must be rebuilt before new ones
    // can show. The flag has to be set before PLOT3D_SUB, which compiles only while it is on.
    ctx.plot().rebuild_lists = 1;
    PLOT3D_SUB(ctx, 0, 0.0, 0.0, 0.0);
    DO_TRANSLATION(ctx, 0);
  }
  plots3d::GuiState& g = ctx.plot().view;
  // All three are set after each visit, since SET_OPENGL_PALETTE returns 1 for Cancel as well as
  // for Ok.
  g.electrode_colours_changed = 1;
  g.ray_colours_changed = 1;
  g.other_colours_changed = 1;
  return 1;
}

int SET_PALETTE(const View3DContext& ctx) {
  plots3d::GuiState& g = ctx.plot().view;
  PaletteDialogState& p = ctx.state.palette_dialog;
  // 1.
  g.electrode_colours_changed = 0;
  // The flags are cleared before the dialog opens and only set from then on, so those set by
  // COLOUR_CALLBACK survive the comparison at the end.
  g.ray_colours_changed = 0;
  g.other_colours_changed = 0;
  g.palette_redraw_pending = 1;
  // 2. The radio buttons show the colouring mode.
  if (ctx.colouring_mode < 1 || ctx.colouring_mode > 3) ctx.colouring_mode = 1;
  // 3.
  p.copy = ctx.palette.palette;
  // Stays untouched while the dialog runs, as the reference for that comparison.
  p.kept = ctx.palette.palette;

  const View3DContext c = ctx;
  gui::Description d;
  d.caption("User-defined colour palette");
  d.begin_sheet().page("Electrode colours");
  d.text("Colour electrodes by:").new_line();
  d.radio("voltage number", ctx.colouring_mode, 1, {.action = [c] { return COLOUR_BY_CALLBACK(c); }}).new_line();
  d.radio("electrode number", ctx.colouring_mode, 2, {.action = [c] { return COLOUR_BY_CALLBACK(c); }}).new_line();
  d.radio("custom (individual) choice", ctx.colouring_mode, 3, {.action = [c] { return COLOUR_BY_CALLBACK(c); }});
  d.new_line();
  d.text("-available only in databuilder mode").new_line();
  d.text("-edit in 2D view, using the electrode/edit sheets").new_line();
  d.text("-and save and re-run now or after changing colours", gui::colour::red).new_line();
  d.begin_box("Colour rotation order");
  d.text("Colours are rotated through this selection").new_line();
  d.text("(but do not use if you have clicked on \"custom\" above)").new_line();
  for (int r = 0; r < 4; ++r) box_row(d, p, "Electrode", 1 + 4 * r, 1 + 4 * r);
  d.end_box().new_line();
  // Entries 41 and 42 are the recycle numbers of electrodes and rays, not colours, which is why
  // they are limited to 1..16.
  d.text("Enter recycle number")
      .int_field(entry(p, 41), {.width = 2, .min = 1, .max = 16, .label = "Enter recycle number"})
      .new_line();
  d.text("The electrode colour selection will repeat when it reaches this number,").new_line();
  d.text("which is the minimum of 16 and the number of electrodes.").new_line();
  d.text("To change background or colour composition go to \"Edit the palette\" sheet").new_line();

  d.page("Ray colours");
  d.begin_box("Ray colour rotation order");
  d.text("Colours are rotated through this selection").new_line();
  for (int r = 0; r < 4; ++r) box_row(d, p, "Ray", 1 + 4 * r, 17 + 4 * r);
  d.end_box().new_line();
  d.text("Enter recycle number (max 16)")
      .int_field(entry(p, 42), {.width = 2, .min = 1, .max = 16, .label = "Enter recycle number (max 16)"})
      .new_line();
  d.text("The ray colour selection will repeat when it reaches this number").new_line();

  d.page("Other colours");
  d.text("(The program might re-set some of these.)").new_line();
  // Listed in display order, not entry order; entry 39 has no box.
  const std::array<std::pair<const char*, int>, 7> others{{{"Test plane", 33},
                                                           {"Contours", 34},
                                                           {"Arrows", 38},
                                                           {"Borders", 35},
                                                           {"Background", 36},
                                                           {"Text", 37},
                                                           {"Replotted previous rays, during itereations", 40}}};
  for (const auto& [label, k] : others) d.text(label).int_field(entry(p, k), {.width = 2, .label = label}).new_line();

  d.page("Edit the palette");
  d.text("The colour palette can be changed here by the User.").new_line();
  d.text("Click on \"Apply\" to see the changes,").new_line();
  d.text("click on \"OK\" to implement them.").new_line();
  d.text("The changes remain after the program is closed.").new_line();
  d.text("To restore the original colours delete the file \"palette.def\".").new_line();
  d.text("The last entry  -background-  applies to 3D views.").new_line();
  d.button("Edit palette", [c] { return COLOUR_CALLBACK(c); });
  d.end_sheet().new_line();

  d.graphics_region(swatch_region_id, 320, 80).new_line();
  d.text("First click on the electrode, trajectory or other").new_line();
  d.text("colour you wish to change, then click on the appropriate colour").new_line();
  d.button("OK", [c] { return PALETTE_OK(c); }, {.is_default = true});
  d.button("Cancel", [c] { return PALETTE_CANCEL(c); });
  d.button("Defaults", [c] { return PALETTE_DEFAULTS(c); });
  // 4.
  d.focus_monitor([c](const gui::FocusChange& change) { return ELCOL1(c, change); });
  // The swatch is painted from here because DRAW_COLOURS does nothing until the region exists.
  d.on_open([c] {
    DRAW_COLOURS(c);
    return 1;
  });
  // The result is not needed: OK, Cancel and Defaults do their work in their own call-backs.
  ctx.gui().run_modal(std::move(d));
  // 5.
  ctx.plot().rebuild_lists = 1;
  // 6.
  for (int k = 1; k <= PaletteSettings::entries; ++k) {
    // Entries are compared one by one, so an entry changed and then set back counts as unchanged.
    // Entry 21 going from 5 to 11 sets only the ray flag. Changes made by Defaults are found too,
    // since it refills the copy.
    if (p.copy[static_cast<std::size_t>(k - 1)] == p.kept[static_cast<std::size_t>(k - 1)]) continue;
    if (k <= 16 || k == 41) g.electrode_colours_changed = 1;
    if ((k >= 17 && k <= 32) || k == 42) g.ray_colours_changed = 1;
    if (k >= 33 && k <= 40) g.other_colours_changed = 1;
  }
  // 7.
  redraw_after_dialog(ctx);
  return 1;
}

}  // namespace tyx::view3d
