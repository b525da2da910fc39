/*
 * Builds a window description as a tree of Control values, without creating any window. Most
 * builder calls fill one Control and pass it to add, which stamps the pending layout and font
 * state on it and appends it to the innermost open container. That container is found through
 * open_path_, a list of child indices that the begin calls and page extend and the end calls
 * shorten. Bound variables are kept as pointers and not read here, so they must outlive the
 * description as well as the window. Call order matters: font, centre and grow act only on
 * controls added after them.
 */
#include "platform/gui_description.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tyx::gui {

// The order of the words comes from the table, not from the order in which the styles were added:
// maximise combined with no_border gives "no_border,maximise". Style::none gives an empty string.
// A new Style flag needs a row here, and the array size raised, or it is silently left out.
std::string style_words(Style s) {
  static constexpr std::array<std::pair<Style, std::string_view>, 8> words{{
      {Style::no_border, "no_border"},
      {Style::minimise, "minimise"},
      {Style::maximise, "maximise"},
      {Style::no_maxbox, "no_maxbox"},
      {Style::no_maxminbox, "no_maxminbox"},
      {Style::topmost, "topmost"},
      {Style::thin_3d, "3d_thin"},
      {Style::shadow, "casts_shadow"},
  }};
  std::string out;
  for (const auto& [flag, word] : words) {
    if (!has_style(s, flag)) continue;
    if (!out.empty()) out += ",";
    out += word;
  }
  return out;
}

// The grey and check pointers stay null here; the caller sets them afterwards through grey() and
// check().
MenuItem menu_item(std::string label, Action action) {
  MenuItem m;
  m.label = std::move(label);
  m.action = std::move(action);
  return m;
}

MenuItem submenu(std::string label, std::vector<MenuItem> items) {
  MenuItem m;
  m.label = std::move(label);
  m.items = std::move(items);
  return m;
}

MenuItem menu_separator() {
  MenuItem m;
  m.separator = true;
  return m;
}

// Scans once from left to right so that "&&" is consumed as a pair: "Save && E&xit" becomes "Save
// & Exit". A single "&" is dropped, also when it is the last character.
std::string display_label(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') {
        out.push_back('&');
        ++i;
      }
      continue;
    }
    out.push_back(label[i]);
  }
  return out;
}

// ---- window -------------------------------------------------------------------

Description& Description::caption(std::string text) {
  caption_ = std::move(text);
  return *this;
}

Description& Description::style(Style s) {
  // Adds flags to those already set; no call can take a style away again.
  style_ = style_ | s;
  return *this;
}

Description& Description::escape_closes() {
  escape_closes_ = true;
  return *this;
}

Description& Description::position(int x, int y) {
  position_ = Point{x, y};
  return *this;
}

Description& Description::size(int width, int height) {
  size_ = Point{width, height};
  return *this;
}

Description& Description::font(std::string name, double scale) {
  font_name_ = std::move(name);
  // A scale that is zero, negative or not a number fails the comparison and becomes 1.0, so the
  // stored factor is greater than zero.
  font_scale_ = scale > 0 ? scale : 1.0;
  return *this;
}

Description& Description::attach_to(WindowId parent) {
  parent_ = parent;
  return *this;
}

Description& Description::keep_open(int& control) {
  keep_open_ = &control;
  return *this;
}

Description& Description::on_open(Action action) {
  on_open_ = std::move(action);
  return *this;
}

Description& Description::focus_monitor(FocusMonitor monitor) {
  focus_monitor_ = std::move(monitor);
  return *this;
}

Description& Description::on_close(Action action) {
  on_close_ = std::move(action);
  return *this;
}

Description& Description::frame_region(int width, int height) {
  frame_ = Point{width, height};
  return *this;
}

Description& Description::cursor(int& selector) {
  cursor_ = &selector;
  return *this;
}

Description& Description::tab_stops(std::vector<int> columns) {
  tabs_ = std::move(columns);
  return *this;
}

// ---- menus --------------------------------------------------------------------

Description& Description::menu(MenuItem top) {
  menus_.push_back(std::move(top));
  return *this;
}

// The comparison uses the raw label, accelerator mark included: an entry made as "&File" is not
// found by "File". Only the top-level entries are searched, and with equal labels the first one
// gets the item.
bool Description::append_to_menu(std::string_view menu_label, MenuItem item) {
  for (MenuItem& m : menus_) {
    if (m.label == menu_label) {
      m.items.push_back(std::move(item));
      return true;
    }
  }
  return false;
}

// ---- building -----------------------------------------------------------------

std::vector<Control>& Description::current() {
  // Follows open_path_ down from the top level: with the path {2, 0} the result is
  // controls_[2].children[0].children, and with an empty path it is controls_ itself. The path
  // holds indices because a push_back may move the controls of a vector, which would leave stored
  // pointers dangling.
  std::vector<Control>* v = &controls_;
  for (std::size_t i : open_path_) v = &(*v)[i].children;
  return *v;
}

// The returned reference, like any pointer into the tree, holds only until the vector it lies in
// grows again.
Control& Description::add(Control c) {
  // A new_line takes no layout marks, so a pending grow() passes over it to the first control of
  // the next row. Any other kind uses the mark up, a tab included.
  if (c.kind != ControlKind::new_line) {
    c.centred = centre_row_;
    c.grows = grow_next_;
    grow_next_ = false;
  }
  // Only these kinds carry the font chosen by font(); the others keep an empty font name, which
  // means the normal font.
  if (c.kind == ControlKind::text || c.kind == ControlKind::button || c.kind == ControlKind::check_box ||
      c.kind == ControlKind::radio || c.kind == ControlKind::box) {
    c.font_name = font_name_;
    c.font_scale = font_scale_;
  }
  // A field without a name takes the text before it on its row.
  const bool is_field = c.kind == ControlKind::int_field || c.kind == ControlKind::real_field ||
                        c.kind == ControlKind::text_field || c.kind == ControlKind::list_box ||
                        c.kind == ControlKind::text_area;
  std::vector<Control>& v = current();
  // Searches backwards within the same container and stops at the start of the row, so a text on
  // an earlier row or outside the box is not used. Controls that are not texts are skipped: two
  // unnamed fields after one text both get its name.
  if (is_field && c.label.empty()) {
    for (auto it = v.rbegin(); it != v.rend() && it->kind != ControlKind::new_line; ++it) {
      if (it->kind == ControlKind::text) {
        std::string t = plain_text(it->runs);
        // Blanks around the text are cut off: in " Width " first is 1 and last is 5, so 5
        // characters from index 1 give "Width". A text of blanks only leaves the label empty, and
        // the search still ends there.
        const auto first = t.find_first_not_of(' ');
        const auto last = t.find_last_not_of(' ');
        if (first != std::string::npos) c.label = t.substr(first, last - first + 1);
        break;
      }
    }
  }
  v.push_back(std::move(c));
  return v.back();
}

Description& Description::new_line() {
  Control c;
  c.kind = ControlKind::new_line;
  add(std::move(c));
  // Centring lasts for one row; the next row starts uncentred unless centre() is called again.
  centre_row_ = false;
  return *this;
}

Description& Description::centre() {
  centre_row_ = true;
  return *this;
}

Description& Description::tab() {
  Control c;
  c.kind = ControlKind::tab;
  add(std::move(c));
  return *this;
}

Description& Description::grow() {
  // Stays set until the next add that is not a new_line, which clears it, so one call marks one
  // control.
  grow_next_ = true;
  return *this;
}

// ---- texts --------------------------------------------------------------------

Description& Description::text(std::string literal, Rgb colour, bool bold) {
  return styled_text({TextRun{std::move(literal), colour, bold}});
}

Description& Description::message(std::string_view program_text, Rgb start_colour) {
  return styled_text(split_markup(program_text, start_colour));
}

Description& Description::styled_text(std::vector<TextRun> runs) {
  Control c;
  c.kind = ControlKind::text;
  c.runs = std::move(runs);
  add(std::move(c));
  return *this;
}

Description& Description::status_text(std::string& value, int width) {
  Control c;
  c.kind = ControlKind::status_text;
  c.text_value = &value;
  c.width = width;
  c.read_only = true;
  add(std::move(c));
  return *this;
}

// ---- buttons and choices ------------------------------------------------------

Description& Description::button(std::string label, Action action, ButtonOptions options) {
  Control c;
  c.kind = ControlKind::button;
  c.label = std::move(label);
  c.action = std::move(action);
  c.width = options.width;
  c.is_default = options.is_default;
  c.enabled = options.enabled;
  c.key = options.key;
  // An explicit key wins over the label. Otherwise the character after the first single "&" is
  // taken, in the case it is written: "&Open" gives 'O' and "A && &B" gives 'B'. The loop bound
  // keeps label[i + 1] inside the string, so a trailing "&" gives no key and key stays 0.
  if (c.key == 0) {
    for (std::size_t i = 0; i + 1 < c.label.size(); ++i) {
      if (c.label[i] == '&' && c.label[i + 1] != '&') {
        c.key = c.label[i + 1];
        break;
      }
      // Skips the second half of "&&"; without this, "&&x" would yield 'x' as the key.
      if (c.label[i] == '&') ++i;
    }
  }
  add(std::move(c));
  return *this;
}

Description& Description::bitmap_button(std::array<Image, 3> pictures, int& state, Action action) {
  Control c;
  c.kind = ControlKind::bitmap_button;
  c.pictures = std::move(pictures);
  c.int_value = &state;
  c.action = std::move(action);
  add(std::move(c));
  return *this;
}

Description& Description::check_box(std::string label, int& value, CheckOptions options) {
  Control c;
  c.kind = ControlKind::check_box;
  c.label = std::move(label);
  c.int_value = &value;
  c.action = std::move(options.action);
  c.enabled = options.enabled;
  add(std::move(c));
  return *this;
}

// Buttons in index form pass the same variable with different values, for example 1, 2 and 3. The
// group name is stored as given, and nothing is written to the variable while describing.
Description& Description::radio(std::string label, int& variable, int value, RadioOptions options) {
  Control c;
  c.kind = ControlKind::radio;
  c.label = std::move(label);
  c.int_value = &variable;
  c.radio_value = value;
  c.group = std::move(options.group);
  c.action = std::move(options.action);
  c.enabled = options.enabled;
  add(std::move(c));
  return *this;
}

// ---- fields -------------------------------------------------------------------

namespace {

// Fills what integer and real fields have in common. It moves the label and the call-back out of
// options, so callers must not read those two afterwards, and they must set the value pointer
// themselves. The limits are only recorded, not applied to the variable's present value.
Control number_field(ControlKind kind, FieldOptions& options) {
  Control c;
  c.kind = kind;
  c.width = options.width;
  c.min_value = options.min;
  c.max_value = options.max;
  c.step = options.step;
  c.enabled = options.enabled;
  c.label = std::move(options.label);
  c.action = std::move(options.on_change);
  return c;
}

}  // namespace

Description& Description::int_field(int& value, FieldOptions options) {
  Control c = number_field(ControlKind::int_field, options);
  c.int_value = &value;
  add(std::move(c));
  return *this;
}

Description& Description::real_field(double& value, FieldOptions options) {
  Control c = number_field(ControlKind::real_field, options);
  c.real_value = &value;
  add(std::move(c));
  return *this;
}

Description& Description::text_field(std::string& value, TextFieldOptions options) {
  Control c;
  c.kind = ControlKind::text_field;
  c.text_value = &value;
  c.width = options.width;
  c.max_length = options.max_length;
  c.read_only = options.read_only;
  c.enabled = options.enabled;
  c.label = std::move(options.label);
  c.action = std::move(options.on_change);
  add(std::move(c));
  return *this;
}

Description& Description::list_box(std::vector<std::string> items, int& selection, ListOptions options) {
  Control c;
  c.kind = ControlKind::list_box;
  c.items = std::move(items);
  c.int_value = &selection;
  c.width = options.width;
  c.height = options.rows;
  c.label = std::move(options.label);
  c.action = std::move(options.on_activate);
  c.enabled = options.enabled;
  add(std::move(c));
  return *this;
}

Description& Description::text_area(std::string& text, AreaOptions options) {
  Control c;
  c.kind = ControlKind::text_area;
  c.text_value = &text;
  c.width = options.width;
  c.height = options.rows;
  c.read_only = options.read_only;
  c.max_length = options.max_length;
  c.fixed_font = options.fixed_font;
  c.hscroll = options.hscroll;
  c.vscroll = options.vscroll;
  c.label = std::move(options.label);
  add(std::move(c));
  return *this;
}

// An edit box is not among the kinds that add names from the preceding text, so its label is
// exactly what the options give.
Description& Description::edit_box(EditBuffer& buffer, EditBoxOptions options) {
  Control c;
  c.kind = ControlKind::edit_box;
  c.edit = &buffer;
  c.width = options.width;
  c.height = options.rows;
  c.fixed_font = options.fixed_font;
  c.hscroll = options.hscroll;
  c.vscroll = options.vscroll;
  c.label = std::move(options.label);
  c.action = std::move(options.on_change);
  add(std::move(c));
  return *this;
}

Description& Description::parameter_list(std::vector<ParameterEntry> entries, ParameterListOptions options) {
  // Sorts the function's own copy, so the caller's vector keeps its order. Names compare by
  // character code, which puts "Z" before "a"; the stable sort keeps entries of equal name in the
  // order given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ParameterEntry& a, const ParameterEntry& b) { return a.name < b.name; });
  Control list;
  list.kind = ControlKind::parameter_list;
  list.width = options.width;
  list.height = options.rows;
  // The fields go straight into the list's children and not through add, so they take no centring
  // or grow mark; those go to the list as a whole. open_path_ is not touched either, so the next
  // control is placed after the list, not in it.
  for (const ParameterEntry& e : entries) {
    Control field;
    field.kind = ControlKind::real_field;
    field.label = e.name;
    field.real_value = e.value;
    // Each field gets half the list's width, rounded down: 30 gives 15 and 31 also gives 15.
    field.width = options.width / 2;
    list.children.push_back(std::move(field));
  }
  add(std::move(list));
  return *this;
}

Description& Description::progress_bar(double& fraction, int width, Rgb colour) {
  Control c;
  c.kind = ControlKind::progress_bar;
  c.real_value = &fraction;
  c.width = width;
  c.colour = colour;
  add(std::move(c));
  return *this;
}

// ---- windows inside the window ------------------------------------------------

Description& Description::text_window(int channel, int width, int lines, bool hscroll, bool vscroll) {
  Control c;
  c.kind = ControlKind::text_window;
  c.channel = channel;
  c.width = width;
  c.height = lines;
  c.hscroll = hscroll;
  c.vscroll = vscroll;
  c.fixed_font = true;
  add(std::move(c));
  return *this;
}

Description& Description::copy_on_ctrl_c() {
  copy_key_ = true;
  return *this;
}

Description& Description::text_array(std::span<const std::string> lines, std::span<const std::uint8_t> attributes,
                                     int columns, int rows) {
  Control c;
  c.kind = ControlKind::text_array;
  // These spans only view the caller's storage. The strings and the attribute bytes must stay in
  // place as long as the description or its window uses them; a vector behind them must not
  // reallocate.
  c.lines = lines;
  c.attributes = attributes;
  c.width = columns;
  c.height = rows;
  c.fixed_font = true;
  add(std::move(c));
  return *this;
}

Description& Description::graphics_region(int region_id, int width, int height, RegionOptions options) {
  Control c;
  c.kind = ControlKind::graphics_region;
  c.region_id = region_id;
  c.width = width;
  c.height = height;
  c.full_mouse_input = options.full_mouse_input;
  c.user_resize = options.user_resize;
  c.on_region = std::move(options.on_event);
  add(std::move(c));
  return *this;
}

Description& Description::opengl_region(int region_id, int width, int height, GlOptions options) {
  Control c;
  c.kind = ControlKind::opengl_region;
  c.region_id = region_id;
  c.width = width;
  c.height = height;
  c.double_buffer = options.double_buffer;
  c.depth_bits = options.depth_bits;
  c.on_gl = std::move(options.on_draw);
  add(std::move(c));
  return *this;
}

// ---- containers ---------------------------------------------------------------

Description& Description::begin_box(std::string title) {
  Control c;
  c.kind = ControlKind::box;
  c.label = std::move(title);
  add(std::move(c));
  // The box was just appended to the still current container, so its index there is size() - 1.
  // Pushing the index before the add would make current() look for a child that does not exist
  // yet.
  open_path_.push_back(current().size() - 1);
  // The first row inside starts uncentred even when the box itself was centred. The earlier
  // setting is not saved, so controls after end_box on the same row are uncentred too, unless
  // centre() was called inside.
  centre_row_ = false;
  return *this;
}

Description& Description::begin_status_box() {
  Control c;
  c.kind = ControlKind::status_box;
  add(std::move(c));
  open_path_.push_back(current().size() - 1);
  centre_row_ = false;
  return *this;
}

// Ends the innermost open container, which serves begin_box and begin_status_box alike. Throws
// std::logic_error when none is open.
Description& Description::end_box() {
  if (open_path_.empty()) throw std::logic_error("end_box without begin_box");
  open_path_.pop_back();
  return *this;
}

Description& Description::begin_sheet() {
  Control c;
  c.kind = ControlKind::sheet;
  add(std::move(c));
  // From here the sheet is the current container, so call page before adding controls; otherwise
  // they become direct children of the sheet.
  open_path_.push_back(current().size() - 1);
  return *this;
}

Description& Description::page(std::string title) {
  // A page closes the page before it.
  if (!open_path_.empty()) {
    // Stops one level short of current(), because the kind of the innermost container itself is
    // wanted and not its children. With the path {1, 0}, v ends at controls_[1].children and index
    // 0 there is the open page. Popping it makes the sheet current again, and the new page gets
    // the path {1, 1}.
    std::vector<Control>* v = &controls_;
    for (std::size_t k = 0; k + 1 < open_path_.size(); ++k) v = &(*v)[open_path_[k]].children;
    if ((*v)[open_path_.back()].kind == ControlKind::page) open_path_.pop_back();
  }
  Control c;
  c.kind = ControlKind::page;
  c.label = std::move(title);
  add(std::move(c));
  open_path_.push_back(current().size() - 1);
  centre_row_ = false;
  return *this;
}

Description& Description::end_sheet() {
  // Closes containers from the inside outwards until a sheet has been closed, so the last page
  // needs no end call of its own: the path {1, 2} loses page 2, then sheet 1. In nested sheets
  // only the inner one ends. When no sheet is open, the loop empties the path and the throw
  // follows.
  while (!open_path_.empty()) {
    std::vector<Control>* v = &controls_;
    for (std::size_t k = 0; k + 1 < open_path_.size(); ++k) v = &(*v)[open_path_[k]].children;
    const ControlKind k = (*v)[open_path_.back()].kind;
    open_path_.pop_back();
    if (k == ControlKind::sheet) return *this;
  }
  throw std::logic_error("end_sheet without begin_sheet");
}

// The description holds pointers to status, fraction and control, all owned by the caller, and
// none into itself, so returning it by value leaves them valid. The calculation changes those
// variables and the window shows them at its next refresh.
Description progress_window(std::string caption, std::string& status, double& fraction, int& control,
                            Action on_close) {
  Description d;
  d.caption(std::move(caption)).style(Style::no_maxminbox);
  d.status_text(status, 40).new_line();
  d.progress_bar(fraction, 20, colour::blue);
  d.keep_open(control).on_close(std::move(on_close));
  return d;
}

}  // namespace tyx::gui
