/*
 * Keeps a record per window, carries user actions into the program's variables and runs the
 * call-backs attached to controls. Simulated actions and script steps end in the same handlers,
 * such as press_control and toggle_check, which commit typed fields, change the variable, run the
 * action and refresh the windows. An action that returns 0 closes its window. A closed record
 * moves from the open windows to a waiting list, which collect_closed empties once no call-back or
 * modal window runs, so code higher in the call chain can still read it. The headless backend has
 * modal windows answered from a script.
 */
#include "platform/gui.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/gui_backend.hpp"

namespace tyx::gui {

// ---- backend choice -----------------------------------------------------------

BackendKind choose_backend(bool headless_requested) {
  if (headless_requested) return BackendKind::headless;
  // The display is looked for only when no headless run was asked for.
  return display_available() ? BackendKind::fltk : BackendKind::headless;
}

// ---- tree of windows ----------------------------------------------------------

const Node* Node::find(std::string_view wanted, std::string_view kind_wanted) const {
  // Searches depth first: a child is tested before its descendants, and those before its next
  // sibling. The node the search starts from is not tested itself.
  for (const Node& c : children) {
    // A label matches either as it was described or in its displayed form, so callers may use
    // whichever they know.
    const bool label_ok = c.label == wanted || display_label(c.label) == wanted;
    if (label_ok && (kind_wanted.empty() || c.kind == kind_wanted)) return &c;
    if (const Node* n = c.find(wanted, kind_wanted)) return n;
  }
  return nullptr;
}

// A missing key and a key with an empty value look the same to the caller.
std::string Node::get(const std::string& key) const {
  auto it = state.find(key);
  return it == state.end() ? std::string() : it->second;
}

namespace {

void print_node(const Node& n, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(2 * depth), ' ');
  out += n.kind;
  // A separator without a label prints its kind alone; other kinds print even an empty label, as
  // in `text_field ""`, so the reader can tell where the label stands.
  if (!n.label.empty() || n.kind != "separator") out += " \"" + n.label + "\"";
  for (const auto& [k, v] : n.state) out += " " + k + "=" + v;
  out += "\n";
  for (const Node& c : n.children) print_node(c, depth + 1, out);
}

}  // namespace

std::string print(const Node& node) {
  std::string out;
  // The "windows" node only gathers the open windows, so it gets no line of its own and its
  // children start without indentation.
  if (node.kind == "windows") {
    for (const Node& c : node.children) print_node(c, 0, out);
  } else {
    print_node(node, 0, out);
  }
  return out;
}

// ---- script -------------------------------------------------------------------

Answer& Answer::tick(std::string check_box, int value) {
  // Like the methods below, this appends one step and returns the same Answer, so a script can be
  // written as a chain. answer_modal plays the steps in the order they were added.
  steps.push_back({ScriptStep::Kind::tick, std::move(check_box), {}, value});
  return *this;
}
Answer& Answer::type(std::string field, std::string text) {
  steps.push_back({ScriptStep::Kind::type, std::move(field), std::move(text), 0});
  return *this;
}
Answer& Answer::choose(std::string radio) {
  steps.push_back({ScriptStep::Kind::choose, std::move(radio), {}, 0});
  return *this;
}
Answer& Answer::select(std::string list, int item) {
  steps.push_back({ScriptStep::Kind::select, std::move(list), {}, item});
  return *this;
}

Answer& Answer::double_click(std::string list, int item) {
  // Differs from select in one respect: the list's action runs as well.
  steps.push_back({ScriptStep::Kind::activate, std::move(list), {}, item});
  return *this;
}
Answer& Answer::press(std::string button) {
  steps.push_back({ScriptStep::Kind::press, std::move(button), {}, 0});
  return *this;
}
Answer& Answer::escape() {
  steps.push_back({ScriptStep::Kind::escape, {}, {}, 0});
  return *this;
}
Answer& Answer::close_box() {
  steps.push_back({ScriptStep::Kind::close_box, {}, {}, 0});
  return *this;
}
Answer& Answer::click(int region_id, int x, int y) {
  // The region id travels in the step's value, the field that holds the tick state or the item
  // number in other kinds of step.
  steps.push_back({ScriptStep::Kind::click, {}, {}, region_id, Point{x, y}});
  return *this;
}

// ---- state --------------------------------------------------------------------

// The number of modal windows the log keeps.
constexpr std::size_t max_logged_boxes = 1000;

// What the Gui knows apart from the toolkit. Windows, regions and closed records are held through
// unique_ptr, so each object keeps its address while the containers around it change.
struct Gui::State {
  std::unique_ptr<Backend> backend;
  // Ids count up from 1 and are not handed out again, so an id kept after its window has closed
  // finds no record instead of a newer window.
  int next_id = 1;
  std::map<int, std::unique_ptr<WindowRecord>> windows;  // open windows by id
  std::vector<std::unique_ptr<WindowRecord>> closed;    // kept until no call-back runs
  std::map<int, std::unique_ptr<RegionRecord>> regions;
  // Maps an OpenGL region's id to its owner. These ids share one number space with `regions`;
  // open_window refuses an id found in either map.
  std::map<int, WindowId> gl_regions;
  // Text by channel. Closing a window does not remove its channel's text, so a window opened later
  // on the same channel finds the earlier lines.
  std::map<int, TextBuffer> texts;
  int line_limit = 5000;
  Clipboard clipboard;
  std::deque<Answer> script;
  std::vector<ModalRecord> modal_log;
  // Events from post(), waiting for dispatch_posted to run them.
  std::deque<std::function<void()>> posted;
  ScreenSize screen{1920, 1080};
  WindowId focused;
  // While this is above 0, collect_closed destroys nothing.
  int depth = 0;  // call-backs and modal windows running
};

namespace {

// Counts a running call-back for as long as it lives.
struct DepthGuard {
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  // Being a destructor, this also runs when a call-back throws; otherwise the count would stay
  // raised and closed records would pile up.
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  int& depth;
};

// Lists a control ahead of its children, in the order of the description. Button numbers and label
// searches follow this order. The pointers lead into the description's own vectors, so those must
// not grow or be replaced while the list is in use.
void flatten(std::vector<Control>& v, std::vector<Control*>& out) {
  for (Control& c : v) {
    out.push_back(&c);
    flatten(c.children, out);
  }
}

// `enabled` points at a variable of the program, read afresh at each test; a control without one
// is usable.
bool usable(const Control& c) { return c.enabled == nullptr || *c.enabled != 0; }

bool label_matches(const std::string& described, std::string_view wanted) {
  return described == wanted || display_label(described) == wanted;
}

// Only spaces and tabs are cut off, and only at the two ends; a text of nothing else becomes
// empty.
std::string trim(std::string_view s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// Ten significant digits without trailing zeros: 1.0 gives "1", 0.25 gives "0.25" and 12345678901
// gives "1.23456789e+10".
std::string format_real(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string rgb_text(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

const char* kind_name(ControlKind k) {
  switch (k) {
    case ControlKind::text: return "text";
    case ControlKind::status_text: return "status";
    case ControlKind::button: return "button";
    case ControlKind::bitmap_button: return "bitmap_button";
    case ControlKind::check_box: return "check_box";
    case ControlKind::radio: return "radio";
    case ControlKind::int_field: return "int_field";
    case ControlKind::real_field: return "real_field";
    case ControlKind::text_field: return "text_field";
    case ControlKind::list_box: return "list_box";
    case ControlKind::text_area: return "text_area";
    case ControlKind::edit_box: return "edit_box";
    case ControlKind::parameter_list: return "parameter_list";
    case ControlKind::progress_bar: return "progress_bar";
    case ControlKind::text_window: return "text_window";
    case ControlKind::text_array: return "text_array";
    case ControlKind::graphics_region: return "graphics_region";
    case ControlKind::opengl_region: return "opengl_region";
    case ControlKind::box: return "box";
    case ControlKind::status_box: return "status_box";
    case ControlKind::sheet: return "sheet";
    case ControlKind::page: return "page";
    case ControlKind::new_line: return "new_line";
    case ControlKind::tab: return "tab";
  }
  // Reached only by a value outside the enumeration, as the switch returns for the kinds it lists.
  return "control";
}

Node menu_node(const MenuItem& m) {
  Node n;
  if (m.separator) {
    n.kind = "separator";
    return n;
  }
  // An entry that has entries of its own is a menu; one without is an item that can be chosen.
  n.kind = m.items.empty() ? "item" : "menu";
  n.label = m.label;
  if (m.enabled) n.state["enabled"] = std::to_string(*m.enabled);
  if (m.checked) n.state["checked"] = std::to_string(*m.checked);
  for (const MenuItem& c : m.items) n.children.push_back(menu_node(c));
  return n;
}

}  // namespace

// The text that stands for the control's variable at this moment. A control with no variable bound
// gives an empty text.
std::string Gui::field_text(const Control& c) {
  switch (c.kind) {
    case ControlKind::int_field:
      return c.int_value ? std::to_string(*c.int_value) : std::string();
    case ControlKind::real_field:
      return c.real_value ? format_real(*c.real_value) : std::string();
    default:
      return c.text_value ? *c.text_value : std::string();
  }
}

namespace {

// Describes one control and, by recursion, the controls inside it. Values are read from the bound
// variables, so the tree shows the program's state at the time of the call, not what a user has
// typed but not yet committed.
Node control_node(const Gui& gui, const WindowRecord& w, const Control& c) {
  Node n;
  n.kind = kind_name(c.kind);
  n.label = c.label;
  if (c.enabled) n.state["enabled"] = std::to_string(*c.enabled);
  switch (c.kind) {
    case ControlKind::text: {
      n.label = plain_text(c.runs);
      // The colour is that of the first run and is noted only when it is not black, whereas bold
      // is noted as soon as one run has it.
      if (!c.runs.empty() && c.runs.front().colour != colour::black) n.state["colour"] = rgb_text(c.runs.front().colour);
      if (std::any_of(c.runs.begin(), c.runs.end(), [](const TextRun& r) { return r.bold; })) n.state["bold"] = "1";
      if (c.runs.size() > 1) n.state["runs"] = std::to_string(c.runs.size());
      break;
    }
    case ControlKind::status_text:
    case ControlKind::text_field:
    case ControlKind::text_area:
      n.state["value"] = c.text_value ? *c.text_value : std::string();
      if (c.width) n.state["width"] = std::to_string(c.width);
      if (c.max_length) n.state["max_length"] = std::to_string(c.max_length);
      // A status text is left out here because the user cannot type into it anyway.
      if (c.read_only && c.kind != ControlKind::status_text) n.state["read_only"] = "1";
      break;
    case ControlKind::int_field:
    case ControlKind::real_field:
      n.state["value"] = Gui::field_text(c);
      if (c.min_value) n.state["min"] = format_real(*c.min_value);
      if (c.max_value) n.state["max"] = format_real(*c.max_value);
      if (c.step != 0) n.state["step"] = format_real(c.step);
      break;
    case ControlKind::button:
    case ControlKind::bitmap_button:
      // The same number becomes the window's closing code when the button closes it.
      n.state["number"] = std::to_string(gui.button_number(w, c));
      if (c.is_default) n.state["default"] = "1";
      if (c.int_value) n.state["value"] = std::to_string(*c.int_value);
      break;
    case ControlKind::check_box:
      n.state["value"] = std::to_string(*c.int_value);
      break;
    case ControlKind::radio:
      // Radio buttons of a group can share one variable; the button whose own value equals it is
      // the chosen one.
      n.state["value"] = *c.int_value == c.radio_value ? "1" : "0";
      break;
    case ControlKind::list_box: {
      n.state["value"] = std::to_string(*c.int_value);
      for (const std::string& item : c.items) n.children.push_back(Node{"list_item", item, {}, {}});
      break;
    }
    case ControlKind::progress_bar:
      n.state["value"] = format_real(*c.real_value);
      break;
    case ControlKind::edit_box:
      if (c.edit) {
        n.state["value"] = c.edit->text;
        n.state["caret"] = std::to_string(c.edit->caret);
        n.state["changed"] = std::to_string(c.edit->changed);
        if (c.edit->has_selection()) n.state["selection"] = c.edit->selected();
      }
      if (c.width) n.state["width"] = std::to_string(c.width);
      n.state["rows"] = std::to_string(c.height);
      break;
    case ControlKind::parameter_list:
      n.state["width"] = std::to_string(c.width);
      n.state["rows"] = std::to_string(c.height);
      break;
    case ControlKind::text_window: {
      n.state["channel"] = std::to_string(c.channel);
      n.state["lines"] = std::to_string(gui.line_count(c.channel));
      break;
    }
    case ControlKind::text_array: {
      std::string all;
      for (const std::string& line : c.lines) all += line + "\n";
      n.state["value"] = all;
      break;
    }
    case ControlKind::graphics_region:
    case ControlKind::opengl_region:
      n.state["id"] = std::to_string(c.region_id);
      n.state["width"] = std::to_string(c.width);
      n.state["height"] = std::to_string(c.height);
      break;
    default:
      break;
  }
  if (c.centred) n.state["centred"] = "1";
  for (const Control& child : c.children) {
    // Line breaks and tabs steer the layout only and would clutter the tree.
    if (child.kind == ControlKind::new_line || child.kind == ControlKind::tab) continue;
    n.children.push_back(control_node(gui, w, child));
  }
  return n;
}

}  // namespace

// ---- construction -------------------------------------------------------------

Gui::Gui(BackendKind kind) : s_(std::make_unique<State>()) {
  // The backend receives a reference to this Gui while it is still being constructed; s_ exists by
  // now, but s_->backend is not set until the call returns.
  s_->backend = kind == BackendKind::fltk ? make_fltk_backend(*this) : make_headless_backend(*this);
}

Gui::~Gui() {
  // Close every window first so that the toolkit's windows go before their records.
  std::vector<int> ids;
  // The ids are copied first because close_record removes entries from the map. It also closes
  // attached windows, so a later id in the list may have no record any more.
  for (const auto& [id, w] : s_->windows) ids.push_back(id);
  for (int id : ids) {
    if (WindowRecord* w = record(WindowId{id})) close_record(*w, 0);
  }
  s_->closed.clear();
  s_->backend.reset();
}

BackendKind Gui::backend_kind() const { return s_->backend->kind(); }
Backend& Gui::backend() { return *s_->backend; }

// Finds open windows only: close_record takes a record out of this map as the window closes.
WindowRecord* Gui::record(WindowId id) const {
  auto it = s_->windows.find(id.value);
  return it == s_->windows.end() ? nullptr : it->second.get();
}

RegionRecord* Gui::region(int region_id) const {
  auto it = s_->regions.find(region_id);
  return it == s_->regions.end() ? nullptr : it->second.get();
}

// ---- opening and closing --------------------------------------------------------

WindowId Gui::open(Description description) { return open_window(std::move(description), false); }

// Returns after the window has closed, with its closing code: the button's number, or 0 when it
// was closed in another way without a code.
int Gui::run_modal(Description description) {
  const WindowId id = open_window(std::move(description), true);
  int code = 0;
  // The code has to be read here, before collect_closed can destroy the record.
  for (const auto& w : s_->closed) {
    if (w->id == id) code = w->closing_code;
  }
  collect_closed();
  // The log keeps the latest boxes only; nothing refers into it once no box is open.
  if (s_->depth == 0 && s_->modal_log.size() > max_logged_boxes) {
    // Drops the oldest entries. This waits for depth 0 because an outer modal window still holds
    // an index into the log and will write its closing code there; erasing from the front would
    // shift that entry.
    s_->modal_log.erase(s_->modal_log.begin(),
                        s_->modal_log.end() - static_cast<std::ptrdiff_t>(max_logged_boxes));
  }
  return code;
}

WindowId Gui::open_window(Description description, bool modal) {
  auto rec = std::make_unique<WindowRecord>();
  rec->id = WindowId{s_->next_id++};
  rec->description = std::move(description);
  rec->modal = modal;
  // Flattened only now that the description has reached its final place in the record; pointers
  // taken before the move could lead into the old object.
  flatten(rec->description.controls(), rec->controls);
  for (Control* c : rec->controls) {
    if (c->kind == ControlKind::graphics_region) {
      // Both maps are searched, because a graphics region and an OpenGL region may not have the
      // same id.
      if (s_->regions.count(c->region_id) || s_->gl_regions.count(c->region_id)) {
        throw std::invalid_argument("drawing region " + std::to_string(c->region_id) + " is already open");
      }
      s_->regions[c->region_id] = std::make_unique<RegionRecord>(rec->id, c, c->width, c->height);
    } else if (c->kind == ControlKind::opengl_region) {
      if (s_->regions.count(c->region_id) || s_->gl_regions.count(c->region_id)) {
        throw std::invalid_argument("drawing region " + std::to_string(c->region_id) + " is already open");
      }
      s_->gl_regions[c->region_id] = rec->id;
    } else if (c->kind == ControlKind::text_window) {
      // Indexing creates an empty buffer for a new channel and leaves an existing one as it is.
      s_->texts[c->channel];
    }
  }
  const auto pos = rec->description.position_request();
  const auto size = rec->description.size_request();
  const auto frame = rec->description.frame_region_size();
  // A requested size wins over the size of the frame region; with neither, the record starts at 0
  // by 0.
  rec->geometry = Rect{pos ? pos->x : 0, pos ? pos->y : 0, size ? size->x : (frame ? frame->x : 0),
                       size ? size->y : (frame ? frame->y : 0)};
  // The variable reads -1 while the window is open and 0 after it has closed. A program that sets
  // it to 0 and calls update() closes the window.
  if (int* k = rec->description.keep_open_control()) *k = -1;
  // Still valid after the move below, since only the owning pointer changes hands, not the record.
  WindowRecord& w = *rec;
  s_->windows[w.id.value] = std::move(rec);
  s_->focused = w.id;
  s_->backend->show(w);
  // Runs after the window is shown, so the action can already work on its regions and controls.
  if (const Action& opened = w.description.opening_action()) invoke(opened);
  if (!modal) return w.id;

  // Holds the depth above 0 until the function returns. Closing the window therefore leaves its
  // record on the waiting list, where its closing code can still be read below and by run_modal.
  DepthGuard guard(s_->depth);
  if (s_->backend->kind() == BackendKind::headless) {
    answer_modal(w);
  } else {
    // An index is kept, not a reference: a modal window opened inside this one adds to the log,
    // and the vector may then move its elements.
    const std::size_t index = s_->modal_log.size();
    s_->modal_log.push_back(ModalRecord{snapshot(w.id), 0});
    s_->backend->modal_loop(w);
    s_->modal_log[index].closing_code = w.closing_code;
  }
  // Covers a loop or a script that ended without closing the window; the code is then 0.
  if (w.open) close_record(w, 0);
  return w.id;
}

// Closes the window and the windows attached to it, then releases its regions. The record itself
// is kept, because callers such as press_control still hold `w` and test w.open afterwards.
void Gui::close_record(WindowRecord& w, int code) {
  if (!w.open) return;
  // Set before anything else, so that a second call for the same window, made while this one is at
  // work, returns at once.
  w.open = false;
  w.closing_code = code;
  if (int* k = w.description.keep_open_control()) *k = 0;
  // Attached windows are collected first and closed afterwards, since closing changes the map
  // being walked. Each closes its own attached windows in turn.
  std::vector<int> children;
  for (const auto& [id, x] : s_->windows) {
    if (x->open && x->description.parent() == w.id) children.push_back(id);
  }
  for (int id : children) {
    if (WindowRecord* x = record(WindowId{id})) close_record(*x, 0);
  }
  // The backend lets go of the window while its regions and controls still exist; the regions are
  // erased only after this.
  s_->backend->destroy(w);
  for (auto it = s_->regions.begin(); it != s_->regions.end();) {
    // erase returns the next valid iterator, which keeps the walk going after a removal.
    it = it->second->owner == w.id ? s_->regions.erase(it) : std::next(it);
  }
  for (auto it = s_->gl_regions.begin(); it != s_->gl_regions.end();) {
    it = it->second == w.id ? s_->gl_regions.erase(it) : std::next(it);
  }
  auto it = s_->windows.find(w.id.value);
  if (it != s_->windows.end()) {
    // Moving the pointer keeps the record at its address, so `w` is still usable on the following
    // lines.
    s_->closed.push_back(std::move(it->second));
    s_->windows.erase(it);
  }
  // Focus passes to the parent if that is still open, and otherwise to no window.
  if (s_->focused == w.id) s_->focused = record(w.description.parent()) ? w.description.parent() : WindowId{};
}

// Call-backs and modal windows further up the call chain may hold references to closed records, so
// these are destroyed only at depth 0.
void Gui::collect_closed() {
  if (s_->depth == 0) s_->closed.clear();
}

bool Gui::is_open(WindowId id) const { return record(id) != nullptr; }

// Closes without asking: the window's closure action is not run. request_close is the way that
// asks.
void Gui::close(WindowId id, int closing_code) {
  if (WindowRecord* w = record(id)) close_record(*w, closing_code);
  collect_closed();
}

// Closes the way a user would: the closure action runs first, and a result other than 0 keeps the
// window open. Returns whether the request went through.
bool Gui::request_close(WindowId id) {
  WindowRecord* w = record(id);
  if (!w) return false;
  if (w->description.closure()) {
    const Action closure = w->description.closure();
    if (invoke(closure) != 0) return false;
  }
  // Does nothing when the closure has closed the window itself, as the record is then marked
  // closed but still in memory.
  close_record(*w, 0);
  collect_closed();
  return true;
}

bool Gui::escape(WindowId id) {
  WindowRecord* w = record(id);
  if (!w || !w->description.escape_closes_window()) return false;
  return request_close(id);
}

// Windows are matched by the variable's address, not its value, so the caller must pass the very
// variable that was bound, not a copy. A value other than 0 only refreshes the windows.
void Gui::update(const int& variable) {
  std::vector<int> to_close;
  for (const auto& [id, w] : s_->windows) {
    if (w->description.keep_open_control() == &variable && variable == 0) to_close.push_back(id);
  }
  for (int id : to_close) {
    if (WindowRecord* w = record(WindowId{id})) close_record(*w, 0);
  }
  refresh();
  collect_closed();
}

// Only an int can hold a window open, so for the other types a refresh is enough.
void Gui::update(const double&) { refresh(); }
void Gui::update(const std::string&) { refresh(); }

void Gui::refresh() {
  // The list is taken beforehand so that the walk does not depend on the map while the backend is
  // at work; a window closed in the meantime is passed over.
  std::vector<WindowRecord*> open;
  for (const auto& [id, w] : s_->windows) open.push_back(w.get());
  for (WindowRecord* w : open) {
    if (w->open) s_->backend->refresh(*w);
  }
}

// Only queues the event. It runs at the next dispatch_posted, which after_events calls from yield,
// wait and run.
void Gui::post(std::function<void()> event) { s_->posted.push_back(std::move(event)); }

void Gui::dispatch_posted() {
  std::deque<std::function<void()>> now;
  // Takes the whole queue at once. An event posted by one of these events goes into the new queue
  // and waits for the next round, so an event that posts itself again cannot hold this loop.
  now.swap(s_->posted);
  for (auto& e : now) {
    {
      // The inner block ends the guard before the refresh, so the refresh does not count as part
      // of the call-back.
      DepthGuard guard(s_->depth);
      e();
    }
    refresh();
  }
}

void Gui::after_events() {
  // Reports changed canvases before the posted events run; what those events draw is reported on
  // the next call.
  for (auto& [id, r] : s_->regions) {
    if (r->canvas.take_changed()) s_->backend->region_changed(*r);
  }
  dispatch_posted();
}

// Drawing and posted events are handled on both sides of the toolkit's turn: before it, so that
// pending changes are shown, and after it, for what the toolkit's events brought about.
void Gui::yield() {
  collect_closed();
  after_events();
  s_->backend->dispatch(false);
  after_events();
  collect_closed();
}

void Gui::set_refresh_limit(double per_second) { s_->backend->set_refresh_limit(per_second); }

void Gui::wait(double seconds) {
  // A posted event is pending work: it runs now, and the wait is over.
  const bool posted = !s_->posted.empty();
  collect_closed();
  after_events();
  // `posted` was read before after_events emptied the queue, so it still tells that there was
  // work. The second test catches events that were posted while those ran. The backend is left to
  // wait only when both say there is nothing to do.
  if (!posted && s_->posted.empty()) {
    s_->backend->wait_for_event(seconds);
  } else {
    s_->backend->dispatch(false);
  }
  after_events();
  collect_closed();
}

void Gui::run() {
  collect_closed();
  // Without a toolkit no further input can arrive, so the posted events are run until none is left
  // and the function returns, even with windows still open. An event that posts itself again on
  // each run would keep this loop going.
  if (s_->backend->kind() == BackendKind::headless) {
    while (!s_->posted.empty()) dispatch_posted();
    collect_closed();
    return;
  }
  // With a toolkit the loop lasts until the last window has closed, modal or not.
  while (!s_->windows.empty()) {
    after_events();
    s_->backend->dispatch(true);
    after_events();
    collect_closed();
  }
}

// ---- call-backs -----------------------------------------------------------------

int Gui::invoke(const Action& action) {
  // A missing action answers 1, which callers take as "keep the window open"; 0 is the answer that
  // closes it.
  if (!action) return 1;
  int r = 1;
  {
    // The guard keeps closed records alive during the action. Collecting them is left to the
    // callers, since these still look at w.open after the return.
    DepthGuard guard(s_->depth);
    r = action();
  }
  refresh();
  return r;
}

// Works as invoke does, but hands the event to the action.
int Gui::invoke_region(const RegionAction& action, const RegionEvent& e) {
  if (!action) return 1;
  int r = 1;
  {
    DepthGuard guard(s_->depth);
    r = action(e);
  }
  refresh();
  return r;
}

void Gui::control_focused(WindowRecord& w, Control* c, Point mouse) {
  // Focus on the same control again is no change, so the monitor does not hear of it.
  if (w.focused == c) return;
  FocusChange change{w.focused, c, mouse};
  // Stored before the monitor runs, so that a report of the same control from inside the monitor
  // ends at the test above.
  w.focused = c;
  const FocusMonitor monitor = w.description.focus_monitor_action();
  if (!monitor) return;
  monitor(change);
  refresh();
}

int Gui::invoke_gl(const GlAction& action, GlReason reason) {
  // A missing action answers 2 here, not 1 as in the other call-backs. No refresh of the windows
  // follows an OpenGL action either.
  if (!action) return 2;
  DepthGuard guard(s_->depth);
  return action(reason);
}

// Counts ordinary and bitmap buttons together, from 1, in the flattened order. In a window
// described with OK and then Cancel, OK is 1 and Cancel is 2, so adding or moving a button changes
// the closing codes of those after it. A control that is not in the window gives 0.
int Gui::button_number(const WindowRecord& w, const Control& c) const {
  int n = 0;
  for (const Control* x : w.controls) {
    if (x->kind == ControlKind::button || x->kind == ControlKind::bitmap_button) ++n;
    if (x == &c) return n;
  }
  return 0;
}

void Gui::press_control(WindowRecord& w, Control& c) {
  if (!w.open || !usable(c)) return;
  // Typed text must reach the variables before the action reads them.
  s_->backend->commit_fields(w);
  // A bitmap button with a variable records the press there, so the program can see it without an
  // action.
  if (c.kind == ControlKind::bitmap_button && c.int_value) *c.int_value = 1;
  const int code = button_number(w, c);
  if (c.action) {
    const Action action = c.action;
    // The action decides: 0 closes the window with the button's number, another result keeps it
    // open. w.open is tested again because the action may have closed the window itself.
    if (invoke(action) == 0 && w.open) close_record(w, code);
  } else {
    // A button without an action simply closes its window.
    close_record(w, code);
  }
  refresh();
}

// Follows the rule for buttons with two differences: a window closed from a menu gets code 0, and
// an item without an action leaves the window open.
void Gui::activate_menu(WindowRecord& w, MenuItem& item) {
  if (!w.open || (item.enabled && *item.enabled == 0)) return;
  s_->backend->commit_fields(w);
  if (item.action) {
    const Action action = item.action;
    if (invoke(action) == 0 && w.open) close_record(w, 0);
  }
  refresh();
}

void Gui::toggle_check(WindowRecord& w, Control& c, int value) {
  if (!w.open || !usable(c) || !c.int_value) return;
  s_->backend->commit_fields(w);  // what the user typed is in the variables before any call-back
  *c.int_value = value;
  // The variable has its new value by now, so the action sees the state the user sees.
  if (c.action) {
    const Action action = c.action;
    if (invoke(action) == 0 && w.open) close_record(w, 0);
  }
  refresh();
}

void Gui::choose_radio(WindowRecord& w, Control& c) {
  if (!w.open || !usable(c) || !c.int_value) return;
  s_->backend->commit_fields(w);  // what the user typed is in the variables before any call-back
  for (Control* m : w.controls) {
    if (m->kind != ControlKind::radio || m == &c) continue;
    // Buttons without a group name belong together when they share a variable. Buttons with a name
    // belong together by that name, even if their variables differ.
    const bool same_group = c.group.empty() ? (m->group.empty() && m->int_value == c.int_value) : m->group == c.group;
    // Clears the variables of the others in the group but not the shared one, which is set next.
    // If A uses x and B uses y in one named group, choosing B sets x to 0 and y to B's value.
    if (same_group && m->int_value != c.int_value) *m->int_value = 0;
  }
  *c.int_value = c.radio_value;
  if (c.action) {
    const Action action = c.action;
    if (invoke(action) == 0 && w.open) close_record(w, 0);
  }
  refresh();
}

// Items count from 1, and a number outside the list is pulled to the nearest end of 0 to the item
// count. The action runs only with `activate`, so a plain selection just changes the variable.
void Gui::select_item(WindowRecord& w, Control& c, int item, bool activate) {
  if (!w.open || !usable(c) || !c.int_value) return;
  s_->backend->commit_fields(w);  // what the user typed is in the variables before any call-back
  *c.int_value = std::clamp(item, 0, static_cast<int>(c.items.size()));
  if (activate && c.action) {
    const Action action = c.action;
    if (invoke(action) == 0 && w.open) close_record(w, 0);
  }
  refresh();
}

// Turns typed text into the control's variable. A text that does not fit the kind of field returns
// false and leaves the variable as it was; a number outside the limits is accepted and moved to
// the nearer limit.
bool Gui::commit_field(WindowRecord& w, Control& c, std::string_view text) {
  const std::string t = trim(text);
  bool changed = false;
  switch (c.kind) {
    case ControlKind::int_field: {
      std::string_view digits = t;
      // std::from_chars takes a leading minus but not a plus, so the plus is removed by hand.
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      long long v = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      // The whole text has to be a number: "12x" stops early and is refused, as are an empty text
      // and a number too large for the type.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
      // The limits are doubles, so the comparison is made in double. With a maximum of 100, typing
      // 150 stores 100.
      double d = static_cast<double>(v);
      if (c.min_value) d = std::max(d, *c.min_value);
      if (c.max_value) d = std::min(d, *c.max_value);
      const int value = static_cast<int>(d);
      changed = *c.int_value != value;
      *c.int_value = value;
      break;
    }
    case ControlKind::real_field: {
      std::string_view digits = t;
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      double v = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      // The same test as for whole numbers, so "1.5mm" is refused while "1.5" and "2e3" are taken.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
      if (c.min_value) v = std::max(v, *c.min_value);
      if (c.max_value) v = std::min(v, *c.max_value);
      changed = *c.real_value != v;
      *c.real_value = v;
      break;
    }
    case ControlKind::text_field:
    case ControlKind::text_area: {
      if (!c.text_value || c.read_only) return false;
      // Uses the text as typed, not the trimmed one, so blanks at the ends are kept. The maximum
      // length counts bytes.
      std::string v(text);
      if (c.max_length > 0 && static_cast<int>(v.size()) > c.max_length) v.resize(static_cast<std::size_t>(c.max_length));
      changed = *c.text_value != v;
      *c.text_value = std::move(v);
      break;
    }
    default:
      return false;
  }
  // The action runs only for a new value. In a field that holds 100 with a maximum of 100, typing
  // 150 ends at 100 again and runs nothing.
  if (changed && c.action) {
    const Action action = c.action;
    if (invoke(action) == 0 && w.open) close_record(w, 0);
  }
  return true;
}

// ---- simulated user actions -------------------------------------------------------

Control* Gui::find_control(WindowRecord& w, std::string_view label, ControlKind kind) const {
  // The first match in description order wins, and disabled controls are found too; the callers
  // decide whether they may be used.
  for (Control* c : w.controls) {
    if (c->kind != kind) continue;
    if (label_matches(c->label, label)) return c;
  }
  return nullptr;
}

// Follows the labels down from the menu bar, one level for each entry of the path. The path must
// end at an item without entries of its own, and a disabled entry anywhere along it stops the
// search.
bool Gui::choose_menu(WindowId id, const std::vector<std::string>& path) {
  WindowRecord* w = record(id);
  if (!w || path.empty()) return false;
  std::vector<MenuItem>* level = &w->description.menu_bar();
  MenuItem* item = nullptr;
  for (const std::string& label : path) {
    item = nullptr;
    for (MenuItem& m : *level) {
      if (!m.separator && label_matches(m.label, label)) {
        item = &m;
        break;
      }
    }
    if (!item || (item->enabled && *item->enabled == 0)) return false;
    // The next label is looked for among this entry's own items; for a plain item that list is
    // empty, so a path that goes on too long fails.
    level = &item->items;
  }
  if (!item->items.empty()) return false;
  activate_menu(*w, *item);
  collect_closed();
  return true;
}

// An ordinary button is preferred to a bitmap button of the same label, whatever their order. True
// says that the button was pressed, not that the window closed.
bool Gui::press(WindowId id, std::string_view button) {
  WindowRecord* w = record(id);
  if (!w) return false;
  Control* c = find_control(*w, button, ControlKind::button);
  if (!c) c = find_control(*w, button, ControlKind::bitmap_button);
  if (!c || !usable(*c)) return false;
  press_control(*w, *c);
  // After this call `w` and `c` may point to destroyed objects, so nothing below may use them.
  collect_closed();
  return true;
}

bool Gui::tick(WindowId id, std::string_view check_box, int value) {
  WindowRecord* w = record(id);
  if (!w) return false;
  Control* c = find_control(*w, check_box, ControlKind::check_box);
  // An unusable control is turned away here so that the caller gets false; toggle_check would
  // ignore it without a word.
  if (!c || !usable(*c)) return false;
  toggle_check(*w, *c, value);
  collect_closed();
  return true;
}

bool Gui::type(WindowId id, std::string_view field, std::string_view text) {
  WindowRecord* w = record(id);
  if (!w) return false;
  Control* c = nullptr;
  // Kinds are tried in this order, so where an int field and a text field share a label, the int
  // field gets the text.
  for (ControlKind k : {ControlKind::int_field, ControlKind::real_field, ControlKind::text_field,
                        ControlKind::text_area}) {
    if ((c = find_control(*w, field, k))) break;
  }
  // An edit box takes the text as typed at its caret.
  if (!c) {
    // Reached only when no field has this label. The text is inserted, not put in place of the
    // whole content as in a field.
    if (Control* box = find_control(*w, field, ControlKind::edit_box); box && box->edit && usable(*box)) {
      box->edit->insert(text);
      edited(*box->edit);
      return true;
    }
  }
  if (!c || !usable(*c) || c->read_only) return false;
  // Focus moves before the text is committed, as it would for a user who goes to the field and
  // then types.
  control_focused(*w, c);
  // False when the text was refused, for instance letters in a number field. The refresh that
  // follows lets the window show the variable's actual value.
  const bool ok = commit_field(*w, *c, text);
  refresh();
  collect_closed();
  return ok;
}

bool Gui::choose(WindowId id, std::string_view radio) {
  WindowRecord* w = record(id);
  if (!w) return false;
  Control* c = find_control(*w, radio, ControlKind::radio);
  if (!c || !usable(*c)) return false;
  choose_radio(*w, *c);
  collect_closed();
  return true;
}

bool Gui::select(WindowId id, std::string_view list, int item, bool activate) {
  WindowRecord* w = record(id);
  if (!w) return false;
  Control* c = find_control(*w, list, ControlKind::list_box);
  if (!c) {
    for (Control* x : w->controls) {
      // An empty name stands for the window's first list box when no list box matched it by label.
      if (x->kind == ControlKind::list_box && list.empty()) {
        c = x;
        break;
      }
    }
  }
  // A number outside 1 to the item count is refused here, whereas select_item would pull it into
  // range.
  if (!c || !usable(*c) || item < 1 || item > static_cast<int>(c->items.size())) return false;
  select_item(*w, *c, item, activate);
  collect_closed();
  return true;
}

// Plays the user's part in a modal window without a toolkit. It takes the next Answer from the
// script, or none if the script is empty, then falls back to the default button, and leaves the
// window closed in each case.
void Gui::answer_modal(WindowRecord& w) {
  const std::size_t index = s_->modal_log.size();
  // The snapshot is taken before the first step, so the log shows the window as it opened. The
  // closing code is filled in at the end.
  s_->modal_log.push_back(ModalRecord{snapshot(w.id), 0});
  try {
    if (!s_->script.empty()) {
      Answer a = std::move(s_->script.front());
      // Removed from the queue before its steps run, so that a modal window opened by one of them
      // takes the following answer.
      s_->script.pop_front();
      // An answer without a caption suits whichever window opens; one with a caption also checks
      // that the program opened the expected one.
      if (!a.caption.empty() && a.caption != w.description.caption_text()) {
        throw ScriptError("the script expected the window \"" + a.caption + "\" but \"" +
                          w.description.caption_text() + "\" opened");
      }
      for (const ScriptStep& step : a.steps) {
        // A step may have closed the window; the steps after it are then dropped.
        if (!w.open) break;
        // Turns a control that was not found into a ScriptError naming the step and the window, so
        // a wrong label in a script does not go unnoticed.
        auto need = [&](Control* c, const char* what) -> Control& {
          if (!c) {
            throw ScriptError(std::string("no ") + what + " \"" + step.label + "\" in the window \"" +
                              w.description.caption_text() + "\"");
          }
          return *c;
        };
        switch (step.kind) {
          case ScriptStep::Kind::tick:
            toggle_check(w, need(find_control(w, step.label, ControlKind::check_box), "check box"), step.value);
            break;
          case ScriptStep::Kind::type: {
            Control* c = nullptr;
            for (ControlKind k : {ControlKind::int_field, ControlKind::real_field, ControlKind::text_field,
                                  ControlKind::text_area}) {
              if ((c = find_control(w, step.label, k))) break;
            }
            // An edit box takes the text as typed at its caret.
            if (!c) {
              if (Control* box = find_control(w, step.label, ControlKind::edit_box); box && box->edit) {
                box->edit->insert(step.text);
                edited(*box->edit);
                break;
              }
            }
            // `need` throws for a missing field, so `c` is not null on the next line.
            control_focused(w, &need(c, "field"));
            commit_field(w, *c, step.text);
            refresh();
            break;
          }
          case ScriptStep::Kind::click: {
            RegionRecord* r = region(step.value);
            // A region of another window is refused, as the script is answering this one.
            if (!r || r->owner != w.id) {
              throw ScriptError("no drawing area " + std::to_string(step.value) + " in the window \"" +
                                w.description.caption_text() + "\"");
            }
            // A click is two events, the button down and then up at the same point.
            region_event(step.value, RegionEvent{RegionEvent::Kind::mouse, step.at.x, step.at.y, 1, 0, 0});
            region_event(step.value, RegionEvent{RegionEvent::Kind::mouse, step.at.x, step.at.y, 0, 0, 0});
            break;
          }
          case ScriptStep::Kind::choose:
            choose_radio(w, need(find_control(w, step.label, ControlKind::radio), "radio button"));
            break;
          case ScriptStep::Kind::select:
            select_item(w, need(find_control(w, step.label, ControlKind::list_box), "list"), step.value, false);
            break;
          case ScriptStep::Kind::activate:
            select_item(w, need(find_control(w, step.label, ControlKind::list_box), "list"), step.value, true);
            break;
          case ScriptStep::Kind::press: {
            Control* c = find_control(w, step.label, ControlKind::button);
            if (!c) c = find_control(w, step.label, ControlKind::bitmap_button);
            press_control(w, need(c, "button"));
            break;
          }
          case ScriptStep::Kind::escape:
            // A window that does not close on Escape ignores the step, without an error.
            if (w.description.escape_closes_window()) request_close(w.id);
            break;
          case ScriptStep::Kind::close_box:
            request_close(w.id);
            break;
        }
      }
    }
    // Still open after the script: the first usable default button is pressed, as the Enter key
    // would. Bitmap buttons are not considered.
    if (w.open) {
      for (Control* c : w.controls) {
        if (c->kind == ControlKind::button && c->is_default && usable(*c)) {
          press_control(w, *c);
          break;
        }
      }
    }
  } catch (...) {
    // An error from the script or from a call-back must not leave the modal window open. It is
    // closed with code 0 and the error passed on to whoever opened it.
    close_record(w, 0);
    s_->modal_log[index].closing_code = 0;
    throw;
  }
  // Reached with the window open when it has no usable default button, or when that button's
  // action kept it open.
  if (w.open) close_record(w, 0);
  s_->modal_log[index].closing_code = w.closing_code;
}

// The reference leads into a deque, where adding at the end does not move the elements, so earlier
// answers can still be extended after a new one is queued. It ends when the window that takes the
// answer opens.
Answer& Gui::answer_next(std::string caption) {
  s_->script.push_back(Answer{std::move(caption), {}});
  return s_->script.back();
}

std::size_t Gui::pending_answers() const { return s_->script.size(); }
const std::vector<ModalRecord>& Gui::modal_log() const { return s_->modal_log; }

// ---- placement ------------------------------------------------------------------

void Gui::move(WindowId id, int x, int y) {
  if (WindowRecord* w = record(id)) {
    // The backend is handed only the record, so the new position has to be in it before place is
    // called.
    w->geometry.x = x;
    w->geometry.y = y;
    s_->backend->place(*w);
  }
}

void Gui::resize(WindowId id, int width, int height) {
  if (WindowRecord* w = record(id)) {
    w->geometry.width = width;
    w->geometry.height = height;
    s_->backend->place(*w);
  }
}

void Gui::focus(WindowId id) {
  if (WindowRecord* w = record(id)) {
    s_->focused = id;
    s_->backend->focus(*w);
  }
}

WindowId Gui::focused() const { return s_->focused; }

Rect Gui::geometry(WindowId id) const {
  const WindowRecord* w = record(id);
  // A window that is not open gives an empty rectangle, not an error.
  return w ? w->geometry : Rect{};
}

std::optional<Point> Gui::frame_region_size(WindowId id) const {
  const WindowRecord* w = record(id);
  if (!w) return std::nullopt;
  return s_->backend->frame_region_size(*w);
}

Point Gui::decoration_size(WindowId id) const {
  const WindowRecord* w = record(id);
  return w ? s_->backend->decoration_size(*w) : Point{0, 0};
}

ScreenSize Gui::screen_size() const {
  // Without a toolkit the size is the one kept in the state, 1920 by 1080 until set_screen_size
  // changes it. With a toolkit that value has no effect here.
  return s_->backend->kind() == BackendKind::headless ? s_->screen : s_->backend->screen_size();
}

void Gui::set_screen_size(ScreenSize size) { s_->screen = size; }

// ---- drawing areas ----------------------------------------------------------------

bool Gui::has_region(int region_id) const { return region(region_id) != nullptr; }

Canvas& Gui::canvas(int region_id) {
  RegionRecord* r = region(region_id);
  // Unlike show_region and set_selection_mode, which ignore an unknown id, this throws, as it has
  // no canvas to return. The reference is good until the owning window closes.
  if (!r) throw std::invalid_argument("no graphics region " + std::to_string(region_id) + " is open");
  return r->canvas;
}

void Gui::show_region(int region_id) {
  if (RegionRecord* r = region(region_id)) {
    // Takes the change mark so that after_events does not report the same drawing again.
    r->canvas.take_changed();
    s_->backend->region_changed(*r);
  }
}

void Gui::set_selection_mode(int region_id, bool on) {
  if (RegionRecord* r = region(region_id)) {
    r->selection_mode = on;
    r->dragging = false;
    // Switching the mode on forgets the old selection; switching it off keeps it, so the program
    // can still read what was selected.
    if (on) r->selected.reset();
    s_->backend->region_changed(*r);
  }
}

std::optional<Selection> Gui::selected_area(int region_id) const {
  const RegionRecord* r = region(region_id);
  return r ? r->selected : std::nullopt;
}

void Gui::copy_region_to_clipboard(int region_id, int x1, int y1, int x2, int y2) {
  copy_image(canvas(region_id).copy_area(x1, y1, x2, y2));
}

// The one path for mouse and resize events of a graphics region, simulated or scripted ones
// included: it updates the canvas and the selection, commits typed fields and then runs the
// region's action.
void Gui::region_event(int region_id, RegionEvent e) {
  RegionRecord* r = region(region_id);
  if (!r) return;
  if (e.kind == RegionEvent::Kind::resize) {
    r->canvas.resize(e.width, e.height);
  }
  // Filled in from the canvas, after a resize has taken effect, so the action gets the current
  // size even when the caller passed 0.
  e.width = r->canvas.width();
  e.height = r->canvas.height();
  if (e.kind == RegionEvent::Kind::mouse && r->selection_mode) {
    // The first event with the button down sets the anchor, and later ones move the opposite
    // corner. Pressing at (10, 10), moving to (50, 40) and releasing there leaves the selection
    // 10, 10, 50, 40. The corners are not sorted, so dragging up or to the left gives a second
    // corner smaller than the first.
    if (e.buttons == 1 && !r->dragging) {
      r->dragging = true;
      r->anchor = Point{e.x, e.y};
      r->selected = Selection{e.x, e.y, e.x, e.y};
    } else if (r->dragging) {
      r->selected = Selection{r->anchor.x, r->anchor.y, e.x, e.y};
      // The release still updates the corner and only then ends the drag.
      if (e.buttons == 0) r->dragging = false;
    }
    s_->backend->region_changed(*r);
  }
  r->last = e;
  if (WindowRecord* w = record(r->owner)) {
    s_->backend->commit_fields(*w);
    if (e.kind == RegionEvent::Kind::mouse && e.buttons != 0) control_focused(*w, r->control, Point{e.x, e.y});
  }
  // Runs from a copy, and `r` is not touched after it: the action may close the window, which
  // erases the region.
  const RegionAction action = r->control->on_region;
  invoke_region(action, e);
  collect_closed();
}

void Gui::drag(int region_id, Point from, Point to) {
  region_event(region_id, RegionEvent{RegionEvent::Kind::mouse, from.x, from.y, 1, 0, 0});
  // The middle event moves with the button still down, which is what selection mode and drawing
  // actions see as a drag.
  region_event(region_id, RegionEvent{RegionEvent::Kind::mouse, to.x, to.y, 1, 0, 0});
  region_event(region_id, RegionEvent{RegionEvent::Kind::mouse, to.x, to.y, 0, 0, 0});
}

// ---- OpenGL regions ---------------------------------------------------------------

bool Gui::has_gl_region(int region_id) const { return s_->gl_regions.count(region_id) != 0; }

namespace {

// Called ahead of each OpenGL request, so the backend is asked only about regions that are open.
void require_gl(const Gui& gui, int region_id) {
  if (!gui.has_gl_region(region_id)) {
    throw std::invalid_argument("no OpenGL region " + std::to_string(region_id) + " is open");
  }
}

}  // namespace

void Gui::gl_make_current(int region_id) {
  require_gl(*this, region_id);
  s_->backend->gl_make_current(region_id);
}

void Gui::gl_swap(int region_id) {
  require_gl(*this, region_id);
  s_->backend->gl_swap(region_id);
}

Point Gui::gl_size(int region_id) const {
  require_gl(*this, region_id);
  return s_->backend->gl_size(region_id);
}

void Gui::gl_redraw(int region_id) {
  require_gl(*this, region_id);
  s_->backend->gl_redraw(region_id);
}

Image Gui::gl_read(int region_id) {
  require_gl(*this, region_id);
  return s_->backend->gl_read(region_id);
}

// ---- text windows -----------------------------------------------------------------

std::function<void(std::string_view)> Gui::text_sink(int channel) {
  // The function holds a pointer to this Gui and must not be called after the Gui is gone. The
  // channel needs no open window.
  return [this, channel](std::string_view record) { append_text(channel, record); };
}

// Splits the record at line ends and adds at least one line: "a\nb" adds two, "a\n" adds "a" and
// an empty line, and an empty record adds one empty line.
void Gui::append_text(int channel, std::string_view record) {
  TextBuffer& t = s_->texts[channel];
  std::size_t start = 0;
  while (true) {
    const std::size_t end = record.find('\n', start);
    const std::string_view line = record.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    t.lines.emplace_back(line);
    int dropped = 0;
    // The limit is applied after each line, so a long record cannot swell the buffer far beyond
    // it.
    while (static_cast<int>(t.lines.size()) > s_->line_limit) {
      t.lines.pop_front();
      ++dropped;
    }
    // The backend hears of each line together with the number of lines dropped from the top, so
    // that its view can follow the buffer.
    s_->backend->text_appended(channel, line, dropped);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::string Gui::text_of(int channel) const {
  auto it = s_->texts.find(channel);
  if (it == s_->texts.end()) return {};
  std::string out;
  for (const std::string& line : it->second.lines) {
    if (!out.empty()) out += "\n";
    out += line;
  }
  return out;
}

int Gui::line_count(int channel) const {
  auto it = s_->texts.find(channel);
  return it == s_->texts.end() ? 0 : static_cast<int>(it->second.lines.size());
}

void Gui::set_text_window_line_limit(int lines) {
  // At least one line is kept, so a limit of 0 or less acts as 1.
  s_->line_limit = std::max(lines, 1);
  for (auto& [channel, t] : s_->texts) {
    int dropped = 0;
    while (static_cast<int>(t.lines.size()) > s_->line_limit) {
      t.lines.pop_front();
      ++dropped;
    }
    // A negative count marks lines dropped with none added; a count of 0 or more would look like
    // an appended empty line.
    if (dropped > 0) s_->backend->text_appended(channel, {}, -dropped);
  }
}

int Gui::text_window_line_limit() const { return s_->line_limit; }

// Buffers are not removed once made, so the pointer stays good as long as the Gui; it is null for
// a channel that has had neither text nor a window.
const TextBuffer* Gui::text_buffer(int channel) const {
  auto it = s_->texts.find(channel);
  return it == s_->texts.end() ? nullptr : &it->second;
}

void Gui::copy_text_window(int channel) {
  std::string selected = s_->backend->selected_text(channel);
  // With nothing selected, the whole text of the channel is copied.
  copy_text(selected.empty() ? text_of(channel) : selected);
}

// ---- clipboard ----------------------------------------------------------------------

void Gui::copy_text(std::string text) {
  s_->clipboard.text = std::move(text);
  // Counts texts and images alike, so copying the same content twice still shows as two copies.
  ++s_->clipboard.copies;
  s_->backend->put_clipboard_text(s_->clipboard.text);
}

void Gui::copy_image(const Image& image) {
  s_->clipboard.image = image;
  ++s_->clipboard.copies;
  s_->backend->put_clipboard_image(image);
}

const Clipboard& Gui::clipboard() const { return s_->clipboard; }

// ---- editors ----------------------------------------------------------------------------

void Gui::edited(EditBuffer& buffer) {
  // Collected before an action runs, since an action may open or close windows and change the map.
  // One buffer may be shown in several windows.
  std::vector<std::pair<WindowRecord*, Control*>> bound;
  for (const auto& [id, w] : s_->windows) {
    if (!w->open) continue;
    for (Control* c : w->controls) {
      if (c->kind == ControlKind::edit_box && c->edit == &buffer) bound.emplace_back(w.get(), c);
    }
  }
  for (auto& [w, c] : bound) {
    // w->open is tested on both sides of the action: an earlier action may have closed this
    // window, and so may this one. The records stay in memory until collect_closed below.
    if (c->action && w->open && invoke(c->action) == 0 && w->open) close_record(*w, 0);
  }
  refresh();
  collect_closed();
}

// The reason is passed on only if the caller gave a place for it. Loading does not go through
// edited(), so the edit boxes' actions do not run.
bool Gui::edit_file(EditBuffer& buffer, const std::string& path, std::string* error) {
  std::string why;
  const bool ok = load_edit_file(buffer, path, why);
  if (!ok && error) *error = why;
  refresh();
  return ok;
}

bool Gui::edit_file_save(EditBuffer& buffer, const std::string& path, std::string* error) {
  std::string why;
  const bool ok = save_edit_file(buffer, path, why);
  if (!ok && error) *error = why;
  // Refreshes on success and on failure, so windows that show the changed mark follow it.
  refresh();
  return ok;
}

std::optional<std::string> Gui::save_file_dialog(const std::string& filter, const std::string& proposed) {
  std::string name = proposed;
  Description d;
  d.caption("Save As").style(Style::thin_3d).escape_closes();
  d.text("File name:").text_field(name, {.width = 40, .max_length = 1024, .label = "File name"}).new_line();
  d.text("Files of type: " + filter).new_line();
  d.new_line().centre();
  // Has to be the first button described: the test below takes code 1 for OK.
  d.button("OK", {}, {.width = 9, .is_default = true});
  d.button("Cancel", {}, {.width = 9});
  const int code = run_modal(std::move(d));
  const std::string chosen = trim(name);
  // Cancel gives 2, and Escape or the close box gives 0. These and a name of blanks alone all
  // return no name.
  if (code != 1 || chosen.empty()) return std::nullopt;
  return chosen;
}

void Gui::edit_copy(EditBuffer& buffer) {
  // Without a selection the clipboard keeps what it had.
  if (buffer.has_selection()) copy_text(buffer.selected());
}

void Gui::edit_cut(EditBuffer& buffer) {
  if (!buffer.has_selection()) return;
  // Copied before it is erased, as the text comes from the selection.
  copy_text(buffer.selected());
  buffer.erase_selection();
  edited(buffer);
}

void Gui::edit_paste(EditBuffer& buffer) {
  // With no text to paste, the selection is left in place instead of being replaced by nothing.
  if (s_->clipboard.text.empty()) return;
  buffer.insert(s_->clipboard.text);
  edited(buffer);
}

bool Gui::find_edit_string(EditBuffer& buffer, std::string_view needle, bool backwards, bool match_case,
                           bool select) {
  // The gui:: prefix picks the free function; the bare name would find this member and call itself
  // without end.
  const bool found = gui::find_edit_string(buffer, needle, backwards, match_case, select);
  refresh();
  return found;
}

std::size_t Gui::advance_edit_buffer(EditBuffer& buffer, long characters) {
  const std::size_t moved = gui::advance_edit_buffer(buffer, characters);
  refresh();
  return moved;
}

// Needs no label: the text goes to the first usable edit box in the window. edited() refreshes the
// windows and collects closed ones, so neither is repeated here.
bool Gui::edit_type(WindowId id, std::string_view typed) {
  WindowRecord* w = record(id);
  if (!w) return false;
  for (Control* c : w->controls) {
    if (c->kind == ControlKind::edit_box && c->edit && usable(*c)) {
      c->edit->insert(typed);
      edited(*c->edit);
      return true;
    }
  }
  return false;
}

// ---- printing stand-in ----------------------------------------------------------------

std::optional<std::string> Gui::printer_dialog(const std::string& proposed_file) {
  std::string name = proposed_file;
  Description d;
  d.caption("Print").style(Style::thin_3d).escape_closes();
  d.text("The picture is printed into a PDF file.").new_line();
  d.text("File name:").text_field(name, {.width = 40, .max_length = 1024, .label = "File name"}).new_line();
  d.new_line().centre();
  d.button("OK", {}, {.width = 9, .is_default = true});
  d.button("Cancel", {}, {.width = 9});
  // Works as in save_file_dialog: OK comes first among the buttons, so code 1 means the name was
  // accepted.
  const int code = run_modal(std::move(d));
  const std::string chosen = trim(name);
  if (code != 1 || chosen.empty()) return std::nullopt;
  return chosen;
}

// ---- inspection ---------------------------------------------------------------------

Node Gui::snapshot(WindowId id) const {
  // Builds the tree from the record and the bound variables without asking the toolkit. Optional
  // properties appear only when they are set, so a plain window gives a short line.
  const WindowRecord* w = record(id);
  if (!w) return {};
  Node n;
  n.kind = "window";
  n.label = w->description.caption_text();
  n.state["id"] = std::to_string(w->id.value);
  if (w->description.style_flags() != Style::none) n.state["style"] = style_words(w->description.style_flags());
  if (w->modal) n.state["modal"] = "1";
  if (w->description.escape_closes_window()) n.state["escape"] = "1";
  // Appears only while the parent is open, because closed windows have no record to look up.
  if (const WindowRecord* p = record(w->description.parent())) n.state["attached_to"] = p->description.caption_text();
  if (w->description.keep_open_control()) n.state["keep_open"] = std::to_string(*w->description.keep_open_control());
  if (w->description.closure()) n.state["closure"] = "1";
  if (const auto f = w->description.frame_region_size()) n.state["frame"] = std::to_string(f->x) + "x" + std::to_string(f->y);
  n.state["geometry"] = std::to_string(w->geometry.x) + "," + std::to_string(w->geometry.y) + " " +
                        std::to_string(w->geometry.width) + "x" + std::to_string(w->geometry.height);
  if (!w->description.menu_bar().empty()) {
    Node bar;
    bar.kind = "menu_bar";
    for (const MenuItem& m : w->description.menu_bar()) bar.children.push_back(menu_node(m));
    n.children.push_back(std::move(bar));
  }
  for (const Control& c : w->description.controls()) {
    if (c.kind == ControlKind::new_line || c.kind == ControlKind::tab) continue;
    n.children.push_back(control_node(*this, *w, c));
  }
  return n;
}

Node Gui::snapshot() const {
  Node all;
  all.kind = "windows";
  // The map is ordered by id and ids count up, so the windows appear in the order they were
  // opened.
  for (const auto& [id, w] : s_->windows) all.children.push_back(snapshot(w->id));
  return all;
}

std::string Gui::print() const { return gui::print(snapshot()); }

Node Gui::native_snapshot() const {
  Node all;
  all.kind = "windows";
  for (const auto& [id, w] : s_->windows) {
    std::optional<Node> n = s_->backend->native_snapshot(*w);
    // A window for which the backend has no tree of its own is described from its record instead,
    // so none is missing.
    all.children.push_back(n ? std::move(*n) : snapshot(w->id));
  }
  return all;
}

Image Gui::screenshot(WindowId id) {
  WindowRecord* w = record(id);
  return w ? s_->backend->screenshot(*w) : Image{};
}

std::vector<WindowId> Gui::windows() const {
  std::vector<WindowId> out;
  for (const auto& [id, w] : s_->windows) out.push_back(w->id);
  return out;
}

WindowId Gui::find_window(std::string_view caption) const {
  // If several windows have the caption, the one opened first is returned.
  for (const auto& [id, w] : s_->windows) {
    if (w->description.caption_text() == caption) return w->id;
  }
  return {};
}

}  // namespace tyx::gui
