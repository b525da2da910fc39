#include "frame3d/print_commands.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "frame3d/plot_commands.hpp"
#include "frame3d/tyx3d_state.hpp"
#include "platform/offscreen_gl.hpp"
#include "platform/print_job.hpp"
#include "view3d/list_builder.hpp"
#include "view3d/opengl_view.hpp"

namespace tyx::frame3d {

namespace {

constexpr double cm_per_inch = 2.54;
// The printed area stays this many pixels inside the page's shorter side.
constexpr int page_margin = 100;

bool view3d_shown(const Tyx3dState& s) { return s.menu.two_d == 1; }

void print_error_box(Tyx3dState& s, const std::string& why) {
  gui::Description d;
  d.caption("Error").escape_closes();
  d.text("The picture was not printed:").new_line();
  d.text(why).new_line();
  d.new_line().centre().button("OK", {}, {.width = 9, .is_default = true});
  s.gui.run_modal(std::move(d));
}

// "Print setup": the page dimensions in centimetres; true for OK.
bool print_setup(Tyx3dState& s, double& horizontal, double& vertical) {
  gui::Description d;
  d.style(gui::Style::thin_3d).caption(print_setup_caption);
  d.tab_stops({12});
  d.text("Page dimensions (in cm)").new_line();
  d.text("Horizontal").tab().real_field(horizontal, {.width = 10}).new_line();
  d.text("Vertical").tab().real_field(vertical, {.width = 10}).new_line();
  d.centre().button("&OK", {}, {.width = 9, .is_default = true, .key = 'o'});
  d.button("C&ancel", {}, {.width = 9, .key = 'a'});
  d.new_line().new_line();
  return s.gui.run_modal(std::move(d)) == 1;
}

// The 2D views on the page, in a drawing area of the size the user
// confirms; the Graphics window's views are drawn again afterwards.
void print_2d(Tyx3dState& s) {
  const int kept_width = s.windows.width;
  const int kept_height = s.windows.height;
  const std::optional<std::string> file = s.gui.printer_dialog(proposed_print_file);
  if (file) {
    const int dpi = 600;
    const gui::Point page = gui::page_pixels(dpi);
    const int side = std::min(page.x, page.y);
    double horizontal = side / static_cast<double>(dpi) * cm_per_inch;
    double vertical = side / static_cast<double>(dpi) * cm_per_inch;
    if (print_setup(s, horizontal, vertical)) {
      const int width = std::max(1, std::min(side - page_margin, static_cast<int>(dpi * horizontal / cm_per_inch)));
      const int height = std::max(1, std::min(side - page_margin, static_cast<int>(dpi * vertical / cm_per_inch)));
      gui::PrintJob job(*file, dpi);
      if (!job.ok()) {
        print_error_box(s, job.error());
      } else {
        // The views are drawn into an area of their own, which then goes
        // onto the page at its top-left corner.
        gui::Canvas area(width, height);
        s.windows.width = width;
        s.windows.height = height;
        s.plot.print_target = &area;
        try {
          PLOT2D_SUB(s);
        } catch (...) {
          s.plot.print_target = nullptr;
          throw;
        }
        s.plot.print_target = nullptr;
        job.page().draw_image(area.image(), 0, 0);
        if (job.finish().empty()) print_error_box(s, job.error());
      }
    }
  }
  s.windows.width = kept_width;
  s.windows.height = kept_height;
  PLOT2D_SUB(s);
}

// The 3D view drawn afresh, display lists and all, into an off-screen
// OpenGL context of the page's size, then copied onto the page.
void print_3d(Tyx3dState& s) {
  const std::optional<std::string> file = s.gui.printer_dialog(proposed_print_file);
  if (!file) return;  // no printer: nothing is drawn, the view stays as it is
  gui::PrintJob job(*file, 600);
  if (!job.ok()) {
    print_error_box(s, job.error());
    return;
  }
  const int w = job.page_width();
  const int h = job.page_height();
  {
    gui::OffscreenGl page_gl(w, h, 16);
    try {
      page_gl.make_current();
    } catch (const std::runtime_error& e) {
      print_error_box(s, e.what());
      return;
    }
    view3d::SETUPLIGHT(s.view3d_context);
    view3d::MYRESHAPE(s.view3d_context, w, h);
    s.plot.rebuild_lists = 1;
    view3d::PLOT3D_SUB(s.view3d_context, 0, 0.0, 0.0, 0.0);
    view3d::DO_TRANSLATION(s.view3d_context, 1);
    job.page().draw_image(page_gl.read(), 0, 0);
  }
  if (job.finish().empty()) print_error_box(s, job.error());

  // The 3D view on the screen again, in its own context.
  if (s.gui.has_gl_region(opengl_region_id)) {
    s.gui.gl_make_current(opengl_region_id);
    const gui::Point size = s.gui.gl_size(opengl_region_id);
    view3d::SETUPLIGHT(s.view3d_context);
    view3d::MYRESHAPE(s.view3d_context, size.x, size.y);
    s.plot.rebuild_lists = 1;
    view3d::DO_TRANSLATION(s.view3d_context, 0);
  }
}

}  // namespace

int CLIPBOARD_CALLBACK(Tyx3dState& s) {
  if (!view3d_shown(s)) {
    if (s.gui.has_region(graphics_region_id)) {
      s.gui.copy_region_to_clipboard(graphics_region_id, 0, 0, s.windows.width, s.windows.height);
    }
  } else {
    view3d::CLIPBD(s.view3d_context, display_bits_per_pixel);
  }
  return 1;
}

int PRINT_CALLBACK(Tyx3dState& s) {
  if (!view3d_shown(s)) {
    print_2d(s);
  } else if (s.menu.three_d == 0) {
    print_3d(s);
  }
  return 1;
}

}  // namespace tyx::frame3d
