// The headless backend: windows exist only as records of the window layer;
// graphics regions draw into their Cairo images and OpenGL regions into
// OSMesa buffers, so pictures can be checked and written without a display.
#include <map>
#include <memory>

#include "platform/gui_backend.hpp"
#include "platform/offscreen_gl.hpp"

namespace tyx::gui {

namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(Gui& gui) : gui_(gui) {}

  BackendKind kind() const override { return BackendKind::headless; }

  // An OpenGL region gets its OSMesa context when it is first drawn, made
  // current or read, not when its window opens: a batch run that draws no
  // 3D picture never starts OpenGL (which would also write its shader cache
  // outside the working directory).
  void show(WindowRecord& w) override {
    for (Control* c : w.controls) {
      if (c->kind != ControlKind::opengl_region) continue;
      GlRegion& g = gl_[c->region_id];
      g.control = c;
      g.context.reset();
      g.sized = false;
    }
  }

  void destroy(WindowRecord& w) override {
    for (Control* c : w.controls) {
      if (c->kind == ControlKind::opengl_region) gl_.erase(c->region_id);
    }
  }

  void refresh(WindowRecord&) override {}
  void commit_fields(WindowRecord&) override {}
  void modal_loop(WindowRecord&) override {}
  void dispatch(bool) override {}
  // No event can come but the posted ones, which the window layer runs.
  void wait_for_event(double) override {}
  void place(WindowRecord&) override {}
  std::optional<Point> frame_region_size(const WindowRecord& w) const override {
    return w.description.frame_region_size();
  }
  // Windows are records only: nothing is drawn around their controls.
  Point decoration_size(const WindowRecord&) const override { return {0, 0}; }
  void focus(WindowRecord&) override {}
  ScreenSize screen_size() const override { return {1920, 1080}; }
  void region_changed(RegionRecord&) override {}
  void text_appended(int, std::string_view, int) override {}
  std::string selected_text(int) override { return {}; }

  void gl_make_current(int region_id) override { context(region_id).make_current(); }
  void gl_swap(int) override {}
  Point gl_size(int region_id) const override {
    const GlRegion& g = gl_.at(region_id);
    if (!g.context) return {g.control->width, g.control->height};
    return {g.context->width(), g.context->height()};
  }
  void gl_redraw(int region_id) override {
    GlRegion& g = gl_.at(region_id);
    context(region_id).make_current();
    if (!g.sized) {
      g.sized = true;
      gui_.invoke_gl(g.control->on_gl, GlReason::resize);
    }
    gui_.invoke_gl(g.control->on_gl, GlReason::dirty);
  }
  Image gl_read(int region_id) override { return context(region_id).read(); }

  void put_clipboard_text(const std::string&) override {}
  void put_clipboard_image(const Image&) override {}
  std::optional<Node> native_snapshot(const WindowRecord&) const override { return std::nullopt; }
  Image screenshot(WindowRecord&) override { return {}; }

 private:
  struct GlRegion {
    Control* control = nullptr;
    std::unique_ptr<OffscreenGl> context;  // made when first needed
    bool sized = false;
  };

  OffscreenGl& context(int region_id) {
    GlRegion& g = gl_.at(region_id);
    if (!g.context) g.context = std::make_unique<OffscreenGl>(g.control->width, g.control->height, g.control->depth_bits);
    return *g.context;
  }

  Gui& gui_;
  std::map<int, GlRegion> gl_;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(Gui& gui) { return std::make_unique<HeadlessBackend>(gui); }

}  // namespace tyx::gui
