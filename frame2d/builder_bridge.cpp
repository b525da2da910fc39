/*
 * Connects the 2D data builder to the frame of the program. Calls from the builder for messages
 * and questions go through BuilderUi2D, which sends them to the console in a batch run and to
 * windows otherwise. Calls from the frame go through Builder2dBridge, which forwards file commands
 * to the builder and opens its editors. The editors are created on first use and share the
 * builder's data, so file commands that replace or drop that data also have to deal with an open
 * editor.
 */
#include "frame2d/builder_bridge.hpp"

#include "builder2d/editors/builder2d_editors.hpp"
#include "frame2d/commands.hpp"
#include "frame2d/tyx2d_state.hpp"

#include "frame3d/frame_core.hpp"
#include "frame3d/message_boxes.hpp"

namespace tyx::frame2d {

namespace {

builder3d::CurrentDataFile bridge_file_2d(const std::string& name) { return {name, static_cast<int>(name.size())}; }

// The close question: the centred lines, a blank line, and the centred
// buttons Yes, No and Cancel (button numbers 1, 2 and 3).
gui::Description describe_yes_no_cancel_box(const std::vector<std::string>& lines, int default_answer) {
  // default_answer uses the same codes as the result, 1 for Yes, 0 for No and -1 for Cancel;
  // another value leaves no button as the default.
  gui::Description d;
  d.style(gui::Style::thin_3d).caption(frame3d::warning_caption).escape_closes();
  for (const std::string& line : lines) d.centre().text(line).new_line();
  d.new_line().centre();
  d.button("&Yes", {}, {.width = 6, .is_default = default_answer == 1, .key = 'y'});
  d.button("&No", {}, {.width = 6, .is_default = default_answer == 0, .key = 'n'});
  d.button("&Cancel", {}, {.width = 6, .is_default = default_answer == -1, .key = 'c'});
  return d;
}

}  // namespace

// Read from the session at each call and not stored, so a change of mode takes effect at the next
// message.
bool BuilderUi2D::batch() const { return frame_.session.flags.batch_mode != 0; }

void BuilderUi2D::warning(const std::string& text) {
  if (batch()) {
    console_ui_.warning(text);
    return;
  }
  frame_.ui.warning(text);
}

bool BuilderUi2D::ask_yes_no(const std::vector<std::string>& lines, bool default_yes) {
  if (batch()) return console_ui_.ask_yes_no(lines, default_yes);
  return frame_.ui.ask_yes_no(lines, default_yes);
}

int BuilderUi2D::ask_yes_no_cancel(const std::vector<std::string>& lines, int default_answer) {
  if (batch()) return console_ui_.ask_yes_no_cancel(lines, default_answer);
  // Translates button numbers into answers: 1 stays 1, 2 becomes 0, and whatever else comes back
  // counts as Cancel. Closing the box without a choice thus cannot be taken for Yes or No.
  switch (frame_.gui.run_modal(describe_yes_no_cancel_box(lines, default_answer))) {
    case 1:
      return 1;
    case 2:
      return 0;
    default:
      return -1;
  }
}

void BuilderUi2D::console(const std::string& text) { frame_.ui.console(text); }

// The frame ends the program once control is back in its event loop (or at
// the end of the batch run).
void BuilderUi2D::request_program_end(int exit_code) { frame_.ui.request_program_end(exit_code); }

int Builder2dBridge::HOST_FO(const std::string& name) {
  // The modeless editors work on the data of the file held before.
  if (editors_) builder2d::close_space_charge_editor(*editors_);
  // The editor has to be closed before this call, because opening replaces the data it works on.
  return builder2d::HOST_FO(builder, bridge_file_2d(name));
}

int Builder2dBridge::HOST_FC() {
  // Closing the file can be refused, shown by a nonzero result. The editor is therefore closed
  // afterwards and only on success, so a refusal leaves the user's window as it was.
  const int refused = builder2d::HOST_FC(builder);
  if (refused == 0 && editors_) builder2d::close_space_charge_editor(*editors_);
  return refused;
}

bool Builder2dBridge::HOST_SAVE() { return builder2d::HOST_SAVE(builder); }

bool Builder2dBridge::HOST_SAVEAS(const std::string& name) {
  return builder2d::HOST_SAVEAS(builder, bridge_file_2d(name));
}

int Builder2dBridge::HOST_TEMP_FILE() { return builder2d::HOST_TEMP_FILE(builder); }

int Builder2dBridge::batch_open(const std::string& name) {
  return builder2d::batch_open(builder, bridge_file_2d(name));
}

int Builder2dBridge::HINT(int n) { return n; }

// The builder is given ui_, and members are initialised in the order of their declaration, so ui_
// has to stand before builder in the class.
Builder2dBridge::Builder2dBridge(frame3d::FrameCore& frame) : frame_(frame), ui_(frame), builder(ui_) {}

Builder2dBridge::~Builder2dBridge() = default;

void Builder2dBridge::open_editor(BuilderEditor2D editor) {
  // Made once and then kept, so the windows and settings of the editors carry over from one call
  // to the next.
  if (!editors_) {
    editors_ = std::make_unique<builder2d::Builder2dEditors>(frame_.gui, builder, builder.settings);
    // The quick view is a run of the frame; tyx2d's frame is its state. The
    // run ends with the main window in front; the electrode editor, whose
    // button started the view, comes back in front of it.
    if (auto* state = dynamic_cast<Tyx2dState*>(&frame_)) {
      // The plain pointer is enough for the lambda, which is stored inside the very object it
      // points to.
      builder2d::Builder2dEditors* editors = editors_.get();
      editors_->quick_view = [state, editors] {
        RUN(*state);
        // The focus is set only after RUN has returned, since the run would bring the main window
        // forward again. Both tests are needed because the window may have been closed in the
        // meantime.
        if (editors->electrode_editor_open != 0 && state->gui.is_open(editors->electrode_window)) {
          state->gui.focus(editors->electrode_window);
        }
      };
    }
  }
  builder2d::Builder2dEditors& e = *editors_;
  switch (editor) {
    case BuilderEditor2D::file_names:
      builder2d::GET_FILENAMES(e);
      return;
    case BuilderEditor2D::printing_levels:
      builder2d::PRINTING_LEVEL_CALLBACK(e);
      return;
    case BuilderEditor2D::symmetries:
      builder2d::EDIT_SYMMETRIES(e);
      return;
    case BuilderEditor2D::electrodes:
      builder2d::EDIT_ELECTRODES(e);
      return;
    case BuilderEditor2D::segments:
      builder2d::EDIT_SEGMENT_INFO(e);
      return;
    case BuilderEditor2D::voltages:
      builder2d::EDIT_VOLTAGES_CALLBACK(e);
      return;
    case BuilderEditor2D::potentials_and_fields:
      builder2d::edit_alongline(e);
      return;
    case BuilderEditor2D::lens_properties:
      builder2d::EDIT_FOCAL_PROPERTIES(e);
      return;
    case BuilderEditor2D::test_planes:
      builder2d::EDIT_SPECIAL_CALLBACK(e);
      return;
    case BuilderEditor2D::rays_and_space_charge:
      builder2d::EDIT_TRAJECTORIES_CALLBACK(e);
      return;
    case BuilderEditor2D::tracing_and_screen:
      builder2d::EDIT_RAY_INFO(e);
      return;
    case BuilderEditor2D::focusing:
      builder2d::SET_FOCUS_STATE(e);
      return;
    case BuilderEditor2D::footnotes:
      builder2d::EDIT_FOOTNOTE(e);
      return;
  }
}

void Builder2dBridge::help() { ui_.console("The help of the 2D data builder is not built yet."); }

}  // namespace tyx::frame2d
