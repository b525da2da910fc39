/*
 * Runs the modal editor of the base colours and paints its preview strip. The boxes are bound
 * directly to the shared editable set, so test_colours sees the edits at once, while the colour
 * table takes them only after the dialog has ended without Cancel.
 */
#include "view3d/opengl_colours_dialog.hpp"

#include <cstdio>
#include <string>

namespace tyx::view3d {

int test_colours(const View3DContext& ctx) {
  if (!ctx.gui().has_region(colour_strip_region_id)) return 1;
  gui::Canvas& canvas = ctx.gui().canvas(colour_strip_region_id);
  const OpenGLColours& c = ctx.state.base_colours;
  for (int i = 0; i < base_colour_count; ++i) {
    const auto& rgb = c.rgb[static_cast<std::size_t>(i)];
    // The double modulo brings negative numbers into range too: -1 becomes 255 and 256 becomes 0.
    auto component = [](int v) { return static_cast<std::uint8_t>(((v % 256) + 256) % 256); };
    canvas.fill_rectangle(0, 25 * i, 50, 25 * i + 25, gui::Rgb{component(rgb[0]), component(rgb[1]), component(rgb[2])});
  }
  canvas.rectangle(0, 0, 49, 399, gui::colour::black);
  ctx.gui().show_region(colour_strip_region_id);
  return 1;
}

int SET_OPENGL_PALETTE(const View3DContext& ctx) {
  OpenGLColours& c = ctx.state.base_colours;
  plots3d::RgbColourTable& table = ctx.plot().rgb_colours;
  // 1. The dialog starts from the file.
  READ_OPENGL_COLOURS(table, c);
  // Taken after the file has been read, so Cancel goes back to the colours of the file. The table
  // already holds these and needs no restoring.
  const OpenGLColours kept = c;
  // 2.
  const View3DContext v = ctx;
  gui::Description d;
  d.caption("3D Colours");
  d.graphics_region(colour_strip_region_id, 50, 400).new_line();
  d.text("Red Green Blue 0-255").new_line();
  for (int k = 1; k <= base_colour_count; ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "Colour %2d", k);
    d.text(label);
    const char* const names[] = {"red", "green", "blue"};
    for (std::size_t j = 0; j < 3; ++j) {
      d.int_field(c.rgb[static_cast<std::size_t>(k - 1)][j],
                  {.width = 3, .min = 0, .max = 255, .label = std::string(label) + " " + names[j]});
    }
    d.new_line();
  }
  d.check_box("White background", c.white_background).new_line();
  d.button("Ok", {}, {.is_default = true});
  d.button("Cancel");
  d.button("Apply", [v] { return test_colours(v); });
  d.on_open([v] { return test_colours(v); });
  const int code = ctx.gui().run_modal(std::move(d));
  // Code 2 is the second button, Cancel; every other result goes on to the save.
  if (code == 2) {
    // 4. Cancel.
    c = kept;
    return 1;
  }
  // 5.
  if (!write_base_colours(c)) {
    ctx.plots.session.units.write(channel::info_box, std::string("The palette file ") + base_colours_file +
                                                         " could not be written.");
  }
  // Runs whether or not the file was written.
  apply_base_colours(table, c);
  return 1;
}

}  // namespace tyx::view3d
