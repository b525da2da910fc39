// The records of open windows and the interface between the window layer
// and its backends (private to platform/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.hpp"
#include "platform/gui.hpp"

namespace tyx::gui {

struct WindowRecord {
  WindowId id;
  Description description;
  bool modal = false;
  bool open = true;
  int closing_code = 0;
  Rect geometry;
  // Every control of the description, depth first, in description order.
  std::vector<Control*> controls;
  Control* focused = nullptr;  // the control with the keyboard focus, as last reported
};

struct RegionRecord {
  WindowId owner;
  Control* control = nullptr;
  Canvas canvas;
  bool selection_mode = false;
  bool dragging = false;
  Point anchor;
  std::optional<Selection> selected;
  RegionEvent last;  // the last mouse state reported

  RegionRecord(WindowId w, Control* c, int width, int height) : owner(w), control(c), canvas(width, height) {}
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind kind() const = 0;

  // Creates the toolkit's window for a record that has just opened.
  virtual void show(WindowRecord& w) = 0;
  // Removes the toolkit's window of a record that has closed.
  virtual void destroy(WindowRecord& w) = 0;
  // Shows every bound value and state of the window again.
  virtual void refresh(WindowRecord& w) = 0;
  // Writes what the user typed into the window's fields to their variables.
  virtual void commit_fields(WindowRecord& w) = 0;
  // Returns when the modal window `w` has closed.
  virtual void modal_loop(WindowRecord& w) = 0;
  // Runs pending toolkit events; with `wait`, waits for at least one.
  virtual void dispatch(bool wait) = 0;
  // Non-waiting dispatches run the toolkit's events and bring the screen up
  // to date at most `per_second` times a second (0: at every dispatch).
  virtual void set_refresh_limit(double per_second) { (void)per_second; }
  // Runs the toolkit's events, waiting up to `seconds` for the first one;
  // the process sleeps while it waits.
  virtual void wait_for_event(double seconds) = 0;
  virtual void place(WindowRecord& w) = 0;  // after move / resize
  // The present size of the window's frame region (none: it has none).
  virtual std::optional<Point> frame_region_size(const WindowRecord& w) const = 0;
  // How much larger the window is than its control that follows its size.
  virtual Point decoration_size(const WindowRecord& w) const = 0;
  virtual void focus(WindowRecord& w) = 0;
  virtual ScreenSize screen_size() const = 0;

  // A region's picture changed or was resized.
  virtual void region_changed(RegionRecord& r) = 0;
  // A line was added to a channel's text (after `dropped` old lines went).
  virtual void text_appended(int channel, std::string_view line, int dropped) = 0;
  // The selected text of the channel's text window ("" when none).
  virtual std::string selected_text(int channel) = 0;

  virtual void gl_make_current(int region_id) = 0;
  virtual void gl_swap(int region_id) = 0;
  virtual Point gl_size(int region_id) const = 0;
  virtual void gl_redraw(int region_id) = 0;
  virtual Image gl_read(int region_id) = 0;

  virtual void put_clipboard_text(const std::string& text) = 0;
  virtual void put_clipboard_image(const Image& image) = 0;

  virtual std::optional<Node> native_snapshot(const WindowRecord& w) const = 0;
  virtual Image screenshot(WindowRecord& w) = 0;
};

std::unique_ptr<Backend> make_headless_backend(Gui& gui);
std::unique_ptr<Backend> make_fltk_backend(Gui& gui);
// True when an X display can be opened.
bool display_available();

}  // namespace tyx::gui
