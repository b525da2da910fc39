// The entries of the data builder's editors, help and tips box (see the
// header). STAND-INS: the editors of the ray sections say in a "Warning"
// box that they are not built yet.
#include "frame3d/builder_standins.hpp"

#include <array>
#include <string>

#include "builder3d/editors/builder_editors.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

// The enumerator's value is the index, so the titles must stay in the order of BuilderEditor:
// ray_tracing has the value 9 and gives "Tracing and screen options". An enumerator added there
// needs a title at the same position, and the array size raised with it.
const char* editor_title(BuilderEditor editor) {
  static constexpr std::array<const char*, 12> titles{
      "File names",          "Printing levels and checks",
      "Symmetries",          "Edit electrodes",
      "Segments",            "Editing applied voltages and magnetic fields",
      "Potential and field information", "Test planes",
      "Setting up rays, space-charge, etc", "Tracing and screen options",
      "Focusing method",     "Footnotes"};
  return titles[static_cast<std::size_t>(editor)];
}

}  // namespace

// A case returns the value of its dialog directly, while an enumerator without a case goes through
// default to the warning below, which is the one place that needs editor_title.
int launch_builder_editor(Tyx3dState& state, BuilderEditor editor) {
  builder3d::BuilderEditors& e = state.editors;
  switch (editor) {
    case BuilderEditor::file_names:
      return builder3d::GET_FILENAMES(e);
    case BuilderEditor::printing_levels:
      return builder3d::PRINTING_LEVEL_CALLBACK(e);
    case BuilderEditor::symmetries:
      return builder3d::EDIT_SYMMETRIES(e);
    case BuilderEditor::electrodes:
      return builder3d::EDIT_ELECTRODES(e);
    case BuilderEditor::segments:
      return builder3d::EDIT_SEGMENT_INFO(e);
    case BuilderEditor::voltages:
      return builder3d::EDIT_VOLTAGES_CALLBACK(e);
    case BuilderEditor::potentials_and_fields:
      return builder3d::EDIT_ALONGLINE_CALLBACK(e);
    case BuilderEditor::footnotes:
      return builder3d::EDIT_FOOTNOTE(e);
    default:
      break;
  }
  state.ui.warning(std::string("The data builder's editor \"") + editor_title(editor) + "\" is not built yet.");
  return 1;
}

int DATA_BUILDER_HELP(Tyx3dState& state) { return builder3d::BUILDER_HELP(state.editors); }

// Works on the same state.editors as the editor dialogs; the tip number is passed on without a
// range check.
int HINT(Tyx3dState& state, int n) { return builder3d::HINT(state.editors, n); }

}  // namespace tyx::frame3d
