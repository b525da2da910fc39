// The FLTK backend: shows the window descriptions in real windows.
//
// This is the only file of the program that uses FLTK. Each open window is
// a top-level FLTK window, except the windows attached to a window with a
// frame region: those are subwindows inside the frame region (with a title
// strip of their own that moves them), so they are drawn with their parent
// and move and close with it. Controls are laid out in rows as described.
// Every user action goes back through the window layer's own operations
// (press_control, activate_menu, commit_field, ...), so the closing rules
// and state bindings are the same as in the headless backend.
// Toolkit objects are created with new and released by FLTK (a window owns
// its widgets; Fl::delete_widget defers the release until no call-back runs).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Copy_Surface.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <FL/x.H>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui_backend.hpp"

namespace tyx::gui {

namespace {

// The layout sizes below are shared by measure(), which reserves room for a control, and by
// create() and show(), which place widgets in that room. A change to one of them has to reach both
// sides, or controls overlap or are cut off.
constexpr int normal_size = 14;     // font size of texts and controls in pixels
constexpr int margin = 10;          // around the content of a window
constexpr int gap = 6;              // between controls of a row
constexpr int row_gap = 4;          // between rows
constexpr int control_height = 24;  // buttons, fields, check boxes
constexpr int menu_height = 25;
constexpr int box_title = 18;
constexpr int box_pad = 8;
constexpr int tab_height = 26;
constexpr int title_height = 22;    // title strip of a window inside a frame region
// The event loops wake at least this often, so that events posted by the
// program itself run without a toolkit event.
constexpr double wait_seconds = 0.25;

// A fixed-width request wins over the name. After that a name containing "Times" anywhere selects
// the serif face, and any other name, an empty one included, falls back to Helvetica. Measuring
// and drawing both choose fonts here, so the measured widths fit what is drawn.
Fl_Font font_for(const std::string& name, bool bold, bool fixed) {
  if (fixed) return bold ? FL_COURIER_BOLD : FL_COURIER;
  if (name.find("Times") != std::string::npos) return bold ? FL_TIMES_BOLD : FL_TIMES;
  return bold ? FL_HELVETICA_BOLD : FL_HELVETICA;
}

// Scales the normal size and rounds to the nearest pixel, with a floor of 8 so that texts stay
// readable. A scale of 1.5 gives 21; a scale of 0.5 would give 7 and is raised to 8.
int font_size(double scale) { return std::max(8, static_cast<int>(normal_size * scale + 0.5)); }

Fl_Color to_fl(Rgb c) { return fl_rgb_color(c.r, c.g, c.b); }

// The width of "0" stands for one character column. The call leaves this font selected as FLTK's
// current font, so code that measures or draws afterwards must select its own again. The floor of
// 1 protects the divisions by column widths in layout().
int char_width(bool fixed) {
  fl_font(fixed ? FL_COURIER : FL_HELVETICA, normal_size);
  return std::max(1, static_cast<int>(fl_width("0") + 0.5));
}

int line_height(bool fixed) {
  fl_font(fixed ? FL_COURIER : FL_HELVETICA, normal_size);
  return fl_height() + 2;
}

class FltkBackend;

// What a widget's call-back needs to find its window and control.
struct Binding {
  // A binding is the user data of a toolkit call-back, so its address must stay valid as long as
  // the widget can call. Control and item are borrowed from the window's description and may be
  // used only after record_of() has shown that the window is still open.
  FltkBackend* backend = nullptr;
  WindowId window;
  // Null for the binding of the window itself and for those of menu entries.
  Control* control = nullptr;
  // Set for menu entries only; menu_cb reads it without a test.
  MenuItem* item = nullptr;
};

// ---- widgets --------------------------------------------------------------------

// A line of styled runs, drawn literally (no "&" or "@" interpretation).
class RunsWidget : public Fl_Widget {
 public:
  // Keeps a pointer to the control instead of a copy of its runs, so each draw shows the runs as
  // they are then. The control must outlive the widget's last draw.
  RunsWidget(int x, int y, int w, int h, const Control* c) : Fl_Widget(x, y, w, h), c_(c) {}
  void draw() override {
    int xx = x();
    for (const TextRun& r : c_->runs) {
      fl_font(font_for(c_->font_name, r.bold, false), font_size(c_->font_scale));
      fl_color(active_r() ? to_fl(r.colour) : fl_inactive(to_fl(r.colour)));
      // Centres the line of text in the widget's height and converts its top to a baseline. With a
      // height of 24, a font height of 16 and a descent of 4, the baseline lies at (24 - 16) / 2 +
      // 16 - 4 = 16 pixels below the top.
      const int base = y() + (h() - fl_height()) / 2 + fl_height() - fl_descent();
      fl_draw(r.text.c_str(), static_cast<int>(r.text.size()), xx, base);
      // The advance is rounded per run exactly as in measure(), so the runs together take the
      // width that was reserved. Rounding only the sum in one of the two places would make them
      // differ by some pixels.
      xx += static_cast<int>(fl_width(r.text.c_str(), static_cast<int>(r.text.size())) + 0.5);
    }
  }

 private:
  const Control* c_;
};

// A block of fixed-width lines (the ray table); characters with a non-zero
// attribute are shown highlighted.
class TextArrayWidget : public Fl_Widget {
 public:
  TextArrayWidget(int x, int y, int w, int h, const Control* c) : Fl_Widget(x, y, w, h), c_(c) {
    box(FL_DOWN_BOX);
    color(FL_WHITE);
  }
  void draw() override {
    draw_box();
    fl_push_clip(x() + 2, y() + 2, w() - 4, h() - 4);
    fl_font(FL_COURIER, normal_size);
    const int lh = fl_height();
    const int cw = std::max(1, static_cast<int>(fl_width("0") + 0.5));
    // The array may hold more lines and longer lines than the control shows: only the first
    // c_->height rows and c_->width columns are drawn, and shorter arrays or lines simply leave
    // the rest white.
    const int rows = std::min(static_cast<int>(c_->lines.size()), c_->height);
    // One attribute per character of every line of the whole array.
    const std::size_t stride = c_->lines.empty() ? 0 : c_->attributes.size() / c_->lines.size();
    for (int r = 0; r < rows; ++r) {
      const std::string& line = c_->lines[static_cast<std::size_t>(r)];
      const int n = std::min(static_cast<int>(line.size()), c_->width);
      for (int k = 0; k < n; ++k) {
        const std::size_t a = static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(k);
        // The column is compared with the stride before the attribute is read. Without this a line
        // longer than the stride would take its marks from the next row, and the last row would
        // read past the end.
        const bool marked = static_cast<std::size_t>(k) < stride && c_->attributes[a] != 0;
        const int px = x() + 3 + k * cw;
        const int py = y() + 3 + r * lh;
        if (marked) {
          fl_color(FL_BLACK);
          fl_rectf(px, py, cw, lh);
          fl_color(FL_WHITE);
        } else {
          fl_color(FL_BLACK);
        }
        // Characters are drawn one at a time at multiples of cw, so the letters stay in the same
        // columns as the highlight rectangles even when the font's real advance is not a whole
        // number of pixels.
        fl_draw(&line[static_cast<std::size_t>(k)], 1, px, py + lh - fl_descent());
      }
    }
    fl_pop_clip();
  }

 private:
  const Control* c_;
};

// The display of a graphics region's Cairo picture, with its mouse events.
class RegionWidget : public Fl_Widget {
 public:
  // Holds the region's id and not its record: draw(), resize() and the mouse events look the
  // record up each time, so a region whose record has gone is drawn as plain white and its events
  // are dropped.
  RegionWidget(int x, int y, int w, int h, FltkBackend* b, int id) : Fl_Widget(x, y, w, h), b_(b), id_(id) {}
  void draw() override;
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

 private:
  FltkBackend* b_;
  int id_;
};

// An OpenGL region: the region's call-back draws with this window's context.
class GlWidget : public Fl_Gl_Window {
 public:
  GlWidget(int x, int y, int w, int h, FltkBackend* b, Control* c)
      : Fl_Gl_Window(x, y, w, h), b_(b), c_(c) {
    // The mode has to be chosen before the window is shown, as it decides the kind of OpenGL
    // context FLTK creates. A depth buffer is requested in either case.
    mode(FL_RGB | FL_DEPTH | (c->double_buffer ? FL_DOUBLE : FL_SINGLE));
  }
  void draw() override;
  // True while the region's call-back runs from draw() or gl_read(). gl_swap() tests it and then
  // leaves the buffers alone, because the swap is made after the drawing by FLTK or by gl_read().
  bool in_draw = false;
  Control* control() const { return c_; }

 private:
  FltkBackend* b_;
  Control* c_;
};

// A text window on a channel; Ctrl+C copies its selection.
class ChannelTextWidget : public Fl_Text_Display {
 public:
  ChannelTextWidget(int x, int y, int w, int h, FltkBackend* b, int channel)
      : Fl_Text_Display(x, y, w, h), b_(b), channel_(channel) {}
  int handle(int event) override;

 private:
  FltkBackend* b_;
  int channel_;
};

// The text box of an editor: what the user types goes into the bound
// EditBuffer at once (text and changed flag), and after every event the
// caret and the selection as well.
class EditBoxWidget : public Fl_Text_Editor {
 public:
  EditBoxWidget(int x, int y, int w, int h, Binding* b) : Fl_Text_Editor(x, y, w, h), b_(b) {}
  // Lets the editor do its work first and then copies caret and selection to the bound buffer. The
  // record is looked up afterwards because the event may have led to the window being closed.
  int handle(int event) override;
  void pull_position();
  static void modified(int pos, int inserted, int deleted, int restyled, const char* deleted_text, void* self);
  // Set around calls of the buffer's text(), which run modified() at once. Without it the
  // program's own text would come back as if the user had typed it, setting the changed flag and
  // reporting an edit.
  bool pushing = false;  // the program is setting the text
  // The caret and selection as last taken from or given to the buffer: a
  // difference from the buffer's own is the program's move, shown then.
  std::size_t synced_caret = 0;
  std::size_t synced_start = 0;
  std::size_t synced_end = 0;

 private:
  Binding* b_;
};

// The menu bar reads the grey and check states from their integers each
// time the user opens it.
class MenuBarWidget : public Fl_Menu_Bar {
 public:
  MenuBarWidget(int x, int y, int w, int h, FltkBackend* b, WindowId id) : Fl_Menu_Bar(x, y, w, h), b_(b), id_(id) {}
  // Copies the states into the menu array before FLTK handles the event. Key events are included
  // because a shortcut can choose an item without the menu being opened, and a stale state would
  // let a greyed item run or block an enabled one.
  int handle(int event) override;

 private:
  FltkBackend* b_;
  WindowId id_;
};

class WindowWidget : public Fl_Double_Window {
 public:
  WindowWidget(int w, int h, FltkBackend* b, WindowId id) : Fl_Double_Window(w, h), b_(b), id_(id) {}
  // Wraps handle_own() with a comparison of the keyboard focus before and after the event, so a
  // focus change is noticed in one place whichever widget caused it.
  int handle(int event) override;
  bool inside_frame = false;  // a subwindow of its parent's frame region

 private:
  int handle_own(int event);
  FltkBackend* b_;
  WindowId id_;
};

// A bitmap button: its "off" or "on" picture as its state says, and its
// "pressed" picture while the mouse holds it down.
class PictureButton : public Fl_Button {
 public:
  PictureButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  // Takes borrowed pictures, which NativeWindow::images owns. Either may be null: without a
  // pressed picture the shown one stays while the button is held, and without a shown picture the
  // button has no image.
  void set_pictures(Fl_RGB_Image* shown, Fl_RGB_Image* pressed) {
    shown_ = shown;
    pressed_ = pressed;
  }
  void draw() override {
    // value() is set by FLTK while the mouse holds the button down, so the picture is chosen at
    // each draw and no event handling is needed here.
    image(value() && pressed_ ? pressed_ : shown_);
    Fl_Button::draw();
  }

 private:
  Fl_RGB_Image* shown_ = nullptr;
  Fl_RGB_Image* pressed_ = nullptr;
};

// Brings a window inside a frame region above its sibling windows.
void raise_subwindow(Fl_Window& win) {
  // An X window exists only after the window has been shown, so the test must come before fl_xid()
  // is used.
  if (win.shown()) XRaiseWindow(fl_display, fl_xid(&win));
}

// The title strip of a window inside a frame region: shows the caption;
// dragging it moves the window within the frame region.
class TitleStrip : public Fl_Box {
 public:
  TitleStrip(int x, int y, int w, int h, FltkBackend* b, WindowId id) : Fl_Box(x, y, w, h), b_(b), id_(id) {
    box(FL_FLAT_BOX);
    color(fl_rgb_color(40, 60, 120));
    labelcolor(FL_WHITE);
    labelsize(normal_size);
    align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  }
  // Moves the window by the distance the pointer has gone since the previous event. FL_PUSH
  // returns 1 because FLTK sends the following drags and the release only to the widget that
  // accepted the press.
  int handle(int event) override;

 private:
  FltkBackend* b_;
  WindowId id_;
  int last_x_ = 0;
  int last_y_ = 0;
};

// Tells the window manager what the style words ask for: topmost windows
// stay above the others; no_maxbox and no_maxminbox remove the maximise
// (and minimise) functions of the frame.
void apply_window_manager_hints(Fl_Window& win, Style style) {
  // Both hints need the window's X id, so show() calls this after the window has been shown; for a
  // window not yet shown nothing is done.
  if (!win.shown()) return;
  ::Window xid = fl_xid(&win);
  if (has_style(style, Style::topmost)) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // add
    ev.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
    // The state of a window that is already mapped is changed by a message to the root window,
    // where the window manager listens, and not by writing the property directly. A window manager
    // that does not know the state ignores the request.
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  }
  if (has_style(style, Style::no_maxbox) || has_style(style, Style::no_maxminbox)) {
    constexpr unsigned long hints_functions = 1, func_resize = 2, func_move = 4, func_minimise = 8, func_close = 32;
    // The first word says that the functions word is in use, the second lists what stays allowed.
    // For no_maxbox alone that is 2 + 4 + 32 + 8 = 46; no_maxminbox leaves out the 8 and gives 38,
    // also when both styles are set.
    unsigned long hints[5] = {hints_functions, func_resize | func_move | func_close, 0, 0, 0};
    if (!has_style(style, Style::no_maxminbox)) hints[1] |= func_minimise;
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    // Xlib takes data of format 32 as an array of long, also where a long has 64 bits. The hints
    // therefore have to be unsigned long; an array of 32-bit integers would be read wrongly there.
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  }
}

// ---- the backend ------------------------------------------------------------------

struct WidgetEntry {
  // Borrowed from the window's description. The list is walked by refresh(), commit_fields(),
  // destroy() and native_snapshot(), so a control that has a widget but no entry here gets no
  // values and is not committed.
  Control* control = nullptr;
  Fl_Widget* widget = nullptr;
  // Owned by NativeWindow::buffers. A non-null buffer also means that the widget is an
  // Fl_Text_Display or derived from it, which destroy() relies on for its cast.
  Fl_Text_Buffer* buffer = nullptr;  // text areas and text windows
  bool spinner = false;               // number field with spin buttons
  std::size_t picture = 0;            // bitmap buttons: index of the "off" picture in images
};

struct NativeWindow {
  // FLTK owns the widgets inside the window, while the pictures, text buffers, menu array and
  // bindings they point to are owned here. This structure must therefore outlive the widgets,
  // which is why destroy() moves it to the graveyard instead of freeing it.
  WindowWidget* window = nullptr;
  std::unique_ptr<Fl_Widget_Tracker> tracker;  // tells when FLTK has released the window
  MenuBarWidget* menu_bar = nullptr;
  // The menu bar uses this array in place without copying it. It must not grow once show() has
  // handed it over, as a reallocation would leave the bar with a dangling pointer.
  std::vector<Fl_Menu_Item> menu_items;
  // Indices are stored rather than pointers because build_menu() is still appending, and growing
  // the vector moves its entries.
  std::vector<std::pair<std::size_t, MenuItem*>> menu_index;  // array entry -> item
  // A deque, because push_back leaves the addresses of earlier elements valid. The widgets hold
  // pointers to these bindings, which a vector would invalidate when it grows.
  std::deque<Binding> bindings;
  std::vector<WidgetEntry> widgets;
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  std::vector<std::unique_ptr<Fl_Text_Buffer>> buffers;
  Fl_Window* frame = nullptr;  // the frame region, holding the attached windows
  int frame_x = 0;  // position of the frame region inside the window
  int frame_y = 0;
  bool inside_frame = false;  // this window is a subwindow of its parent's frame region
  int parent = 0;             // the parent window's handle when inside a frame region
};

struct Placed {
  // Points into the list given to layout(), so that list must not be resized while the placements
  // are in use.
  Control* control;
  int x;
  int y;
  int w;
  int h;
};

class FltkBackend final : public Backend {
 public:
  // The display connection must exist before any window is measured, since fl_font() and
  // fl_width() ask the display for the font. Throws std::runtime_error when no connection can be
  // made.
  explicit FltkBackend(Gui& gui) : gui_(gui) {
    // FLTK ends the program when it cannot open the display itself; the
    // connection is opened here instead, so that a missing display is an
    // error the caller sees.
    if (!fl_display) {
      ::Display* d = XOpenDisplay(nullptr);
      // An X server resets itself when its last client leaves (as after
      // display_available) and refuses connections meanwhile: try again for
      // up to a second.
      for (int k = 0; !d && k < 20; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d = XOpenDisplay(nullptr);
      }
      if (!d) throw std::runtime_error("the windows cannot be shown: no X display can be opened");
      fl_open_display(d);
    }
    // Asks for a double-buffered RGB visual before the first window is created; later windows use
    // the visual chosen here.
    Fl::visual(FL_DOUBLE | FL_RGB);
  }

  ~FltkBackend() override {
    // Windows inside a frame region first: their parents would delete them.
    for (auto& [id, n] : windows_) {
      if (n->window && n->inside_frame) {
        n->window->hide();
        // Removing the window from the frame region first keeps the parent from deleting it again.
        // Setting the pointer to null makes the second loop pass over it.
        if (Fl_Group* g = n->window->parent()) g->remove(n->window);
        delete n->window;
        n->window = nullptr;
      }
    }
    for (auto& [id, n] : windows_) {
      if (n->window) {
        n->window->hide();
        delete n->window;
      }
    }
    // Only now may the text buffers and pictures go, since the deleted widgets pointed to them.
    // The windows destroyed earlier follow the same order: do_widget_deletion() releases those
    // still queued, and after it the graveyard can be emptied.
    windows_.clear();
    Fl::do_widget_deletion();
    graveyard_.clear();
  }

  BackendKind kind() const override { return BackendKind::fltk; }
  Gui& gui() { return gui_; }

  // ---- windows
  void show(WindowRecord& w) override;
  void destroy(WindowRecord& w) override;
  void refresh(WindowRecord& w) override;
  void commit_fields(WindowRecord& w) override;
  // Runs events until the window's record is marked closed. The wait ends after a quarter of a
  // second at the latest, so after_events() and the test of w.open also run when the user does
  // nothing. The record itself has to survive the whole loop.
  void modal_loop(WindowRecord& w) override {
    while (w.open) {
      flush_text();
      Fl::wait(wait_seconds);
      gui_.after_events();
      bury();
    }
  }
  void dispatch(bool wait) override {
    // A program may call this in a tight loop, so a call without waiting returns at once until the
    // refresh interval has passed. Text lines that arrive meanwhile stay in pending_ and are shown
    // together.
    if (!wait && !refresh_due()) return;
    flush_text();
    if (wait) {
      Fl::wait(wait_seconds);
    } else {
      Fl::check();
    }
    refreshed();
    bury();
  }
  void wait_for_event(double seconds) override {
    flush_text();
    Fl::wait(std::max(seconds, 0.0));
    refreshed();
    bury();
  }
  void set_refresh_limit(double per_second) override {
    // Turns a rate into the shortest time between two refreshes: 20 per second gives 0.05 seconds.
    // Zero or a negative rate removes the limit, which refresh_due() recognises by an interval of
    // 0.
    refresh_interval_ = per_second > 0.0 ? std::chrono::duration<double>(1.0 / per_second) : std::chrono::duration<double>(0.0);
  }
  void place(WindowRecord& w) override;
  std::optional<Point> frame_region_size(const WindowRecord& w) const override {
    auto it = windows_.find(w.id.value);
    // Before the window exists, or when it has no frame region, the answer is the size the
    // description asks for; afterwards it is the real size, which changes as the user resizes the
    // window.
    if (it == windows_.end() || !it->second->frame) return w.description.frame_region_size();
    return Point{it->second->frame->w(), it->second->frame->h()};
  }
  Point decoration_size(const WindowRecord& w) const override {
    auto it = windows_.find(w.id.value);
    if (it == windows_.end() || !it->second->window) return {0, 0};
    const Fl_Window* win = it->second->window;
    // show() makes the frame region or the first growing control the resizable widget. What the
    // window has beyond that widget stays constant when it is resized: a window of 420 by 360
    // around a region of 400 by 300 gives {20, 60}. With nothing that grows the answer is {0, 0}.
    const Fl_Widget* grows = win->resizable();
    if (!grows || grows == win) return {0, 0};
    return {std::max(0, win->w() - grows->w()), std::max(0, win->h() - grows->h())};
  }
  void focus(WindowRecord& w) override {
    NativeWindow* n = native(w.id);
    if (!n) return;
    n->window->show();  // a window shown already is raised
    Fl::focus(n->window);
  }
  // Moves a window inside a frame region to (x, y) of its frame region,
  // kept inside it, and records the new place.
  void move_inside_frame(WindowId id, int x, int y);
  ScreenSize screen_size() const override { return {Fl::w(), Fl::h()}; }

  // ---- regions and texts
  void region_changed(RegionRecord& r) override {
    auto it = regions_.find(r.control->region_id);
    // redraw() only marks the widget as damaged. The picture is painted the next time FLTK runs,
    // so many changes between two dispatches cost one repaint.
    if (it != regions_.end()) it->second->redraw();
  }
  void text_appended(int channel, std::string_view line, int dropped) override;
  std::string selected_text(int channel) override;

  // ---- OpenGL
  GlWidget& gl(int id) const {
    auto it = gl_.find(id);
    // An unknown id is reported by an exception, so the OpenGL operations below can use the
    // reference without a test. That includes the id of a region whose window has been destroyed.
    if (it == gl_.end()) throw std::invalid_argument("no OpenGL region " + std::to_string(id));
    return *it->second;
  }
  void gl_make_current(int id) override { gl(id).make_current(); }
  void gl_swap(int id) override {
    GlWidget& g = gl(id);
    // For a double-buffered window FLTK swaps by itself after draw() returns. A second swap from
    // inside the region's call-back would bring the old picture back to the front.
    if (!g.in_draw) g.swap_buffers();
  }
  Point gl_size(int id) const override {
    const GlWidget& g = gl(id);
    return {g.w(), g.h()};
  }
  void gl_redraw(int id) override {
    GlWidget& g = gl(id);
    g.redraw();
    // The flush paints the region before the call returns, instead of waiting for the next
    // dispatch.
    Fl::flush();
  }
  Image gl_read(int id) override;

  // ---- clipboard
  void put_clipboard_text(const std::string& text) override {
    // The text goes to both X selections: 1 is the clipboard used by paste commands, 0 the primary
    // selection pasted with the middle mouse button.
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 1);
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 0);
  }
  void put_clipboard_image(const Image& image) override {
    if (image.empty()) return;
    auto* surface = new Fl_Copy_Surface(image.width, image.height);
    surface->set_current();
    fl_draw_image(image.rgb.data(), 0, 0, image.width, image.height, 3);
    delete surface;  // puts the picture on the clipboard (it must still be the current surface)
    // Drawing is directed back to the screen after the copy surface is gone; otherwise later
    // drawing calls would have no valid surface.
    Fl_Display_Device::display_device()->set_current();
  }

  std::optional<Node> native_snapshot(const WindowRecord& w) const override;
  Image screenshot(WindowRecord& w) override;

  // ---- used by the widgets
  NativeWindow* native(WindowId id) const {
    // Returns null once destroy() has taken the window out of the map, even though its widgets may
    // still exist. Widget code that can run during or after a close has to test for this.
    auto it = windows_.find(id.value);
    return it == windows_.end() ? nullptr : it->second.get();
  }
  void sync_menu(NativeWindow& n);
  void show_canvas(RegionWidget& widget, int id);
  int region_event(int id, int event, int x, int y);
  // Reports the widget that now has the keyboard focus to the window layer.
  void focus_changed(WindowId id, Fl_Widget* focus);

 private:
  void build_menu(NativeWindow& n, std::vector<MenuItem>& items, WindowId id);
  Point measure(Control& c, const std::vector<int>& tabs);
  Point layout(std::vector<Control>& items, const std::vector<int>& tabs, std::vector<Placed>& out,
               bool skip_status = false);
  void create(NativeWindow& n, WindowRecord& w, std::vector<Control>& items, int ox, int oy,
              bool skip_status = false);
  Fl_Widget* create_one(NativeWindow& n, WindowRecord& w, Control& c, int x, int y, int cw, int ch);
  // The returned pointer stays valid as long as the NativeWindow exists, as the bindings are kept
  // in a deque and are not removed singly.
  Binding* bind(NativeWindow& n, WindowId id, Control* c) {
    n.bindings.push_back(Binding{this, id, c, nullptr});
    return &n.bindings.back();
  }
  void bury() {
    // Frees a destroyed window's buffers, pictures and bindings once its tracker reports that FLTK
    // has really deleted the widget. It runs after the toolkit's event processing, where the
    // deferred deletions take place.
    graveyard_.erase(std::remove_if(graveyard_.begin(), graveyard_.end(),
                                    [](const std::unique_ptr<NativeWindow>& n) { return n->tracker->deleted(); }),
                     graveyard_.end());
  }

  Gui& gui_;
  std::map<int, std::unique_ptr<NativeWindow>> windows_;
  // Windows that are closed but whose widgets FLTK may not have released yet; bury() empties it.
  std::vector<std::unique_ptr<NativeWindow>> graveyard_;
  std::map<int, RegionWidget*> regions_;
  std::map<int, GlWidget*> gl_;
  // A text window on a channel and the number of lines its buffer holds.
  struct ChannelView {
    Fl_Text_Buffer* buffer;
    ChannelTextWidget* display;
    // Counted here and not taken from the buffer, so that flush_text() knows how many old lines it
    // can remove without scanning the text.
    int lines;
  };
  // Lines written on a channel since its windows were last brought up to date.
  struct PendingText {
    std::vector<std::string> lines;
    // Counts from the front of the old text followed by the pending lines, so it can be larger
    // than the number of lines a window holds.
    int dropped = 0;  // lines gone from the front meanwhile
  };
  void flush_text();
  std::map<int, std::vector<ChannelView>> channels_;
  std::map<int, PendingText> pending_;

  // The bounded refresh of non-waiting dispatches: due when the interval
  // has passed since the toolkit last ran its events and redrew.
  bool refresh_due() const {
    return refresh_interval_.count() <= 0.0 || std::chrono::steady_clock::now() - last_refresh_ >= refresh_interval_;
  }
  void refreshed() { last_refresh_ = std::chrono::steady_clock::now(); }
  std::chrono::duration<double> refresh_interval_{0.0};
  std::chrono::steady_clock::time_point last_refresh_{};
};

// ---- call-backs -------------------------------------------------------------------

WindowRecord* record_of(const Binding* b) { return b->backend->gui().record(b->window); }

void EditBoxWidget::pull_position() {
  EditBuffer* edit = b_->control->edit;
  if (!edit || !buffer()) return;
  // The toolkit's position is kept within 0 and the length of the bound text. The two can differ
  // for a moment, because this also runs from modified() in the middle of an edit.
  edit->caret = std::min(static_cast<std::size_t>(std::max(0, insert_position())), edit->text.size());
  int start = 0;
  int end = 0;
  if (buffer()->selection_position(&start, &end) && end > start) {
    edit->selection_start = std::min(static_cast<std::size_t>(start), edit->text.size());
    edit->selection_end = std::min(static_cast<std::size_t>(end), edit->text.size());
  } else {
    // No selection is stored as an empty one at the caret, so start and end are valid positions in
    // this case as well.
    edit->selection_start = edit->selection_end = edit->caret;
  }
  // What has just been taken over counts as shown already. Without this, refresh() would see the
  // user's own move as one made by the program and scroll the box back to the caret.
  synced_caret = edit->caret;
  synced_start = edit->selection_start;
  synced_end = edit->selection_end;
}

int EditBoxWidget::handle(int event) {
  const int used = Fl_Text_Editor::handle(event);
  if (record_of(b_)) pull_position();
  return used;
}

void EditBoxWidget::modified(int, int inserted, int deleted, int, const char*, void* self) {
  auto* box = static_cast<EditBoxWidget*>(self);
  // Changes of style alone report nothing inserted and nothing deleted, and they must not mark the
  // text as changed.
  if (box->pushing || (inserted == 0 && deleted == 0) || !record_of(box->b_)) return;
  EditBuffer* edit = box->b_->control->edit;
  if (!edit) return;
  // text() returns a copy allocated with malloc, which the caller releases with free. The whole
  // text is copied at every edit, so the bound text is complete before edited() tells the window
  // layer about it.
  char* now = box->buffer()->text();
  edit->text = now;
  std::free(now);
  edit->changed = 1;
  // The editor may move its caret only after the buffer has run this call-back. The position taken
  // here is therefore provisional, and handle() takes it again when the event is finished.
  box->pull_position();
  box->b_->backend->gui().edited(*edit);
}

void button_cb(Fl_Widget*, void* data) {
  auto* b = static_cast<Binding*>(data);
  if (WindowRecord* w = record_of(b)) b->backend->gui().press_control(*w, *b->control);
}

void check_cb(Fl_Widget* widget, void* data) {
  auto* b = static_cast<Binding*>(data);
  if (WindowRecord* w = record_of(b)) {
    // FLTK has already switched the box when the call-back runs, so value() is the new state and
    // not the one before the click.
    b->backend->gui().toggle_check(*w, *b->control, static_cast<Fl_Button*>(widget)->value() ? 1 : 0);
  }
}

void radio_cb(Fl_Widget*, void* data) {
  auto* b = static_cast<Binding*>(data);
  if (WindowRecord* w = record_of(b)) b->backend->gui().choose_radio(*w, *b->control);
}

void field_cb(Fl_Widget* widget, void* data) {
  auto* b = static_cast<Binding*>(data);
  WindowRecord* w = record_of(b);
  if (!w) return;
  auto* input = static_cast<Fl_Input*>(widget);
  b->backend->gui().commit_field(*w, *b->control, input->value());
  // Shows the value as the program now holds it, for example after it was limited or formatted.
  // The record is asked for again because committing can run program code that closes the window.
  if (record_of(b)) input->value(Gui::field_text(*b->control).c_str());
}

// The text of a spin field's value, as the user would have typed it.
std::string spin_text(const Control& c, double v) {
  // Adding or subtracting one half before the cast rounds to the nearest whole number, away from
  // zero at a tie: 2.7 becomes 3 and -2.5 becomes -3. The cast alone would cut off the fraction.
  if (c.kind == ControlKind::int_field) return std::to_string(static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5));
  char buf[40];
  // Ten significant digits hide the small errors that repeated steps add up to: 0.1 added three
  // times gives "0.3" and not a long tail of digits.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

void spin_cb(Fl_Widget* widget, void* data) {
  auto* b = static_cast<Binding*>(data);
  WindowRecord* w = record_of(b);
  if (!w) return;
  auto* spin = static_cast<Fl_Spinner*>(widget);
  b->backend->gui().commit_field(*w, *b->control, spin_text(*b->control, spin->value()));
}

void list_cb(Fl_Widget* widget, void* data) {
  auto* b = static_cast<Binding*>(data);
  WindowRecord* w = record_of(b);
  if (!w) return;
  auto* list = static_cast<Fl_Hold_Browser*>(widget);
  // event_clicks() is 0 for a single click and greater for the later clicks of a double click. A
  // double click or Enter therefore activates the item, while a single click only selects it. The
  // item number counts from 1, and 0 means that no item is selected.
  const bool activate = Fl::event_clicks() != 0 || Fl::event_key() == FL_Enter;
  b->backend->gui().select_item(*w, *b->control, list->value(), activate);
}

void menu_cb(Fl_Widget*, void* data) {
  auto* b = static_cast<Binding*>(data);
  if (WindowRecord* w = record_of(b)) b->backend->gui().activate_menu(*w, *b->item);
}

void window_cb(Fl_Widget*, void* data) {
  auto* b = static_cast<Binding*>(data);
  if (!record_of(b)) return;
  Gui& gui = b->backend->gui();
  // FLTK calls a window's call-back both for the close button and for an Escape that no widget has
  // used. The current event tells them apart, so that Escape can be treated differently from a
  // close request.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
    gui.escape(b->window);
  } else {
    gui.request_close(b->window);
  }
}

// ---- widget behaviour ---------------------------------------------------------------

struct ImageLine {
  const unsigned char* pixels;
  int stride;
};

// Called by fl_draw_image() for each piece of a line it needs; x and y are positions in the
// picture, and out receives w pixels of three bytes.
void canvas_line(void* data, int x, int y, int w, uchar* out) {
  const auto* line = static_cast<const ImageLine*>(data);
  const unsigned char* row = line->pixels + static_cast<std::size_t>(y) * line->stride;
  for (int k = 0; k < w; ++k) {
    std::uint32_t p;
    // Cairo keeps a pixel as one 32-bit number in the machine's byte order, with red in bits 16 to
    // 23. Reading the number and shifting works for either byte order: 0x00336699 gives the bytes
    // 0x33, 0x66 and 0x99.
    std::memcpy(&p, row + 4 * (x + k), 4);
    out[3 * k] = static_cast<uchar>(p >> 16);
    out[3 * k + 1] = static_cast<uchar>(p >> 8);
    out[3 * k + 2] = static_cast<uchar>(p);
  }
}

void RegionWidget::draw() { b_->show_canvas(*this, id_); }

void FltkBackend::show_canvas(RegionWidget& widget, int id) {
  RegionRecord* r = gui_.region(id);
  fl_color(FL_WHITE);
  // The background is painted first, so the part of the widget that the canvas does not cover is
  // white instead of showing old pixels.
  fl_rectf(widget.x(), widget.y(), widget.w(), widget.h());
  if (!r) return;
  const Canvas& c = r->canvas;
  ImageLine line{c.pixels(), c.stride()};
  // The widget can be larger or smaller than the canvas, as when the window was resized and the
  // canvas was not. Drawing only the common part keeps canvas_line() from reading outside the
  // picture.
  const int w = std::min(widget.w(), c.width());
  const int h = std::min(widget.h(), c.height());
  if (line.pixels && w > 0 && h > 0) fl_draw_image(canvas_line, &line, widget.x(), widget.y(), w, h, 3);
  if (r->selection_mode && r->dragging && r->selected) {
    const Selection& s = *r->selected;
    fl_color(FL_BLACK);
    fl_line_style(FL_DOT);
    // The corners may come in any order, as the user can drag towards the left or upwards. Both
    // end points belong to the rectangle, hence the + 1: from x1 = 14 to x2 = 10 it starts at 10
    // and is 5 pixels wide.
    fl_rect(widget.x() + std::min(s.x1, s.x2), widget.y() + std::min(s.y1, s.y2), std::abs(s.x2 - s.x1) + 1,
            std::abs(s.y2 - s.y1) + 1);
    // The line style is global to FLTK's drawing, so widgets drawn later would have dotted lines
    // without this reset.
    fl_line_style(0);
  }
}

int RegionWidget::handle(int event) {
  switch (event) {
    case FL_ENTER:
    case FL_FOCUS:
    case FL_UNFOCUS:
      // Accepting FL_ENTER is needed to receive FL_MOVE events, and accepting FL_FOCUS to let
      // take_focus() succeed.
      return 1;
    case FL_PUSH:
      // A click gives the drawing area the keyboard focus, as the window
      // library's regions take it.
      b_->region_event(id_, event, Fl::event_x() - x(), Fl::event_y() - y());
      if (Fl::focus() != this) take_focus();
      return 1;
    case FL_DRAG:
    case FL_RELEASE:
    case FL_MOVE:
      return b_->region_event(id_, event, Fl::event_x() - x(), Fl::event_y() - y());
    default:
      return Fl_Widget::handle(event);
  }
}

void FltkBackend::focus_changed(WindowId id, Fl_Widget* focus) {
  NativeWindow* n = native(id);
  WindowRecord* w = gui_.record(id);
  // Descriptions without a focus monitor stop here, so the search through the widgets is made only
  // where somebody listens.
  if (!n || !w || !w->description.focus_monitor_action()) return;
  Control* now = nullptr;
  // A spin box's text lies inside the spinner widget.
  for (const WidgetEntry& e : n->widgets) {
    // For a spinner the focus is on the input field inside it, which has no entry of its own. The
    // match is then made through the parent; testing e.spinner keeps an ordinary group from being
    // taken for the focused control.
    if (e.widget == focus || (focus && e.widget == focus->parent() && e.spinner)) {
      now = e.control;
      break;
    }
  }
  Point mouse;
  if (now && now->kind == ControlKind::graphics_region) {
    if (RegionRecord* r = gui_.region(now->region_id)) mouse = Point{r->last.x, r->last.y};
  }
  // now stays null when the focused widget belongs to no listed control. The mouse position is
  // filled in only for a graphics region and otherwise keeps its default.
  gui_.control_focused(*w, now, mouse);
}

int FltkBackend::region_event(int id, int event, int x, int y) {
  RegionRecord* r = gui_.region(id);
  if (!r) return 0;
  // Movement without a button is reported only to regions that asked for it or are in selection
  // mode. The event still counts as handled, so it goes no further.
  if (event == FL_MOVE && !r->control->full_mouse_input && !r->selection_mode) return 1;
  RegionEvent e;
  e.kind = RegionEvent::Kind::mouse;
  e.x = x;
  e.y = y;
  if (event == FL_RELEASE) {
    e.buttons = 0;
  } else if (Fl::event_button1() || (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE)) {
    e.buttons = 1;
  } else if (Fl::event_button3() || (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE)) {
    e.buttons = 2;
  }
  gui_.region_event(id, e);
  return 1;
}

void RegionWidget::resize(int x, int y, int w, int h) {
  // FLTK also calls resize() when the widget merely moves. The sizes are compared before the base
  // class overwrites them, so a move does not reach the region as a resize event.
  const bool size_changed = w != this->w() || h != this->h();
  Fl_Widget::resize(x, y, w, h);
  if (!size_changed) return;
  RegionRecord* r = b_->gui().region(id_);
  if (r && r->control->user_resize) {
    b_->gui().region_event(id_, RegionEvent{RegionEvent::Kind::resize, 0, 0, 0, w, h});
  }
}

void GlWidget::draw() {
  in_draw = true;
  // valid() is false for a new context and after a change of size. The viewport is set before the
  // resize call-back, so the call-back may rely on it or replace it.
  if (!valid()) {
    glViewport(0, 0, pixel_w(), pixel_h());
    b_->gui().invoke_gl(c_->on_gl, GlReason::resize);
  }
  if (c_->on_gl) {
    b_->gui().invoke_gl(c_->on_gl, GlReason::dirty);
  } else {
    // A region without a call-back is cleared to black, since the contents of a new buffer are
    // undefined.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  in_draw = false;
}

int ChannelTextWidget::handle(int event) {
  // Tested before the base class sees the key, because its own Ctrl+C would copy without going
  // through the window layer.
  if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && (Fl::event_state() & FL_CTRL) &&
      (Fl::event_key() == 'c' || Fl::event_key() == 'C')) {
    b_->gui().copy_text_window(channel_);
    return 1;
  }
  return Fl_Text_Display::handle(event);
}

int MenuBarWidget::handle(int event) {
  if (event == FL_PUSH || event == FL_SHORTCUT || event == FL_KEYBOARD) {
    if (NativeWindow* n = b_->native(id_)) b_->sync_menu(*n);
  }
  return Fl_Menu_Bar::handle(event);
}

int WindowWidget::handle(int event) {
  Fl_Widget* const focus_before = Fl::focus();
  const int handled = handle_own(event);
  // The handler may have closed this window. The object itself is still there, as FLTK defers its
  // deletion, and focus_changed() returns when it no longer finds the window. A focus that was
  // merely given up, leaving null, is not reported.
  if (Fl::focus() != focus_before && Fl::focus() != nullptr) b_->focus_changed(id_, Fl::focus());
  return handled;
}

int WindowWidget::handle_own(int event) {
  // Returns no result of its own, so a press anywhere in the window raises it and still reaches
  // the control under the mouse.
  if (event == FL_PUSH && inside_frame) raise_subwindow(*this);
  if (event == FL_SHORTCUT && (Fl::event_state() & FL_CTRL) && (Fl::event_key() == 'c' || Fl::event_key() == 'C')) {
    WindowRecord* w = b_->gui().record(id_);
    if (w && w->description.copies_on_ctrl_c()) {
      // When the focused widget has not used Ctrl+C, it arrives as a shortcut. The first text
      // window among the controls is then the one copied, and windows without one pass the event
      // on.
      for (Control* c : w->controls) {
        if (c->kind == ControlKind::text_window) {
          b_->gui().copy_text_window(c->channel);
          return 1;
        }
      }
    }
  }
  return Fl_Double_Window::handle(event);
}

int TitleStrip::handle(int event) {
  switch (event) {
    case FL_PUSH:
      if (Fl_Window* w = window()) raise_subwindow(*w);
      // Positions are taken relative to the screen. Those relative to the window would change with
      // each move made here, and the window would jitter under the pointer.
      last_x_ = Fl::event_x_root();
      last_y_ = Fl::event_y_root();
      return 1;
    case FL_DRAG: {
      Fl_Window* w = window();
      NativeWindow* n = b_->native(id_);
      NativeWindow* p = n ? b_->native(WindowId{n->parent}) : nullptr;
      if (!w || !p) return 1;
      const int dx = Fl::event_x_root() - last_x_;
      const int dy = Fl::event_y_root() - last_y_;
      // The position is remembered even when move_inside_frame() stops the window at an edge, so
      // movement beyond the edge is not saved up and dragging back moves the window at once.
      last_x_ = Fl::event_x_root();
      last_y_ = Fl::event_y_root();
      b_->move_inside_frame(id_, w->x() + dx, w->y() + dy);
      return 1;
    }
    case FL_RELEASE:
      return 1;
    default:
      return Fl_Box::handle(event);
  }
}

void FltkBackend::move_inside_frame(WindowId id, int x, int y) {
  NativeWindow* n = native(id);
  NativeWindow* p = n ? native(WindowId{n->parent}) : nullptr;
  WindowRecord* w = gui_.record(id);
  if (!n || !p || !p->frame || !w) return;
  // The title strip stays within the frame region.
  x = std::clamp(x, -(n->window->w() - 40), std::max(0, p->frame->w() - 40));
  y = std::clamp(y, 0, std::max(0, p->frame->h() - title_height));
  n->window->position(x, y);
  w->geometry.x = x;
  w->geometry.y = y;
}

// ---- menus ------------------------------------------------------------------------

void FltkBackend::build_menu(NativeWindow& n, std::vector<MenuItem>& items, WindowId id) {
  for (MenuItem& m : items) {
    if (m.separator) {
      // A separator gets no entry of its own; FLTK draws it as a line below the entry that carries
      // this flag. One at the very beginning of the menu is dropped.
      if (!n.menu_items.empty()) n.menu_items.back().flags |= FL_MENU_DIVIDER;
      continue;
    }
    Fl_Menu_Item e{};
    // The entry only points to the label, so the string must stay unchanged in the description
    // while the menu exists.
    e.text = m.label.c_str();
    e.labelsize_ = normal_size;
    if (!m.items.empty()) {
      e.flags |= FL_SUBMENU;
    } else {
      n.bindings.push_back(Binding{this, id, nullptr, &m});
      e.callback_ = menu_cb;
      e.user_data_ = &n.bindings.back();
    }
    // The entry can be ticked when the item is bound to an integer. Whether it is ticked is left
    // to sync_menu().
    if (m.checked) e.flags |= FL_MENU_TOGGLE;
    n.menu_index.emplace_back(n.menu_items.size(), &m);
    n.menu_items.push_back(e);
    if (!m.items.empty()) {
      build_menu(n, m.items, id);
      n.menu_items.push_back(Fl_Menu_Item{});
    }
  }
}

void FltkBackend::sync_menu(NativeWindow& n) {
  // Items without a bound integer for a state keep what build_menu() gave them. Called by
  // refresh() and again just before the menu bar handles an event that could open a menu or run an
  // item.
  for (const auto& [index, m] : n.menu_index) {
    Fl_Menu_Item& e = n.menu_items[index];
    if (m->enabled) {
      if (*m->enabled) {
        e.activate();
      } else {
        e.deactivate();
      }
    }
    if (m->checked) {
      if (*m->checked) {
        e.set();
      } else {
        e.clear();
      }
    }
  }
  if (n.menu_bar) n.menu_bar->redraw();
}

// ---- layout -------------------------------------------------------------------------

Point FltkBackend::measure(Control& c, const std::vector<int>& tabs) {
  const int cw = char_width(false);
  const int fcw = char_width(true);
  const int lh = line_height(false);
  const int flh = line_height(true);
  switch (c.kind) {
    case ControlKind::text: {
      int w = 0;
      int h = 0;
      for (const TextRun& r : c.runs) {
        fl_font(font_for(c.font_name, r.bold, false), font_size(c.font_scale));
        w += static_cast<int>(fl_width(r.text.c_str(), static_cast<int>(r.text.size())) + 0.5);
        h = std::max(h, fl_height() + 2);
      }
      return {std::max(w, 1), std::max(h, lh)};
    }
    case ControlKind::status_text:
    case ControlKind::text_field:
    case ControlKind::int_field:
    case ControlKind::real_field: {
      // Example with cw = 8: a field of 10 characters is 10 * 8 + 10 = 90 pixels wide, and 110
      // with spin buttons. A width below 2 counts as 2.
      const int w = std::max(c.width, 2) * cw + 10 + (c.step > 0 ? 20 : 0);
      return {w, control_height};
    }
    case ControlKind::button: {
      fl_font(font_for(c.font_name, false, false), font_size(c.font_scale));
      const int label = static_cast<int>(fl_width(display_label(c.label).c_str()) + 0.5) + 20;
      // The label with 20 pixels of space decides unless the description asks for a greater width
      // in characters.
      return {std::max(label, c.width * cw), control_height + 2};
    }
    case ControlKind::bitmap_button:
      return {std::max(c.pictures[0].width, 8) + 6, std::max(c.pictures[0].height, 8) + 6};
    case ControlKind::check_box:
    case ControlKind::radio: {
      fl_font(font_for(c.font_name, false, false), font_size(c.font_scale));
      return {static_cast<int>(fl_width(display_label(c.label).c_str()) + 0.5) + 28, control_height};
    }
    case ControlKind::list_box:
      return {std::max(c.width, 4) * cw + 24, std::max(c.height, 1) * lh + 6};
    case ControlKind::text_area: {
      const bool fixed = c.fixed_font;
      return {std::max(c.width, 4) * (fixed ? fcw : cw) + 24, std::max(c.height, 1) * (fixed ? flh : lh) + 24};
    }
    case ControlKind::edit_box:
      return {std::max(c.width, 4) * fcw + 24, std::max(c.height, 1) * flh + 24};
    case ControlKind::parameter_list:
      return {std::max(c.width, 10) * cw + 24, std::max(c.height, 1) * (control_height + row_gap) + 8};
    case ControlKind::progress_bar:
      return {std::max(c.width, 2) * cw, control_height - 4};
    case ControlKind::text_window:
      return {std::max(c.width, 4) * fcw + 24, std::max(c.height, 1) * flh + 24};
    case ControlKind::text_array: {
      fl_font(FL_COURIER, normal_size);
      return {std::max(c.width, 1) * fcw + 8, std::max(c.height, 1) * fl_height() + 8};
    }
    case ControlKind::graphics_region:
    case ControlKind::opengl_region:
      return {std::max(c.width, 1), std::max(c.height, 1)};
    case ControlKind::box:
    case ControlKind::status_box:
    case ControlKind::page: {
      std::vector<Placed> inner;
      const Point p = layout(c.children, tabs, inner);
      // The space kept here must match the offsets in create(): box_pad at the left and this top
      // above the children. Contents of 100 by 50 make a box of 116 by 76.
      const int top = c.kind == ControlKind::box ? box_title : box_pad;
      return {p.x + 2 * box_pad, p.y + top + box_pad};
    }
    case ControlKind::sheet: {
      Point size{0, 0};
      // The pages of a sheet lie on top of each other, so the sheet takes the greatest width and
      // the greatest height among them, which may come from different pages, and adds the row of
      // tabs.
      for (Control& page : c.children) {
        const Point p = measure(page, tabs);
        size.x = std::max(size.x, p.x);
        size.y = std::max(size.y, p.y);
      }
      return {std::max(size.x, 100), size.y + tab_height};
    }
    case ControlKind::new_line:
    // Line breaks and tab stops only steer layout() and have no size of their own.
    case ControlKind::tab:
      return {0, 0};
  }
  return {0, 0};
}

// Places the items in rows; returns the size of the block. Positions are
// relative to the block's top-left corner.
Point FltkBackend::layout(std::vector<Control>& items, const std::vector<int>& tabs, std::vector<Placed>& out,
                         bool skip_status) {
  const int cw = char_width(false);
  // Starts with one open row, so rows.back() is valid from the beginning. row_widths gets an entry
  // when a row is closed and one for the last row after the loop, which keeps both lists the same
  // length.
  std::vector<std::vector<Placed>> rows(1);
  std::vector<int> row_widths;
  int x = 0;
  // The next stop strictly to the right. With cw = 8 and stops at columns 10 and 20, position 50
  // moves to 80 and position 80 to 160. Behind the last stop there is one every 8 columns: 170
  // moves to 192.
  auto next_tab = [&](int at) {
    for (int col : tabs) {
      if (col * cw > at) return col * cw;
    }
    const int step = 8 * cw;
    return (at / step + 1) * step;
  };
  for (Control& c : items) {
    if (skip_status && c.kind == ControlKind::status_box) continue;
    if (c.kind == ControlKind::new_line) {
      row_widths.push_back(x);
      rows.emplace_back();
      x = 0;
      continue;
    }
    if (c.kind == ControlKind::tab) {
      x = next_tab(x);
      continue;
    }
    const Point size = measure(c, tabs);
    // No gap is added before the first control of a row, also when a tab has already moved x.
    if (x > 0 && !rows.back().empty()) x += gap;
    rows.back().push_back(Placed{&c, x, 0, size.x, size.y});
    x += size.x;
  }
  row_widths.push_back(x);
  int width = 0;
  for (int w : row_widths) width = std::max(width, w);
  int y = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int h = 0;
    for (const Placed& p : rows[r]) h = std::max(h, p.h);
    // An empty row, from two line breaks in succession, is as high as one line of text, so it
    // shows as a blank line.
    if (rows[r].empty()) h = line_height(false);
    // Centre the part of the row from its first centred control on.
    auto first_centred = std::find_if(rows[r].begin(), rows[r].end(), [](const Placed& p) { return p.control->centred; });
    if (first_centred != rows[r].end()) {
      const int start = first_centred->x;
      const int part = row_widths[r] - start;
      // Controls left of the first centred one stay where they are, and the rest is centred in the
      // space behind them. With a block 300 wide, a start of 40 and a row width of 140, the part
      // is 100 wide and moves by (300 - 40 - 100) / 2 = 80. The widest row does not move.
      const int shift = std::max(0, (width - start - part) / 2);
      for (auto it = first_centred; it != rows[r].end(); ++it) it->x += shift;
    }
    for (Placed& p : rows[r]) {
      // Controls of different heights are centred on the row: a field of 24 next to a button of 26
      // is placed 1 pixel lower.
      p.y = y + (h - p.h) / 2;
      out.push_back(p);
    }
    y += h + row_gap;
  }
  // Takes off the gap that was added after the last row.
  return {width, std::max(0, y - row_gap)};
}

// Creates the widget of one simple control and lists it in n.widgets. FLTK adds a new widget to
// the group that is open at the time, so the caller must have the right group open. Returns null
// for kinds that create() builds itself.
Fl_Widget* FltkBackend::create_one(NativeWindow& n, WindowRecord& w, Control& c, int x, int y, int cw, int ch) {
  const WindowId id = w.id;
  Fl_Widget* widget = nullptr;
  WidgetEntry entry{&c, nullptr, nullptr};
  switch (c.kind) {
    case ControlKind::text:
      widget = new RunsWidget(x, y, cw, ch, &c);
      break;
    case ControlKind::status_text: {
      auto* out = new Fl_Output(x, y, cw, ch);
      out->textfont(FL_HELVETICA);
      out->textsize(normal_size);
      widget = out;
      break;
    }
    case ControlKind::button: {
      Fl_Button* b = c.is_default ? new Fl_Return_Button(x, y, cw, ch) : new Fl_Button(x, y, cw, ch);
      b->copy_label(c.label.c_str());
      b->labelfont(font_for(c.font_name, false, false));
      b->labelsize(font_size(c.font_scale));
      if (c.key != 0) b->shortcut(static_cast<unsigned char>(c.key));  // Enter also presses a default button
      b->callback(button_cb, bind(n, id, &c));
      widget = b;
      break;
    }
    case ControlKind::bitmap_button: {
      auto* b = new PictureButton(x, y, cw, ch);
      for (const Image& pic : c.pictures) {
        // Fl_RGB_Image refers to the pixel data without copying it, so the pictures of the control
        // must stay unchanged while the button exists. An empty picture still takes a place as
        // null, which keeps the three indices fixed.
        n.images.push_back(pic.empty() ? nullptr
                                       : std::make_unique<Fl_RGB_Image>(pic.rgb.data(), pic.width, pic.height, 3));
      }
      // Relies on each bitmap button having three pictures in the order off, on, pressed.
      // refresh() finds them at this index, + 1 and + 2.
      entry.picture = n.images.size() - 3;
      b->set_pictures(n.images[entry.picture].get(), n.images[entry.picture + 2].get());
      b->image(n.images[entry.picture].get());
      b->callback(button_cb, bind(n, id, &c));
      widget = b;
      break;
    }
    case ControlKind::check_box: {
      auto* b = new Fl_Check_Button(x, y, cw, ch);
      b->copy_label(c.label.c_str());
      b->labelfont(font_for(c.font_name, false, false));
      b->labelsize(font_size(c.font_scale));
      b->callback(check_cb, bind(n, id, &c));
      widget = b;
      break;
    }
    case ControlKind::radio: {
      auto* b = new Fl_Round_Button(x, y, cw, ch);
      // A toggle button does not switch off its neighbours by itself, as FLTK's radio type would
      // within a group. Which button of a set is on follows from the bound integer, in refresh().
      b->type(FL_TOGGLE_BUTTON);
      b->copy_label(c.label.c_str());
      b->labelfont(font_for(c.font_name, false, false));
      b->labelsize(font_size(c.font_scale));
      b->callback(radio_cb, bind(n, id, &c));
      widget = b;
      break;
    }
    case ControlKind::int_field:
    case ControlKind::real_field:
      if (c.step > 0 && !c.read_only) {
        auto* spin = new Fl_Spinner(x, y, cw, ch);
        const bool whole = c.kind == ControlKind::int_field;
        spin->type(whole ? FL_INT_INPUT : FL_FLOAT_INPUT);
        spin->step(c.step);
        // Without given limits the spinner gets very wide ones, since FLTK's own default range is
        // narrow and would restrict the user.
        spin->range(c.min_value ? *c.min_value : (whole ? -1e9 : -1e300),
                    c.max_value ? *c.max_value : (whole ? 1e9 : 1e300));
        spin->textsize(normal_size);
        spin->callback(spin_cb, bind(n, id, &c));
        entry.spinner = true;
        widget = spin;
        break;
      }
      // A number field without a step, or one that is read-only, is an ordinary text field, and
      // its text is converted when it is committed.
      [[fallthrough]];
    case ControlKind::text_field: {
      Fl_Input* in = c.read_only ? new Fl_Output(x, y, cw, ch) : new Fl_Input(x, y, cw, ch);
      in->textsize(normal_size);
      if (c.max_length > 0) in->maximum_size(c.max_length);
      // Commits when the field loses the focus after a change, and on Enter even if nothing was
      // changed.
      in->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY_ALWAYS);
      in->callback(field_cb, bind(n, id, &c));
      widget = in;
      break;
    }
    case ControlKind::list_box: {
      auto* list = new Fl_Hold_Browser(x, y, cw, ch);
      // Switches off FLTK's "@" formatting, so that items are shown exactly as written.
      list->format_char(0);
      list->textsize(normal_size);
      for (const std::string& item : c.items) list->add(item.c_str());
      // Clicks on the item that is already selected must be reported too; otherwise the second
      // click of a double click would not reach list_cb().
      list->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
      list->callback(list_cb, bind(n, id, &c));
      widget = list;
      break;
    }
    case ControlKind::text_area: {
      n.buffers.push_back(std::make_unique<Fl_Text_Buffer>());
      Fl_Text_Buffer* buf = n.buffers.back().get();
      Fl_Text_Display* d = c.read_only ? new Fl_Text_Display(x, y, cw, ch) : new Fl_Text_Editor(x, y, cw, ch);
      d->buffer(buf);
      d->textfont(c.fixed_font ? FL_COURIER : FL_HELVETICA);
      d->textsize(normal_size);
      entry.buffer = buf;
      widget = d;
      break;
    }
    case ControlKind::edit_box: {
      n.buffers.push_back(std::make_unique<Fl_Text_Buffer>());
      Fl_Text_Buffer* buf = n.buffers.back().get();
      auto* box = new EditBoxWidget(x, y, cw, ch, bind(n, id, &c));
      box->buffer(buf);
      box->textfont(c.fixed_font ? FL_COURIER : FL_HELVETICA);
      box->textsize(normal_size);
      box->box(FL_FLAT_BOX);
      box->scrollbar_align(FL_ALIGN_BOTTOM_RIGHT);
      if (c.edit) {
        box->pushing = true;
        buf->text(c.edit->text.c_str());
        box->pushing = false;
        box->insert_position(static_cast<int>(std::min(c.edit->caret, c.edit->text.size())));
        box->synced_caret = std::min(c.edit->caret, c.edit->text.size());
        // Without a selection, start and end equal the caret. If the buffer does hold one at this
        // point, the comparison in refresh() finds a difference and shows it.
        box->synced_start = box->synced_end = box->synced_caret;
      }
      buf->add_modify_callback(EditBoxWidget::modified, box);
      entry.buffer = buf;
      widget = box;
      break;
    }
    case ControlKind::progress_bar: {
      auto* p = new Fl_Progress(x, y, cw, ch);
      p->minimum(0);
      p->maximum(1);
      p->selection_color(to_fl(c.colour));
      widget = p;
      break;
    }
    case ControlKind::text_window: {
      n.buffers.push_back(std::make_unique<Fl_Text_Buffer>());
      Fl_Text_Buffer* buf = n.buffers.back().get();
      auto* d = new ChannelTextWidget(x, y, cw, ch, this, c.channel);
      d->buffer(buf);
      d->textfont(FL_COURIER);
      d->textsize(normal_size);
      // Lines still pending belong to the views that exist now. The new view takes the whole text
      // of the channel below, so a later flush would otherwise apply the same lines to it as well.
      flush_text();  // the other windows of the channel first
      int lines = 0;
      if (const TextBuffer* t = gui_.text_buffer(c.channel)) {
        std::string all;
        for (const std::string& line : t->lines) {
          if (!all.empty()) all += "\n";
          all += line;
        }
        buf->text(all.c_str());
        lines = static_cast<int>(t->lines.size());
      }
      // From here on flush_text() keeps this view up to date; destroy() has to take it out again
      // before the buffer is freed.
      channels_[c.channel].push_back(ChannelView{buf, d, lines});
      entry.buffer = buf;
      widget = d;
      break;
    }
    case ControlKind::text_array:
      widget = new TextArrayWidget(x, y, cw, ch, &c);
      break;
    case ControlKind::graphics_region: {
      auto* r = new RegionWidget(x, y, cw, ch, this, c.region_id);
      regions_[c.region_id] = r;
      widget = r;
      break;
    }
    case ControlKind::opengl_region: {
      auto* g = new GlWidget(x, y, cw, ch, this, &c);
      // An OpenGL window is a group and opens itself on construction. Without end() the controls
      // created next would be put inside it instead of beside it.
      g->end();
      gl_[c.region_id] = g;
      widget = g;
      break;
    }
    default:
      break;
  }
  entry.widget = widget;
  // Kinds without a widget get no entry, so code that walks the list can use e.widget without
  // testing for null.
  if (widget) n.widgets.push_back(entry);
  return widget;
}

// Lays out one level of controls and creates them at the offset (ox, oy), calling itself for the
// contents of boxes and pages. Coordinates count from the window's corner also inside nested
// groups, as FLTK expects.
void FltkBackend::create(NativeWindow& n, WindowRecord& w, std::vector<Control>& items, int ox, int oy,
                         bool skip_status) {
  std::vector<Placed> placed;
  layout(items, w.description.tab_columns(), placed, skip_status);
  for (const Placed& p : placed) {
    Control& c = *p.control;
    const int x = ox + p.x;
    const int y = oy + p.y;
    switch (c.kind) {
      case ControlKind::box:
      case ControlKind::status_box: {
        auto* g = new Fl_Group(x, y, p.w, p.h);
        if (c.kind == ControlKind::box) {
          g->box(FL_ENGRAVED_FRAME);
          g->copy_label(c.label.c_str());
          g->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
          g->labelsize(normal_size);
        } else {
          g->box(FL_THIN_DOWN_FRAME);
        }
        const int top = c.kind == ControlKind::box ? box_title : box_pad;
        create(n, w, c.children, x + box_pad, y + top);
        // Each container is closed after its children are created, so that the next control goes
        // into the enclosing group again.
        g->end();
        n.widgets.push_back(WidgetEntry{&c, g, nullptr});
        break;
      }
      case ControlKind::parameter_list: {
        // One row per entry, its name and its field, in a list that scrolls.
        auto* scroll = new Fl_Scroll(x, y, p.w, p.h);
        scroll->type(Fl_Scroll::VERTICAL_ALWAYS);
        scroll->box(FL_DOWN_BOX);
        const int row = control_height + row_gap;
        // Half the width without borders goes to the field. In a list 324 wide the field is 150
        // wide and starts at 154, the name takes 146 from 4 on, and the last 20 pixels are left
        // for the scroll bar.
        const int field_width = (p.w - 24) / 2;
        int top = y + 4;
        for (Control& entry : c.children) {
          auto* name = new Fl_Box(x + 4, top, p.w - 28 - field_width, control_height);
          name->copy_label(entry.label.c_str());
          name->labelsize(normal_size);
          name->labelfont(FL_COURIER);
          name->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
          create_one(n, w, entry, x + p.w - 20 - field_width, top, field_width, control_height);
          top += row;
        }
        scroll->end();
        n.widgets.push_back(WidgetEntry{&c, scroll, nullptr});
        break;
      }
      case ControlKind::sheet: {
        auto* tabs = new Fl_Tabs(x, y, p.w, p.h);
        for (Control& page : c.children) {
          auto* g = new Fl_Group(x, y + tab_height, p.w, p.h - tab_height);
          g->copy_label(page.label.c_str());
          g->labelsize(normal_size);
          create(n, w, page.children, x + box_pad, y + tab_height + box_pad);
          g->end();
          n.widgets.push_back(WidgetEntry{&page, g, nullptr});
        }
        tabs->end();
        n.widgets.push_back(WidgetEntry{&c, tabs, nullptr});
        break;
      }
      default: {
        Fl_Widget* widget = create_one(n, w, c, x, y, p.w, p.h);
        // Only the first growing control takes the extra space of a larger window. When show() has
        // already given it to a frame region, win->resizable() is no longer the window itself and
        // this has no effect.
        if (widget && c.grows && n.window->resizable() == n.window) n.window->resizable(widget);
        break;
      }
    }
  }
}

// ---- opening and closing --------------------------------------------------------------

void FltkBackend::show(WindowRecord& w) {
  auto n = std::make_unique<NativeWindow>();
  NativeWindow& nw = *n;
  // Registered before the widgets are built, because refresh() further down finds the window
  // through this map.
  windows_[w.id.value] = std::move(n);
  const Description& d = w.description;
  const std::vector<int>& tabs = d.tab_columns();
  // A window attached to a window with a frame region lives inside it.
  NativeWindow* host = nullptr;
  // Three cases follow from the parent: no parent, a parent without a frame region, whose position
  // only serves as origin, and a parent with one, which becomes the host that contains the new
  // window.
  if (const WindowRecord* parent = gui_.record(d.parent())) {
    NativeWindow* p = native(parent->id);
    if (p && p->frame) host = p;
  }
  nw.inside_frame = host != nullptr;
  nw.parent = host ? d.parent().value : 0;

  // Sizes: title strip, menu bar, frame region, content, and the status box at the foot.
  std::vector<Control>& controls = w.description.controls();
  Control* status = nullptr;
  for (Control& c : controls) {
    if (c.kind == ControlKind::status_box) status = &c;
  }
  std::vector<Placed> unused;
  // The status box is left out here, since it stands at the foot of the window in its own group
  // and is measured apart.
  const Point content = layout(controls, tabs, unused, true);
  const Point status_size = status ? measure(*status, tabs) : Point{0, 0};
  const auto frame = d.frame_region_size();
  const int title = host ? title_height : 0;
  const int bar = d.menu_bar().empty() ? 0 : menu_height;
  int width = std::max({content.x, status_size.x, frame ? frame->x : 0}) + 2 * margin;
  // Example: a menu bar of 25, content 100 high and a status box of 40 give 25 + 10 + 100 + 10 +
  // 44 = 189. The content ends at 135 and the status box starts at 189 - 10 - 40 = 139, so a row
  // gap of 4 lies between them.
  int height = title + bar + margin + (frame ? frame->y + row_gap : 0) + content.y + margin +
               (status ? status_size.y + row_gap : 0);
  width = std::max(width, 160);
  height = std::max(height, bar + 40);
  // A requested size replaces the computed one completely, the minimum sizes included. The status
  // box still follows, as its position is counted from the lower edge.
  if (const auto s = d.size_request()) {
    width = s->x;
    height = s->y;
  }

  Fl_Group::current(nullptr);
  auto* win = new WindowWidget(width, height, this, w.id);
  win->inside_frame = nw.inside_frame;
  nw.window = win;
  // Created with the window, so that bury() can later see when FLTK has deleted it.
  nw.tracker = std::make_unique<Fl_Widget_Tracker>(win);
  win->copy_label(d.caption_text().c_str());
  win->callback(window_cb, bind(nw, w.id, nullptr));
  if (has_style(d.style_flags(), Style::thin_3d) || host) win->box(FL_THIN_UP_BOX);
  win->resizable(win);
  win->begin();
  if (host) {
    auto* strip = new TitleStrip(0, 0, width, title_height, this, w.id);
    strip->copy_label(d.caption_text().c_str());
  }
  if (bar) {
    nw.menu_bar = new MenuBarWidget(0, title, width, menu_height, this, w.id);
    nw.menu_bar->textsize(normal_size);
    build_menu(nw, w.description.menu_bar(), w.id);
    nw.menu_items.push_back(Fl_Menu_Item{});
    // Handed over only when the array is complete, as FLTK keeps the pointer.
    nw.menu_bar->menu(nw.menu_items.data());
  }
  int y = title + bar + margin;
  if (frame) {
    // The frame region is a window of its own inside the main window, so
    // that the windows inside it are cut at its edges; it keeps them where
    // they are placed when it grows with the main window.
    auto* f = new Fl_Window(margin, y, frame->x, frame->y);
    f->box(FL_FLAT_BOX);
    f->color(fl_rgb_color(128, 128, 128));
    f->end();
    // With no resizable widget the frame region leaves its child windows at their size and place
    // when it is resized.
    f->resizable(nullptr);
    nw.frame = f;
    nw.frame_x = margin;
    nw.frame_y = y;
    // Set before create() runs, so the frame region takes precedence over a growing control.
    win->resizable(f);
    y += frame->y + row_gap;
  }
  create(nw, w, controls, margin, y, true);
  if (status) {
    const int sy = height - margin - status_size.y;
    auto* g = new Fl_Group(margin, sy, width - 2 * margin, status_size.y);
    g->box(FL_THIN_DOWN_FRAME);
    create(nw, w, status->children, margin + box_pad, sy + box_pad);
    g->end();
    nw.widgets.push_back(WidgetEntry{status, g, nullptr});
  }
  win->end();
  if (!d.frame_region_size() && win->resizable() == win && !host) {
    win->size_range(width, height, width, height);  // fixed size unless something grows
  }

  // Placement: inside the frame region, or on the screen.
  if (host) {
    win->position(w.geometry.x, w.geometry.y);
    // Added after the window is complete and positioned; its coordinates now count from the frame
    // region's corner.
    host->frame->add(win);
  } else {
    int x = w.geometry.x;
    int yy = w.geometry.y;
    if (const WindowRecord* parent = gui_.record(d.parent())) {
      if (NativeWindow* p = native(parent->id)) {
        // A position is relative to the parent's frame region, or to the parent window itself, for
        // which frame_x and frame_y are 0. With the parent at (200, 100) and offsets (10, 35), a
        // geometry of (5, 5) becomes (215, 140) on the screen.
        x += p->window->x() + p->frame_x;
        yy += p->window->y() + p->frame_y;
      }
    }
    if (has_style(d.style_flags(), Style::maximise) && !has_style(d.style_flags(), Style::minimise)) {
      int sx = 0, sy = 0, sw = 0, sh = 0;
      Fl::screen_work_area(sx, sy, sw, sh);
      win->resize(sx, sy, std::max(sw, width), std::max(sh, height));
    } else if (d.position_request() || gui_.record(d.parent())) {
      // Without a requested position and without a parent, the place is left to the window
      // manager.
      win->position(x, yy);
    }
    // Must precede show(), since FLTK takes the modal state into account when it creates the X
    // window.
    if (w.modal) win->set_modal();
  }
  // Fills in the values and states before the window appears, so the first picture is already the
  // right one.
  refresh(w);
  // While the frame region itself is not on the screen, a subwindow cannot be shown; FLTK shows it
  // together with its parent.
  if (!host || host->frame->shown()) win->show();
  if (host) {
    // The caption as the X server has it, as for the top-level windows.
    if (win->shown()) XStoreName(fl_display, fl_xid(win), d.caption_text().c_str());
  } else {
    if (has_style(d.style_flags(), Style::minimise) && !has_style(d.style_flags(), Style::maximise)) win->iconize();
    apply_window_manager_hints(*win, d.style_flags());
  }
  Fl::flush();
  // Records the place and size the window really has, as they may differ from the request. For a
  // window outside a frame region the parent's offset is then taken off again, so (215, 140) in
  // the example above is stored as (5, 5) and place() can use it unchanged.
  w.geometry = Rect{win->x(), win->y(), win->w(), win->h()};
  if (host) {
    // Positions inside the frame region are those of its window.
  } else if (const WindowRecord* parent = gui_.record(d.parent())) {
    if (NativeWindow* p = native(parent->id)) {
      w.geometry.x -= p->window->x() + p->frame_x;
      w.geometry.y -= p->window->y() + p->frame_y;
    }
  }
}

// Takes the window out of the maps first and then hides it, so that events caused by hiding no
// longer find it. The window's controls must still exist at this point, because the entries point
// to them.
void FltkBackend::destroy(WindowRecord& w) {
  auto it = windows_.find(w.id.value);
  if (it == windows_.end()) return;
  std::unique_ptr<NativeWindow> n = std::move(it->second);
  windows_.erase(it);
  for (const WidgetEntry& e : n->widgets) {
    const Control& c = *e.control;
    if (c.kind == ControlKind::graphics_region) regions_.erase(c.region_id);
    if (c.kind == ControlKind::opengl_region) gl_.erase(c.region_id);
    if (c.kind == ControlKind::text_window) {
      auto& list = channels_[c.channel];
      // The view is recognised by its buffer, since several windows can show the same channel and
      // the others must stay in the list.
      list.erase(std::remove_if(list.begin(), list.end(), [&](const ChannelView& v) { return v.buffer == e.buffer; }),
                 list.end());
    }
  }
  // The widgets live on until FLTK releases them: they must not call back
  // into records that are gone, nor show buffers that are freed.
  for (const WidgetEntry& e : n->widgets) {
    if (e.buffer) static_cast<Fl_Text_Display*>(e.widget)->buffer(nullptr);
    e.widget->callback(static_cast<Fl_Callback*>(nullptr), nullptr);
    e.widget->when(FL_WHEN_NEVER);
  }
  n->window->callback(static_cast<Fl_Callback*>(nullptr), nullptr);
  n->window->hide();
  // A window inside a frame region leaves it, so that its parent's release
  // does not release it a second time.
  if (Fl_Group* g = n->window->parent()) {
    g->remove(n->window);
    if (Fl_Window* top = g->window()) top->redraw();
  }
  Fl::delete_widget(n->window);
  // Keeps buffers, pictures, menu entries and bindings alive until bury() sees that the widgets
  // are gone.
  graveyard_.push_back(std::move(n));
}

void FltkBackend::place(WindowRecord& w) {
  NativeWindow* n = native(w.id);
  if (!n) return;
  // A width or height of 0 or less means that the present one is kept, so a window can be moved
  // without naming its size.
  const int width = w.geometry.width > 0 ? w.geometry.width : n->window->w();
  const int height = w.geometry.height > 0 ? w.geometry.height : n->window->h();
  if (n->inside_frame) {
    n->window->resize(w.geometry.x, w.geometry.y, width, height);
    return;
  }
  int x = w.geometry.x;
  int y = w.geometry.y;
  if (const WindowRecord* parent = gui_.record(w.description.parent())) {
    if (NativeWindow* p = native(parent->id)) {
      x += p->window->x() + p->frame_x;
      y += p->window->y() + p->frame_y;
    }
  }
  // Lifts the fixed size that show() gives to windows without a growing control; the window
  // manager could otherwise refuse the new size. The window can be resized by the user from then
  // on.
  n->window->size_range(10, 10);
  n->window->resize(x, y, width, height);
}

// Copies the bound program values into the widgets. Values are mostly compared first and set only
// when different, which avoids needless redraws and keeps the cursor in the field where it is.
void FltkBackend::refresh(WindowRecord& w) {
  NativeWindow* n = native(w.id);
  if (!n) return;
  for (const WidgetEntry& e : n->widgets) {
    const Control& c = *e.control;
    Fl_Widget* widget = e.widget;
    // Controls without a bound integer keep their state. Switching a group off also makes the
    // controls inside it inactive.
    if (c.enabled) {
      if (*c.enabled) {
        widget->activate();
      } else {
        widget->deactivate();
      }
    }
    switch (c.kind) {
      case ControlKind::status_text:
      case ControlKind::int_field:
      case ControlKind::real_field:
      case ControlKind::text_field: {
        if (e.spinner) {
          auto* spin = static_cast<Fl_Spinner*>(widget);
          const double v = c.kind == ControlKind::int_field ? *c.int_value : *c.real_value;
          if (spin->value() != v) spin->value(v);
          break;
        }
        auto* in = static_cast<Fl_Input*>(widget);
        // A field with the focus may contain half-typed input that is not committed yet, and it
        // must not be overwritten. Status texts are only for display and are always updated.
        if (Fl::focus() == in && c.kind != ControlKind::status_text) break;
        const std::string v = Gui::field_text(c);
        if (v != in->value()) in->value(v.c_str());
        break;
      }
      case ControlKind::check_box:
        static_cast<Fl_Button*>(widget)->value(*c.int_value != 0);
        break;
      case ControlKind::radio:
        static_cast<Fl_Button*>(widget)->value(*c.int_value == c.radio_value);
        break;
      case ControlKind::list_box: {
        auto* list = static_cast<Fl_Hold_Browser*>(widget);
        // Setting the value also when it is the same could scroll the list away from where the
        // user has moved it.
        if (list->value() != *c.int_value) list->value(*c.int_value);
        break;
      }
      case ControlKind::text_area: {
        if (!c.read_only && Fl::focus() == widget) break;  // the user is writing in it
        char* now = e.buffer->text();
        if (c.text_value && *c.text_value != now) e.buffer->text(c.text_value->c_str());
        std::free(now);
        break;
      }
      case ControlKind::edit_box: {
        if (!c.edit || !e.buffer) break;
        auto* box = static_cast<EditBoxWidget*>(widget);
        const EditBuffer& edit = *c.edit;
        char* now = e.buffer->text();
        const bool new_text = edit.text != now;
        if (new_text) {
          box->pushing = true;
          e.buffer->text(edit.text.c_str());
          box->pushing = false;
        }
        std::free(now);
        // Only a move of the program's (or a new text) is shown: the user's
        // own moves are in the buffer already.
        if (!new_text && edit.caret == box->synced_caret && edit.selection_start == box->synced_start &&
            edit.selection_end == box->synced_end) {
          break;
        }
        // A new text drops the toolkit's selection and caret, so both are set again from the
        // EditBuffer even if its numbers have not changed.
        if (edit.has_selection()) {
          e.buffer->select(static_cast<int>(edit.selection_start), static_cast<int>(edit.selection_end));
        } else {
          e.buffer->unselect();
        }
        box->insert_position(static_cast<int>(std::min(edit.caret, edit.text.size())));
        box->show_insert_position();
        box->synced_caret = edit.caret;
        box->synced_start = edit.selection_start;
        box->synced_end = edit.selection_end;
        break;
      }
      case ControlKind::progress_bar:
        // The bar runs from 0 to 1. Values outside are drawn as empty or full, and the bound value
        // itself stays as it is.
        static_cast<Fl_Progress*>(widget)->value(static_cast<float>(std::clamp(*c.real_value, 0.0, 1.0)));
        break;
      case ControlKind::text_array:
        widget->redraw();
        break;
      case ControlKind::bitmap_button: {
        // "on" while its state is set, "off" otherwise.
        Fl_RGB_Image* on = n->images[e.picture + 1].get();
        Fl_RGB_Image* off = n->images[e.picture].get();
        // Without an "on" picture the button keeps the "off" one in both states. A button bound to
        // no integer counts as off.
        Fl_RGB_Image* shown = c.int_value && *c.int_value && on ? on : off;
        static_cast<PictureButton*>(widget)->set_pictures(shown, n->images[e.picture + 2].get());
        widget->image(shown);
        widget->redraw();
        break;
      }
      default:
        break;
    }
  }
  sync_menu(*n);
  // Only descriptions with a bound cursor selector touch the mouse pointer: 2 shows the wait
  // cursor and any other value the normal one.
  if (int* selector = w.description.cursor_selector()) n->window->cursor(*selector == 2 ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
}

// Takes over what the user has typed in fields that have not lost the focus yet. Only texts that
// differ from the stored value are committed, so unchanged fields cause no actions.
void FltkBackend::commit_fields(WindowRecord& w) {
  NativeWindow* n = native(w.id);
  if (!n) return;
  for (const WidgetEntry& e : n->widgets) {
    Control& c = *e.control;
    if (c.read_only) continue;
    if (e.spinner) {
      const std::string text = spin_text(c, static_cast<Fl_Spinner*>(e.widget)->value());
      if (text != Gui::field_text(c)) gui_.commit_field(w, c, text);
      // Committing can run program code that closes this very window. Its controls and this loop's
      // entries may then no longer be used, so the function returns at once.
      if (!gui_.record(w.id)) return;
    } else if (c.kind == ControlKind::int_field || c.kind == ControlKind::real_field ||
               c.kind == ControlKind::text_field) {
      const std::string text = static_cast<Fl_Input*>(e.widget)->value();
      if (text != Gui::field_text(c)) gui_.commit_field(w, c, text);
      if (!gui_.record(w.id)) return;
    } else if (c.kind == ControlKind::text_area && e.buffer) {
      char* text = e.buffer->text();
      const std::string t = text;
      std::free(text);
      if (c.text_value && t != *c.text_value) gui_.commit_field(w, c, t);
      if (!gui_.record(w.id)) return;
    }
  }
}

// ---- text windows -----------------------------------------------------------------------

void FltkBackend::text_appended(int channel, std::string_view line, int dropped) {
  // Without a view nothing is kept: a text window opened later loads the whole channel in
  // create_one().
  if (!channels_.count(channel)) return;
  PendingText& p = pending_[channel];
  p.dropped += std::abs(dropped);
  // A negative count means lines that went away without a new one being written. Its size is added
  // to the dropped lines, but no line is stored.
  if (dropped >= 0) p.lines.emplace_back(line);
}

// Brings the text windows up to date with the lines written since the last
// dispatch: one removal at the front and one append per window, however many
// lines came (the run log can grow by thousands between two redraws).
void FltkBackend::flush_text() {
  for (auto& [channel, p] : pending_) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) continue;
    for (ChannelView& v : it->second) {
      // Example: a window holds 3 lines, 5 were dropped and 10 are pending. The 3 old lines are
      // removed, the first 2 pending ones are skipped, and the other 8 are appended. Each view is
      // reckoned by itself, as they may hold different numbers of lines.
      const int remove = std::min(p.dropped, v.lines);
      if (remove > 0) {
        v.buffer->remove(0, v.buffer->skip_lines(0, remove));
        v.lines -= remove;
      }
      // Lines written and dropped again before this flush never show.
      const std::size_t skip = static_cast<std::size_t>(p.dropped - remove);
      std::string add;
      for (std::size_t k = skip; k < p.lines.size(); ++k) {
        // The buffer's text has no line break at its end, so the break goes in front of a new
        // line, unless the text is still empty.
        if (v.lines > 0 || !add.empty()) add += "\n";
        add += p.lines[k];
      }
      if (skip < p.lines.size()) {
        v.buffer->append(add.c_str());
        v.lines += static_cast<int>(p.lines.size() - skip);
        // Puts the caret at the end and scrolls there, so the window follows the newest line.
        // Views that got no new line keep their position.
        v.display->insert_position(v.buffer->length());
        v.display->show_insert_position();
      }
    }
  }
  pending_.clear();
}

std::string FltkBackend::selected_text(int channel) {
  // Pending lines are applied first, as a removal at the front shifts the text and with it the
  // selection. When several windows show the channel, the first one with a selection is used.
  flush_text();
  auto it = channels_.find(channel);
  if (it == channels_.end()) return {};
  for (ChannelView& v : it->second) {
    if (!v.buffer->selected()) continue;
    char* s = v.buffer->selection_text();
    std::string out = s;
    std::free(s);
    return out;
  }
  return {};
}

// ---- OpenGL ---------------------------------------------------------------------------------

Image FltkBackend::gl_read(int id) {
  GlWidget& g = gl(id);
  g.make_current();
  const int w = g.pixel_w();
  const int h = g.pixel_h();
  if (g.control()->double_buffer && g.control()->on_gl) {
    // Draw the scene again into the back buffer and read it there: the
    // front buffer of a window on the screen may be covered.
    g.in_draw = true;
    if (!g.valid()) {
      glViewport(0, 0, w, h);
      gui_.invoke_gl(g.control()->on_gl, GlReason::resize);
      // Records that viewport and size are settled, so the next draw() does not run the resize
      // call-back a second time.
      g.valid(1);
    }
    gui_.invoke_gl(g.control()->on_gl, GlReason::dirty);
    g.in_draw = false;
    glReadBuffer(GL_BACK);
  } else {
    glReadBuffer(g.control()->double_buffer ? GL_BACK : GL_FRONT);
  }
  glFinish();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
  // OpenGL pads each row to a multiple of 4 bytes by default. A width of 5 needs 15 bytes per row
  // and would be written as 16, which runs past the end of the tightly sized array.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (g.control()->double_buffer) g.swap_buffers();
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    // OpenGL delivers the lowest row first, and the image starts at the top. With h = 3, row 0 of
    // the image is taken from row 2 of the pixels.
    const unsigned char* row = pixels.data() + static_cast<std::size_t>(h - 1 - y) * w * 3;
    for (int x = 0; x < w; ++x) img.set_pixel(x, y, {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  return img;
}

// ---- inspection -------------------------------------------------------------------------------

std::optional<Node> FltkBackend::native_snapshot(const WindowRecord& w) const {
  NativeWindow* n = native(w.id);
  if (!n) return std::nullopt;
  // Showing the pending lines changes the toolkit buffers, though not what the window layer sees.
  // Without it the snapshot could miss lines already written.
  const_cast<FltkBackend*>(this)->flush_text();
  Node win;
  win.kind = "window";
  win.label = n->window->label() ? n->window->label() : "";
  win.state["shown"] = n->window->shown() ? "1" : "0";
  if (n->window->shown()) {
    char* name = nullptr;
    // The title is read back from the X server and can thus be compared with the toolkit's own
    // label. Xlib allocates the string, so XFree() has to release it.
    if (XFetchName(fl_display, fl_xid(n->window), &name) && name) {
      win.state["x11_title"] = name;
      XFree(name);
    }
  }
  win.state["geometry"] = std::to_string(n->window->x()) + "," + std::to_string(n->window->y()) + " " +
                          std::to_string(n->window->w()) + "x" + std::to_string(n->window->h());
  // Where the window and its drawing areas and text windows are on the
  // screen (root window pixels), for a capture of the screen.
  int root_x = 0;
  int root_y = 0;
  if (n->window->shown()) {
    ::Window child = 0;
    // Gives the screen position of the window's corner, also for a window nested in a frame
    // region, where x() and y() count from the parent. While the window is hidden the origin stays
    // at 0.
    XTranslateCoordinates(fl_display, fl_xid(n->window), RootWindow(fl_display, fl_screen), 0, 0, &root_x, &root_y,
                          &child);
  }
  auto screen_rect = [&](int x, int y, int w, int h) {
    return std::to_string(root_x + x) + "," + std::to_string(root_y + y) + " " + std::to_string(w) + "x" +
           std::to_string(h);
  };
  win.state["screen"] = screen_rect(0, 0, n->window->w(), n->window->h());
  win.state["inside_frame"] = n->inside_frame ? "1" : "0";
  if (n->frame) {
    Node f;
    f.kind = "frame_region";
    f.state["screen"] = screen_rect(n->frame->x(), n->frame->y(), n->frame->w(), n->frame->h());
    win.children.push_back(std::move(f));
  }
  for (const WidgetEntry& e : n->widgets) {
    if (e.control->kind != ControlKind::graphics_region && e.control->kind != ControlKind::opengl_region) continue;
    Node r;
    r.kind = e.control->kind == ControlKind::graphics_region ? "graphics_region" : "opengl_region";
    r.state["id"] = std::to_string(e.control->region_id);
    // An OpenGL region is a window of its own, placed in its window.
    r.state["screen"] = screen_rect(e.widget->x(), e.widget->y(), e.widget->w(), e.widget->h());
    win.children.push_back(std::move(r));
  }
  // The buttons with their labels and where they are, for a click.
  for (const WidgetEntry& e : n->widgets) {
    if (e.control->kind != ControlKind::button && e.control->kind != ControlKind::bitmap_button) continue;
    Node b;
    b.kind = e.control->kind == ControlKind::button ? "button" : "bitmap_button";
    b.label = e.control->label;
    b.state["enabled"] = e.widget->active() ? "1" : "0";
    b.state["screen"] = screen_rect(e.widget->x(), e.widget->y(), e.widget->w(), e.widget->h());
    win.children.push_back(std::move(b));
  }
  if (n->menu_bar) {
    Node bar;
    bar.kind = "menu_bar";
    // The stack holds the open menus, with the bar at the bottom. Its pointers refer to the last
    // child of each level; entries are added only to the innermost menu, so the vectors that
    // contain the open ones are not reallocated.
    std::vector<Node*> stack{&bar};
    const Fl_Menu_Item* items = n->menu_bar->menu();
    for (int i = 0; stack.size() > 0 && i < n->menu_bar->size(); ++i) {
      const Fl_Menu_Item& e = items[i];
      // An entry without text ends a submenu. The one that ends the whole array finds only the bar
      // on the stack and must not remove it.
      if (!e.text) {
        if (stack.size() > 1) stack.pop_back();
        continue;
      }
      Node item;
      item.kind = e.submenu() ? "menu" : "item";
      item.label = e.text;
      item.state["enabled"] = e.active() ? "1" : "0";
      if (e.checkbox()) item.state["checked"] = e.value() ? "1" : "0";
      stack.back()->children.push_back(item);
      Node* added = &stack.back()->children.back();
      if (e.flags & FL_MENU_DIVIDER) stack.back()->children.push_back(Node{"separator", "", {}, {}});
      if (e.submenu()) stack.push_back(added);
    }
    win.children.push_back(std::move(bar));
  }
  // The edit boxes as their toolkit buffers hold them: the text, the caret
  // and the selection, and where they are on the screen.
  for (const WidgetEntry& e : n->widgets) {
    if (e.control->kind != ControlKind::edit_box || !e.buffer) continue;
    auto* box = static_cast<EditBoxWidget*>(e.widget);
    Node t;
    t.kind = "edit_box";
    t.label = e.control->label;
    char* text = e.buffer->text();
    t.state["value"] = text;
    std::free(text);
    t.state["caret"] = std::to_string(box->insert_position());
    int start = 0;
    int end = 0;
    // The selection is reported only when there is one; a missing "selection" state means that
    // nothing is selected.
    if (e.buffer->selection_position(&start, &end) && end > start) {
      char* selected = e.buffer->selection_text();
      t.state["selection"] = selected;
      std::free(selected);
    }
    t.state["screen"] = screen_rect(e.widget->x(), e.widget->y(), e.widget->w(), e.widget->h());
    win.children.push_back(std::move(t));
  }
  // The text windows as their toolkit buffers hold them.
  for (const WidgetEntry& e : n->widgets) {
    if (e.control->kind != ControlKind::text_window || !e.buffer) continue;
    Node t;
    t.kind = "text_window";
    t.state["channel"] = std::to_string(e.control->channel);
    char* text = e.buffer->text();
    const std::string all = text;
    std::free(text);
    // The number of line breaks plus one, since the last line has no break behind it. An empty
    // buffer is reported as 0 lines and not as 1.
    t.state["lines"] = all.empty() ? "0" : std::to_string(std::count(all.begin(), all.end(), '\n') + 1);
    const std::size_t last = all.rfind('\n');
    // The text after the last break. For a single line, where no break is found, the last and the
    // first line are both the whole text.
    t.state["last"] = last == std::string::npos ? all : all.substr(last + 1);
    t.state["first"] = all.substr(0, all.find('\n'));
    t.state["screen"] = screen_rect(e.widget->x(), e.widget->y(), e.widget->w(), e.widget->h());
    win.children.push_back(std::move(t));
  }
  return win;
}

Image FltkBackend::screenshot(WindowRecord& w) {
  flush_text();
  NativeWindow* n = native(w.id);
  if (!n || !n->window->shown()) return {};
  // Paints what is still waiting to be redrawn before the picture is taken.
  Fl::flush();
  // The window as FLTK draws it, into an image of its own: other windows on
  // the screen (other programs' among them) cannot cover it there.
  Fl_Window* win = n->window;
  auto* surface = new Fl_Image_Surface(win->w(), win->h());
  surface->set_current();
  surface->draw(win, 0, 0);
  // image() returns a new picture that belongs to the caller. It has to be fetched before the
  // surface is deleted, and it is released below when its pixels are copied.
  Fl_RGB_Image* picture = surface->image();
  delete surface;
  Fl_Display_Device::display_device()->set_current();
  Image img(win->w(), win->h());
  if (picture && picture->d() >= 3 && picture->data() && picture->data()[0]) {
    const auto* data = reinterpret_cast<const unsigned char*>(picture->data()[0]);
    const int depth = picture->d();
    // A line size of 0 is FLTK's way of saying that the rows follow each other without padding.
    const int line = picture->ld() ? picture->ld() : picture->w() * depth;
    for (int y = 0; y < std::min(img.height, picture->h()); ++y) {
      for (int x = 0; x < std::min(img.width, picture->w()); ++x) {
        const unsigned char* px = data + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * depth;
        img.set_pixel(x, y, {px[0], px[1], px[2]});
      }
    }
  }
  delete picture;
  // OpenGL regions: their own pictures, read back from their buffers.
  for (const WidgetEntry& e : n->widgets) {
    if (e.control->kind != ControlKind::opengl_region) continue;
    // OpenGL contents are not part of what FLTK draws into the surface, so each region is read by
    // gl_read() and copied over its place in the window.
    const Image g = gl_read(e.control->region_id);
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) img.set_pixel(e.widget->x() + x, e.widget->y() + y, g.pixel(x, y));
    }
  }
  return img;
}

}  // namespace

// Passes on the exception of the constructor when no display can be opened. The backend keeps a
// reference to gui, which therefore has to outlive it.
std::unique_ptr<Backend> make_fltk_backend(Gui& gui) { return std::make_unique<FltkBackend>(gui); }

// Tells beforehand whether windows could be shown, without creating a backend: an unset or empty
// DISPLAY answers no at once, and otherwise a connection is opened on trial. The answer holds for
// this moment only.
bool display_available() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  // If this was the server's only client it may reset itself now, which is why the backend's
  // constructor tries several times to connect.
  XCloseDisplay(d);
  return true;
}

}  // namespace tyx::gui
