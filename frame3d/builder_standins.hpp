// The entries of the data builder that the Databuilder and Help menus and
// the start-up open.
//
// STAND-INS: the data builder's editors and its tips box are not part of the
// program yet. A launcher says in a "Warning" box that its editor is not
// built yet; the tips box shows nothing and leaves the tip number as it was.
// `BUILDER_HELP` is complete: it starts the help viewer.
#pragma once

namespace tyx::frame3d {

struct Tyx3dState;

enum class BuilderEditor {
  file_names,
  printing_levels,
  symmetries,
  electrodes,
  segments,
  voltages,
  potentials_and_fields,
  test_planes,
  rays_and_space_charge,
  ray_tracing,
  focusing,
  footnotes,
};

// The launcher of a Databuilder item; returns 1.
int launch_builder_editor(Tyx3dState& state, BuilderEditor editor);

// Help > Help on TYX: opens the help topic "Welcome to TYX programs" in the
// help viewer; a "Warning" box when it cannot be started. Returns 1.
int DATA_BUILDER_HELP(Tyx3dState& state);

// The tips box opened at tip n (1 to 222): the number of the tip on show when
// it closed, -99 when its check box was ticked; 0 for n = 0.
int HINT(Tyx3dState& state, int n);

}  // namespace tyx::frame3d
