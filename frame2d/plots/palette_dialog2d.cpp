/*
 * Runs the modal palette dialog and works out which layers of the picture must be redrawn
 * afterwards. The fields edit dialog_values, a copy beside the record, so typing alone changes no
 * colour in use. OK carries that copy into the record, the working colours and the file, while
 * Defaults goes the other way, from the working colours back to the fields. When the dialog has
 * closed, the record is compared with the copy made at its start.
 */
#include <algorithm>
#include <vector>

#include "frame2d/plots/plot_dialogs2d.hpp"

namespace tyx::plots2d {

namespace {

// Two rows of eight cells, 40 pixels square, fill the 320 by 80 region. Colour 10 starts at x0 =
// 80, y0 = 40, and palette_grid_colour turns a click at (95, 50) back into 2 + 8 = 10, so the two
// must change together.
void paint_palette_grid(gui::Gui& gui) {
  if (!gui.has_region(palette_grid_region)) return;
  gui::Canvas& c = gui.canvas(palette_grid_region);
  for (int k = 0; k <= 15; ++k) {
    const int x0 = 40 * (k % 8);
    const int y0 = k < 8 ? 0 : 40;
    c.fill_rectangle(x0, y0, x0 + 40, y0 + 40, vga_rgb(k));
  }
  c.rectangle(0, 0, 319, 79, vga_rgb(0));
  gui.show_region(palette_grid_region);
}

}  // namespace

// The clamp keeps a click on the right edge in the last column: x = 320 gives 8, which becomes 7.
int palette_grid_colour(int x, int y) { return std::clamp(x / 40, 0, 7) + (y / 40 >= 1 ? 8 : 0); }

int PALETTE_OK(PlotsContext2d& ctx) {
  if (ctx.palette == nullptr) return 0;
  ctx.palette->record = ctx.palette->dialog_values;
  // The range checks act on the working colours; the record keeps the values as typed.
  COPY_TO_PALETTE(*ctx.palette, ctx.zoom.view.colours);
  SAVE_PALETTE(ctx.zoom.view.session, *ctx.palette);
  return 0;
}

int PALETTE_CANCEL(PlotsContext2d&) { return 0; }

int PALETTE_DEFAULTS(PlotsContext2d& ctx) {
  if (ctx.palette == nullptr) return 1;
  SET_COLOURS(ctx.zoom.view.colours);
  COPY_FROM_PALETTE(ctx.zoom.view.colours, *ctx.palette);
  ctx.palette->dialog_values = ctx.palette->record;
  // Taken by reference because a field is known by the address of its value, which a copy would
  // not have.
  for (const int& v : ctx.palette->dialog_values) ctx.gui.update(v);
  return 1;
}

// A click on the grid moves the focus there, so the field to change is the one that had it before.
// That field is found by comparing addresses, and a previous control outside dialog_values changes
// nothing.
int ELCOL1(PlotsContext2d& ctx, const gui::FocusChange& change) {
  if (ctx.palette == nullptr || change.now == nullptr || change.now->kind != gui::ControlKind::graphics_region ||
      change.now->region_id != palette_grid_region || change.previous == nullptr) {
    return 1;
  }
  const int* field = change.previous->int_value;
  for (int& v : ctx.palette->dialog_values) {
    if (&v == field) {
      v = palette_grid_colour(change.mouse.x, change.mouse.y);
      ctx.gui.update(v);
    }
  }
  return 1;
}

int SET_PALETTE(PlotsContext2d& ctx) {
  if (ctx.palette == nullptr) return 1;
  RedrawFlags& rf = ctx.zoom.view.redraw;
  PaletteSettings& p = *ctx.palette;
  rf = RedrawFlags{};
  rf.partial_redraw = 1;
  // Refreshed from the colours in use, so the comparison after the dialog is made against what is
  // on the screen.
  COPY_FROM_PALETTE(ctx.zoom.view.colours, p);
  p.dialog_values = p.record;
  const auto kept = p.dialog_values;
  auto& v = p.dialog_values;

  gui::Description d;
  d.caption("User-defined colour palette");
  d.begin_sheet().page("Ray colours");
  d.begin_box("Ray colour rotation order");
  d.text("Colours are rotated through this selection").new_line();
  d.tab_stops({12, 17, 22, 27, 32, 37, 42, 47, 52});
  for (int row = 0; row < 4; ++row) {
    for (int c = 0; c < 4; ++c) {
      const int k = 4 * row + c + 1;
      d.text(c == 0 ? "      Ray " + std::to_string(k) : std::to_string(k)).tab();
      d.int_field(v[static_cast<std::size_t>(k - 1)], {.width = 2, .label = "Ray " + std::to_string(k)}).tab();
    }
    d.new_line();
  }
  d.text("Enter recycle number (max 16) ").int_field(v[21], {.width = 2, .min = 1, .max = 16, .label = "recycle number"});
  d.new_line().text("The ray colour selection will repeat when it reaches this number");
  d.end_box();
  d.page("Other colours");
  d.text("(The program might re-set some of these.)").new_line().new_line();
  d.text("Electrodes").tab().int_field(v[18], {.width = 2}).new_line();
  d.text("Test plane").tab().int_field(v[16], {.width = 2}).new_line();
  d.text("Contours").tab().tab().int_field(v[17], {.width = 2}).new_line();
  d.text("Background").tab().int_field(v[19], {.width = 2}).new_line();
  d.text("Replotted previous rays, during iterations").tab().int_field(v[20], {.width = 2}).new_line();
  d.end_sheet().new_line();
  d.graphics_region(palette_grid_region, 320, 80).new_line();
  d.text("First click on the electrode, trajectory or other").new_line();
  d.text("colour you wish to change, then click on the appropriate colour").new_line();
  d.new_line().centre();
  d.button("&OK", [&ctx] { return PALETTE_OK(ctx); }, {.width = 7, .is_default = true});
  d.button("&Cancel", [&ctx] { return PALETTE_CANCEL(ctx); }, {.width = 7});
  d.button("&Defaults", [&ctx] { return PALETTE_DEFAULTS(ctx); }, {.width = 7});
  d.focus_monitor([&ctx](const gui::FocusChange& change) { return ELCOL1(ctx, change); });
  d.on_open([&ctx] {
    paint_palette_grid(ctx.gui);
    return 1;
  });
  ctx.gui.run_modal(std::move(d));

  // The layers whose colours in use changed (OK takes the dialog's values,
  // Defaults the defaults; Cancel alone keeps the colours, whatever was
  // typed, so the picture stays as it was).
  for (int k = 1; k <= palette_record_size; ++k) {
    // k counts from 1, so k = 19 is record[18], the electrode colour, and redraws the segments.
    // The replot colour, k = 21, asks for no layer.
    if (p.record[static_cast<std::size_t>(k - 1)] == kept[static_cast<std::size_t>(k - 1)]) continue;
    if (k <= 16 || k == 22) rf.redraw_rays = 1;
    if (k == 19) rf.redraw_segments = 1;
    if (k == 17 || k == 18 || k == 20) rf.redraw_map = 1;
  }
  if (ctx.zoom_enabled != nullptr && *ctx.zoom_enabled != 0) {
    PLOT2D_SUB(ctx.zoom.view, 0);
  } else {
    // Without a redraw the flags are cleared, so that partial_redraw does not linger into a later
    // drawing.
    rf = RedrawFlags{};
  }
  return 1;
}

}  // namespace tyx::plots2d
