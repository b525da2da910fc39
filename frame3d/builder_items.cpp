// The entries of the data builder's editors, help and tips box (see the
// header).
#include "frame3d/builder_items.hpp"

#include "builder3d/editors/builder_editors.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

// Passes the shared record state.editors to the dialog of the chosen item and returns that
// dialog's own value. The switch has no default, so a compiler that reports unhandled enumerators
// can point to an entry added to BuilderEditor without a case here.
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
    case BuilderEditor::test_planes:
      return builder3d::EDIT_SPECIAL_CALLBACK(e);
    case BuilderEditor::rays_and_space_charge:
      return builder3d::EDIT_TRAJECTORIES_CALLBACK(e);
    case BuilderEditor::ray_tracing:
      return builder3d::EDIT_RAY_INFO(e);
    case BuilderEditor::focusing:
      return builder3d::SET_FOCUS_STATE(e);
    case BuilderEditor::footnotes:
      return builder3d::EDIT_FOOTNOTE(e);
  }
  // Reached when the value matches no case, such as an integer cast to the enum type.
  return 1;
}

int DATA_BUILDER_HELP(Tyx3dState& state) { return builder3d::BUILDER_HELP(state.editors); }

// The qualifier selects the builder's routine of the same name, and n is passed on without a range
// check.
int HINT(Tyx3dState& state, int n) { return builder3d::HINT(state.editors, n); }

}  // namespace tyx::frame3d
