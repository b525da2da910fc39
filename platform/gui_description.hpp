// Window descriptions of the window layer.
//
// A window, dialog or box is described by a `Description`, built call by call
// in the order in which the window shows its parts, and then handed to
// `Gui::open` (modeless) or `Gui::run_modal` (modal). The calls follow the
// layout of the window: controls are placed left to right in rows,
// `new_line` starts the next row, `centre` centres the rest of the row,
// `begin_box` ... `end_box` draw a named box around their controls, and
// `begin_sheet` / `page` / `end_sheet` make a property sheet of pages.
//
// Controls are bound to the caller's variables by reference: the variable
// must outlive the window. The window shows the variable's value when it
// opens and again after every call-back and every `Gui::update`; a control
// the user changes writes the variable at once (fields when they lose the
// focus, after their limits are applied).
//
// Call-backs return 1 when their window stays open and 0 when it may close.
// Every text given here is shown literally; only `message` reads the
// program's own colour and bold mark-up (see message_markup.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/edit_buffer.hpp"
#include "platform/image.hpp"
#include "platform/message_markup.hpp"

namespace tyx::gui {

// The handle of an open window; 0 is no window.
struct WindowId {
  int value = 0;
  explicit operator bool() const { return value != 0; }
  friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

// A call-back: 1 keeps its window open, 0 lets it close.
using Action = std::function<int()>;

// Window style words (they accumulate; a later word adds to the earlier).
enum class Style : unsigned {
  none = 0,
  no_border = 1u << 0,     // plain frame without sizing border
  minimise = 1u << 1,      // created minimised (batch runs)
  maximise = 1u << 2,      // created maximised
  no_maxbox = 1u << 3,     // no maximise box
  no_maxminbox = 1u << 4,  // neither maximise nor minimise box
  topmost = 1u << 5,       // stays above the other windows
  thin_3d = 1u << 6,       // thin three-dimensional border of dialogs
  shadow = 1u << 7,        // the window casts a shadow
};
constexpr Style operator|(Style a, Style b) {
  return static_cast<Style>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has_style(Style s, Style flag) {
  return (static_cast<unsigned>(s) & static_cast<unsigned>(flag)) != 0;
}
// The style words as the descriptions write them ("no_border,maximise").
std::string style_words(Style s);

// ---- menus ------------------------------------------------------------------

// One item of a menu bar or menu. "&" in the label marks the accelerator
// letter ("&&" is a literal "&"); leading blanks belong to the label. An item
// with `items` is a sub-menu. The grey and check states are read from their
// integers whenever the menu opens and at every refresh.
struct MenuItem {
  std::string label;
  Action action;            // run when the item is chosen (may be empty)
  int* enabled = nullptr;   // grey state: 1 can be chosen, 0 grey; none: always
  int* checked = nullptr;   // check state: 1 shows the check mark
  bool separator = false;
  std::vector<MenuItem> items;

  MenuItem& grey(int& state) {
    enabled = &state;
    return *this;
  }
  MenuItem& check(int& state) {
    checked = &state;
    return *this;
  }
};

MenuItem menu_item(std::string label, Action action = {});
MenuItem submenu(std::string label, std::vector<MenuItem> items);
MenuItem menu_separator();

// ---- controls ---------------------------------------------------------------

enum class ControlKind {
  text,             // fixed text (styled runs)
  status_text,      // read-only line showing a string variable
  button,
  bitmap_button,
  check_box,
  radio,            // one button of a radio group
  int_field,
  real_field,
  text_field,
  list_box,
  text_area,        // multi-line text, read-only or editable
  edit_box,         // the text box of an editor, bound to an EditBuffer
  parameter_list,   // a scrolling list of named real values; its children are real fields
  progress_bar,
  text_window,      // scrolling window of the records written on a channel
  text_array,       // block of fixed-width lines with character attributes
  graphics_region,  // Cairo drawing area
  opengl_region,    // OpenGL drawing area
  box,              // named box around controls
  status_box,       // the status box at the foot of a main window
  sheet,            // property sheet; its children are pages
  page,             // one page of a sheet
  new_line,         // layout: next row
  tab,              // layout: go to the next tab position
};

// What a graphics region reports to its call-back.
struct RegionEvent {
  enum class Kind { mouse, resize };
  Kind kind = Kind::mouse;
  int x = 0;        // mouse column in pixels
  int y = 0;        // mouse row in pixels, counted from the top
  int buttons = 0;  // 1 left button down, 2 right button down, 0 none
  int width = 0;    // size of the region's drawing area in pixels
  int height = 0;
};
using RegionAction = std::function<int(const RegionEvent&)>;

// Why an OpenGL region's call-back runs.
enum class GlReason { resize, dirty };
using GlAction = std::function<int(GlReason)>;

struct Control {
  ControlKind kind = ControlKind::text;
  std::string label;           // caption of buttons, check boxes, boxes; name of fields
  std::vector<TextRun> runs;   // fixed text
  std::string font_name;       // "" = the normal font
  double font_scale = 1.0;
  bool centred = false;        // placed in the centred part of its row
  bool grows = false;          // follows the window's size

  int* int_value = nullptr;          // int field, check box, radio, list selection, bitmap state
  double* real_value = nullptr;      // real field, progress bar
  std::string* text_value = nullptr; // text field, status line, text area
  EditBuffer* edit = nullptr;        // edit box
  int* enabled = nullptr;            // 1 usable, 0 grey; none: always usable
  Action action;                     // button, check box, radio, field change, list activation

  int width = 0;   // characters (fields, texts, windows) or pixels (regions)
  int height = 0;  // lines or pixels
  int max_length = 0;  // text fields and areas: characters kept (0: no limit)
  std::optional<double> min_value;
  std::optional<double> max_value;
  double step = 0.0;    // spin step of number fields (0: none)
  bool is_default = false;
  char key = 0;         // access key of a button
  bool read_only = false;
  bool fixed_font = false;
  bool hscroll = false;
  bool vscroll = false;
  Rgb colour = colour::blue;  // progress bar
  int radio_value = 1;        // radio: the value its variable takes when chosen
  std::string group;          // radio: the group it belongs to

  std::vector<std::string> items;               // list box
  std::span<const std::string> lines;           // text array
  std::span<const std::uint8_t> attributes;     // text array
  int channel = 0;                              // text window
  int region_id = 0;                            // graphics and OpenGL regions
  bool full_mouse_input = false;
  bool user_resize = false;
  RegionAction on_region;
  bool double_buffer = true;
  int depth_bits = 16;
  GlAction on_gl;
  std::array<Image, 3> pictures;  // bitmap button: off, on, pressed

  std::vector<Control> children;  // boxes, sheets, pages
};

struct ButtonOptions {
  int width = 0;            // characters (0: as wide as the label)
  bool is_default = false;  // Enter presses it; the headless backend presses it by default
  char key = 0;             // access key (0: the letter after "&")
  int* enabled = nullptr;
};

struct FieldOptions {
  int width = 10;  // characters shown
  std::optional<double> min;
  std::optional<double> max;
  double step = 0.0;  // spin step (0: no spin buttons)
  int* enabled = nullptr;
  std::string label;  // name used by tests ("": the text before it on its row)
  Action on_change;
};

struct TextFieldOptions {
  int width = 20;       // characters shown
  int max_length = 0;   // characters kept (0: no limit)
  bool read_only = false;
  int* enabled = nullptr;
  std::string label;
  Action on_change;
};

struct CheckOptions {
  Action action;
  int* enabled = nullptr;
};

struct RadioOptions {
  std::string group;  // "": the group of all radios bound to the same variable
  Action action;
  int* enabled = nullptr;
};

struct ListOptions {
  int width = 30;  // characters
  int rows = 5;    // lines shown
  std::string label;
  Action on_activate;  // double click (or Enter) on an item
  int* enabled = nullptr;
};

struct AreaOptions {
  int width = 40;
  int rows = 10;
  bool read_only = true;
  int max_length = 0;
  bool fixed_font = false;
  bool hscroll = true;
  bool vscroll = true;
  std::string label;
};

struct EditBoxOptions {
  int width = 40;  // characters
  int rows = 10;   // lines
  bool fixed_font = true;
  bool border = false;
  bool hscroll = true;
  bool vscroll = true;
  std::string label;
  Action on_change;  // run after every change the user makes to the text
};

// One entry of a parameter list: its name and the real it shows and sets.
struct ParameterEntry {
  std::string name;
  double* value = nullptr;
};

struct ParameterListOptions {
  int width = 30;  // characters
  int rows = 5;    // entries shown at a time
};

struct RegionOptions {
  bool full_mouse_input = false;  // every move, not only clicks
  bool user_resize = false;       // the user may resize it with its window
  RegionAction on_event;
};

struct GlOptions {
  bool double_buffer = true;
  int depth_bits = 16;
  GlAction on_draw;
};

// A change of the keyboard focus between the controls of a window that has
// a focus monitor: the control that had the focus and the one that has it
// now (nullptr: none of the window's controls), and for a drawing area the
// mouse position in it (pixels from its top-left corner).
struct FocusChange {
  const Control* previous = nullptr;
  const Control* now = nullptr;
  Point mouse;
};
using FocusMonitor = std::function<int(const FocusChange&)>;

class Description {
 public:
  // ---- the window
  Description& caption(std::string text);
  Description& style(Style s);
  Description& escape_closes();
  Description& position(int x, int y);   // pixels; inside the parent's frame region when attached
  Description& size(int width, int height);
  // Font of the texts that follow ("Times New Roman"), and their size factor.
  Description& font(std::string name, double scale = 1.0);
  // The window closes when `parent` closes.
  Description& attach_to(WindowId parent);
  // Keep-open control: the window is modeless; the platform sets `control`
  // to -1 while the window is open and to 0 when it closes; the program
  // closes it by setting 0 and calling Gui::update(control).
  Description& keep_open(int& control);
  // Closure call-back, run when the user closes the window (close box,
  // Escape, Exit); returning 1 refuses the close.
  Description& on_close(Action action);
  // Focus monitor: runs at every change of the keyboard focus between the
  // window's controls (a field entered, a drawing area clicked).
  Description& focus_monitor(FocusMonitor monitor);
  // Runs once when the window has opened, before a modal window waits for
  // the user (the place to paint its drawing areas).
  Description& on_open(Action action);
  // Frame region of a main window: the client area of width x height pixels
  // in which attached windows are placed.
  Description& frame_region(int width, int height);
  // Cursor selector: 1 the arrow, 2 the hourglass.
  Description& cursor(int& selector);
  // Tab positions in characters for `tab`.
  Description& tab_stops(std::vector<int> columns);

  // ---- menus
  Description& menu(MenuItem top);
  // Appends an item to the menu bar entry whose label is `menu_label`
  // (exactly as given); false when there is no such entry.
  bool append_to_menu(std::string_view menu_label, MenuItem item);

  // ---- layout
  Description& new_line();
  Description& centre();
  Description& tab();
  // The next control follows the window's size.
  Description& grow();

  // ---- texts
  // A literal text (data lines, file names and program texts alike).
  Description& text(std::string literal, Rgb colour = colour::black, bool bold = false);
  // A line of the program's own message text, with its colour and bold
  // mark-up interpreted.
  Description& message(std::string_view program_text, Rgb start_colour = colour::black);
  Description& styled_text(std::vector<TextRun> runs);
  // A read-only line showing `value` in `width` characters.
  Description& status_text(std::string& value, int width);

  // ---- buttons and choices
  Description& button(std::string label, Action action = {}, ButtonOptions options = {});
  Description& bitmap_button(std::array<Image, 3> pictures, int& state, Action action = {});
  Description& check_box(std::string label, int& value, CheckOptions options = {});
  // One radio button: choosing it sets `variable` to `value` and the
  // variables of the other buttons of its group to 0 (when they are other
  // variables), so both an index form and a flag-per-button form work.
  Description& radio(std::string label, int& variable, int value = 1, RadioOptions options = {});

  // ---- fields
  Description& int_field(int& value, FieldOptions options = {});
  Description& real_field(double& value, FieldOptions options = {});
  Description& text_field(std::string& value, TextFieldOptions options = {});
  // A list of items; `selection` holds the chosen item, 1 for the first, 0 none.
  Description& list_box(std::vector<std::string> items, int& selection, ListOptions options = {});
  Description& text_area(std::string& text, AreaOptions options = {});
  Description& progress_bar(double& fraction, int width = 20, Rgb colour = colour::blue);
  // The text box of an editor: `buffer` holds the text, the caret, the
  // selection and the changed flag; the user's edits write it at once.
  Description& edit_box(EditBuffer& buffer, EditBoxOptions options = {});
  // A list of named real values sorted by name, `rows` shown at a time;
  // each entry is a real field labelled by its name, which the user may
  // change (double click in the list).
  Description& parameter_list(std::vector<ParameterEntry> entries, ParameterListOptions options = {});

  // ---- windows inside the window
  // A scrolling text window showing the records written on `channel`
  // (Gui::text_sink), `width` characters by `lines` lines.
  Description& text_window(int channel, int width, int lines, bool hscroll = true,
                           bool vscroll = true);
  // Ctrl+C copies the selected text of the window's text window.
  Description& copy_on_ctrl_c();
  // A block of `lines` (each shown in `columns` characters, `rows` lines
  // visible) with one attribute byte per character.
  Description& text_array(std::span<const std::string> lines, std::span<const std::uint8_t> attributes,
                          int columns, int rows);
  Description& graphics_region(int region_id, int width, int height, RegionOptions options = {});
  Description& opengl_region(int region_id, int width, int height, GlOptions options = {});

  // ---- containers
  Description& begin_box(std::string title);
  Description& begin_status_box();
  Description& end_box();
  Description& begin_sheet();
  Description& page(std::string title);
  Description& end_sheet();

  // ---- what was described (read by the backends)
  const std::string& caption_text() const { return caption_; }
  Style style_flags() const { return style_; }
  bool escape_closes_window() const { return escape_closes_; }
  std::optional<Point> position_request() const { return position_; }
  std::optional<Point> size_request() const { return size_; }
  WindowId parent() const { return parent_; }
  int* keep_open_control() const { return keep_open_; }
  const Action& closure() const { return on_close_; }
  const FocusMonitor& focus_monitor_action() const { return focus_monitor_; }
  const Action& opening_action() const { return on_open_; }
  std::optional<Point> frame_region_size() const { return frame_; }
  int* cursor_selector() const { return cursor_; }
  const std::vector<int>& tab_columns() const { return tabs_; }
  bool copies_on_ctrl_c() const { return copy_key_; }
  const std::vector<MenuItem>& menu_bar() const { return menus_; }
  std::vector<MenuItem>& menu_bar() { return menus_; }
  const std::vector<Control>& controls() const { return controls_; }
  std::vector<Control>& controls() { return controls_; }

 private:
  Control& add(Control c);
  std::vector<Control>& current();

  std::string caption_;
  Style style_ = Style::none;
  bool escape_closes_ = false;
  std::optional<Point> position_;
  std::optional<Point> size_;
  WindowId parent_;
  int* keep_open_ = nullptr;
  Action on_close_;
  FocusMonitor focus_monitor_;
  Action on_open_;
  std::optional<Point> frame_;
  int* cursor_ = nullptr;
  std::vector<int> tabs_;
  bool copy_key_ = false;
  std::vector<MenuItem> menus_;
  std::vector<Control> controls_;

  // building state
  std::vector<std::size_t> open_path_;  // indices of the open containers
  std::string font_name_;
  double font_scale_ = 1.0;
  bool centre_row_ = false;
  bool grow_next_ = false;
};

// The visible text of a label: "&" accelerator marks removed, "&&" kept as "&".
std::string display_label(std::string_view label);

// A progress window of a long calculation: caption, one status line, a
// 20-character bar showing `fraction` (0..1) in blue, and the close call-back.
Description progress_window(std::string caption, std::string& status, double& fraction,
                            int& control, Action on_close);

}  // namespace tyx::gui
