// The window layer: windows, menus, boxes, dialogs, drawing areas and the
// OpenGL view of both programs, behind one typed API with two backends.
//
// A program owns one `Gui` and passes it by reference. Windows are described
// with `Description` (gui_description.hpp) and opened with `open` (modeless:
// returns at once) or `run_modal` (returns when the window has closed, with
// its closing code). Everything runs on one thread; call-backs run inside
// `run`, `yield`, modal windows and the simulated user actions below.
//
// Backends:
// - headless: records every window with its controls, bound values and
//   states as a tree (`snapshot`, `print`), answers modal windows from a
//   script (`answer_next`; without one it presses the default button), and
//   still draws graphics regions (Cairo images) and OpenGL regions (OSMesa).
//   Batch runs and machines without a display use it.
// - fltk: shows the same descriptions in real windows.
//
// Closing rules. A window closes when a button without call-back is pressed
// (closing code: the button's number, counted from 1 in description order),
// when a call-back of the window returns 0 (code: that button's number, else
// 0), when the user closes it (close box, Escape where allowed, code 0) and
// its closure call-back does not refuse, when the program sets its keep-open
// control to 0 and calls `update` on it, or with `close`. Attached windows
// close with their parent (their closure call-backs are not asked).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.hpp"
#include "platform/gui_description.hpp"
#include "platform/image.hpp"

namespace tyx::gui {

enum class BackendKind { headless, fltk };

// Headless when asked for, or when no display can be opened; FLTK otherwise.
BackendKind choose_backend(bool headless_requested);

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The corners of a rubber-band selection, in pixels (both included).
struct Selection {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// One node of the tree of open windows: a window, a menu, a menu item or a
// control, with its label and its current state.
struct Node {
  std::string kind;   // "window", "menu", "item", "separator", "text", "button", ...
  std::string label;  // caption, label or text as described
  std::map<std::string, std::string> state;  // "enabled" "0"/"1", "checked", "value", "style", ...
  std::vector<Node> children;

  // The first node below this one (depth first) with this label (compared
  // as described, or with the "&" marks removed) and, if given, this kind.
  const Node* find(std::string_view label, std::string_view kind = {}) const;
  // The state word, "" when absent.
  std::string get(const std::string& key) const;
};

// The tree as indented text, one node per line.
std::string print(const Node& node);

// One scripted action of the headless answer to a modal window.
struct ScriptStep {
  enum class Kind { tick, type, choose, select, activate, press, escape, close_box, click };
  Kind kind = Kind::press;
  std::string label;
  std::string text;
  int value = 0;
  Point at;  // click: the position in the drawing area `value`
};

// How to answer the next modal window. After the steps, a window still open
// gets its default button pressed; without a default button it is closed
// (closing code 0).
struct Answer {
  std::string caption;  // expected caption ("" any); a different one is a ScriptError
  std::vector<ScriptStep> steps;

  Answer& tick(std::string check_box, int value = 1);
  Answer& type(std::string field, std::string text);
  Answer& choose(std::string radio);
  Answer& select(std::string list, int item);  // item 1 = first
  // A double click on an item of a list: it is selected and the list's
  // activation call-back runs.
  Answer& double_click(std::string list, int item);
  Answer& press(std::string button);
  Answer& escape();
  Answer& close_box();
  // A left click at (x, y) of drawing area `region_id` (press and release).
  Answer& click(int region_id, int x, int y);
};

// A script step that does not fit the window it is applied to.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A modal window that was shown: its tree when it opened and how it closed.
struct ModalRecord {
  Node window;
  int closing_code = 0;
};

struct Clipboard {
  std::string text;
  Image image;
  int copies = 0;  // number of copies made so far
};

struct TextBuffer {
  std::deque<std::string> lines;
};

class Backend;
struct WindowRecord;
struct RegionRecord;

class Gui {
 public:
  explicit Gui(BackendKind kind = BackendKind::headless);
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  BackendKind backend_kind() const;

  // ---- windows
  WindowId open(Description description);
  int run_modal(Description description);
  bool is_open(WindowId id) const;
  // Closes a window (and its attached windows) without asking its closure call-back.
  void close(WindowId id, int closing_code = 0);
  // The user's request to close a window (close box, Exit): its closure call-back may refuse.
  // True when the window closed.
  bool request_close(WindowId id);
  // The window-update call: closes every open window whose keep-open control
  // is `variable` and holds 0, and shows every control bound to it again.
  void update(const int& variable);
  void update(const double& variable);
  void update(const std::string& variable);
  // Shows every bound control and every menu state again.
  void refresh();
  // Runs pending events (button presses, redraws) and returns.
  void yield();
  // Bounds how often `yield` runs the toolkit's events and redraws the
  // screen: at most `per_second` times a second (0, the default: at every
  // yield). What was drawn in between shows at the next such yield, and a
  // wait, a modal window and the main loop always bring the screen up to
  // date. A loop that yields after every small piece of drawing (the live
  // drawing of rays) then costs no more than its drawing; a button pressed
  // meanwhile is handled at the next such yield. Headless: no effect.
  void set_refresh_limit(double per_second);
  // Runs events as `yield` does, but first waits up to `seconds` for one
  // when none is pending: a loop that waits for the user (a paused run)
  // sleeps instead of spinning, and an event ends the wait at once.
  void wait(double seconds);
  // Runs events until no window is open.
  void run();
  // Runs `event` at the next yield or event dispatch.
  void post(std::function<void()> event);

  // ---- window placement
  void move(WindowId id, int x, int y);
  void resize(WindowId id, int width, int height);
  void focus(WindowId id);
  WindowId focused() const;
  Rect geometry(WindowId id) const;
  // The size of the window's frame region as it is now (it grows with its
  // window); none when the window has no frame region.
  std::optional<Point> frame_region_size(WindowId id) const;
  // How much larger the window is than the control that follows its size
  // (`grow`): its title strip, borders and margins, in pixels each way; 0
  // headless, where nothing is drawn around the controls.
  Point decoration_size(WindowId id) const;
  ScreenSize screen_size() const;
  void set_screen_size(ScreenSize size);  // headless backend only

  // ---- drawing areas
  bool has_region(int region_id) const;
  // The drawing area of graphics region `region_id`; throws
  // std::invalid_argument when no open window has it.
  Canvas& canvas(int region_id);
  // Shows the region again after drawing (done at every yield anyway).
  void show_region(int region_id);
  void set_selection_mode(int region_id, bool on);
  std::optional<Selection> selected_area(int region_id) const;
  // Copies the rectangle with corners (x1, y1), (x2, y2), both included, to the clipboard.
  void copy_region_to_clipboard(int region_id, int x1, int y1, int x2, int y2);

  // ---- OpenGL regions
  bool has_gl_region(int region_id) const;
  // Makes the region's OpenGL 1.1 context current.
  void gl_make_current(int region_id);
  // Shows the back buffer (ignored while the region's own call-back draws; the
  // platform shows the picture after it).
  void gl_swap(int region_id);
  Point gl_size(int region_id) const;
  // Runs the region's call-back for a redraw, with its context current.
  void gl_redraw(int region_id);
  // The region's picture, top row first.
  Image gl_read(int region_id);

  // ---- text windows
  // The function that receives the records written on `channel` (attach it
  // to the channel table); each record becomes one line of the channel's
  // text windows.
  std::function<void(std::string_view)> text_sink(int channel);
  void append_text(int channel, std::string_view record);
  // The lines kept for `channel`, joined by '\n'.
  std::string text_of(int channel) const;
  int line_count(int channel) const;
  // The most lines a text window keeps (default 5000); older lines are dropped.
  void set_text_window_line_limit(int lines);
  // Copies the selected text of the channel's text window (all of it when
  // nothing is selected) to the clipboard.
  void copy_text_window(int channel);

  // ---- clipboard
  void copy_text(std::string text);
  void copy_image(const Image& image);
  const Clipboard& clipboard() const;

  // ---- editors: text boxes bound to an EditBuffer (edit_buffer.hpp)
  // The edit-file action: the file's text into the buffer, shown at once;
  // false (buffer unchanged, `error` saying why) when it cannot be read.
  bool edit_file(EditBuffer& buffer, const std::string& path, std::string* error = nullptr);
  // The edit-file-save action: the whole text written to the file, every
  // step checked; false (`error` saying why) when it failed.
  bool edit_file_save(EditBuffer& buffer, const std::string& path, std::string* error = nullptr);
  // The platform's own save dialog: a modal "Save As" window with the file
  // name and its filter; nothing when cancelled.
  std::optional<std::string> save_file_dialog(const std::string& filter, const std::string& proposed);
  // The clipboard actions on an edit box: copy and cut take the selection,
  // paste puts the clipboard's text in place of it (or at the caret).
  void edit_copy(EditBuffer& buffer);
  void edit_cut(EditBuffer& buffer);
  void edit_paste(EditBuffer& buffer);
  // The search and the caret move of edit_buffer.hpp, shown at once.
  bool find_edit_string(EditBuffer& buffer, std::string_view needle, bool backwards, bool match_case, bool select);
  std::size_t advance_edit_buffer(EditBuffer& buffer, long characters);
  // The user types into the window's edit box at its caret (the selection
  // replaced); runs the box's change call-back.
  bool edit_type(WindowId id, std::string_view typed);
  // The buffer was edited by the user: runs the change call-backs of the
  // edit boxes bound to it and shows it again.
  void edited(EditBuffer& buffer);

  // ---- printing stand-in
  // Asks for the PDF file that a print job goes to: a modal "Print" window
  // with the file name and OK / Cancel. Nothing when cancelled.
  std::optional<std::string> printer_dialog(const std::string& proposed_file);

  // ---- inspection
  Node snapshot() const;
  Node snapshot(WindowId id) const;
  std::string print() const;
  // The tree read back from the toolkit's own windows and menus (the FLTK
  // backend); the headless backend gives `snapshot()`.
  Node native_snapshot() const;
  // The window's picture as the toolkit draws it, OpenGL regions included
  // (FLTK; other windows on the screen cannot cover it); empty headless.
  Image screenshot(WindowId id);
  const std::vector<ModalRecord>& modal_log() const;
  // All windows opened so far and still open, in the order of opening.
  std::vector<WindowId> windows() const;
  // The open window with this caption (the first one), or no window.
  WindowId find_window(std::string_view caption) const;

  // ---- the script of the headless backend
  Answer& answer_next(std::string caption = {});
  std::size_t pending_answers() const;

  // ---- user actions (simulated by tests, sent by the FLTK glue)
  // Chooses a menu item by its labels from the menu bar down. False when an
  // item is missing or grey.
  bool choose_menu(WindowId id, const std::vector<std::string>& path);
  bool press(WindowId id, std::string_view button);
  bool tick(WindowId id, std::string_view check_box, int value = 1);
  bool type(WindowId id, std::string_view field, std::string_view text);
  bool choose(WindowId id, std::string_view radio);
  bool select(WindowId id, std::string_view list, int item, bool activate = false);
  bool escape(WindowId id);
  // Mouse and resize events of a graphics region. A press gives the region
  // the keyboard focus.
  void region_event(int region_id, RegionEvent event);
  // A drag with the left button from `from` to `to` (press, move, release);
  // in selection mode it selects that rectangle.
  void drag(int region_id, Point from, Point to);

  // ---- for the backends
  WindowRecord* record(WindowId id) const;
  RegionRecord* region(int region_id) const;
  void press_control(WindowRecord& w, Control& c);
  void activate_menu(WindowRecord& w, MenuItem& item);
  void toggle_check(WindowRecord& w, Control& c, int value);
  void choose_radio(WindowRecord& w, Control& c);
  void select_item(WindowRecord& w, Control& c, int item, bool activate);
  // Parses `text` into the field's variable, applying its limits and length;
  // false (variable unchanged) when the text is not a number.
  bool commit_field(WindowRecord& w, Control& c, std::string_view text);
  // Runs a call-back, then refreshes every window.
  int invoke(const Action& action);
  int invoke_region(const RegionAction& action, const RegionEvent& e);
  // Runs an OpenGL region's call-back (no refresh: it runs while the toolkit draws).
  int invoke_gl(const GlAction& action, GlReason reason);
  // The keyboard focus went to control c of window w (nullptr: to none of
  // its controls); runs the window's focus monitor when the control changed.
  // Typing into a field and pressing the mouse in a drawing area report it.
  void control_focused(WindowRecord& w, Control* c, Point mouse = {});
  // Shows the regions drawn into since the last call and runs posted events.
  void after_events();
  int text_window_line_limit() const;
  const TextBuffer* text_buffer(int channel) const;
  Backend& backend();
  // The number of a button among the buttons of its window, from 1.
  int button_number(const WindowRecord& w, const Control& c) const;
  // The bound text of a field as it is shown.
  static std::string field_text(const Control& c);

 private:
  struct State;
  WindowId open_window(Description description, bool modal);
  void close_record(WindowRecord& w, int code);
  void answer_modal(WindowRecord& w);
  void collect_closed();
  void dispatch_posted();
  Control* find_control(WindowRecord& w, std::string_view label, ControlKind kind) const;
  std::unique_ptr<State> s_;
};

}  // namespace tyx::gui
